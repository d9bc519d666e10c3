#!/usr/bin/env bash
# The program and the screen, on a 1280 x 800 screen of twice the usual density (Xft.dpi 192):
#   - the window that 640 x 480 units would need, 1280 x 960 pixels, does not fit: it is
#     fitted to the screen at its start, keeping its shape, and the form keeps its 640 x 480
#     units, so the game is the one played on any screen;
#   - under a window manager (openbox) the window and its frame are fitted together: the
#     manager does not cut the window's height to make room for its title bar, which would
#     take units from the field, and the window stands in the middle of the screen;
#   - the screensaver (the X server's, its timeout 2 s): it comes on while a game waits for
#     its first press and while its result shows, not while the demo plays, and again once
#     the demo is paused.
#
#   screen_test.sh PLUMWICK_BINARY [SHOT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
. "$here/window_lib.sh"
if [ -z "${PLUMWICK_TEST_FBDIR:-}" ]; then
    exec python3 "$window_lib_dir/harness.py" xvfb --screen 1280x800x24 -- "$0" "$program" "$shots"
fi

mkdir -p "$shots"
export_leak_options
wm=
stop_all() {
    stop_window_test
    if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
}
trap stop_all EXIT
unset GDK_SCALE
echo 'Xft.dpi: 192' | xrdb -merge
err=$PLUMWICK_TEST_FBDIR/stderr

# --- Fitted to the screen ------------------------------------------------------------------------
PLUMWICK_STATS=1 start_window "$program" 2>"$err"
drawable_told() { grep -q 'drawable ' "$err"; }
wait_for 20 drawable_told || fail "the program did not tell its drawable"
line=$(grep -m1 'drawable ' "$err")
[[ $line =~ drawable\ ([0-9]+)x([0-9]+)\ for\ ([0-9]+)x([0-9]+) ]] || fail "no sizes in: $line"
pw=${BASH_REMATCH[1]} ph=${BASH_REMATCH[2]} units="${BASH_REMATCH[3]}x${BASH_REMATCH[4]}"
geometry
[ "$ww" -le 1280 ] && [ "$wh" -le 800 ] || fail "the window is ${ww}x${wh}, beyond the 1280x800 screen"
[ "$wh" -ge 790 ] || fail "the window is ${ww}x${wh}: fitted, it would be 800 high"
# 4:3 to within a pixel's rounding.
[ $((ww * 3 - wh * 4)) -le 4 ] && [ $((wh * 4 - ww * 3)) -le 4 ] ||
    fail "the window is ${ww}x${wh}, not of the 4:3 shape of 640x480"
[ "$units" = 640x480 ] || fail "the form has ${units} units in the fitted window, not 640x480"
[ "$pw" = "$ww" ] && [ "$ph" = "$wh" ] || fail "the drawable is ${pw}x${ph} for a ${ww}x${wh} window"
wait_for 20 colour_is 20 $((wh * 5 / 6)) E0E0E0 || fail "sky is $(colour_at 20 $((wh * 5 / 6))), not E0E0E0"
wait_for 20 still || fail "the waiting game does not settle"
shot fitted
# A tap at the fitted scale reaches the form: the game starts.
waiting=$(frame_hash)
click $((ww / 4)) $((wh * 3 / 4)) 1
wait_for 20 changed_from "$waiting" || fail "a tap in the fitted window did not start the game"
ok "the window fitted to the 1280x800 screen at 2x: ${ww}x${wh} pixels for 640x480 units"
close_and_wait "$wid"

# --- Fitted with the manager's frame -------------------------------------------------------------
openbox --sm-disable &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 20 wm_running || fail "openbox did not start"
PLUMWICK_STATS=1 start_window "$program" 2>"$err"
wait_for 20 drawable_told || fail "the program did not tell its drawable"
framed() {
    geometry
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS)
    [[ $extents =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]] || return 1
    left=${BASH_REMATCH[1]} right=${BASH_REMATCH[2]} top=${BASH_REMATCH[3]} bottom=${BASH_REMATCH[4]}
    [ $((top + bottom)) -gt 0 ] && [ $((ww * 3 - wh * 4)) -le 4 ] && [ $((wh * 4 - ww * 3)) -le 4 ]
}
wait_for 10 framed || fail "the framed window is ${ww}x${wh} (${extents:-no frame}), not of the 4:3 shape of 640x480"
[ $((wh + top + bottom)) -le 800 ] && [ $((ww + left + right)) -le 1280 ] ||
    fail "the window of ${ww}x${wh} in its frame ($extents) is beyond the 1280x800 screen"
[ $((wh + top + bottom)) -ge 790 ] || fail "the window is ${ww}x${wh} in its frame ($extents): fitted, they would be 800 high"
told_framed() { grep 'drawable ' "$err" | tail -1 | grep -q "drawable ${ww}x${wh} for 640x480$"; }
wait_for 10 told_framed ||
    fail "the form has not 640x480 units in the framed window: $(grep 'drawable ' "$err" | tail -1)"
# Centred on the screen, its frame's room on the left as on the right, above as below.
centred() {
    geometry
    local l=$((wx - left)) r=$((1280 - wx - ww - right)) t=$((wy - top)) b=$((800 - wy - wh - bottom))
    [ $((l - r)) -le 2 ] && [ $((r - l)) -le 2 ] && [ $((t - b)) -le 2 ] && [ $((b - t)) -le 2 ]
}
wait_for 10 centred || fail "the fitted window in its frame stands at ${wx},${wy} (${ww}x${wh}, $extents), not centred on the 1280x800 screen"
ok "the window fitted with its frame ($extents) to the 1280x800 screen at 2x: ${ww}x${wh} pixels for 640x480 units"
close_and_wait "$wid"
kill "$wm"
wait "$wm" 2>/dev/null || true
wm=

# --- The screensaver ------------------------------------------------------------------------------
xset s 2 0
saver() {
    python3 - <<'PYTHON'
import ctypes
class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]
x11, xss = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXss.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]
display = x11.XOpenDisplay(None)
info = Info()
xss.XScreenSaverQueryInfo(display, x11.XDefaultRootWindow(display), ctypes.byref(info))
print({0: "off", 1: "on"}.get(info.state, "other"), info.idle)
PYTHON
}
saver_on() { [ "$(saver | cut -d' ' -f1)" = on ]; }
# Idle (no input) for longer than the timeout and a second more, the saver still off.
held_off() {
    local state idle
    read -r state idle <<<"$(saver)"
    [ "$state" = on ] && fail "the screensaver came on after ${idle} ms without input"
    [ "$idle" -ge 3000 ]
}

start_window "$program"
wait_for 20 saver_on || fail "the screensaver does not come on while the game waits"
ok "the screensaver comes on while the game waits for its first press"
# One tap: the game is in play for a moment, falls and shows its result, where the saver may
# come again.
click $((ww / 4)) $((wh * 3 / 4)) 1
wait_for 20 game_over_shown || fail "the game of one tap shows no result"
wait_for 20 saver_on || fail "the screensaver does not come on while the result shows"
ok "the screensaver comes on again while the result shows"
close_and_wait "$wid"

start_window "$program" --demo
xdotool mousemove 0 0
wait_for 20 held_off || fail "no spell of 3 s without input"
shot demo-awake
ok "the demo holds the screensaver off: $(saver | cut -d' ' -f2) ms without input and the saver off"
# The keys go to the window under the pointer.
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2)) key p
wait_for 20 saver_on || fail "the screensaver does not come on while the demo is paused"
ok "paused, the demo lets the screensaver come on"
close_and_wait "$wid"
