# Shared pieces of the tests that run the program in a real window on a virtual X server.
# Sourced by the test scripts of this directory, which set `shots`, the directory that takes
# the screenshots (the one of a failure included).
#
# Pixels are read from the X server's own framebuffer (Xvfb -fbdir), so no screenshot tool is
# needed. Every probe starts a Python process, which can take a good part of a second on a
# busy machine, so a test never relies on seeing a moment that passes: it waits for a state
# that lasts once it is reached (the course in view, the button shown, the bird in a place),
# and where it has to watch a game in play, taps keep the game going meanwhile.

window_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fb=${PLUMWICK_TEST_FBDIR:-}/Xvfb_screen0
pid=
tapper=

# Runs the calling script again inside a fresh Xvfb whose framebuffer lies in a scratch
# directory, and exits with its status; does nothing when already inside one.
#   in_virtual_display "$0" "$@"
in_virtual_display() {
    [ -z "${PLUMWICK_TEST_FBDIR:-}" ] || return 0
    exec python3 "$window_lib_dir/harness.py" xvfb -- "$@"
}

# Under the sanitizer build the leak checker reads one suppression file: the program's own
# entries are added to the project's.
export_leak_options() {
    LSAN_OPTIONS=$(python3 "$window_lib_dir/harness.py" lsan-options "$PLUMWICK_TEST_FBDIR")
    export LSAN_OPTIONS
}

fail() {
    echo "FAIL: $*" >&2
    [ -n "${wx:-}" ] && shot failure
    exit 1
}
ok() { echo "ok: $*"; }

# Polls a condition (a shell command) every 0.1 s for up to $1 seconds: the harness's
# `wait_until` for the shell, whose conditions are functions of the test's own shell and may
# set its variables (`geometry`), so they cannot run in the harness's process. The deadline is
# kept to the millisecond, as the harness keeps it: whole seconds would cut a wait short by up
# to one.
wait_for() {
    local limit=$1; shift
    local end=$(($(now_ms) + limit * 1000))
    until "$@"; do
        [ "$(now_ms)" -lt $end ] || return 1
        sleep 0.1
    done
}
# Milliseconds since the epoch, from the shell's own clock (the separator is the locale's).
now_ms() { local us=${EPOCHREALTIME//[!0-9]/}; echo $((us / 1000)); }

# Starts the program (the command line given) and waits for its window; sets `pid`, `wid`
# and the geometry. `stop_window_test` ends what is left of it.
start_window() {
    "$@" &
    pid=$!
    wait_for 20 xdotool search --name '^Plumwick$' >/dev/null || fail "no window titled Plumwick"
    wid=$(xdotool search --name '^Plumwick$' | head -1)
    wait_for 20 sh -c "xwininfo -id $wid | grep -q IsViewable" || fail "the window is not shown"
    geometry
}
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
# Waits for the program to end after $1 (what ended it) and checks its exit status 0.
expect_clean_end() {
    wait_for 20 program_ended || fail "the program did not end after $1"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status after $1"
}
stop_window_test() {
    stop_tapping
    if [ -n "$pid" ] && ! program_ended; then kill "$pid"; fi
}

# Geometry of the window's client area on the screen: wx, wy, ww, wh.
geometry() {
    eval "$(xwininfo -id "$wid" | awk -F: '
        /Absolute upper-left X/ { gsub(/ /, "", $2); print "wx=" $2 }
        /Absolute upper-left Y/ { gsub(/ /, "", $2); print "wy=" $2 }
        /^ *Width/  { gsub(/ /, "", $2); print "ww=" $2 }
        /^ *Height/ { gsub(/ /, "", $2); print "wh=" $2 }')"
}

# Colour shares of a rectangle of the client area: sky, dark, grey, colour and a hash.
stats() { python3 "$window_lib_dir/screen.py" stats "$fb" $((wx + $1)) $((wy + $2)) "$3" "$4"; }
share() { stats "$@" | tr ' ' '\n' | grep "^$5=" | cut -d= -f2; }
frame_hash() { python3 "$window_lib_dir/screen.py" hash "$fb" "$wx" "$wy" "$ww" "$wh"; }
colour_at() { python3 "$window_lib_dir/screen.py" colour "$fb" $((wx + $1)) $((wy + $2)); }
colour_is() { [ "$(colour_at "$1" "$2")" = "$3" ]; }
shot() { python3 "$window_lib_dir/screen.py" png "$fb" "$wx" "$wy" "$ww" "$wh" "$shots/$1.png"; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 > b + 0) }'; }
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click "$3"; }

# Whether a rectangle of the client area holds text: dark pixels on a light ground.
has_text() { above "$(share "$@" dark)" 0.02; }
# Whether the picture stands: two frames 0.3 s apart are the same.
still() { local a; a=$(frame_hash); sleep 0.3; [ "$a" = "$(frame_hash)" ]; }
# Whether the picture is no longer the one whose hash is $1.
changed_from() { [ "$(frame_hash)" != "$1" ]; }

# Runs the command given about ten times a second in the background until stop_tapping, for
# at most a minute or until the command fails (the display is gone).
start_repeating() {
    tapping=$PLUMWICK_TEST_FBDIR/tapping
    touch "$tapping"
    (
        for _ in $(seq 600); do
            [ -e "$tapping" ] && "$@" || break
            sleep 0.1
        done
    ) &
    tapper=$!
}
# Taps button $3 at ($1, $2) of the client area repeatedly (see start_repeating). Taps keep
# the bird up, so a game lasts longer than one left alone, until the bird meets a pipe. The
# tapper is asked to stop rather than killed, so that no button is left pressed.
start_tapping() { start_repeating xdotool mousemove $((wx + $1)) $((wy + $2)) click "$3"; }
stop_tapping() {
    [ -n "$tapper" ] || return 0
    rm -f "$tapping"
    wait "$tapper" || true
    tapper=
}

# The start button's area: 90 × 90 units at the centre of the play field.
button_shown() {
    local s
    s=$(stats $((ww / 2 - 40)) $((wh / 2 - 40)) 80 80)
    ! above "$(echo "$s" | sed 's/.*sky=\([^ ]*\).*/\1/')" 0.01 &&
        above "$(echo "$s" | sed 's/.*dark=\([^ ]*\).*/\1/')" 0.02
}
# The end of a game: the button shows and the picture stands. The sky's flash after a
# collision darkens the button's area too, but only while the picture changes.
game_over_shown() { button_shown && still; }
button_hidden() { above "$(share $((ww / 2 - 40)) $((wh / 2 - 40)) 80 80 sky)" 0.05; }
# A key clicks the result only once it has stood half a second: `wait_for N key_clicks_result
# KEY` presses KEY until the result is gone (the key does nothing to the waiting game).
key_clicks_result() { xdotool key "$1"; sleep 0.05; button_hidden; }
# The course is laid out from the right edge. Once it has scrolled a few frames, some column
# is always in the right half, the columns being 280 units apart, and stays there when the game
# ends: the course stands until the next game.
pipes_in_right_half() { above "$(share $((ww / 2)) 0 $((ww / 2)) "$wh" colour)" 0.05; }

# The box of the bird's body (its one brown colour) in the client area, as LEFT TOP RIGHT
# BOTTOM; empty when the bird is not in view.
bird_box() { python3 "$window_lib_dir/screen.py" find "$fb" "$wx" "$wy" "$ww" "$wh" A52A2A; }
# Whether the bird's body is in view and centred horizontally, within 30 units.
bird_centred() {
    local left top right bottom
    read -r left top right bottom <<<"$(bird_box)"
    [ -n "$bottom" ] && [ $((left + right - ww)) -lt 60 ] && [ $((ww - left - right)) -lt 60 ]
}
# Whether the bird's body lies in the lowest quarter of the client area.
bird_down() {
    local left top right bottom
    read -r left top right bottom <<<"$(bird_box)"
    [ -n "$top" ] && [ "$top" -gt $((wh * 3 / 4)) ]
}

# Under the sanitizer build, the libraries to preload into program $1 so that the OpenGL
# driver SDL's renderer loads stays in memory to the end of the process: SDL unloads it when
# it quits, and what the driver's globals held then looks leaked to the leak checker, which
# cannot even name the unloaded code. Prints nothing for other builds.
gl_driver_preload() {
    local asan gl
    asan=$(ldd "$1" | awk '/libasan/ { print $3 }')
    gl=$(ldconfig -p | awk '/libGLX_mesa\.so\.0 \(libc6,x86-64\)/ { print $NF; exit }')
    [ -n "$asan" ] && [ -n "$gl" ] && [ -e "$(dirname "$gl")/dri/swrast_dri.so" ] || return 0
    echo "$asan $gl $(dirname "$gl")/dri/swrast_dri.so"
}

# Asks window $1 to close as a window manager does, waits up to 5 s for the program to end
# and sets `status` to its exit status; fails when it goes on.
close_and_wait() {
    python3 "$window_lib_dir/wm_close.py" "$1"
    wait_for 5 program_ended || fail "the program goes on after a close"
    status=0
    wait "$pid" || status=$?
    pid=
}
