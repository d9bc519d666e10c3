#!/usr/bin/env bash
# Installs the Debian packages Plumwick needs: `setup.sh play` what building and playing need,
# `setup.sh test` (or no argument) that and everything the tests use. Quiet and quick when
# everything is there already, a few lines of progress when not; uses sudo when not run as
# root.
set -euo pipefail

# Building and playing.
play_packages=(
  build-essential cmake pkg-config          # compiler and build
  libsdl2-dev libcairo2-dev libpango1.0-dev # window, drawing, text
  libpixman-1-dev                           # compositing as Cairo does
  libx11-dev libwayland-dev                 # the display connections the event wait watches
  fonts-dejavu-core fontconfig              # a sans-serif family for the texts
  libdecor-0-plugin-1-cairo                 # title bars where a Wayland compositor draws none
  libavformat-dev libavcodec-dev libavutil-dev # the headless driver's video clips
  libswscale-dev libswresample-dev
)
# The tests, benchmarks and checks, on top of the above.
test_packages=(
  libgtest-dev googletest libbenchmark-dev  # tests and benchmarks
  nlohmann-json3-dev                        # reading JSON back in the tests
  clang libclang-rt-dev                     # fuzzers (libFuzzer) and sanitizer runtimes
  clang-format                              # the sources' layout (scripts/check_format.sh)
  valgrind                                  # memcheck run
  xvfb xauth xdotool x11-utils python3      # the real-window test under a virtual display
  x11-xserver-utils                         # xrdb: a high-density desktop's resources
  dpkg-dev file lintian                     # building the Debian package and checking it
  weston                                    # a Wayland compositor for the window tests
  openbox                                   # a window manager for the desktop test
  desktop-file-utils appstream              # validating the installed desktop files
  librsvg2-bin                              # rendering the scalable icon to compare it
  groff-base man-db                         # checking that the manual pages render
)

case "${1:-test}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]} and what they need (this may take minutes)" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# apt's own output goes to a log, shown whole when a step fails; meanwhile a line says what is
# fetched and another every twenty packages set up.
echo "setup: reading the package lists" >&2
"${sudo[@]}" apt-get update -q >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 | tee "$log" |
  awk '/^Need to get/ { print "setup: " $0; fflush() }
       /^Setting up / { if (++n % 20 == 0) { print "setup: " n " packages set up"; fflush() } }
       END { print "setup: " n + 0 " packages set up" }' >&2 ||
  { cat "$log" >&2; exit 1; }
