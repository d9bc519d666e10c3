#!/usr/bin/env bash
# Whole-process measurement of the windowed program under a virtual X server, beside a floor
# program that only presents a frame 100 times a second at the same size:
#
#   - CPU (user + system, from /proc/PID/task/*/schedstat) while a game waits for its first tap, while a
#     game is played, and while the result is shown, with the threads the program has then (no
#     sound thread may be left while nothing sounds);
#   - CPU while a game is played with its sound and muted (--mute);
#   - the step rate of the game's clock over the game played (PLUMWICK_STATS=1);
#   - the time from launch to the first frame shown, for both programs;
#   - on Wayland (the second form below), the game's resident memory while it plays, beside X11.
#
#   bench/measure_cpu.sh [BUILD_DIR] [ROUNDS]     (defaults: build, 3)
#   MEASURE_DESKTOP=wayland bench/measure_cpu.sh [BUILD_DIR] [ROUNDS]
#   MEASURE_PART=first-frame bench/measure_cpu.sh [BUILD_DIR]
#
# The second form measures the game at 640 x 480 on a Wayland compositor (see measure_wayland
# below) beside the same game on X11. The third measures only the time from launch to the
# first frame, in a few seconds. MEASURE_GAME=PROGRAM measures PROGRAM in place of the build's
# game (another build of it, to compare).
#
# The sound goes to SDL's disk audio driver, written to /dev/null at the pace of a sound card,
# so that a machine without one measures the same work; MEASURE_AUDIO=system leaves SDL to
# choose the device (a desktop's sound server).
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
game=${MEASURE_GAME:-$build/src/app/plumwick}
floor=$build/bench/plumwick_floor_present
for p in "$game" "$floor"; do
    [ -x "$p" ] || { echo "measure_cpu: $p is not built" >&2; exit 1; }
done

if [ -z "${MEASURE_INSIDE:-}" ]; then
    MEASURE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$build" "$rounds"
fi

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    rm -rf "$work"
}
trap cleanup EXIT
export PLUMWICK_STATS=1
if [ "${MEASURE_AUDIO:-disk}" = disk ]; then
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
fi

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
# The number of threads of process $1.
threads() { ls /proc/"$1"/task | wc -l; }
# Whether a game played only $1 seconds: it ended inside the 10 s measured after 1.5 s of play,
# leaving idle time in its figure.
ended_early() { awk -v s="$1" 'BEGIN { exit !(s < 11.5) }'; }
# The median of the numbers given.
median() {
    printf '%s\n' "$@" | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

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
        result[$size waiting]="$(cpu_over "$pid" 5) ($(threads "$pid") threads)"
        # One tap, then left alone: the bird falls and the result shows; the clock stops soon
        # after, and the sound's device closes a while after the last sound.
        xdotool mousemove 30 $((h / 2)) click 1
        sleep 6
        result[$size result]="$(cpu_over "$pid" 5) ($(threads "$pid") threads)"
        stop
    fi
    start Plumwick "$w" "$h" "$game" --demo --mute
    sleep 1.5
    result[$size $r muted]=$(cpu_over "$pid" 10)
    stop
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
        wid=$(timeout 20 xdotool search --sync --name "^$title\$" | head -1)
        stop
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
report_first_frame() {
    local floor_ms game_ms
    floor_ms=$(first_frame_ms Floor "$floor" 640 480)
    game_ms=$(first_frame_ms Plumwick "$game")
    echo "First frame after launch (median of 5): floor ${floor_ms} ms, game ${game_ms} ms" \
         "($(ratio "$game_ms" "$floor_ms")x)"
}
if [ "${MEASURE_PART:-all}" = first-frame ]; then
    report_first_frame
    exit
fi

# --- The game on Wayland, beside the game on X11 --------------------------------------------
# weston runs in a window of this X server (its X11 backend with the pixman renderer, as on a
# machine without a GPU) and the game on it natively, once presenting from its own shared-memory
# buffers and once through SDL's renderer (PLUMWICK_PRESENT=texture). CPU of the game while it
# waits and while it plays itself (--demo), and of weston while it shows the game played; no
# floor (the floor program has no Wayland path), so the figures are absolute.
weston_pid=
wayland_socket=plumwick-measure
start_weston() {
    local runtime
    runtime=$(mktemp -d -p "$work")
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --no-config \
        --socket="$wayland_socket" --width=1024 --height=768 >"$work/weston.log" 2>&1 &
    weston_pid=$!
    wayland_runtime=$runtime
    for _ in $(seq 100); do [ -e "$runtime/$wayland_socket.lock" ] && return; sleep 0.1; done
    echo "measure_cpu: weston did not start:" >&2
    cat "$work/weston.log" >&2
    exit 1
}
stop_weston() {
    kill "$weston_pid"
    wait "$weston_pid" || true
    weston_pid=
}
# Runs the game on weston with the environment assignments in $present and the program's
# arguments "$@", and waits for its first frame.
start_wayland() {
    env -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY="$wayland_socket" \
        $present "$game" "$@" 2>"$work/stderr" &
    pid=$!
    for _ in $(seq 200); do grep -q 'presenting through' "$work/stderr" && break; sleep 0.1; done
    sleep 1
}
stop_wayland() {
    kill "$pid"
    wait "$pid" || true
    pid=
}
start_x11() { start Plumwick 640 480 "$game" "$@"; }
# Measures one run of the game ($1: its name in the results) started by $3 (start_x11 or
# start_wayland) in round $2: waiting (first round only) and playing itself.
measure_run() {
    local name=$1 r=$2 how=$3 stop_it=stop
    [ "$how" = start_wayland ] && stop_it=stop_wayland
    if [ "$r" = 1 ]; then
        "$how"
        result[$name waiting]=$(cpu_over "$pid" 5)
        "$stop_it"
    fi
    "$how" --demo
    sleep 1.5
    if [ -n "$weston_pid" ]; then
        cpu_over "$weston_pid" 10 >"$work/weston_cpu" &
        local weston_cpu_pid=$!
    fi
    result[$name $r playing]=$(cpu_over "$pid" 10)
    if [ -n "$weston_pid" ]; then
        wait "$weston_cpu_pid"
        result[$name $r weston]=$(cat "$work/weston_cpu")
    fi
    # Resident memory after 11.5 s of play, in MB.
    result[$name $r resident]=$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' /proc/"$pid"/status 2>/dev/null || true)
    "$stop_it"
    result[$name $r steps]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s: \([0-9.]*\) steps\/s/\2 steps\/s over \1 s/p' "$work/stderr")
    result[$name $r played]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s.*/\1/p' "$work/stderr")
    result[$name $r how]=$(sed -n 's/.*presenting through \(.*\), drawable.*/\1/p' "$work/stderr" | tail -1)
}
measure_wayland() {
    local names=(x11 shm texture)
    declare -A desktop=([x11]=X11 [shm]=Wayland [texture]=Wayland)
    for r in $(seq "$rounds"); do
        present= measure_run x11 "$r" start_x11
        start_weston
        present= measure_run shm "$r" start_wayland
        present=PLUMWICK_PRESENT=texture measure_run texture "$r" start_wayland
        stop_weston
    done
    echo
    echo "CPU in % of one core (user + system) at 640x480: X11 (the window surface) and Wayland" \
         "(weston 10, X11 backend, pixman renderer)"
    for name in "${names[@]}"; do
        echo "  ${desktop[$name]}, presenting through ${result[$name 1 how]:-?}: waiting ${result[$name waiting]}"
        local played=()
        for r in $(seq "$rounds"); do
            local note=
            if ended_early "${result[$name $r played]:-0}"; then
                note=" (left out: the game ended ${result[$name $r played]:-?} s after its first tap)"
            else
                played+=("${result[$name $r playing]}")
            fi
            echo "    round $r: playing ${result[$name $r playing]}${result[$name $r weston]:+, weston ${result[$name $r weston]}};" \
                 "resident ${result[$name $r resident]} MB; step rate ${result[$name $r steps]}$note"
        done
        if [ ${#played[@]} -gt 0 ]; then
            echo "    playing: median $(median "${played[@]}") over ${#played[@]} rounds"
        fi
    done
}
if [ "${MEASURE_DESKTOP:-x11}" = wayland ]; then
    trap '[ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null; cleanup' EXIT
    measure_wayland
    exit
fi

for r in $(seq "$rounds"); do
    measure_round 640 480 "$r"
    measure_round 1920 1080 "$r"
done
first_frame=$(report_first_frame)

echo
echo "CPU in % of one core (user + system); the game against the floor:"
for size in 640x480 1920x1080; do
    echo "  $size: waiting ${result[$size waiting]}, result shown ${result[$size result]}"
    ratios=()
    for r in $(seq "$rounds"); do
        q=$(ratio "${result[$size $r playing]}" "${result[$size $r floor]}")
        note=
        if ended_early "${result[$size $r played]:-0}"; then
            note=" (left out: the game ended ${result[$size $r played]:-?} s after its first tap, inside the measuring window)"
        else
            ratios+=("$q")
        fi
        echo "    round $r: floor ${result[$size $r floor]} (${result[$size $r floor rate]} frames/s)," \
             "playing ${result[$size $r playing]} (${q}x floor), muted ${result[$size $r muted]};" \
             "step rate ${result[$size $r steps]}$note"
    done
    if [ ${#ratios[@]} -gt 0 ]; then
        median=$(median "${ratios[@]}")
        echo "    playing: median ${median}x the floor over ${#ratios[@]} rounds"
    else
        echo "    playing: no round played through its measuring window; run again"
    fi
done
echo "$first_frame"
