#!/usr/bin/env bash
# Whole-process measurement of the windowed program under a virtual X server, beside a floor
# program that only presents a frame 100 times a second at the same size:
#
#   - CPU (user + system, from /proc/PID/task/*/schedstat) while a game waits for its first tap, while a
#     game is played, and while the result is shown;
#   - the step rate of the game's clock over the game played (PLUMWICK_STATS=1);
#   - the time from launch to the first frame shown, for both programs.
#
#   bench/measure_cpu.sh [BUILD_DIR] [ROUNDS]     (defaults: build, 3)
#
# The game is played by its own autopilot (--demo), which taps whenever the bird sinks below
# the next gap, so that a game lasts the whole measurement; no other program reads the screen
# or sends input meanwhile, to the game or to the floor. The machine's own load varies from second to second (other programs, other
# machines on the same host): each size is measured in ROUNDS rounds of floor then game, and
# the median of the rounds' ratios is reported beside every round's figures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${2:-3}
game=$build/src/app/plumwick
floor=$build/bench/plumwick_floor_present
for p in "$game" "$floor"; do
    [ -x "$p" ] || { echo "measure_cpu: $p is not built" >&2; exit 1; }
done

if [ -z "${MEASURE_FBDIR:-}" ]; then
    fbdir=$(mktemp -d)
    trap 'rm -rf "$fbdir"' EXIT
    MEASURE_FBDIR=$fbdir xvfb-run -a -s "-screen 0 1920x1080x24 -fbdir $fbdir" "$0" "$build" "$rounds"
    exit
fi

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    rm -rf "$work"
}
trap cleanup EXIT
export PLUMWICK_STATS=1

# CPU time of every thread of process $1 in nanoseconds (user + system, from the scheduler's
# own accounting, which counts to the nanosecond where /proc/PID/stat counts in ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
# CPU of process $1 over $2 seconds, in per cent of one core.
cpu_over() {
    local a b
    a=$(cpu_ns "$1")
    sleep "$2"
    b=$(cpu_ns "$1")
    awk -v d=$((b - a)) -v s="$2" 'BEGIN { printf "%.2f", 100 * d / 1e9 / s }'
}
now_ns() { date +%s%N; }

# Starts a program, waits for its window titled $1 and places it at 0,0 with size $2 x $3.
start() {
    local title=$1 w=$2 h=$3
    shift 3
    "$@" 2>"$work/stderr" &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --name "^$title\$" | head -1)
    xdotool windowmove "$wid" 0 0 windowsize "$wid" "$w" "$h"
    sleep 1
}
# Closes the window. The floor uses SDL's own event wait, whose wake-up message can hit its
# window after destruction and end it with an X error at exit; that status is not measured.
stop() {
    python3 "$root/tests/app/wm_close.py" "$wid"
    wait "$pid" || true
    pid=
}

declare -A result
measure_round() {
    local w=$1 h=$2 r=$3 size="$1x$2"

    start Floor "$w" "$h" "$floor" "$w" "$h"
    sleep 1.5
    result[$size $r floor]=$(cpu_over "$pid" 10)
    stop
    result[$size $r floor rate]=$(sed -n 's/.*: \([0-9.]*\) frames\/s/\1/p' "$work/stderr")

    if [ "$r" = 1 ]; then
        start Plumwick "$w" "$h" "$game"
        result[$size waiting]=$(cpu_over "$pid" 5)
        # One tap, then left alone: the bird falls and the result shows; the clock stops soon
        # after.
        xdotool mousemove 30 $((h / 2)) click 1
        sleep 6
        result[$size result]=$(cpu_over "$pid" 5)
        stop
    fi
    start Plumwick "$w" "$h" "$game" --demo
    sleep 1.5
    result[$size $r playing]=$(cpu_over "$pid" 10)
    stop
    result[$size $r steps]=$(sed -n 's/.*longest run \([0-9]*\) steps in \([0-9.]*\) s: \([0-9.]*\) steps\/s/\3 per s over \2 s/p' "$work/stderr")
    # The clock runs from the first tap until the result shows; a game that ended before the
    # 10 s of measuring did leaves idle time in the "playing" figure.
    result[$size $r played]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s.*/\1/p' "$work/stderr")
}

# Launch to first frame, median of five launches, in milliseconds.
first_frame_ms() {
    local title=$1
    shift
    local runs=()
    for _ in 1 2 3 4 5; do
        local t0 t1
        t0=$(now_ns)
        "$@" 2>"$work/stderr" &
        pid=$!
        for _ in $(seq 200); do grep -q 'first frame at' "$work/stderr" && break; sleep 0.05; done
        t1=$(sed -n 's/.*first frame at \([0-9]*\) ns/\1/p' "$work/stderr")
        runs+=($(((t1 - t0) / 1000000)))
        wid=$(xdotool search --name "^$title\$" | head -1)
        stop
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}

for r in $(seq "$rounds"); do
    measure_round 640 480 "$r"
    measure_round 1920 1080 "$r"
done
start_floor=$(first_frame_ms Floor "$floor" 640 480)
start_game=$(first_frame_ms Plumwick "$game")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
echo
echo "CPU in % of one core (user + system); the game against the floor:"
for size in 640x480 1920x1080; do
    echo "  $size: waiting ${result[$size waiting]}, result shown ${result[$size result]}"
    ratios=()
    for r in $(seq "$rounds"); do
        q=$(ratio "${result[$size $r playing]}" "${result[$size $r floor]}")
        note=
        if awk -v s="${result[$size $r played]:-0}" 'BEGIN { exit !(s < 11.5) }'; then
            note=" (left out: the game ended ${result[$size $r played]:-?} s after its first tap, inside the measuring window)"
        else
            ratios+=("$q")
        fi
        echo "    round $r: floor ${result[$size $r floor]} (${result[$size $r floor rate]} frames/s)," \
             "playing ${result[$size $r playing]} (${q}x floor); step rate ${result[$size $r steps]}$note"
    done
    if [ ${#ratios[@]} -gt 0 ]; then
        median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
        echo "    playing: median ${median}x the floor over ${#ratios[@]} rounds"
    else
        echo "    playing: no round played through its measuring window; run again"
    fi
done
echo "First frame after launch (median of 5): floor ${start_floor} ms, game ${start_game} ms" \
     "($(ratio "$start_game" "$start_floor")x)"
