#!/usr/bin/env bash
# The sound in a real window on a virtual X server, heard through SDL's disk audio driver: the
# driver writes the stream into a FIFO, whose reader names the cues each part of it holds.
#   - every cue given is in the stream, in a buffer written right after it was given, and
#     nothing else is; the delay from the cue to its buffer is reported;
#   - the device closes once the last sound has been quiet for a while, and its thread goes;
#   - M silences and M again brings the sound back; --mute starts silent;
#   - without a device (SDL_AUDIODRIVER=none, a driver that does not exist, ALSA without a
#     card) the program says so in one line and goes on, silent.
# The form of plumwick_test_sound gives a cue for each press and tells when it gave it. Then the
# game itself:
#   - a game played by hand and one played by --demo, each recorded, hold in their streams the
#     sound of each of the game's events where it happened (the events located by replaying the
#     recording headless), and nothing else; so do the streams of their --replay;
#   - --replay --mute is silent.
#
#   sound_test.sh SOUND_FORM STREAM_CUES PLUMWICK GAME_EVENTS [SHOT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
reader=$(realpath "$2")
game=$(realpath "$3")
events=$(realpath "$4")
shots=${5:-$(mktemp -d)}
. "$here/window_lib.sh"
in_virtual_display "$0" "$program" "$reader" "$game" "$events" "$shots"

mkdir -p "$shots"
export_leak_options
work=$PLUMWICK_TEST_FBDIR
listener=
# The reader runs before a program starts and until it has ended, into $work/$1.heard: a program
# that opened the device with nobody reading would wait for a reader.
listen() {
    "$reader" "$work/stream" >"$work/$1.heard" &
    listener=$!
}
stop_listening() {
    [ -n "$listener" ] || return 0
    kill -TERM "$listener" 2>/dev/null || true
    listen_status=0
    wait "$listener" || listen_status=$?
    listener=
}
trap 'stop_window_test; stop_listening' EXIT
mkfifo "$work/stream"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/stream
listen cues

# The press of a key with the pointer on the window, where the keyboard's input goes.
key() { xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2)) key "$1"; }
given() { grep -c '^cue ' "$1" || true; }
# Waits for the program's $2-th cue given, into stderr file $1.
wait_given() { wait_for 10 sh -c "[ \$(grep -c '^cue ' '$1') -ge $2 ]" || fail "cue $2 was not given"; }

# --- Cues in the stream, and the device's life -------------------------------------------------
start_window "$program" 2>"$work/play.err"
click 100 100 1
wait_given "$work/play.err" 1
sleep 0.3
click 100 100 1
sleep 0.04
# Given again while its sound plays: the wing restarts.
click 100 100 1
sleep 0.3
click 100 100 3
click 100 100 2
sleep 0.2
key space
sleep 0.4
key Return
wait_given "$work/play.err" 7
# SDL's thread of the open device runs while a sound plays, and is gone once the quiet spell
# has passed: then nothing of the sound wakes the program.
audio_threads() { cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -c '^SDLAudio' || true; }
[ "$(audio_threads)" -ge 1 ] || fail "no audio thread while a sound plays: $(cat /proc/"$pid"/task/*/comm)"
no_audio_thread() { [ "$(audio_threads)" = 0 ]; }
wait_for 5 no_audio_thread || fail "an audio thread is left after the quiet spell"
# Then M and a muted press.
sleep 0.5
key m
click 100 100 1
sleep 0.3
key m
click 100 100 3
wait_given "$work/play.err" 9
sleep 0.5
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after the cues: $(cat "$work/play.err")"

# --- --mute, then M ------------------------------------------------------------------------------
start_window "$program" --mute 2>"$work/mute.err"
click 100 100 1
key Return
wait_given "$work/mute.err" 2
sleep 0.3
key m
click 100 100 2
wait_given "$work/mute.err" 3
sleep 0.5
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after --mute: $(cat "$work/mute.err")"

stop_listening

# Given (stderr of the form) against heard (the stream reader): which given cues must be heard
# ("-" for those given while muted), the segments, and the delays.
python3 - "$work/play.err" "$work/mute.err" "$work/cues.heard" "$listen_status" <<'PYTHON'
import sys

def cues(path):
    return [(w[1], float(w[2])) for w in (l.split() for l in open(path)) if w and w[0] == "cue"]

play, mute = cues(sys.argv[1]), cues(sys.argv[2])
lines = [l.split() for l in open(sys.argv[3]) if l.strip()]
if sys.argv[4] != "0" or any(w[0] == "unexplained" for w in lines):
    sys.exit("FAIL: the stream holds sound that no cue explains:\n" + open(sys.argv[3]).read())
heard = [(w[1], float(w[2])) for w in lines if w[0] == "cue"]
segments = [(float(w[1]), float(w[2])) for w in lines if w[0] == "segment"]

# Heard: the first seven cues of the game, its last one (after the muted wing), and the last
# one of the --mute run, which M turned the sound on for.
expected = play[:7] + play[8:9] + mute[2:3]
names = [n for n, _ in heard]
if names != [n for n, _ in expected]:
    sys.exit("FAIL: heard %s, expected %s" % (names, [n for n, _ in expected]))
# A buffer is written every 10 ms, so a cue is in the next one. The times of the buffers are
# estimates, good to a few milliseconds on a quiet machine; the bounds leave room for a busy
# one. A cue that opens the device (its first buffer begins a segment of the stream) waits for
# the audio back end to start, which a loaded machine has taken 83 ms over.
delays = [h - g for (_, h), (_, g) in zip(heard, expected)]
opening = [any(abs(h - start) < 15 for start, _ in segments) for _, h in heard]
if min(delays) < -20 or any(d > (500 if o else 75) for d, o in zip(delays, opening)):
    sys.exit("FAIL: cue to its buffer in the stream: %s ms" % ["%.1f" % d for d in delays])
# The device closes once the last sound has been quiet for 1.5 s (the longest sound lasts 0.35 s),
# and not before; the program's end closes it too.
quiet = []
for start, end in segments:
    if end > play[-1][1]:
        continue
    last = max(g for _, g in expected if g < end)
    quiet.append(end - last)
if not quiet or not all(1500 <= q <= 1500 + 350 + 1000 for q in quiet):
    sys.exit("FAIL: the device closed %s ms after the last sound was given" % ["%.0f" % q for q in quiet])
ordered = sorted(delays)
print("ok: %d cues heard where given, nothing else; cue to its buffer in the stream: median %.1f ms,"
      " longest %.1f ms; the device closed %s ms after the last cue" %
      (len(heard), ordered[len(ordered) // 2], ordered[-1], ", ".join("%.0f" % q for q in quiet)))
PYTHON
ok "M and --mute silence the cues given meanwhile"

# --- No device ---------------------------------------------------------------------------------
# ALSA with a configuration that knows no device stands for a machine without a sound card.
: >"$work/no-card.conf"
# The leak checker of a sanitizer build keeps its list of suppressions used to itself.
for driver in none no-such-driver alsa; do
    LSAN_OPTIONS=$LSAN_OPTIONS:print_suppressions=0 ALSA_CONFIG_PATH=$work/no-card.conf \
        SDL_AUDIODRIVER=$driver start_window "$program" 2>"$work/none.err"
    for _ in 1 2 3; do click 100 100 1; done
    key Return
    wait_given "$work/none.err" 4
    close_and_wait "$wid"
    [ "$status" = 0 ] || fail "exit status $status without a device ($driver)"
    others=$(grep -v '^cue ' "$work/none.err" || true)
    [ "$(printf '%s' "$others" | grep -c .)" = 1 ] && grep -q 'no sound' <<<"$others" ||
        fail "SDL_AUDIODRIVER=$driver: standard error, besides the cues: $others"
done
ok "without a device the program says so once and goes on: $others"

# --- The volume ----------------------------------------------------------------------------------
# The crash, the loudest sound, at the default volume, after three steps up (100 %) and after
# ten steps down (0 %), each in a segment of the stream of its own: every opening of the device
# is copied to a file of its own. The volume is written over the field for a moment.
mkfifo "$work/volume-stream"
(
    n=0
    while [ ! -e "$work/volume-done" ]; do
        cat "$work/volume-stream" >"$work/volume.$n.raw"
        n=$((n + 1))
    done
) &
copier=$!
note_shown() { has_text $((ww / 2 - 120)) $((wh / 4 - 25)) 240 50; }
SDL_DISKAUDIOFILE=$work/volume-stream start_window "$program" 2>"$work/volume.err"
note_shown && fail "a volume is written over the field before any volume key"
crash_in_segment() {
    click 100 100 2
    wait_given "$work/volume.err" "$1"
    wait_for 10 sh -c "[ -s '$work/volume.$(($1 - 1)).raw' ]" || fail "no stream of crash $1"
    wait_for 10 no_audio_thread || fail "the device stays open after crash $1"
}
crash_in_segment 1
for _ in 1 2 3; do key equal; done
wait_for 10 note_shown || fail "no volume written over the field after +"
shot volume-note
wait_for 10 eval '! note_shown' || fail "the volume stays written over the field"
# M writes the sound's state there too; M again turns it back on for the next crash.
key m
wait_for 10 note_shown || fail "nothing written over the field after M"
key m
crash_in_segment 2
for _ in $(seq 10); do key minus; done
crash_in_segment 3
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after the volume keys: $(cat "$work/volume.err")"
# The copier waits for a next opening: an empty one ends it.
touch "$work/volume-done"
timeout 5 sh -c ": >'$work/volume-stream'" || true
wait "$copier" || true
python3 - "$work" <<'PYTHON' || fail "the crash's peaks at the volumes are not as set"
import array, math, sys
peaks = []
for n in range(3):
    samples = array.array("f", open("%s/volume.%d.raw" % (sys.argv[1], n), "rb").read())
    peaks.append(max((abs(s) for s in samples), default=0))
db = ["%.2f dBFS" % (20 * math.log10(p)) if p > 0 else "silent" for p in peaks]
print("crash peaks: default %s, 100 %% %s, 0 %% %s" % tuple(db), file=sys.stderr)
assert -11 < 20 * math.log10(peaks[0]) < -10, db
assert -1.5 < 20 * math.log10(peaks[1]) < -0.9 and peaks[1] < 1, db
assert peaks[2] == 0, db
PYTHON
ok "- and + set the volume in steps, heard in the stream and written over the field"

# --- A device that blocks ----------------------------------------------------------------------
# SDL's disk driver into a FIFO that nobody reads holds the device's open, and into one whose
# reader stops reading, its close, each in SDL. Neither holds the program: the window's close
# and SIGTERM end it at once, status 0, with one line about the device. The time from the close
# or the signal to the end is reported; a program held by the device never ends.
stalled=$work/stalled
mkfifo "$stalled"
# Whether a thread of the program waits in the kernel function matching $1.
held_in() { grep -qE "$1" /proc/"$pid"/task/*/wchan 2>/dev/null; }
ms() { date +%s%3N; }
# Ends the program with $1 (close or TERM) and waits up to 10 s: sets `status` and `took`.
end_held() {
    local start
    start=$(ms)
    if [ "$1" = close ]; then python3 "$here/wm_close.py" "$wid"; else kill -TERM "$pid"; fi
    wait_for 10 program_ended || fail "the program held by its sound device goes on after a $1"
    took=$(($(ms) - start))
    status=0
    wait "$pid" || status=$?
    pid=
}
for stall in open close; do
    # A reader that never reads: the device's buffers fill the pipe, then its write waits.
    [ $stall = close ] && exec 9<>"$stalled"
    SDL_DISKAUDIOFILE=$stalled start_window "$program" 2>"$work/stalled.err"
    click 100 100 1
    wait_given "$work/stalled.err" 1
    if [ $stall = open ]; then
        wait_for 10 held_in 'wait_for_partner|fifo_open' || fail "the device's open does not wait"
        how=close
    else
        wait_for 10 held_in 'pipe_write' || fail "the device's writes do not wait"
        how=TERM
    fi
    # The loop goes on: more cues, and the window takes its close.
    click 100 100 3
    wait_given "$work/stalled.err" 2
    end_held $how
    [ $stall = close ] && exec 9<&-
    others=$(grep -v '^cue ' "$work/stalled.err" | grep -v 'disk i/o audio\|Writing to file' || true)
    [ "$status" = 0 ] || fail "exit status $status with a device held in its $stall: $others"
    [ "$(printf '%s' "$others" | grep -c .)" = 1 ] && grep -q 'sound device did not close' <<<"$others" ||
        fail "a device held in its $stall: standard error, besides the cues: $others"
    ok "a device held in its $stall: the program ended $took ms after the $how, status 0: $others"
done

# --- The game's events ---------------------------------------------------------------------------
# Holds the stream $work/$1.heard against the events of recording $work/$2.sim: the same sounds
# in the same order, nothing else, each at its event's time on the recording's clock plus one
# delay for all (the clocks' offset and the way to the stream), give or take $3 ms. Prints the
# kinds of sound heard.
held_where() {
    "$events" "$work/$2.sim" >"$work/$2.events" || fail "$2.sim does not replay headless"
    python3 - "$work/$2.events" "$work/$1.heard" "$listen_status" "$1" "$3" <<'PYTHON'
import sys
events = [(w[0], float(w[1])) for w in (l.split() for l in open(sys.argv[1])) if w and w[0] != "end"]
lines = [l.split() for l in open(sys.argv[2]) if l.strip()]
what = sys.argv[4]
if sys.argv[3] != "0" or any(w[0] == "unexplained" for w in lines):
    sys.exit("FAIL: %s: the stream holds sound that no cue explains:\n%s" % (what, open(sys.argv[2]).read()))
heard = [(w[1], float(w[2])) for w in lines if w[0] == "cue"]
# Sounds that start in one buffer of the stream have no order there (the reader names them in
# the mixer's order), so each buffer's sounds are paired with as many next events, of the same
# kinds; a loaded machine can put the events of frames apart into one buffer.
pairs = []
while len(pairs) < len(heard):
    start = heard[len(pairs)][1]
    together = [h for h in heard[len(pairs):] if h[1] == start]
    due = events[len(pairs):len(pairs) + len(together)]
    if sorted(n for n, _ in together) != sorted(n for n, _ in due):
        break
    for e in due:
        h = next(h for h in together if h[0] == e[0])
        together.remove(h)
        pairs.append((h, e))
if len(pairs) != len(heard) or len(heard) != len(events):
    sys.exit("FAIL: %s: heard %s,\nthe game's events %s" % (what, [n for n, _ in heard], [n for n, _ in events]))
offsets = [h[1] - e[1] for h, e in pairs]
spread = max(offsets) - min(offsets)
if spread > float(sys.argv[5]):
    sys.exit("FAIL: %s: sounds away from their events by up to %.0f ms (each sound at its event's "
             "time: its delay beyond the least): %s" % (what, spread, " ".join(
                 "%s@%.0f:%+.1f" % (e[0], e[1], o - min(offsets)) for (_, e), o in zip(pairs, offsets))))
print("ok: %s: %d sounds, each where its event happened (within %.1f ms of one another)" %
      (what, len(heard), spread), file=sys.stderr)
print(" ".join(sorted(set(n for n, _ in heard))))
PYTHON
}

# A game played by hand: taps ten times a second, each restarting the wing's sound, keep the bird
# at the top until it meets a pipe; the result is dismissed with Enter. On a busy machine the taps
# can come too seldom to hold the bird, which then falls to the ground short of any pipe: a game
# is played again until one has met a pipe, each held against its stream.
play_by_hand() {
    listen played
    start_window "$game" --record "$work/played.sim" 2>"$work/played.err"
    start_tapping 100 200 1
    wait_for 30 game_over_shown || fail "the game played by hand did not end"
    stop_tapping
    xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
    wait_for 10 key_clicks_result Return || fail "Enter did not dismiss the result"
    sleep 0.5
    close_and_wait "$wid"
    [ "$status" = 0 ] || fail "exit status $status after the game played: $(cat "$work/played.err")"
    stop_listening
    # The recording's clock is the game's: its sounds are where they were given, give or take the
    # stream's buffers (10 ms) and a busy machine's delays (a sanitizer build on a loaded machine
    # has shown 104 ms).
    kinds=$(held_where played played 150)
}
for attempt in 1 2 3; do
    play_by_hand
    grep -qw crash <<<"$kinds" && break
    echo "the game played by hand $attempt ended without meeting a pipe (heard: $kinds)" >&2
done

# The autopilot's game, a few columns into it.
listen demo
start_window "$game" --demo --record "$work/demo.sim" 2>"$work/demo.err"
sleep 4
close_and_wait "$wid"
[ "$status" = 0 ] || fail "exit status $status after the demo: $(cat "$work/demo.err")"
stop_listening
kinds="$kinds $(held_where demo demo 150)"
for kind in wing point crash bottom click; do
    grep -qw "$kind" <<<"$kinds" || fail "no $kind heard in the games played (heard: $kinds)"
done

# Their replays.
for recording in played demo; do
    listen "replay-$recording"
    start_window "$game" --replay "$work/$recording.sim" 2>"$work/replay.err"
    # The replay plays to the recording's end, at the recorded pace.
    sleep "$(awk '$1 == "end" { printf "%.1f", $2 / 1000 + 1.5 }' "$work/$recording.events")"
    close_and_wait "$wid"
    [ "$status" = 0 ] || fail "exit status $status after replaying $recording: $(cat "$work/replay.err")"
    stop_listening
    # A replay keeps the recorded pace, but on a busy machine it may fall behind, and past a
    # quarter of a second it goes on from where it is: its sounds follow its steps, which
    # the recording's clock then places only to within a second.
    held_where "replay-$recording" "$recording" 1000 >/dev/null
done

listen replay-muted
start_window "$game" --replay "$work/demo.sim" --mute 2>"$work/replay.err"
sleep 3
close_and_wait "$wid"
stop_listening
grep -q . "$work/replay-muted.heard" && fail "--replay --mute is heard: $(cat "$work/replay-muted.heard")"
ok "--replay --mute is silent"
