#!/usr/bin/env bash
# Runs the demo, which is built into <build-dir>/demo/, a directory of its own: what it writes
# beside itself is never where the shipped program (<build-dir>/app/quorvix) reads. The demo runs
# its own simulated update server and names it in its own "ip_config.info".
# With a display: the demo program, whose simulated token arrives shortly after start; it runs
# until the window is closed.
# Without one: under Xvfb, the demo runs each list of steps in scripts/demo-states/*.steps (one
# demo process a list, with its own simulated server and tokens, see demo/demodriver.h) and saves
# the screenshots they take under <shots-dir> (default <build-dir>/demo/screenshots/).
#
# usage: scripts/run-demo.sh <build-dir> [<shots-dir>]
set -euo pipefail

build=${1:?usage: $0 <build-dir> [<shots-dir>]}
build=$(cd "$build" && pwd)
demo_bin="$build/demo/quorvix-demo"
[ -x "$demo_bin" ] || { echo "missing $demo_bin: build first (make build)" >&2; exit 1; }

work=$(mktemp -d)
demo_pid="" xvfb_pid=""
cleanup() {
  for pid in $demo_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $demo_pid $xvfb_pid; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$demo_bin" &
  demo_pid=$!
  wait "$demo_pid" || true
  demo_pid=""
  exit 0
fi

# No display: a virtual one; Xvfb picks a free display number and tells it on a pipe.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
# A display just named may not answer yet: wait until a client gets through.
for _ in $(seq 100); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY does not answer" >&2; exit 1; }

# The screenshots are numbered 01, 02, ... in showing order across the lists, each once.
want=1
for name in $(sed -n 's/^shot \([0-9][0-9]\)-.*/\1/p' "$(dirname "$0")"/demo-states/*.steps); do
  [ "$((10#$name))" -eq "$want" ] || { echo "screenshot $name is out of order: $want is next" >&2; exit 1; }
  want=$((want + 1))
done

shots=${2:-$build/demo/screenshots}
rm -rf "$shots"
mkdir -p "$shots"
status=0
for steps in "$(dirname "$0")"/demo-states/*.steps; do
  name=$(basename "$steps" .steps)
  echo "demo steps: $name"
  # A temporary directory of its own, so the single-instance lock is this run's.
  if ! TMPDIR="$work" QT_QPA_PLATFORM=xcb timeout 300 "$demo_bin" --states "$steps" --shots "$shots" \
      >"$work/demo-$name.log" 2>&1; then
    echo "the demo steps $name failed; the end of its log:" >&2
    grep -v 'get role' "$work/demo-$name.log" | tail -n 30 >&2
    status=1
  fi
  grep '^screenshot:' "$work/demo-$name.log" | sed 's/^/  /' || true
done
exit "$status"
