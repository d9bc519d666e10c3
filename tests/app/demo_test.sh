#!/usr/bin/env bash
# Recordings that keep their promises, in a real window on a virtual X server:
#   - a start that fails leaves an existing recording as it was, and empty file names are
#     refused;
#   - of two programs started together on one new file, one is refused and the other records;
#   - the demo plays on unattended through three games, recording them, while a second program
#     is refused the same file; the recording replays headless;
#   - a recording into a pipe that nobody reads holds neither the game nor its end;
#   - a recording that cannot be written ends the program with status 1;
#   - a replay of a form with no width draws, and a long step line is ended by a close;
#   - desktop scales beyond the sane range, and unknown presenting ways, are warned about.
#
#   demo_test.sh PLUMWICK_BINARY PLUMWICK_SIM_BINARY [SHOT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
sim=$(realpath "$2")
shots=${3:-$(mktemp -d)}
. "$here/window_lib.sh"
in_virtual_display "$0" "$program" "$sim" "$shots"

mkdir -p "$shots"
export_leak_options
holder=
trap 'stop_window_test; [ -z "$holder" ] || kill "$holder" 2>/dev/null || true' EXIT
work=$PLUMWICK_TEST_FBDIR/demo
mkdir -p "$work"

# Runs the program with the arguments given, without waiting for a window, and sets `status`.
run() { status=0; "$program" "$@" 2>"$work/err" || status=$?; }
games_over() { grep -c '^# game over$' "$1" || true; }

# The recording $1 with the trail of its last check made the one the game has: the headless
# driver tells it when the one written is wrong.
with_trail() {
    local actual
    actual=$("$sim" "$1" 2>&1 | sed -n 's/.*the game is at \(.*\), not .*/\1/p') || true
    [ -n "$actual" ] || return 0
    sed -i "\$s/.*/expect $actual/" "$1"
}

# --- Starts that fail ------------------------------------------------------------------------
echo "an earlier recording" >"$work/kept.sim"
SDL_VIDEODRIVER=bogus run --record "$work/kept.sim"
[ "$status" = 1 ] || fail "no display: status $status, $(cat "$work/err")"
[ "$(cat "$work/kept.sim")" = "an earlier recording" ] || fail "a failed start changed the file"
[ "$(ls -A "$work" | grep -c 'kept')" = 1 ] || fail "a failed start left files: $(ls -A "$work")"
for option in --record --replay; do
    run "$option" ""
    [ "$status" = 2 ] && grep -q "needs a file name" "$work/err" ||
        fail "$option \"\": status $status, $(cat "$work/err")"
done
ok "a failed start leaves the old recording as it was; empty file names are refused (status 2)"

# --- Two recorders started together ------------------------------------------------------------
# Two programs started a moment apart on one new file: one is refused at once, with status 1 and
# the message, and the other records; its recording replays.
"$program" --demo --record "$work/both.sim" 2>"$work/both-1.err" &
first=$!
"$program" --demo --record "$work/both.sim" 2>"$work/both-2.err" &
second=$!
either_ended() { ! kill -0 "$first" 2>/dev/null || ! kill -0 "$second" 2>/dev/null; }
wait_for 20 either_ended || { kill "$first" "$second"; fail "two recorders of one new file both run"; }
if kill -0 "$first" 2>/dev/null; then refused=$second pid=$first n=2; else refused=$first pid=$second n=1; fi
status=0
wait "$refused" || status=$?
[ "$status" = 1 ] && grep -q "another program is recording into it" "$work/both-$n.err" ||
    fail "the second recorder of one new file: status $status, $(cat "$work/both-$n.err")"
wait_for 20 xdotool search --name '^Plumwick$' >/dev/null || fail "the recorder kept shows no window"
wid=$(xdotool search --name '^Plumwick$' | head -1)
wait_for 20 test -s "$work/both.sim" || fail "the recorder kept has written nothing"
close_and_wait "$wid"
[ "$status" = 0 ] || fail "the recorder kept: exit status $status"
"$sim" "$work/both.sim" || fail "the recording of the one kept does not replay (status $?)"
ok "of two recorders started together on one new file one is refused at once, the other's recording replays"

# --- Recordings that cannot be written -------------------------------------------------------
start_window "$program" --demo --record /dev/full 2>"$work/full.err"
wait_for 20 grep -q "cannot write the recording /dev/full" "$work/full.err" ||
    fail "no word of the failed write: $(cat "$work/full.err")"
close_and_wait "$wid"
[ "$status" = 1 ] || fail "a recording that could not be written ended with status $status"
[ "$(grep -c 'cannot write the recording' "$work/full.err")" = 1 ] ||
    fail "the failure is not told once: $(cat "$work/full.err")"
ok "a recording that cannot be written is told once and ends the program with status 1"

# A pipe whose reader reads nothing, made as small as a pipe can be.
mkfifo "$work/pipe"
python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
time.sleep(600)' "$work/pipe" &
holder=$!
wait_for 10 python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK))' "$work/pipe" ||
    fail "the pipe has no reader"

# --- The demo, unattended --------------------------------------------------------------------
PLUMWICK_PRESENT=bogus start_window "$program" --demo --record "$work/demo.sim" 2>"$work/demo.err"
demo_pid=$pid demo_wid=$wid
grep -q "PLUMWICK_PRESENT=bogus is not a way" "$work/demo.err" ||
    fail "no word of the unknown PLUMWICK_PRESENT: $(cat "$work/demo.err")"
run --record "$work/demo.sim"
[ "$status" = 1 ] && grep -q "another program is recording into it" "$work/err" ||
    fail "a second recorder of the demo's file: status $status, $(cat "$work/err")"
# Beside it, the same demo into the pipe, without a window to watch.
"$program" --demo --record "$work/pipe" 2>"$work/pipe.err" &
pipe_pid=$!
# The autopilot keeps a game going for minutes on a field of the usual size; on a field lower
# than a gap each game soon ends, and the demo has to start the next one by itself.
xdotool windowsize "$wid" 640 100
wait_for 120 sh -c "[ \$(grep -c '^# game over\$' '$work/demo.sim' || true) -ge 1 ]" ||
    fail "the demo's first game did not end: $(cat "$work/demo.err")"
# Ten seconds of play make more lines than the pipe holds.
sleep 10
kill -TERM "$pipe_pid"
pid=$pipe_pid
wait_for 20 program_ended || fail "a recording into a full pipe holds the program after SIGTERM"
status=0
wait "$pipe_pid" || status=$?
[ "$status" = 1 ] && grep -q "cannot write the recording" "$work/pipe.err" ||
    fail "a recording into a full pipe: status $status, $(cat "$work/pipe.err")"
ok "a recording into a pipe that nobody reads ends at SIGTERM with status 1"
pid=$demo_pid wid=$demo_wid
wait_for 120 sh -c "[ \$(grep -c '^# game over\$' '$work/demo.sim' || true) -ge 3 ]" ||
    fail "the demo stopped after $(games_over "$work/demo.sim") games over"
shot demo-third-game
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after the demo: $(cat "$work/demo.err")"
"$sim" "$work/demo.sim" || fail "the demo's recording does not replay (status $?)"
ok "the demo played $(games_over "$work/demo.sim") games unattended, and its recording replays"

# --- Replays that must not hold the loop or divide by nothing -------------------------------
printf 'recording 1\nsize 0 480\nstep 10\nexpect score 0 best 0 steps 0 trail 0000000000000000\n' \
    >"$work/zero.sim"
with_trail "$work/zero.sim"
"$sim" "$work/zero.sim" || fail "the form with no width does not replay headless"
start_window "$program" --replay "$work/zero.sim" 2>"$work/zero.err"
sleep 1
close_and_wait "$wid"
[ "$status" = 0 ] || fail "the replay of a form with no width: status $status, $(cat "$work/zero.err")"
ok "a recording of a form with no width replays in the window"

printf 'recording 2\nsize 640 480\nstep 0 1000000\nexpect score 0 best 0 steps 0 trail 0000000000000000\n' \
    >"$work/long.sim"
with_trail "$work/long.sim"
sed 's/^step 0 1000000$/step 0 4294967295/' "$work/long.sim" >"$work/endless.sim"
run --replay "$work/endless.sim"
[ "$status" = 2 ] && grep -q "line 3: step: COUNT '4294967295' is too large (at most 1000000)" "$work/err" ||
    fail "step 0 4294967295: status $status, $(cat "$work/err")"
start_window "$program" --replay "$work/long.sim" 2>"$work/long.err"
close_and_wait "$wid"
[ "$status" = 0 ] || fail "a replay closed in a long step line: status $status, $(cat "$work/long.err")"
ok "a count beyond a million is refused; a close ends a replay inside a step line of a million"

GDK_SCALE=2147483647 start_window "$program" --demo 2>"$work/scale.err"
close_and_wait "$wid"
[ "$status" = 0 ] && grep -q "GDK_SCALE=2147483647 asks for a scale of" "$work/scale.err" ||
    fail "GDK_SCALE=2147483647: status $status, $(cat "$work/scale.err")"
ok "a desktop scale beyond 8 is drawn at 8, with a warning"
