#!/usr/bin/env bash
# Screens whose depth has no window surface in SDL: at depth 30 the program draws through a
# renderer, and the sky is read back from the X server's framebuffer; at depth 8, where SDL
# has no way to draw at all, it says so and ends with status 1 once its box is dismissed.
#
#   screen_depth_test.sh PLUMWICK_BINARY
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")

. "$here/window_lib.sh"
if [ -z "${PLUMWICK_TEST_FBDIR:-}" ]; then
    for depth in 30 8; do
        PLUMWICK_TEST_DEPTH=$depth python3 "$here/harness.py" xvfb --screen "1024x768x$depth" \
            -- "$0" "$program"
    done
    exit
fi
export_leak_options
fb=$PLUMWICK_TEST_FBDIR/Xvfb_screen0
err=$PLUMWICK_TEST_FBDIR/stderr
pid=
cleanup() { if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi; }
trap cleanup EXIT
fail() {
    echo "FAIL (depth $PLUMWICK_TEST_DEPTH): $*" >&2
    cat "$err" >&2
    exit 1
}
# The top-level window titled Plumwick: the game's window or the error box.
window() { xwininfo -root -tree 2>/dev/null | awk '/^ +0x[0-9a-f]+ "Plumwick"/ { print $1; exit }'; }
shown() { local w; w=$(window); [ -n "$w" ] && xwininfo -id "$w" 2>/dev/null | grep -q IsViewable; }

LD_PRELOAD=$(gl_driver_preload "$program") "$program" 2>"$err" &
pid=$!
wait_for 20 shown || fail "no window titled Plumwick"
wid=$(window)

if [ "$PLUMWICK_TEST_DEPTH" = 8 ]; then
    wait_for 5 grep -q "cannot draw in a window on this screen" "$err" ||
        fail "no message that the screen cannot be drawn on"
    close_and_wait "$wid"
    [ "$status" -eq 1 ] || fail "exit status $status, not 1"
    echo "ok: depth 8: '$(head -1 "$err")', status 1"
    exit
fi

geometry
sky() { [ "$(python3 "$here/screen.py" colour "$fb" $((wx + 20)) $((wy + 400)))" = E0E0E0 ]; }
wait_for 10 sky || fail "no sky in the window: $(python3 "$here/screen.py" colour "$fb" $((wx + 20)) $((wy + 400)))"
close_and_wait "$wid"
[ "$status" -eq 0 ] || fail "exit status $status after closing"
echo "ok: depth $PLUMWICK_TEST_DEPTH: the sky is drawn, and closing ends the program"
