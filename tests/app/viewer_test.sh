#!/usr/bin/env bash
# The replay's viewer in a real window on a virtual X server:
#   - a 24 s recording at --speed 4 prints its end line within about 9 s, and three seeks
#     forward (Right) bring the end sooner, after the same steps, whatever other keys come;
#   - on the result of a game played, R shows that game again, playing, and R returns to
#     the result pixel for pixel, where a key then starts the next game;
#   - a pipe whose writer stalls shows the window, and SIGTERM and the window's close each end
#     the program within a second or two, with status 0.
#
#   viewer_test.sh PLUMWICK_BINARY PLUMWICK_SIM_BINARY [SHOT_DIR]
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

# 24 s of a game: a tap, then the bird falls and the result stands; the closing check holds
# what the headless driver finds.
{
    printf 'recording 2\nsize 640 480\npress 100 300\nrelease 100 300\n'
    for _ in $(seq 2400); do echo 'step 10'; done
    echo 'expect score 0 best 0 steps 0 trail 0000000000000000'
} >"$work/24s.sim"
actual=$("$sim" "$work/24s.sim" 2>&1 | sed -n 's/.*the game is at \(.*\), not .*/\1/p') || true
[ -n "$actual" ] && sed -i "\$s/.*/expect $actual/" "$work/24s.sim"
"$sim" "$work/24s.sim" || fail "the 24 s recording does not replay headless"

ended() { grep -q '^end of the replay: ' "$work/out"; }
# Plays the recording at 4x, with the keys $@ once the window shows; sets `took`, the
# milliseconds from the start to the end line.
watch_at_4x() {
    local start
    start=$(now_ms)
    start_window "$program" --replay "$work/24s.sim" --speed 4 >"$work/out" 2>"$work/err"
    [ $# -eq 0 ] || xdotool key --window "$wid" "$@"
    wait_for 9 ended || fail "no end line within 9 s of a 24 s recording at 4x: $(cat "$work/out" "$work/err")"
    took=$(($(now_ms) - start))
    shot "end-${1:-plain}"
    close_and_wait "$wid"
    [ "$status" = 0 ] || fail "exit status $status after the replay: $(cat "$work/err")"
}
watch_at_4x
plain=$took
line=$(cat "$work/out")
# With keys the viewer does not list among the seeks: they change nothing.
watch_at_4x Right space Right q Return Right x
[ "$(cat "$work/out")" = "$line" ] || fail "the sought replay ended with '$(cat "$work/out")', not '$line'"
[ "$took" -lt "$plain" ] || fail "three seeks forward: the end after $took ms, not sooner than $plain ms"
ok "a 24 s recording at 4x ends after $plain ms, after $took ms with three seeks forward ($line)"

# A recording cut short in a pipe plays to its last good step, then tells the line at fault.
head -c 2000 "$work/24s.sim" >"$work/cut.sim"
lines=$(wc -l <"$work/cut.sim")
mkfifo "$work/cut"
cat "$work/cut.sim" >"$work/cut" &
start_window "$program" --replay "$work/cut" --speed 8 >"$work/out" 2>"$work/err"
wait_for 9 ended || fail "a cut recording in a pipe does not end: $(cat "$work/out" "$work/err")"
grep -q "stopped before line $((lines + 1))\$" "$work/out" && grep -q "line $((lines + 1)): the recording ends without" "$work/err" ||
    fail "a cut recording: '$(cat "$work/out")', '$(cat "$work/err")'"
shot cut
close_and_wait "$wid"
[ "$status" = 2 ] || fail "exit status $status after a cut recording, not 2"
ok "a recording cut in a pipe plays to line $lines and ends with status 2: $(cat "$work/out")"

# The last game from its result.
start_window "$program" --mute 2>"$work/err"
xdotool mousemove $((wx + 100)) $((wy + 300)) click 1
wait_for 20 game_over_shown || fail "the game did not end"
result=$(frame_hash)
shot result
xdotool key --window "$wid" r
wait_for 10 changed_from "$result" || fail "R on the result shows nothing new"
shot last-game
first=$(frame_hash)
wait_for 10 changed_from "$first" || fail "the last game does not play"

xdotool key --window "$wid" r
back() { [ "$(frame_hash)" = "$result" ]; }
wait_for 10 back || { shot back; fail "R again does not show the result as it stood"; }
wait_for 10 key_clicks_result space || fail "the result takes no key after the last game was watched"
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after watching the last game: $(cat "$work/err")"
ok "R on the result shows the last game, and R again the result as it stood"

# A writer that stalls after the first lines, into a pipe of its own.
mkfifo "$work/stalled"
for end in signal close; do
    { printf 'recording 2\nsize 640 480\nstep 10\n'; exec sleep 60; } >"$work/stalled" &
    writer=$!
    start_window "$program" --replay "$work/stalled" 2>"$work/err"
    start=$(now_ms)
    if [ "$end" = signal ]; then kill -TERM "$pid"; else python3 "$window_lib_dir/wm_close.py" "$wid"; fi
    wait_for 2 program_ended || fail "a replay of a stalled pipe goes on after its $end"
    ok "a replay of a stalled pipe ends $(($(now_ms) - start)) ms after its $end"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = 0 ] || fail "exit status $status after the $end: $(cat "$work/err")"
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
done
