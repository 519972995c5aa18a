#!/usr/bin/env bash
# Runs every benchmark binary of a build folder. The start-up benchmark shows windows: without a
# display it gets a virtual one.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  if [ "$(basename "$b")" = bench_startup ] && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$b"
  else
    "$b"
  fi
done
