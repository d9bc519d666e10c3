#!/usr/bin/env bash
# Whole-process measurement of the windowed program under a virtual X server, beside a floor
# program that only presents a frame 100 times a second at the same size:
#
#   - CPU (user + system, from /proc/PID/task/*/schedstat) while a game waits for its first tap, while a
#     game is played by clicks, and while the result is shown;
#   - the step rate of the game's clock over the game played (PLUMWICK_STATS=1);
#   - the time from launch to the first frame shown, for both programs.
#
#   bench/measure_cpu.sh [BUILD_DIR]        (default: build)
#
# The game is played by a small autopilot that reads the screen from the X server's
# framebuffer and taps (through the XTEST extension) whenever the bird sinks below the next
# gap, so that a game lasts the whole measurement. Numbers vary with the machine's load: run
# it on an otherwise quiet machine and compare the game with the floor of the same run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
game=$build/src/app/plumwick
floor=$build/bench/plumwick_floor_present
for p in "$game" "$floor"; do
    [ -x "$p" ] || { echo "measure_cpu: $p is not built" >&2; exit 1; }
done

if [ -z "${MEASURE_FBDIR:-}" ]; then
    fbdir=$(mktemp -d)
    trap 'rm -rf "$fbdir"' EXIT
    MEASURE_FBDIR=$fbdir xvfb-run -a -s "-screen 0 1920x1080x24 -fbdir $fbdir" "$0" "$build"
    exit
fi

fb=$MEASURE_FBDIR/Xvfb_screen0
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    rm -rf "$work"
}
trap cleanup EXIT
export PLUMWICK_STATS=1

cat >"$work/autopilot.py" <<'EOF'
"""Plays the game in the window at X Y W H for SECONDS: taps when the bird is below the
middle of the next gap ahead (or of the field), at most once per fly-up."""
import ctypes, ctypes.util, mmap, struct, sys, time

fbfile = sys.argv[1]
wx, wy, ww, wh = map(int, sys.argv[2:6])
seconds = float(sys.argv[6])
with open(fbfile, "rb") as f:
    m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
head = struct.unpack_from(">25I", m, 0)
base, stride = head[0] + head[19] * 12, head[12]
fmt = "<I" if head[7] == 0 else ">I"

def rgb(x, y):
    v = struct.unpack_from(fmt, m, base + (wy + y) * stride + (wx + x) * 4)[0]
    return (v >> 16) & 255, (v >> 8) & 255, v & 255

def is_bird(r, g, b):  # the brown body
    return r > 120 and g < 90 and b < 90

def is_pipe(r, g, b):  # saturated, and nothing else saturated lies ahead of the bird
    return max(r, g, b) - min(r, g, b) > 60 and not is_bird(r, g, b)

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
display = x11.XOpenDisplay(None)
xtst.XTestFakeMotionEvent(display, -1, wx + 30, wy + wh // 2, 0)

def tap():
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)

bird_left = (ww - 50) // 2

def bird_y():
    ys = [y for y in range(2, wh - 1, 3) for x in range(bird_left, bird_left + 50, 6)
          if is_bird(*rgb(x, y))]
    return sum(ys) / len(ys) if ys else None

def gap_ahead():
    rows = list(range(2, wh - 2, 6))
    for x in range(bird_left - 20, min(ww - 2, bird_left + 260), 5):
        pipe = [is_pipe(*rgb(x, y)) for y in rows]
        if sum(pipe) > len(rows) // 5:
            best = (0, 0)
            run = start = 0
            for i, p in enumerate(pipe):
                if p:
                    run = 0
                    continue
                if run == 0:
                    start = i
                run += 1
                best = max(best, (run, start))
            return rows[best[1]] + best[0] * 3
    return None

tap()
taps, last = 1, time.monotonic()
end = last + seconds
while time.monotonic() < end:
    y = bird_y()
    target = gap_ahead() or wh / 2
    now = time.monotonic()
    if y is not None and y > target + 30 and now - last > 0.3:
        tap()
        taps, last = taps + 1, now
    time.sleep(0.02)
print("autopilot: %d taps" % taps, file=sys.stderr)
EOF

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
measure_size() {
    local w=$1 h=$2 size="$1x$2"

    start Floor "$w" "$h" "$floor" "$w" "$h"
    result[$size floor]=$(cpu_over "$pid" 10)
    stop
    result[$size floor rate]=$(sed -n 's/.*: \([0-9.]*\) frames\/s/\1/p' "$work/stderr")

    start Plumwick "$w" "$h" "$game"
    result[$size waiting]=$(cpu_over "$pid" 5)
    python3 "$work/autopilot.py" "$fb" 0 0 "$w" "$h" 12.5 2>"$work/autopilot" &
    local pilot=$!
    sleep 1.5
    result[$size playing]=$(cpu_over "$pid" 10)
    wait "$pilot"
    # Left alone, the bird falls and the result shows; the clock stops soon after.
    sleep 4
    result[$size result]=$(cpu_over "$pid" 5)
    stop
    result[$size steps]=$(sed -n 's/.*longest run \([0-9]*\) steps in \([0-9.]*\) s: \([0-9.]*\) steps\/s/\3 per s over \2 s/p' "$work/stderr")
    # The clock runs from the first tap until the result shows; a game that ended before the
    # 10 s of measuring did leaves idle time in the "playing" figure.
    result[$size played]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s.*/\1/p' "$work/stderr")
    result[$size taps]=$(cat "$work/autopilot")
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

measure_size 640 480
measure_size 1920 1080
start_floor=$(first_frame_ms Floor "$floor" 640 480)
start_game=$(first_frame_ms Plumwick "$game")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
echo
echo "CPU in % of one core (user + system); the game against the floor:"
for size in 640x480 1920x1080; do
    echo "  $size: floor ${result[$size floor]} (${result[$size floor rate]} frames/s)," \
         "waiting ${result[$size waiting]}, playing ${result[$size playing]}" \
         "($(ratio "${result[$size playing]}" "${result[$size floor]}")x floor)," \
         "result shown ${result[$size result]}"
    echo "    step rate ${result[$size steps]}; ${result[$size taps]}"
    if awk -v s="${result[$size played]:-0}" 'BEGIN { exit !(s < 11.5) }'; then
        echo "    warning: the game ended ${result[$size played]:-?} s after its first tap, inside the" \
             "measuring window: the playing figure is too low; run again"
    fi
done
echo "First frame after launch (median of 5): floor ${start_floor} ms, game ${start_game} ms" \
     "($(ratio "$start_game" "$start_floor")x)"
