#!/usr/bin/env bash
# `make run` as a user without a display meets it: every list of demo steps runs under Xvfb
# and takes its screenshots, and afterwards the shipped program's directory holds no file the
# demo wrote.
#
# usage: demo_steps_test.sh <run-demo.sh> <build-dir> <directory of the shipped program>
set -euo pipefail

run_demo=${1:?usage: $0 <run-demo.sh> <build-dir> <shipped-program-dir>}
build=${2:?}
shipped=${3:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# On a real X display Qt unloads its platform plugin, and QtDBus with it, at exit; what libdbus
# keeps of that connection then has no stack left to name in a suppression. Leaks of our own code
# are checked by the other tests, on the offscreen platform.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

touch "$work/before"
# Without a display, as `make run` on a machine without one.
env -u DISPLAY -u WAYLAND_DISPLAY bash "$run_demo" "$build" "$work/shots" ||
  fail "the demo steps failed"

written=$(find "$build/demo" -newer "$work/before" -type f -printf '%P\n' | sort)
echo "the demo wrote beside itself:"
echo "$written" | sed 's/^/  /'
echo "$written" | grep -qx 'ip_config.info' || fail "the demo wrote no ip_config.info of its own"

beside=$(find "$shipped" -maxdepth 1 -newer "$work/before" -type f -printf '%P\n')
[ -z "$beside" ] || fail "the demo wrote beside the shipped program: $beside"
ls "$work/shots"/*.png >/dev/null 2>&1 || fail "no screenshots"
echo "PASS"
