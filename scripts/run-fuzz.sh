#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time each, starting from its committed
# seeds. New inputs go to a scratch corpus in the build folder, never into the seeds; a fault
# leaves its input there and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-20}
work="$build/fuzz-work"
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"

for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus="$work/${name#fuzz_}"
  mkdir -p "$corpus"
  # stdout is closed: the runners print their device answers there.
  if (cd "$work" && "$bin" -max_total_time="$seconds" -close_fd_mask=1 \
        -artifact_prefix="$work/$name-" "$corpus" "$root/fuzz/corpus/${name#fuzz_}") \
        >"$work/$name.log" 2>&1; then
    echo "$name: $(grep -E '^Done [0-9]+ runs' "$work/$name.log" || echo 'done')"
  else
    tail -n 40 "$work/$name.log"
    echo "$name: FAULT, input and log in $work" >&2
    exit 1
  fi
done
