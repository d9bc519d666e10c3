#!/usr/bin/env bash
# The program on an X11 desktop of twice the usual density (Xft.dpi 192 in the server's
# resources): a window of 1280 x 960 pixels for the 640 x 480 units of the form, the picture
# drawn at that scale (not doubled pixels), the pointer mapped back to units, and GDK_SCALE
# taking precedence over the resource.
#
#   hidpi_test.sh PLUMWICK_BINARY [SHOT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shots=${2:-$(mktemp -d)}
. "$here/window_lib.sh"
in_virtual_display "$0" "$program" "$shots"

mkdir -p "$shots"
export_leak_options
trap stop_window_test EXIT
unset GDK_SCALE
echo 'Xft.dpi: 192' | xrdb -merge

# Whether the 2 x 2 blocks of pixels in a rectangle of the client area differ inside, as a
# picture drawn at twice the density does and one of doubled pixels never does.
drawn_at_scale() {
    local mixed
    mixed=$(python3 "$window_lib_dir/screen.py" unblocked "$fb" $((wx + $1)) $((wy + $2)) "$3" "$4")
    above "$mixed" 0.02
}

start_window "$program"
# The whole window on the screen, wherever it was placed.
xdotool windowmove --sync "$wid" 0 0
geometry
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || fail "client area is ${ww}x${wh}, not 1280x960"
ok "a 1280x960 window at 192 dpi"

wait_for 20 colour_is 40 800 E0E0E0 || fail "sky is $(colour_at 40 800), not E0E0E0"
wait_for 20 still || fail "the waiting game does not settle"
waiting=$(frame_hash)
shot waiting
for x in 0 1 1278 1279; do
    [ "$(colour_at "$x" 800)" = 000000 ] || fail "no black frame two pixels wide at x=$x"
done
colour_is 2 800 E0E0E0 || fail "the frame is wider than two pixels"
read -r left top right bottom <<<"$(bird_box)"
[ -n "$bottom" ] || fail "no bird in view"
bird_centred || fail "the bird is not at the centre"
[ $((right - left)) -gt 50 ] || fail "the bird's body is $((right - left + 1)) pixels wide"
drawn_at_scale "$left" "$top" $((right - left + 1)) $((bottom - top + 1)) ||
    fail "the bird is doubled pixels, not drawn at the scale"
has_text 300 10 680 90 || fail "no dark text in the best-score label"
has_text 300 860 680 90 || fail "no dark text in the score label"
drawn_at_scale 300 10 680 90 || fail "the text is doubled pixels, not drawn at the scale"
ok "the picture drawn at twice the density: frame, bird and crisp text at doubled places"

# A tap anywhere starts the game; the result button then lies at the centre of the units, and
# only a pointer divided back into units hits it there (undivided, the centre's pixels are the
# lower right corner of the play field).
click 200 600 1
wait_for 20 changed_from "$waiting" || fail "a tap at doubled coordinates did not start the game"
wait_for 20 game_over_shown || fail "the result button does not appear"
shot game-over
click $((ww / 2)) $((wh / 2)) 1
# The button's doubled area, 180 pixels wide, shows sky again once it is gone.
button_gone() { above "$(share $((ww / 2 - 80)) $((wh / 2 - 80)) 160 160 sky)" 0.05; }
wait_for 20 button_gone || fail "a click at the button's doubled place does not hide it"
ok "taps and clicks at doubled coordinates reach the form's units"

# A resize keeps the scale: 1000 x 700 pixels are 500 x 350 units.
xdotool windowsize "$wid" 1000 700
wait_for 20 sh -c "xwininfo -id $wid | grep -q 'Width: 1000'" ||
    fail "the window did not take the new size"
geometry
new_edge() { colour_is 998 600 000000 && colour_is 999 600 000000 && colour_is 997 600 E0E0E0; }
wait_for 20 new_edge || fail "no two-pixel frame at the new right edge"
has_text 150 600 700 90 || fail "the score label is not at the new bottom"
shot resized
ok "a resize to 1000x700 pixels draws 500x350 units at the same scale"

close_and_wait "$wid"
[ "$status" -eq 0 ] || fail "exit status $status after closing"

# GDK_SCALE is taken before the resource, as GTK takes it.
GDK_SCALE=1 start_window "$program"
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "with GDK_SCALE=1 the client area is ${ww}x${wh}"
close_and_wait "$wid"
[ "$status" -eq 0 ] || fail "exit status $status after closing"
ok "GDK_SCALE=1 overrides Xft.dpi: a 640x480 window"
