#!/usr/bin/env bash
# Runs the demo: the simulated update server on loopback, "ip_config.info" beside the demo
# program, then the demo program, whose simulated token arrives shortly after start.
# With a display it runs until the window is closed. Without one it runs under Xvfb, waits for
# the token's applets to be listed, saves <build-dir>/demo-screenshot.png and stops.
#
# usage: scripts/run-demo.sh <build-dir>
set -euo pipefail

build=${1:?usage: $0 <build-dir>}
build=$(cd "$build" && pwd)
server_bin="$build/sim/server/vorlane-sim-server"
demo_bin="$build/app/quorvix-demo"
for bin in "$server_bin" "$demo_bin"; do
  [ -x "$bin" ] || { echo "missing $bin: build first (make build)" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid="" demo_pid="" xvfb_pid=""
cleanup() {
  for pid in $demo_pid $server_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $demo_pid $server_pid $xvfb_pid; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits (bounded) until the file holds a line matching the pattern.
wait_for_line() {
  local file=$1 pattern=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$server_bin" --address 127.0.0.1 --port 0 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
wait_for_line "$work/server.out" '^[0-9][0-9]*$' 10 || {
  echo "the simulated update server did not start:" >&2
  cat "$work/server.err" >&2
  exit 1
}
port=$(head -n 1 "$work/server.out")
echo "simulated update server on 127.0.0.1:$port"
echo "127.0.0.1:$port" >"$(dirname "$demo_bin")/ip_config.info"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$demo_bin" &
  demo_pid=$!
  wait "$demo_pid" || true
  demo_pid=""
  exit 0
fi

# No display: a virtual one on the first free number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

QT_QPA_PLATFORM=xcb "$demo_bin" >"$work/demo.log" 2>&1 &
demo_pid=$!
if wait_for_line "$work/demo.log" 'Data collection completed.' 60; then
  echo "token verified and its applets listed:"
  grep -E 'verify res:|Data collection completed.' "$work/demo.log" | sed 's/^/  /'
  status=0
else
  echo "the demo did not list the token's applets within 60 s; its log:" >&2
  tail -n 40 "$work/demo.log" >&2
  status=1
fi
# The rows reach the window on the next frames.
sleep 1
import -window root "$build/demo-screenshot.png"
echo "screenshot: $build/demo-screenshot.png"
exit "$status"
