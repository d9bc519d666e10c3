#!/usr/bin/env python3
"""The program on a real Wayland compositor (weston, in a window of a virtual X server), in a
session that offers X11 too: it chooses Wayland by itself, draws its first frame with the
compositor's decorations drawn for it, writes no error line as it starts, sleeps without using
the processor while it waits, and ends with status 0 on SIGTERM. With the output at scale 2
its drawable has twice the pixels of its units in each direction (the compositor filters what
it scales up, so the picture alone cannot tell a doubled one from one drawn at that density:
the program's own report does).
Frames come from the program's own shared-memory buffers, and through SDL's renderer when
PLUMWICK_PRESENT=texture asks for it; a game played by clicks goes on being shown, frame
after frame, long after the first few buffers were used.

  wayland_test.py PLUMWICK_BINARY [FIRST_DISPLAY]

The X servers take the first free display numbers from FIRST_DISPLAY (default 160).
"""
import os
import re
import signal
import subprocess
import sys
import time

from harness import HERE, SIGNAL_LIMIT, Failure, check_end, run_cases, wait_until

SKY, BIRD = "E0E0E0", "A52A2A"
# Processor ticks (of 10 ms) the waiting program may take over 2 s: a loop that polls would
# take most of the 200.
IDLE_TICKS = 2
# Times its threads may be switched in over those 2 s: a loop woken at the display's rate (a
# commit answered by a frame callback) takes little processor time, but is switched in more
# than a hundred times.
IDLE_SWITCHES = 5
# The heights, in units, of the window's title bar and of weston's panel.
TITLE_BAR, PANEL = 24, 32
# Frames presented over 1.5 s of a game: three times the four buffers the program keeps at most,
# so they were given back by the compositor and drawn into again. The game draws up to 100
# frames a second; beside two busy loops, at scale 2, 28 have been seen.
PLAYED_FRAMES = 12


def screen(session, *args):
    command = ["python3", os.path.join(HERE, "screen.py"), args[0],
               os.path.join(session.fbdir, "Xvfb_screen0")] + [str(a) for a in args[1:]]
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()


def find(session, colour, x=0, y=0, w=1280, h=1024):
    """The box, on the screen, of the pixels of `colour` in a rectangle of it, or None."""
    box = screen(session, "find", x, y, w, h, colour)
    return tuple(v + o for v, o in zip(map(int, box.split()), (x, y, x, y))) if box else None


def context_switches(pid):
    count = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
            count += sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
    return count


PRESENTERS = {None: "shared memory buffers", "texture": "a texture"}


def run_on_weston(session, binary, scale, size, present=None):
    environment = session.start_compositor("--width=%d" % size[0], "--height=%d" % size[1],
                                           "--scale=%d" % scale)
    # Both display servers are offered, as in a desktop session with Xwayland.
    environment.update(SDL_VIDEODRIVER=None, DISPLAY=session.display, PLUMWICK_STATS="1",
                       PLUMWICK_PRESENT=present)
    # Under the sanitizer build no leak check: SDL's Wayland code leaves libdecor's frame (its
    # title, app id and surfaces) to the end of the process, and the EGL driver and libdecor's
    # plugin, whose globals hold the rest, are unloaded before the check, which then cannot
    # name their code, so no suppression can match. Memory errors are still reported.
    environment["ASAN_OPTIONS"] = ":".join(
        o for o in (os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0") if o)
    session.start(binary, None, environment)

    expected = "video driver wayland, presenting through %s, drawable %dx%d for 640x480" % (
        PRESENTERS[present], 640 * scale, 480 * scale)
    lines = []

    def reported():
        lines[:] = re.findall(r"plumwick: (video driver .*)", session.stderr())
        return lines and lines[-1] == expected
    wait_until("not the line '%s' last on standard error:\n%s" % (expected, session.stderr()), 10,
               reported)
    # The start says nothing of its own: no error of a library that it set up (xkbcommon's of
    # the compose table the program gives it, say).
    errors = [line for line in session.stderr().splitlines() if re.search(r"(?i)error", line)]
    if errors:
        raise Failure("the start told of errors:\n%s" % "\n".join(errors))

    wait_until("no sky and bird on the compositor's output", 10,
               lambda: find(session, SKY) and find(session, BIRD))
    # The picture's sides: the sky spans it below the clouds. Its top: the sky's in a column
    # by the left side, clear of the sun and the label, searched no higher than the window
    # can reach (the compositor's own pictures have greys of their own).
    bird = find(session, BIRD)
    row = bird[3] + 100 * scale
    left, _, right, _ = find(session, SKY, 0, row, 1280, 1) or (0, 0, 0, 0)
    start = max(bird[1] - 260 * scale, 0)
    top = (find(session, SKY, left + 5 * scale, start, 1, bird[1] - start) or (0, 0))[1]
    if right - left + 1 < 600 * scale or top < 16:
        raise Failure("the picture's sky is not where a window of 640x480 units would show it")
    # The title bar lies above the picture's frame, where the output leaves room for the
    # window below weston's panel. Where it does not, weston places the window at the top, its
    # title bar under the panel, at a height that depends on when the first frame came.
    if size[1] >= 480 + TITLE_BAR + PANEL:
        bar = screen(session, "stats", left, top - 16, right - left + 1, 10)
        dark = float(re.search(r"dark=([0-9.]+)", bar).group(1))
        if dark < 0.5:
            raise Failure("no title bar above the window: %s" % bar)
    width = bird[2] - bird[0] + 1
    if not 20 * scale <= width <= 40 * scale:
        raise Failure("the bird's body is %d pixels wide at scale %d" % (width, scale))

    before, switches = session.cpu_ticks(), context_switches(session.program.pid)
    time.sleep(2)
    used = session.cpu_ticks() - before
    switches = context_switches(session.program.pid) - switches
    if used > IDLE_TICKS or switches > IDLE_SWITCHES:
        raise Failure("%d ticks of processor time and %d wake-ups over 2 s of waiting"
                      % (used, switches))

    # weston follows the X pointer only once the pointer has come into weston's window, which
    # may fill the screen: the window is moved away from under the pointer and back. The clicks
    # go to the sky at the picture's left side, by the bird.
    weston = session.x("xdotool", "search", "--class", "^Weston Compositor$").split()[0]
    session.x("xdotool", "mousemove", str(left + 30 * scale), str(bird[1]),
              "windowmove", weston, "1280", "0", "sleep", "0.2",
              "windowmove", weston, "0", "0", "sleep", "0.2",
              "click", "1", "sleep", "0.4", "click", "1", "sleep", "0.4", "click", "1")
    time.sleep(0.7)
    session.program.send_signal(signal.SIGTERM)
    err = check_end(session, SIGNAL_LIMIT, 0, "SIGTERM")
    frames = int(re.search(r"plumwick: \d+ steps, (\d+) frames", err).group(1))
    if frames < PLAYED_FRAMES:
        raise Failure("%d frames shown while a game was played for 1.5 s" % frames)


def fitted_on_weston(session, binary):
    """On an output lower than the window would be, the window is fitted to it at its start,
    its shape kept, and the form keeps its 640 x 480 units."""
    environment = session.start_compositor("--width=800", "--height=400", "--scale=1")
    environment.update(SDL_VIDEODRIVER=None, DISPLAY=session.display, PLUMWICK_STATS="1")
    environment["ASAN_OPTIONS"] = ":".join(
        o for o in (os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0") if o)
    session.start(binary, None, environment)
    lines = []

    def reported():
        lines[:] = re.findall(r"plumwick: video driver wayland, .* drawable (\d+)x(\d+) for (\S+)",
                              session.stderr())
        return bool(lines)
    wait_until("no drawable told on standard error:\n%s" % session.stderr(), 10, reported)
    width, height, units = int(lines[-1][0]), int(lines[-1][1]), lines[-1][2]
    if units != "640x480" or height > 400 or abs(width * 3 - height * 4) > 4:
        raise Failure("a %dx%d drawable for %s units on an 800x400 output" % (width, height, units))
    print("fitted to the 800x400 output: a %dx%d drawable for 640x480 units" % (width, height))
    session.program.send_signal(signal.SIGTERM)
    check_end(session, SIGNAL_LIMIT, 0, "SIGTERM")


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    plumwick = os.path.realpath(argv[1])
    first_display = int(argv[2]) if len(argv) == 3 else 160
    # At scale 2 weston's window holds twice the output's size in pixels, which must fit the
    # virtual screen.
    run_cases([("output at scale 1", lambda s: run_on_weston(s, plumwick, 1, (1024, 768))),
               ("output at scale 2", lambda s: run_on_weston(s, plumwick, 2, (640, 512))),
               ("output at scale 2, through a texture",
                lambda s: run_on_weston(s, plumwick, 2, (640, 512), "texture")),
               ("an output lower than the window", lambda s: fitted_on_weston(s, plumwick))],
              first_display)


if __name__ == "__main__":
    main(sys.argv)
