#!/usr/bin/env bash
# The program in a real window on a virtual X server: start-up, the waiting game, a game
# played to its end, the next game, a resize during play, and closing.
#
#   window_test.sh PLUMWICK_BINARY [SHOT_DIR]
#
# Screenshots of each stage are written to SHOT_DIR as PNG files for a person to look at.
# Pixels are read from the X server's own framebuffer (Xvfb -fbdir), so no screenshot tool
# is needed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
. "$here/window_lib.sh"

if [ -z "${PLUMWICK_TEST_FBDIR:-}" ]; then
    # Outside the virtual display: first the start without any display, then the rest
    # again inside a fresh Xvfb.
    err=$(mktemp)
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=/nonexistent "$program" 2>"$err" || status=$?
    if [ "$status" -ne 1 ] || ! grep -q "no display" "$err"; then
        echo "FAIL: without a display the program must say so and exit 1 (got $status):" >&2
        cat "$err" >&2
        exit 1
    fi
    echo "ok: without a display: exit 1, '$(grep -m1 'no display' "$err")'"
    rm -f "$err"

    fbdir=$(mktemp -d)
    trap 'rm -rf "$fbdir"' EXIT
    PLUMWICK_TEST_FBDIR=$fbdir xvfb-run -a -s "-screen 0 1280x1024x24 -fbdir $fbdir" \
        "$0" "$program" "$shots"
    exit
fi

fb=$PLUMWICK_TEST_FBDIR/Xvfb_screen0
mkdir -p "$shots"

join_suppressions

pid=
cleanup() { if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi; }
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${wx:-}" ] && python3 "$here/screen.py" png "$fb" "$wx" "$wy" "$ww" "$wh" "$shots/failure.png"
    exit 1
}
ok() { echo "ok: $*"; }

# Geometry of the window's client area on the screen.
geometry() {
    eval "$(xwininfo -id "$wid" | awk -F: '
        /Absolute upper-left X/ { gsub(/ /, "", $2); print "wx=" $2 }
        /Absolute upper-left Y/ { gsub(/ /, "", $2); print "wy=" $2 }
        /^ *Width/  { gsub(/ /, "", $2); print "ww=" $2 }
        /^ *Height/ { gsub(/ /, "", $2); print "wh=" $2 }')"
}
# Colour shares of a rectangle of the client area: sky, dark, grey, colour and a hash.
stats() { python3 "$here/screen.py" stats "$fb" $((wx + $1)) $((wy + $2)) "$3" "$4"; }
share() { stats "$@" | tr ' ' '\n' | grep "^$5=" | cut -d= -f2; }
frame_hash() { python3 "$here/screen.py" hash "$fb" "$wx" "$wy" "$ww" "$wh"; }
colour_at() { python3 "$here/screen.py" colour "$fb" $((wx + $1)) $((wy + $2)); }
shot() { python3 "$here/screen.py" png "$fb" "$wx" "$wy" "$ww" "$wh" "$shots/$1.png"; }
above() { python3 -c "import sys; sys.exit(0 if float('$1') > float('$2') else 1)"; }
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click "$3"; }
# Whether the picture moves: two frames a little apart differ.
moving() { local a; a=$(frame_hash); sleep 0.15; [ "$a" != "$(frame_hash)" ]; }
still() { local a; a=$(frame_hash); sleep 0.3; [ "$a" = "$(frame_hash)" ]; }

# The start button's area: 90 × 90 units at the centre of the play field.
button_shown() {
    local s
    s=$(stats $((ww / 2 - 40)) $((wh / 2 - 40)) 80 80)
    ! above "$(echo "$s" | sed 's/.*sky=\([^ ]*\).*/\1/')" 0.01 &&
        above "$(echo "$s" | sed 's/.*dark=\([^ ]*\).*/\1/')" 0.02
}
button_hidden() { above "$(share $((ww / 2 - 40)) $((wh / 2 - 40)) 80 80 sky)" 0.05; }
pipes_in_right_half() { above "$(share $((ww / 2)) 0 $((ww / 2)) "$wh" colour)" 0.05; }

# --- Start-up --------------------------------------------------------------------------------
"$program" &
pid=$!
wait_for 20 xdotool search --name '^Plumwick$' >/dev/null || fail "no window titled Plumwick"
wid=$(xdotool search --name '^Plumwick$' | head -1)
wait_for 10 sh -c "xwininfo -id $wid | grep -q IsViewable" || fail "the window is not shown"
geometry
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "client area is ${ww}x${wh}, not 640x480"
ok "window 'Plumwick' with a 640x480 client area"

class=$(xprop -id "$wid" WM_CLASS)
[[ $class == *'"io.github.plumwick.Plumwick"'* ]] || fail "window class: $class"
icon=$(xprop -id "$wid" _NET_WM_ICON)
[[ $icon == *'Icon (48 x 48)'* ]] || fail "the window has no icon"
ok "window class and icon"

# --- The waiting game ------------------------------------------------------------------------
wait_for 10 still || fail "the waiting game does not settle"
shot waiting
[ "$(colour_at 20 400)" = E0E0E0 ] || fail "sky is $(colour_at 20 400), not E0E0E0"
[ "$(colour_at 0 400)" = 000000 ] || fail "no black frame at the left edge"
above "$(share $((ww / 2 - 20)) $((wh / 2 - 20)) 40 40 colour)" 0.1 || fail "no bird at the centre"
above "$(share 150 5 340 45 dark)" 0.02 || fail "no text in the best-score label"
above "$(share 150 430 340 45 dark)" 0.02 || fail "no text in the score label"
button_hidden || fail "the start button shows while the game waits"
pipes_in_right_half && fail "pipes are in view before the first tap"
ok "waiting game: grey sky, bird at the centre, both labels, no button, still picture"

# --- A game, left alone after the first tap -------------------------------------------------
click 100 300 1
wait_for 3 moving || fail "the first tap did not start the game"
wait_for 5 pipes_in_right_half || fail "the course does not scroll in"
shot playing
ok "the first tap starts the game and the course scrolls in"

wait_for 20 button_shown || fail "the start button with the result does not appear"
shot game-over
ok "the bird falls and the button shows the result"

# --- The next game ---------------------------------------------------------------------------
click $((ww / 2)) $((wh / 2)) 1
wait_for 5 button_hidden || fail "a click on the button does not hide it"
wait_for 10 still || fail "the next game does not settle into waiting"
pipes_in_right_half && fail "the course is not laid out afresh"
above "$(share $((ww / 2 - 20)) $((wh / 2 - 20)) 40 40 colour)" 0.1 || fail "the bird is not back at the centre"
shot next-game
ok "a click on the button hides it and the next game waits"

# --- A resize during play --------------------------------------------------------------------
# The right button is a tap too. A game left alone lasts about a second, so the window is
# resized at once, and one more tap keeps the bird up while the game is watched.
click 100 300 3
xdotool windowsize "$wid" 800 600
wait_for 5 sh -c "xwininfo -id $wid | grep -q 'Width: 800'" || fail "the window did not take the new size"
geometry
[ "$ww" = 800 ] && [ "$wh" = 600 ] || fail "client area is ${ww}x${wh} after the resize"
click 100 300 1
wait_for 2 moving || fail "a right-button tap did not start a game that goes on in the new size"
shot resized
above "$(share 250 545 300 50 dark)" 0.02 || fail "the score label did not move to the new bottom"
above "$(share 640 0 160 600 sky)" 0.3 || fail "the new part of the window is not drawn"
ok "a right-button tap starts the game, and it goes on in 800x600 after a resize"

# --- Closing ---------------------------------------------------------------------------------
python3 "$here/wm_close.py" "$wid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after closing"
ok "closing the window ends the program with status 0"
echo "screenshots in $shots"
