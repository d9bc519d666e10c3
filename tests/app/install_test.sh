#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the programs, a
# valid desktop file and AppStream metainfo in their standard places, agreeing with each other
# and with the window class, the icon in each theme size and as the same drawing scalable,
# and the compressed manual pages.
#
#   install_test.sh BUILD_DIR SCRATCH_PREFIX
set -euo pipefail

build=$1
prefix=$2
app_id=io.github.plumwick.Plumwick

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for program in plumwick plumwick-sim; do
    [ -x "$prefix/bin/$program" ] || fail "no program at bin/$program"
    page=$prefix/share/man/man6/$program.6.gz
    [ -f "$page" ] || fail "no manual page at share/man/man6/$program.6.gz"
    gzip -t "$page" || fail "$page is not a valid gzip file"
    man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$page does not render as a manual page"
done

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$desktop" ] || fail "no desktop file at share/applications"
[ -f "$metainfo" ] || fail "no metainfo at share/metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = Plumwick ] || fail "Name=$(key Name)"
[ "$(key Exec)" = plumwick ] || fail "Exec=$(key Exec) does not start the installed program"
[ "$(key Icon)" = "$app_id" ] || fail "Icon=$(key Icon)"
[ "$(key StartupWMClass)" = "$app_id" ] || fail "StartupWMClass=$(key StartupWMClass)"
grep -q '^Categories=.*\bGame;.*ArcadeGame;' "$desktop" || fail "Categories=$(key Categories)"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo has another id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch the desktop file"
# Touch is one of the ways to play, and the window fits a small screen, down to a phone's.
python3 - "$metainfo" <<'PYTHON' || fail "the metainfo's controls or display are not as played"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
supports = {c.text for c in root.findall("supports/control")}
assert {"keyboard", "gamepad", "touch"} <= supports, supports
assert [c.text for c in root.findall("recommends/control")] == ["pointing"]
lengths = [(d.get("compare"), d.text) for d in root.findall("requires/display_length")]
assert lengths == [("ge", "360")], lengths
PYTHON

for size in 16 32 48 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    dims=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$icon")
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
# The scalable icon is the same drawing: rendered at 256 pixels it is the 256 pixel PNG, but
# for the edges' antialiasing.
svg=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
[ -f "$svg" ] || fail "no scalable icon"
rendered=$(mktemp --suffix=.png)
trap 'rm -f "$rendered"' EXIT
rsvg-convert -w 256 -h 256 "$svg" >"$rendered" || fail "rsvg-convert cannot render $svg"
python3 - "$(dirname "$0")" "$rendered" "$prefix/share/icons/hicolor/256x256/apps/$app_id.png" <<'PYTHON' ||
import sys
sys.path.insert(0, sys.argv[1])
from screen import read_png
(w, h, svg), (pw, ph, png) = read_png(sys.argv[2]), read_png(sys.argv[3])
assert (w, h) == (pw, ph) == (256, 256), ((w, h), (pw, ph))
off = sum(1 for a, b in zip(svg, png) for i in range(0, 3 * w, 3)
          if max(abs(a[i + k] - b[i + k]) for k in range(3)) > 24)
assert off < 0.02 * w * h, "%d of %d pixels differ" % (off, w * h)
PYTHON
    fail "the scalable icon is not the drawing of the PNG icons"
echo "ok: programs, desktop file, metainfo, icons and manual pages installed under $prefix"
