#!/usr/bin/env bash
# A window far larger than the screen: resized to 20000 x 20000 and played in, the program
# keeps drawing the part on the screen, a frame for every step of the game, and holds no
# more than a screen's worth of pixels.
#
#   huge_window_test.sh PLUMWICK_BINARY
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")

. "$here/window_lib.sh"
in_virtual_display "$0" "$program"
export_leak_options
fb=$PLUMWICK_TEST_FBDIR/Xvfb_screen0
err=$PLUMWICK_TEST_FBDIR/stderr
size=20000
pid=
cleanup() { if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi; }
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$err" >&2
    exit 1
}
# The screen's part of the window, from its top left corner.
hash() { python3 "$here/screen.py" hash "$fb" "$wx" "$wy" $((1280 - wx)) $((1024 - wy)); }
moving() { local a; a=$(hash); sleep 0.15; [ "$a" != "$(hash)" ]; }

PLUMWICK_STATS=1 "$program" 2>"$err" &
pid=$!
wait_for 20 xdotool search --name '^Plumwick$' >/dev/null || fail "no window titled Plumwick"
wid=$(xdotool search --name '^Plumwick$' | head -1)
wait_for 10 sh -c "xwininfo -id $wid | grep -q IsViewable" || fail "the window is not shown"
xdotool windowsize "$wid" "$size" "$size"
wait_for 10 sh -c "xwininfo -id $wid | grep -q 'Width: $size'" || fail "the window was not resized"
geometry
sky() { [ "$(python3 "$here/screen.py" colour "$fb" $((wx + 200)) $((wy + 300)))" = E0E0E0 ]; }
wait_for 10 sky || fail "the window's part on the screen is not drawn"
echo "ok: a ${size}x${size} window is drawn"

# Taps keep the bird up for a few seconds of play.
xdotool mousemove $((wx + 100)) $((wy + 300)) click 1
wait_for 3 moving || fail "the game does not move in the huge window"
for _ in $(seq 40); do
    sleep 0.25
    xdotool click 1
done
moving || fail "the picture stopped during play"
# The most the program ever held: the window's whole pixels alone are 1.6 GB at this size.
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")

close_and_wait "$wid"
[ "$status" -eq 0 ] || fail "exit status $status after closing"

# "plumwick: S steps, F frames; longest run N steps in T s: R steps/s"
read -r steps frames rate < <(sed -n \
    's/^plumwick: \([0-9]*\) steps, \([0-9]*\) frames;.*: \([0-9.]*\) steps\/s$/\1 \2 \3/p' "$err")
[ -n "${rate:-}" ] || fail "no figures at exit"
# Ten seconds of play: a thousand steps at the clock's rate, a frame for each.
[ "$steps" -ge 300 ] || fail "only $steps steps in ten seconds of play"
[ "$frames" -ge $((steps / 2)) ] || fail "$frames frames for $steps steps"
[ "$peak_kb" -lt $((800 * 1024)) ] || fail "the program held $((peak_kb / 1024)) MB"
echo "ok: $steps steps at $rate per second, $frames frames, at most $((peak_kb / 1024)) MB held"

# At the largest size X allows, 32767 x 32767, SDL may have no surface for the window (its
# pixels pass 4 GB): then the program must say so and end with status 1, not stay black.
# SDL's size for them overflows, and the sanitizer's allocator is told to refuse the request
# as the C library does rather than abort.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1 "$program" 2>"$err" &
pid=$!
wait_for 20 xdotool search --name '^Plumwick$' >/dev/null || fail "no window titled Plumwick"
wid=$(xdotool search --name '^Plumwick$' | head -1)
wait_for 10 sh -c "xwininfo -id $wid | grep -q IsViewable" || fail "the window is not shown"
xdotool windowsize "$wid" 32767 32767
geometry
said() { grep -q "cannot draw in the window" "$err"; }
said_or_drawn() { said || sky; }
wait_for 10 said_or_drawn || fail "a 32767x32767 window is black"
if said; then
    # The error box: titled like the game's window, without its class.
    box_shown() {
        box=$(xwininfo -root -tree | awk '/^ +0x[0-9a-f]+ "Plumwick": \(\)/ { print $1; exit }')
        [ -n "$box" ]
    }
    wait_for 10 box_shown || fail "no error box"
    close_and_wait "$box"
    [ "$status" -eq 1 ] || fail "exit status $status after '$(cat "$err")'"
    echo "ok: a 32767x32767 window: '$(grep -m1 '^plumwick:' "$err")', status 1"
else
    close_and_wait "$wid"
    echo "ok: a 32767x32767 window is drawn"
fi
