#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a packager would: its name and
# control fields, its computed dependencies, its exact file list with owners and modes, the
# installed program's version, and lintian.
#
#   package_test.sh BUILD_DIR SCRATCH_DIR VERSION
#
# lintian must report no error and no warning. Two informational tags are kept: the programs
# lack bind-now linking and fortified libc calls (hardening-no-bindnow,
# hardening-no-fortify-functions) because the package holds whatever the build tree was built
# with; a distribution build configured with dpkg-buildflags gets the fortified calls.
set -euo pipefail

build=$1
scratch=$2
version=$3
app_id=io.github.plumwick.Plumwick
arch=$(dpkg --print-architecture)

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
deb=$scratch/out/plumwick_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$scratch/out" && echo *.deb)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = plumwick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
for lib in libsdl2 libcairo2 libpango; do
    field Depends | grep -q "\b$lib" || fail "Depends lacks $lib: $(field Depends)"
done
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description: $(field Description)"
! field Description | grep -E '&[a-z]+;' || fail "the description holds XML entities"

# Every entry: owned by root, directories and programs 0755, other files 0644, all under /usr.
# dpkg-deb lists "MODE OWNER SIZE DATE TIME PATH".
expected_files="./usr/games/plumwick
./usr/games/plumwick-sim
./usr/share/applications/$app_id.desktop
./usr/share/doc/plumwick/changelog.gz
./usr/share/doc/plumwick/copyright
./usr/share/icons/hicolor/16x16/apps/$app_id.png
./usr/share/icons/hicolor/256x256/apps/$app_id.png
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/man/man6/plumwick-sim.6.gz
./usr/share/man/man6/plumwick.6.gz
./usr/share/metainfo/$app_id.metainfo.xml"
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 ~ /^-/ { print $6 }' <<<"$listing" | LC_ALL=C sort)
[ "$files" = "$expected_files" ] ||
    fail "the package's files, against the expected ones:"$'\n'"$(
        diff <(echo "$expected_files") <(echo "$files"))"
bad=$(awk '$2 != "root/root" ||
           $6 !~ /^\.\/usr\// ||
           ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
           ($1 ~ /^-/ && $6 ~ /^\.\/usr\/games\// && $1 != "-rwxr-xr-x") ||
           ($1 ~ /^-/ && $6 !~ /^\.\/usr\/games\// && $1 != "-rw-r--r--") ||
           $1 !~ /^[d-]/' <<<"$listing")
[ -z "$bad" ] || fail "entries with the wrong owner, mode, type or place:"$'\n'"$bad"

root=$scratch/root
dpkg -x "$deb" "$root"
# The installed programs run and report the package's version; the command-line tests hold the
# exact wording of plumwick-sim's line.
version_line() {
    "$root/usr/games/$1" --version | head -n 1 || fail "the installed $1 --version failed"
}
first=$(version_line plumwick)
[ "$first" = "plumwick $version" ] || fail "plumwick --version printed '$first'"
first=$(version_line plumwick-sim)
[[ $first == *" $version" ]] || fail "plumwick-sim --version printed '$first'"

# The copyright file holds the licence's terms as the last paragraph's continuation lines.
terms=$(awk '/^License: MIT$/ { text = ""; next } { text = text $0 "\n" }
             END { printf "%s", text }' "$root/usr/share/doc/plumwick/copyright" |
        sed 's/^ //; s/^\.$//')
[ "$terms" = "$(sed -n '/^Permission/,$p' "$(dirname "$0")/../../LICENSE")" ] ||
    fail "the copyright file's licence text differs from LICENSE"

report=$(lintian --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian rejects the package:"$'\n'"$report"
echo "ok: $(basename "$deb") with its files, --version and a clean lintian report"
