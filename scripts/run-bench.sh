#!/usr/bin/env bash
# Runs every benchmark binary of a build folder. The start-up and log benchmarks show windows:
# without a display they get a virtual one.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  case "$(basename "$b")" in
    bench_startup | bench_log) shows=1 ;;
    *) shows=0 ;;
  esac
  if [ "$shows" = 1 ] && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$b"
  else
    "$b"
  fi
done
