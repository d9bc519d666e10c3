#!/usr/bin/env bash
# The program under a real window manager (openbox) on a virtual X server, played from the
# keyboard: the manager places and decorates the window, F11 and Alt+Enter make it fullscreen
# and Escape leaves it, Space taps and keeps a game going, Enter clicks the result button, P
# and Pause pause a game and resume it.
#
#   desktop_test.sh PLUMWICK_BINARY [SHOT_DIR]
#
# Screenshots of each stage are written to SHOT_DIR as PNG files for a person to look at.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
. "$here/window_lib.sh"
in_virtual_display "$0" "$program" "$shots"

mkdir -p "$shots"
export_leak_options
wm=
stop_all() {
    stop_window_test
    if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
}
trap stop_all EXIT

# The manager puts a new window under the pointer, and binds no key of its own: whatever the
# window does with F11 or Alt+Enter is the program's.
cat >"$PLUMWICK_TEST_FBDIR/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>UnderMouse</policy><center>no</center></placement>
  <keyboard></keyboard>
</openbox_config>
XML
openbox --sm-disable --config-file "$PLUMWICK_TEST_FBDIR/rc.xml" &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 20 wm_running || fail "openbox did not start"

client_size_is() { geometry; [ "$ww" = "$1" ] && [ "$wh" = "$2" ]; }
no_position_hint() { ! xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'specified location'; }

# --- Placed and decorated by the manager ------------------------------------------------------
pointer_x=900 pointer_y=700
xdotool mousemove "$pointer_x" "$pointer_y"
start_window "$program"
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "client area is ${ww}x${wh}, not 640x480"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
no_position_hint || fail "the window asks for a position of its own: $hints"
# Under the pointer means well away from the screen's centre, where the window would be
# if its own position were taken (320, 272 for 640 x 480 on 1280 x 1024).
dx=$((wx + ww / 2 - pointer_x)) dy=$((wy + wh / 2 - pointer_y))
[ "${dx#-}" -lt 40 ] && [ "${dy#-}" -lt 40 ] ||
    fail "the window is at $wx,$wy, not under the pointer at $pointer_x,$pointer_y where the manager puts it"
extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS)
[[ $extents =~ =\ [0-9]+,\ [0-9]+,\ [1-9][0-9]*, ]] || fail "no frame with a title bar: $extents"
parent=$(xwininfo -tree -id "$wid" | awk '/Parent window id/ { print $4 }')
root=$(xwininfo -root | awk '/Window id/ { print $4 }')
[ "$parent" != "$root" ] || fail "the window is not inside the manager's frame"
ok "placed by the manager under the pointer at $wx,$wy, framed ($extents), 640x480, hints: ${hints//$'\n'/ }"

wait_for 20 colour_is 20 400 E0E0E0 || fail "sky is $(colour_at 20 400), not E0E0E0"
wait_for 20 still || fail "the waiting game does not settle"
shot placed

# --- Fullscreen ---------------------------------------------------------------------------
# The picture must reach the new edges: the sky shows right beside the right edge's one-unit
# frame, beyond the course, and beside the bottom edge, left of the score label.
picture_fills_screen() { colour_is $((ww - 5)) $((wh / 2)) E0E0E0 && colour_is 100 $((wh - 5)) E0E0E0; }
fullscreen_check() {
    wait_for 20 client_size_is 1280 1024 || fail "$1 gives a ${ww}x${wh} window, not the screen's 1280x1024"
    [ "$wx" = 0 ] && [ "$wy" = 0 ] || fail "the fullscreen window is at $wx,$wy"
    wait_for 20 picture_fills_screen ||
        fail "the picture does not fill the screen: $(colour_at $((ww - 5)) $((wh / 2))) at the right, $(colour_at 100 $((wh - 5))) at the bottom"
}
restored_check() {
    wait_for 20 client_size_is 640 480 || fail "$1 leaves a ${ww}x${wh} window, not 640x480"
    no_position_hint || fail "the window asks for a position of its own after fullscreen"
}

xdotool key F11
fullscreen_check F11
shot fullscreen
xdotool key Escape
restored_check Escape
wait_for 20 still || fail "the waiting game does not settle after fullscreen"
pipes_in_right_half && fail "Escape started the game"
xdotool key F11
fullscreen_check "F11 again"
xdotool key F11
restored_check "F11 in fullscreen"
ok "F11 fills the screen with the picture, Escape and F11 restore 640x480"

# --- Space taps, and the game goes on through Alt+Enter -------------------------------------
# One tap sends the bird 75 units up and a game left alone is over within about a second, the
# bird on the ground; a bird high up, in the top quarter, while the course moves in shows
# taps after the first one keeping it up.
waiting=$(frame_hash)
xdotool key space
wait_for 20 changed_from "$waiting" || fail "Space did not start the game"
start_repeating xdotool key space
bird_high() {
    local left top right bottom
    read -r left top right bottom <<<"$(bird_box)"
    [ -n "$top" ] && [ "$top" -lt $((wh / 4)) ]
}
playing_high() { pipes_in_right_half && bird_high; }
wait_for 30 playing_high || fail "Space alone does not keep the bird up while the course moves in"
shot space-playing
ok "Space starts the game and keeps the bird up"

# Each frame of a game centres the bird in the play field: centred in the screen-wide window,
# it shows the game going on in the new size.
xdotool key alt+Return
fullscreen_check Alt+Enter
wait_for 20 bird_centred || fail "the game does not go on in fullscreen"
shot alt-enter-playing
xdotool key Escape
restored_check "Escape after Alt+Enter"
ok "Alt+Enter makes the playing window fullscreen and the game goes on, Escape restores"

# --- Space mashed through a crash leaves the result standing ----------------------------------
# Space goes on ten times a second, through the crash and the fall: the result shows and still
# stands a fifth of a second later. (Clicked at once, it stood a few milliseconds.) A press once
# it has stood half a second clicks it and taps the next game, so each game gives a chance.
result_stands() { button_shown && sleep 0.2 && button_shown; }
wait_for 30 result_stands || fail "with Space mashed, no result stands"
shot mashed-result
stop_tapping
ok "the result stands through Space pressed ten times a second"

# --- Enter clicks the result button ----------------------------------------------------------
# The tapping may have left a game running, over, or waiting after Space clicked its result
# button; a waiting game is started.
reach_game_over() {
    game_over_shown && return 0
    if still && button_hidden; then xdotool key space; fi
    return 1
}
wait_for 30 reach_game_over || fail "no game over with the result button"
shot game-over
wait_for 20 key_clicks_result Return || fail "Enter does not click the shown result button"
wait_for 20 still || fail "the next game does not settle into waiting"
pipes_in_right_half && fail "the course is not laid out afresh after Enter"
shot next-game
ok "Enter clicks the result button and the next game waits"

# --- P pauses, Pause resumes -------------------------------------------------------------------
# Paused, the game stands under a dimmed field with "Paused" on it, and neither taps nor Space
# reach it; resumed, the field is bright again and the game goes on. Taps keep the bird up
# throughout, so that the game is still in play when P reaches it on a busy machine; should it
# have ended first (its result stands once resumed), the next game is tried.
paused_shown() { ! colour_is 20 400 E0E0E0 && still; }
moving() { ! still; }
pause_in_play() {
    local waiting held
    waiting=$(frame_hash)
    start_tapping 100 200 1
    wait_for 20 changed_from "$waiting" || fail "taps did not start the next game"
    xdotool key p
    wait_for 20 paused_shown || fail "P does not hold the game under a dimmed field"
    has_text $((ww / 2 - 100)) $((wh / 2 - 40)) 200 80 || fail "no text in the middle of the paused field"
    shot paused
    held=$(frame_hash)
    xdotool key space
    for _ in 1 2 3; do still || fail "the paused game moves, or a tap or Space reached it"; done
    [ "$(frame_hash)" = "$held" ] || fail "the paused picture changed"
    xdotool key Pause
    wait_for 20 colour_is 20 400 E0E0E0 || fail "Pause does not take the dimmed field away"
    if wait_for 10 moving; then
        stop_tapping
        return 0
    fi
    stop_tapping
    game_over_shown || fail "the game does not go on after Pause"
    wait_for 20 key_clicks_result Return || fail "Enter does not click the shown result button"
    wait_for 20 still || fail "the next game does not settle into waiting"
    return 1
}
for attempt in 1 2 3 4 5; do
    pause_in_play && break
    echo "P reached game $attempt after its end; the next game is tried" >&2
    [ "$attempt" -lt 5 ] || fail "in five games, P never reached one still in play"
done
ok "P holds the game under \"Paused\", taps and Space do nothing then, Pause resumes it"

kill "$pid"
expect_clean_end SIGTERM
ok "ends with status 0"
echo "screenshots in $shots"
