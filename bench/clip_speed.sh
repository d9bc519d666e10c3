#!/usr/bin/env bash
# How fast plumwick-sim writes a clip: 30 seconds of a played game at 640 x 480 and 60 frames a
# second, into each format, on two processors (taskset), three runs each. Prints the best
# run's wall time per format and fails when one takes longer than a quarter of the clip's
# length (7.5 s).
#   bench/clip_speed.sh [BUILD_DIR]      default: build-clip, made here when missing
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-clip}
if [ ! -x "$dir/src/sim/plumwick-sim" ]; then
  scripts/setup.sh play
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLUMWICK_BUILD_APP=OFF \
    -DPLUMWICK_BUILD_TESTS=OFF -DPLUMWICK_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" -j 2 --target plumwick-sim >/dev/null
fi
sim=$(realpath "$dir/src/sim/plumwick-sim")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The determinism test's long game, over 40 seconds of taps, falls, resizes and new games.
grep -v '^dump' tests/determinism/long_game.sim >"$work/game.sim"
limit=7.5
status=0
for ext in webm mp4 mkv; do
  best=
  for run in 1 2 3; do
    start=$(date +%s.%N)
    taskset -c 0,1 "$sim" --video "$work/clip.$ext" --to 30 "$work/game.sim" 2>/dev/null
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  size=$(stat -c %s "$work/clip.$ext")
  verdict=ok
  # The lossless format is there for exact copies, not for speed.
  if [ "$ext" != mkv ] && awk -v b="$best" -v l="$limit" 'BEGIN { exit !(b > l) }'; then
    verdict="SLOWER than ${limit} s"
    status=1
  fi
  printf '%-5s %6.2f s for 30 s of video, %5.1f MB  %s\n' "$ext" "$best" \
    "$(awk -v s="$size" 'BEGIN { print s / 1000000 }')" "$verdict"
done
exit $status
