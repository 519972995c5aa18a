#!/usr/bin/env bash
# The real demo program started directly, as a user starts it, on a virtual X display: with no
# step list and no server of anyone else's, it writes its own "ip_config.info", its window
# appears, 980 x 600 and without frame, what it shows is not blank, and its own simulated server
# verifies the token that arrives.
#
# usage: window_test.sh <quorvix-demo>
set -euo pipefail

demo=${1:?usage: $0 <quorvix-demo>}
work=$(mktemp -d)
xvfb_pid="" demo_pid=""
cleanup() {
  for pid in $demo_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $demo_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/demo.log" ] && tail -n 20 "$work/demo.log" >&2; exit 1; }

# Xvfb picks a free display number and tells it on a pipe.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
# A display just named may not answer yet: wait until a client gets through.
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

# A copy of its own, so "ip_config.info" beside it is this test's; none is there at start.
mkdir "$work/bin" "$work/tmp" "$work/elsewhere"
cp "$demo" "$work/bin/quorvix-demo"
(cd "$work/elsewhere" && TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb exec "$work/bin/quorvix-demo") \
  >"$work/demo.log" 2>&1 &
demo_pid=$!

window=""
for _ in $(seq 200); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/ 980x600\+/ { print $1; exit }')
  [ -n "$window" ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no 980 x 600 window appeared"
echo "window $window is 980 x 600"

# Frameless: the window asks the window manager for no decorations (flags bit 2, value 0).
hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
echo "$hints"
read -r flags _ decorations _ < <(echo "$hints" | sed 's/.*= //; s/,/ /g')
(( (flags & 2) != 0 && decorations == 0 )) || fail "the window asks for a frame: $hints"

# Not blank: once the start screen is drawn the window holds many colours.
for _ in $(seq 50); do
  import -window "$window" "$work/window.png"
  colours=$(identify -format '%k' "$work/window.png")
  [ "$colours" -gt 100 ] && break
  sleep 0.2
done
echo "the window shows $colours colours"
[ "$colours" -gt 100 ] || fail "the window looks blank"

for _ in $(seq 300); do
  grep -q '^verify success!' "$work/demo.log" && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended early"
  sleep 0.1
done
grep -q '^verify success!' "$work/demo.log" || fail "the demo's token was not verified"
address=$(sed -n 's/^APP SERVER_ADDR: //p' "$work/demo.log" | head -n 1)
echo "verified against $address"
[ "$(cat "$work/bin/ip_config.info")" = "$address" ] ||
  fail "the demo read $address, not its own ip_config.info: $(cat "$work/bin/ip_config.info")"
echo "PASS"
