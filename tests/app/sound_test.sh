#!/usr/bin/env bash
# The sound in a real window on a virtual X server, heard through SDL's disk audio driver: the
# driver writes the stream into a FIFO, whose reader names the cues each part of it holds.
#   - every cue given is in the stream, in a buffer written right after it was given, and
#     nothing else is; the delay from the cue to its buffer is reported;
#   - the device closes once the last sound has been quiet for a while;
#   - M silences and M again brings the sound back; --mute starts silent;
#   - without a device (SDL_AUDIODRIVER=none, a driver that does not exist, ALSA without a
#     card) the program says so in one line and goes on, silent.
# The form of plumwick_test_sound gives a cue for each press and tells when it gave it.
#
#   sound_test.sh SOUND_FORM_BINARY STREAM_CUES_BINARY [SHOT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
reader=$(realpath "$2")
shots=${3:-$(mktemp -d)}
. "$here/window_lib.sh"
in_virtual_display "$0" "$program" "$reader" "$shots"

mkdir -p "$shots"
export_leak_options
work=$PLUMWICK_TEST_FBDIR
listener=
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
# The reader runs before any program and across their runs: a program that opens the device
# with nobody reading would wait for a reader.
"$reader" "$work/stream" >"$work/heard" &
listener=$!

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
# The quiet spell passes and the device closes; the program waits, then M and a muted press.
sleep 3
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
cat "$work/heard"

# Given (stderr of the form) against heard (the stream reader): which given cues must be heard
# ("-" for those given while muted), the segments, and the delays.
python3 - "$work/play.err" "$work/mute.err" "$work/heard" "$listen_status" <<'PYTHON'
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
delays = [h - g for (_, h), (_, g) in zip(heard, expected)]
if min(delays) < -2 or max(delays) > 40:
    sys.exit("FAIL: cue to its buffer in the stream: %s ms" % ["%.1f" % d for d in delays])
# One opening for the cues close together, one after the quiet spell, one for the --mute run.
if len(segments) != 3:
    sys.exit("FAIL: the device was opened %d times, not 3: %s" % (len(segments), segments))
quiet = segments[0][1] - play[6][1]
if not 1500 <= quiet <= 1500 + 350 + 1000:
    sys.exit("FAIL: the device closed %.0f ms after the last sound was given" % quiet)
ordered = sorted(delays)
print("ok: %d cues heard where given, nothing else; cue to its buffer in the stream: median %.1f ms,"
      " longest %.1f ms; the device closed %.0f ms after the last cue" %
      (len(heard), ordered[len(ordered) // 2], ordered[-1], quiet))
PYTHON
ok "M and --mute silence the cues given meanwhile"

# --- No device ---------------------------------------------------------------------------------
# ALSA with a configuration that knows no device stands for a machine without a sound card.
: >"$work/no-card.conf"
for driver in none no-such-driver alsa; do
    ALSA_CONFIG_PATH=$work/no-card.conf SDL_AUDIODRIVER=$driver start_window "$program" 2>"$work/none.err"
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
