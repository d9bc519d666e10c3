#!/usr/bin/env bash
# Recordings, replays and the demo in a real window on a virtual X server:
#   - a game recorded with --record (taps at uneven intervals, a resize during play, two games)
#     replays headless to the score, best score and steps the program itself reports at its
#     end;
#   - the recording of a program killed after its first game over replays that game;
#   - --replay shows the recording's last game over, pixel for pixel the headless driver's
#     picture of it, and scales a recording larger than the screen down to fit;
#   - --demo plays past 30 columns in its first game;
#   - a recording that cannot be created, or read, ends the program before its window opens.
#
#   replay_test.sh PLUMWICK_BINARY PLUMWICK_SIM_BINARY [SHOT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
sim=$(realpath "$2")
shots=${3:-$(mktemp -d)}
. "$here/window_lib.sh"
in_virtual_display "$0" "$program" "$sim" "$shots"

mkdir -p "$shots"
export_leak_options
trap stop_window_test EXIT
work=$PLUMWICK_TEST_FBDIR
export PLUMWICK_STATS=1

# The figures the program prints at its end: "score S, best B after N games over" and the
# number of clock steps.
final_state() { sed -n 's/^plumwick: score \([0-9]*\), best \([0-9]*\) after \([0-9]*\) games over$/\1 \2 \3/p' "$1"; }
final_steps() { sed -n 's/^plumwick: \([0-9]*\) steps, .*/\1/p' "$1"; }
tap() { click "$1" "$2" 1; }

# --- Errors before the window ------------------------------------------------------------------
status=0
"$program" --record /nonexistent-dir/game.sim 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q "cannot create the recording /nonexistent-dir/game.sim" "$work/err" ||
    fail "an uncreatable recording: status $status, $(cat "$work/err")"
printf 'recording 1\nsize 640 480\nstep 10\n' >"$work/cut.sim"
status=0
"$program" --replay "$work/cut.sim" 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q "cut.sim: line 4: the recording ends without its closing expect" "$work/err" ||
    fail "a cut recording: status $status, $(cat "$work/err")"
# What the headless driver refuses before it plays, with its status and its line.
mkdir -p "$work/dir.sim"
printf 'recording 1\nsize 640 480\npause\nstep 10\npause\nexpect score 0 best 0 steps 0 trail 0000000000000000\n' \
    >"$work/paused.sim"
printf 'recording 9\nsize 640 480\n' >"$work/newer.sim"
for bad in dir paused newer; do
    status=0
    "$program" --replay "$work/$bad.sim" 2>"$work/err" || status=$?
    sim_status=0
    "$sim" "$work/$bad.sim" 2>"$work/sim.err" || sim_status=$?
    [ "$status" = 2 ] && [ "$sim_status" = 2 ] ||
        fail "$bad.sim: status $status, the driver's $sim_status: $(cat "$work/err")"
    [ "$(sed 's/^plumwick: [^:]*: line /line /' "$work/err")" = "$(sed 's/^plumwick-sim: //' "$work/sim.err")" ] ||
        fail "$bad.sim: '$(cat "$work/err")' where the driver says '$(cat "$work/sim.err")'"
done
xdotool search --name '^Plumwick$' >/dev/null 2>&1 && fail "a window opened for a bad recording"
ok "an uncreatable recording ends the program with status 1, a cut or refused one (a directory, a step while paused, a newer version) with the driver's status 2 and line, and no window"

# --- Two games recorded ----------------------------------------------------------------------
start_window "$program" --record "$work/game.sim" 2>"$work/game.err"
tap 100 200
for pause in 0.23 0.41 0.3 0.37 0.26; do sleep "$pause"; tap 100 200; done
xdotool windowsize "$wid" 800 560
wait_for 10 sh -c "xwininfo -id $wid | grep -q 'Width: 800'" || fail "the window was not resized"
geometry
for pause in 0.33 0.28; do sleep "$pause"; tap 100 200; done
wait_for 30 game_over_shown || fail "the first game did not end"
shot record-first-game-over
tap $((ww / 2)) $((wh / 2))
wait_for 10 button_hidden || fail "the button did not start the next game"
tap 100 150
for pause in 0.45 0.29; do sleep "$pause"; tap 100 150; done
wait_for 30 game_over_shown || fail "the second game did not end"
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after recording"
read -r score best games <<<"$(final_state "$work/game.err")"
steps=$(final_steps "$work/game.err")
[ "$games" = 2 ] || fail "the program reports $games games over, not 2: $(cat "$work/game.err")"
[ "$(grep -c '^size ' "$work/game.sim")" -ge 2 ] || fail "the resize is not in the recording"
# The replay passes its own checks, and also the state the window reported.
"$sim" "$work/game.sim" || fail "the recording does not replay (status $?)"
# A recording's checks carry a trail: the window's figures are checked by a script of its
# commands.
{ grep -v -e '^recording ' -e '^expect ' "$work/game.sim"; echo "expect score $score best $best steps $steps"; } \
    >"$work/checked.sim"
"$sim" "$work/checked.sim" ||
    fail "the replay differs from the window's score $score, best $best, $steps steps"
ok "two games recorded replay to the window's score $score, best $best and $steps steps"

# --- A program killed after its first game over --------------------------------------------------
start_window "$program" --record "$work/killed.sim" 2>/dev/null
tap 100 200
wait_for 30 game_over_shown || fail "the game to be killed did not end"
tap $((ww / 2)) $((wh / 2))
wait_for 10 button_hidden || fail "the button did not start the next game"
tap 100 200
sleep 0.5
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ "$(grep -c '^# game over$' "$work/killed.sim")" = 1 ] || fail "the killed recording: $(tail -3 "$work/killed.sim")"
"$sim" "$work/killed.sim" || fail "the killed program's recording does not replay (status $?)"
ok "a killed program's recording replays its first game"

# --- --replay in the window ----------------------------------------------------------------------
# The headless driver's picture of the last game over, taken before the closing check.
# A recording takes no shot: its commands, without its checks, make a script that does.
{ grep -v -e '^recording ' -e '^expect ' "$work/game.sim"; echo "shot $work/final.png"; } >"$work/shot.sim"
"$sim" "$work/shot.sim" || fail "the headless driver cannot draw the recording's end"
start_window "$program" --replay "$work/game.sim" 2>"$work/replay.err"
# Presses are the player's, not the recording's: they change nothing.
tap 100 200
wait_for 30 sh -c "xwininfo -id $wid | grep -q 'Width: 800'" || fail "the replay did not take the recorded size"
geometry
# The viewer's overlay hidden: the form alone, as the driver draws it.
xdotool key h
differs() { python3 "$window_lib_dir/screen.py" differs "$fb" "$wx" "$wy" "$ww" "$wh" "$work/final.png"; }
same_as_driver() { [ "$(differs)" = "0.0000" ]; }
wait_for 60 same_as_driver || { shot replay-end; fail "the replay's end differs from the driver's ($(differs) of the pixels)"; }
shot replay-end
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after the replay: $(cat "$work/replay.err")"
ok "--replay shows the recording's last game over as the headless driver draws it"

# --- A recording larger than the screen ---------------------------------------------------------
# The window keeps the recorded size's shape, scaled down to fit the 1280 x 1024 screen, and
# shows the game at that scale as the headless driver draws it.
printf 'size 1600 1200\nadvance 500\n' >"$work/large-shot.sim"
# Its check's trail as the headless driver finds it.
trail=$({ echo 'recording 1'; cat "$work/large-shot.sim"; echo 'expect score 0 best 0 steps 0 trail 0000000000000000'; } |
    "$sim" 2>&1 | sed -n 's/.* trail \([0-9a-f]*\), not .*/\1/p') || true
{ echo 'recording 1'; cat "$work/large-shot.sim"; echo "expect score 0 best 0 steps 0 trail $trail"; } >"$work/large.sim"
echo "shot $work/large.png 0.8" >>"$work/large-shot.sim"
"$sim" "$work/large-shot.sim" || fail "the headless driver cannot draw the large recording"
start_window "$program" --replay "$work/large.sim" 2>"$work/large.err"
wait_for 10 sh -c "xwininfo -id $wid | grep -q 'Width: 1280'" || fail "the large replay's window is not scaled to fit"
geometry
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || fail "the large replay's window is ${ww}x${wh}, not 1280x960"
xdotool key h
same_large() { [ "$(python3 "$window_lib_dir/screen.py" differs "$fb" "$wx" "$wy" "$ww" "$wh" "$work/large.png")" = "0.0000" ]; }
wait_for 10 same_large || { shot replay-large; fail "the large replay is not the driver's picture at 0.8"; }
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after the large replay: $(cat "$work/large.err")"
ok "a recording larger than the screen replays in a window scaled to fit (1280x960 for 1600x1200)"

# --- The demo --------------------------------------------------------------------------------
start_window "$program" --demo 2>"$work/demo.err"
# About 28 s of play at 100 steps a second pass 30 columns.
sleep 45
shot demo
close_and_wait "$wid"
read -r score best games <<<"$(final_state "$work/demo.err")"
# The first game is still on (its score), or it is the one game over (the best score).
case $games in
    0) first=$score ;;
    1) first=$best ;;
    *) fail "the demo ended $games games in 45 s: $(cat "$work/demo.err")" ;;
esac
[ "$first" -gt 30 ] ||
    fail "the demo's first game: score $first, $games games over: $(cat "$work/demo.err")"
ok "--demo plays past 30 columns in its first game (score $first)"
