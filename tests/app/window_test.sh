#!/usr/bin/env bash
# The program in a real window on a virtual X server: start-up, the waiting game, a game
# played to its end, the next game, a resize during play, and closing.
#
#   window_test.sh PLUMWICK_BINARY [SHOT_DIR]
#
# Screenshots of each stage are written to SHOT_DIR as PNG files for a person to look at.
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
    in_virtual_display "$0" "$program" "$shots"
fi

mkdir -p "$shots"
export_leak_options
trap stop_window_test EXIT

# --- Start-up --------------------------------------------------------------------------------
start_window "$program"
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "client area is ${ww}x${wh}, not 640x480"
ok "window 'Plumwick' with a 640x480 client area"

class=$(xprop -id "$wid" WM_CLASS)
[[ $class == *'"io.github.plumwick.Plumwick"'* ]] || fail "window class: $class"
icon=$(xprop -id "$wid" _NET_WM_ICON)
[[ $icon == *'Icon (48 x 48)'* ]] || fail "the window has no icon"
ok "window class and icon"

# --- The waiting game ------------------------------------------------------------------------
# A window is still before its first frame too, so the sky is waited for first.
wait_for 20 colour_is 20 400 E0E0E0 || fail "sky is $(colour_at 20 400), not E0E0E0"
wait_for 20 still || fail "the waiting game does not settle"
waiting=$(frame_hash)
shot waiting
[ "$(colour_at 0 400)" = 000000 ] || fail "no black frame at the left edge"
above "$(share $((ww / 2 - 20)) $((wh / 2 - 20)) 40 40 colour)" 0.1 || fail "no bird at the centre"
has_text 150 5 340 45 || fail "no text in the best-score label"
has_text 150 430 340 45 || fail "no text in the score label"
button_hidden || fail "the start button shows while the game waits"
pipes_in_right_half && fail "pipes are in view before the first tap"
ok "waiting game: grey sky, bird at the centre, both labels, no button, still picture"

# --- A game, left alone after the first tap -------------------------------------------------
# Such a game lasts about a second, often less than a few probes take on a busy machine, so
# what is watched is what it leaves behind: the picture that has left the waiting one, the
# course in view, the button, the bird at the bottom.
click 100 300 1
wait_for 20 changed_from "$waiting" || fail "the first tap did not start the game"
wait_for 20 pipes_in_right_half || fail "the course does not scroll in"
shot playing
ok "the first tap starts the game and the course scrolls in"

wait_for 20 game_over_shown || fail "the start button with the result does not appear"
bird_down || fail "the bird is not at the bottom at the end of the game"
shot game-over
ok "the bird falls and the button shows the result"

# --- The next game ---------------------------------------------------------------------------
click $((ww / 2)) $((wh / 2)) 1
wait_for 20 button_hidden || fail "a click on the button does not hide it"
wait_for 20 still || fail "the next game does not settle into waiting"
pipes_in_right_half && fail "the course is not laid out afresh"
above "$(share $((ww / 2 - 20)) $((wh / 2 - 20)) 40 40 colour)" 0.1 || fail "the bird is not back at the centre"
shot next-game
ok "a click on the button hides it and the next game waits"

# --- A resize during play --------------------------------------------------------------------
# The right button is a tap too: a right-button tap starts the game, and more of them keep the
# bird up for a while as the window is resized. Each frame of a game, after a crash too,
# centres the bird in the play field, so a bird in the middle of the wider window shows that
# the game went on in the new size; it stays there until the next game, and the frame that
# shows it is drawn in the new size.
click 100 300 3
start_tapping 100 300 3
xdotool windowsize "$wid" 800 600
wait_for 20 sh -c "xwininfo -id $wid | grep -q 'Width: 800'" || fail "the window did not take the new size"
geometry
[ "$ww" = 800 ] && [ "$wh" = 600 ] || fail "client area is ${ww}x${wh} after the resize"
wait_for 20 bird_centred || fail "a right-button tap did not start a game that goes on in the new size"
stop_tapping
shot resized
# The sky flashes dark for a moment when the bird hits a pipe, which it soon does now.
new_part_drawn() { above "$(share 640 0 160 600 sky)" 0.3; }
wait_for 20 new_part_drawn || fail "the new part of the window is not drawn"
has_text 250 545 300 50 || fail "the score label did not move to the new bottom"
ok "a right-button tap starts the game, and it goes on in 800x600 after a resize"

# --- Closing ---------------------------------------------------------------------------------
python3 "$here/wm_close.py" "$wid"
expect_clean_end "its window was closed"
ok "closing the window ends the program with status 0"
echo "screenshots in $shots"
