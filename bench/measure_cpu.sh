#!/usr/bin/env bash
# Whole-process measurement of the windowed program under a virtual X server, beside a floor
# program that only presents a frame 100 times a second at the same size:
#
#   - CPU (user + system, from /proc/PID/task/*/schedstat) while a game waits for its first tap, while a
#     game is played by clicks, and while the result is shown;
#   - the step rate of the game's clock over the game played (PLUMWICK_STATS=1);
#   - the time from launch to the first frame shown, for both programs.
#
#   bench/measure_cpu.sh [BUILD_DIR] [ROUNDS]     (defaults: build, 3)
#   MEASURE_DESKTOP=wayland bench/measure_cpu.sh [BUILD_DIR] [ROUNDS]
#
# The second form measures the game at 640 x 480 on a Wayland compositor (see measure_wayland
# below) beside the same game on X11.
#
# The game is played by a small autopilot that reads the screen from the X server's
# framebuffer and taps (through the XTEST extension) whenever the bird sinks below the next
# gap, so that a game lasts the whole measurement. The floor is measured with the same
# autopilot reading its window and tapping it, so that both programs share the machine with
# the same load. The machine's own load varies from second to second (other programs, other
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
    MEASURE_FBDIR=$fbdir xvfb-run -a -s "-screen 0 1920x1080x24 -noreset -fbdir $fbdir" "$0" "$build" "$rounds"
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

little = head[7] == 0  # pixels stored B, G, R, X

# The autopilot shares the machine with what it measures, so it reads little: a few slices of
# rows, each in one read.
def pixels(x, y, n, step=1):
    """(r, g, b) of every step-th of n pixels from (x, y) rightwards."""
    o = base + (wy + y) * stride + (wx + x) * 4
    row = m[o:o + 4 * n]
    if little:
        return [(row[i + 2], row[i + 1], row[i]) for i in range(0, 4 * n, 4 * step)]
    return [(row[i + 1], row[i + 2], row[i + 3]) for i in range(0, 4 * n, 4 * step)]

def rgb(x, y):
    return pixels(x, y, 1)[0]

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
    ys = [y for y in range(2, wh - 1, 3) if any(is_bird(*p) for p in pixels(bird_left + 4, y, 25, 8))]
    return sum(ys) / len(ys) if ys else None

def gap_ahead():
    # Pipes reach the top and the bottom of the field: the first column ahead shows there.
    x0 = max(0, bird_left - 20)
    n = min(ww - 2, bird_left + 260) - x0
    top, bottom = pixels(x0, 2, n), pixels(x0, wh - 3, n)
    for i in range(0, n, 5):
        if is_pipe(*top[i]) or is_pipe(*bottom[i]):
            x = x0 + i + 2
            rows = list(range(2, wh - 2, 6))
            pipe = [is_pipe(*rgb(x, y)) for y in rows]
            best = (0, 0)
            run = start = 0
            for k, p in enumerate(pipe):
                if p:
                    run = 0
                    continue
                if run == 0:
                    start = k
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
# The autopilot, playing in the window at 0,0 of size $1 x $2 for 12.5 s, in the background.
pilot() {
    python3 "$work/autopilot.py" "$fb" 0 0 "$1" "$2" 12.5 2>"$work/autopilot" &
    pilot_pid=$!
}
measure_round() {
    local w=$1 h=$2 r=$3 size="$1x$2"

    start Floor "$w" "$h" "$floor" "$w" "$h"
    pilot "$w" "$h"
    sleep 1.5
    result[$size $r floor]=$(cpu_over "$pid" 10)
    wait "$pilot_pid"
    stop
    result[$size $r floor rate]=$(sed -n 's/.*: \([0-9.]*\) frames\/s/\1/p' "$work/stderr")

    start Plumwick "$w" "$h" "$game"
    if [ "$r" = 1 ]; then result[$size waiting]=$(cpu_over "$pid" 5); fi
    pilot "$w" "$h"
    sleep 1.5
    result[$size $r playing]=$(cpu_over "$pid" 10)
    wait "$pilot_pid"
    if [ "$r" = 1 ]; then
        # Left alone, the bird falls and the result shows; the clock stops soon after.
        sleep 4
        result[$size result]=$(cpu_over "$pid" 5)
    fi
    stop
    result[$size $r steps]=$(sed -n 's/.*longest run \([0-9]*\) steps in \([0-9.]*\) s: \([0-9.]*\) steps\/s/\3 per s over \2 s/p' "$work/stderr")
    # The clock runs from the first tap until the result shows; a game that ended before the
    # 10 s of measuring did leaves idle time in the "playing" figure.
    result[$size $r played]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s.*/\1/p' "$work/stderr")
    result[$size $r taps]=$(cat "$work/autopilot")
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

# --- The game on Wayland, beside the game on X11 --------------------------------------------
# weston runs in a window of this X server (its X11 backend with the pixman renderer, as on a
# machine without a GPU) and the game on it natively, once presenting from its own shared-memory
# buffers and once through SDL's renderer (PLUMWICK_PRESENT=texture). Its picture lies inside
# weston's window: it is found there by its colours, and the autopilot's first move puts the
# pointer over it, so that weston sends the clicks to the game. CPU of the game while it waits
# and while it is played, and of weston while it shows the game played; no floor (the floor
# program has no Wayland path), so the figures are absolute.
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
# The game's picture in the X server's framebuffer, "X Y W H": the bird, the sky's row below it
# for the left side, and the sky's column by that side for the top (the compositor's own
# pictures have greys of their own, so nothing above the picture is searched).
find_picture() {
    python3 - "$root/tests/app/screen.py" "$fb" <<'PY'
import subprocess, sys
screen, fb = sys.argv[1:3]
def find(colour, x, y, w, h):
    out = subprocess.run(["python3", screen, "find", fb, str(x), str(y), str(w), str(h), colour],
                         capture_output=True, text=True, check=True).stdout.split()
    return [int(v) + o for v, o in zip(out, (x, y, x, y))] if out else None
bird = find("A52A2A", 0, 0, 1920, 1080)
left = find("E0E0E0", 0, bird[3] + 100, 1920, 1)[0] if bird else None
start = max(bird[1] - 260, 0) if bird else 0
column = find("E0E0E0", left + 5, start, 1, bird[1] - start) if left is not None else None
if not column:
    sys.exit("measure_cpu: the game's picture is not on the screen")
print(left, column[1], 640, 480)
PY
}
# Runs the game on weston with the environment assignments "$@", waits for its first frame and
# finds its picture (picture=(X Y W H)).
start_wayland() {
    env -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY="$wayland_socket" \
        "$@" "$game" 2>"$work/stderr" &
    pid=$!
    for _ in $(seq 200); do grep -q 'presenting through' "$work/stderr" && break; sleep 0.1; done
    sleep 1
    read -r -a picture <<<"$(find_picture)"
    # weston follows the X pointer only after it has entered weston's window: out, then in.
    xdotool mousemove 1919 1079 sleep 0.2 mousemove "${picture[0]}" "${picture[1]}" sleep 0.2
}
stop_wayland() {
    kill "$pid"
    wait "$pid" || true
    pid=
}
# Measures one run of the game ($1: its name in the results) started by $2 (start ... or
# start_wayland ...) with the rest of the arguments, in the picture at $picture.
measure_run() {
    local name=$1 r=$2
    shift 2
    "$@"
    if [ "$r" = 1 ]; then result[$name waiting]=$(cpu_over "$pid" 5); fi
    python3 "$work/autopilot.py" "$fb" "${picture[@]}" 12.5 2>"$work/autopilot" &
    pilot_pid=$!
    sleep 1.5
    if [ -n "$weston_pid" ]; then
        cpu_over "$weston_pid" 10 >"$work/weston_cpu" &
        local weston_cpu_pid=$!
    fi
    result[$name $r playing]=$(cpu_over "$pid" 10)
    wait "$pilot_pid"
    if [ -n "$weston_pid" ]; then
        wait "$weston_cpu_pid"
        result[$name $r weston]=$(cat "$work/weston_cpu")
        stop_wayland
    else
        stop
    fi
    result[$name $r steps]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s: \([0-9.]*\) steps\/s/\2 steps\/s over \1 s/p' "$work/stderr")
    result[$name $r played]=$(sed -n 's/.*longest run [0-9]* steps in \([0-9.]*\) s.*/\1/p' "$work/stderr")
    result[$name $r how]=$(sed -n 's/.*presenting through \(.*\), drawable.*/\1/p' "$work/stderr" | tail -1)
}
start_x11() {
    start Plumwick 640 480 "$game"
    picture=(0 0 640 480)
}
measure_wayland() {
    local names=(x11 shm texture)
    declare -A desktop=([x11]=X11 [shm]=Wayland [texture]=Wayland)
    for r in $(seq "$rounds"); do
        measure_run x11 "$r" start_x11
        start_weston
        measure_run shm "$r" start_wayland
        measure_run texture "$r" start_wayland PLUMWICK_PRESENT=texture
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
            if awk -v s="${result[$name $r played]:-0}" 'BEGIN { exit !(s < 11.5) }'; then
                note=" (left out: the game ended ${result[$name $r played]:-?} s after its first tap)"
            else
                played+=("${result[$name $r playing]}")
            fi
            echo "    round $r: playing ${result[$name $r playing]}${result[$name $r weston]:+, weston ${result[$name $r weston]}};" \
                 "step rate ${result[$name $r steps]}$note"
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
             "playing ${result[$size $r playing]} (${q}x floor); step rate ${result[$size $r steps]};" \
             "${result[$size $r taps]}$note"
    done
    if [ ${#ratios[@]} -gt 0 ]; then
        median=$(median "${ratios[@]}")
        echo "    playing: median ${median}x the floor over ${#ratios[@]} rounds"
    else
        echo "    playing: no round played through its measuring window; run again"
    fi
done
echo "First frame after launch (median of 5): floor ${start_floor} ms, game ${start_game} ms" \
     "($(ratio "$start_game" "$start_floor")x)"
