#!/usr/bin/env bash
# Times what checking a recording costs headless: a long demo recording made without a window
# (plumwick_make_recording: the autopilot plays, the window's recorder writes it), replayed by
# plumwick-sim with its checks, and the same lines without them (no `recording` and no
# `expect` lines); then the same game as a `recording 1` file, checked by the first version's
# trail; and one step line of a million steps after a press, in each version.
#   bench/record_check.sh [SECONDS] [BUILD_DIR]      defaults: 1200 s of play, build-bench
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1200}
dir=${2:-build-bench}
if [ ! -x "$dir/src/sim/plumwick-sim" ] || [ ! -x "$dir/bench/plumwick_make_recording" ]; then
    scripts/setup.sh
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_BUILD_APP=OFF \
        -DPLUMWICK_BUILD_BENCH=ON >/dev/null
    cmake --build "$dir" -j 2 --target plumwick-sim plumwick_make_recording >/dev/null
fi
sim=$dir/src/sim/plumwick-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of plumwick-sim on FILE: its time in seconds in $took, its exit status in $status.
run() {
    local start end
    status=0
    start=$(date +%s.%N)
    "$sim" "$1" >/dev/null 2>"$work/err" || status=$?
    end=$(date +%s.%N)
    took=$(printf '%.3f' "$(echo "$end - $start" | bc -l)")
}
# The seconds one run takes that must pass its checks.
timed() {
    run "$1"
    if [ "$status" != 0 ]; then
        echo "plumwick-sim $1: status $status: $(cat "$work/err")" >&2
        exit 1
    fi
    echo "$took"
}

"$dir/bench/plumwick_make_recording" "$seconds" >"$work/v2.sim"
grep -v -e '^recording ' -e '^expect ' -e '^#' "$work/v2.sim" >"$work/plain.sim"
steps=$(grep -c '^step ' "$work/v2.sim")
# The same game as the first version writes it: its closing check learnt from the mismatch.
{ echo 'recording 1'; cat "$work/plain.sim"; echo 'expect score 0 best 0 steps 0 trail 0000000000000000'; } >"$work/v1.sim"
actual=$("$sim" "$work/v1.sim" 2>&1 | sed -n 's/.*the game is at \(.*\), not .*/\1/p') || true
sed -i "\$s/.*/expect $actual/" "$work/v1.sim"

with=$(timed "$work/v2.sim")
without=$(timed "$work/plain.sim")
first=$(timed "$work/v1.sim")
printf 'recording        %s s of play, %s steps, %s bytes\n' "$seconds" "$steps" "$(wc -c <"$work/v2.sim")"
printf 'no checks        %s s\n' "$without"
printf 'recording 2      %s s (%.0f %% of the speed without checks)\n' "$with" \
    "$(echo "100 * $without / $with" | bc -l)"
printf 'recording 1      %s s (%.0f %% of the speed without checks)\n' "$first" \
    "$(echo "100 * $without / $first" | bc -l)"

for v in 2 1; do
    printf 'recording %s\nsize 640 480\npress 80 240\nrelease 80 240\nstep 0 1000000\nexpect score 0 best 0 steps 0 trail 0000000000000000\n' \
        "$v" >"$work/long$v.sim"
    # A refused file ends with status 2 at once; a checked one with status 1 at its check.
    run "$work/long$v.sim"
    printf 'step 0 1000000   recording %s: %s s, status %s: %s\n' "$v" "$took" "$status" \
        "$(head -c 100 "$work/err")"
done
