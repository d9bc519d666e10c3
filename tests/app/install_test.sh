#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the program, a
# valid desktop file and AppStream metainfo in their standard places, agreeing with each other
# and with the window class, and the icon in each theme size.
#
#   install_test.sh BUILD_DIR SCRATCH_PREFIX
set -euo pipefail

build=$1
prefix=$2
app_id=io.github.plumwick.Plumwick

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/plumwick" ] || fail "no program at bin/plumwick"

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
echo "ok: program, desktop file, metainfo and icons installed under $prefix"
