#!/usr/bin/env python3
"""The program's end from outside, each case on a virtual X server of its own.

Killing the X server, while the game waits, after a game, during a storm of resizes and while
the error box is open, and killing a Wayland compositor (run in a window of the X server),
must end the program within 2 s with status 1 and the message "plumwick: lost the connection
to the display". SIGTERM, SIGINT and SIGHUP, while the game waits, while it plays and while
the error box is open, must end it as a close does: status 0 within a second, and the error
box gone with it; a signal ignored from the start (nohup) stays ignored. Under the sanitizer
build nothing may be reported.

  survive_test.py PLUMWICK_BINARY THROWING_BINARY [FIRST_DISPLAY]

THROWING_BINARY is the platform with a form that throws on every press, which opens the error
box. The X servers take the first free display numbers from FIRST_DISPLAY (default 120).
"""
import os
import signal
import subprocess
import sys
import threading

from harness import SIGNAL_LIMIT, Failure, check_end, run_cases, wait_until

LOST_MESSAGE = "plumwick: lost the connection to the display"
LOST_LIMIT = 2.0


# --- The states a case brings the program into ---------------------------------------------
# Each returns what must be stopped once the program has ended, or None.

def waiting(session):
    if not session.still(10):
        raise Failure("the picture does not settle")
    return None


def playing(session):
    waiting(session)
    # A game left alone lasts about a second, which a busy machine's slow probes can miss: by
    # the first look it may be over already, and a tap on the field does nothing while the
    # result shows. So a tap counts once the picture is no longer the waiting one, in play or
    # at its end; the field is tapped again only while the waiting picture stands.
    resting = session.frame_hash()
    def tapped_and_started():
        session.click(100, 300)
        try:
            return wait_until("", 3, lambda: session.frame_hash() != resting, every=0.05)
        except Failure:
            return False
    try:
        wait_until("", 30, tapped_and_started, every=0)
    except Failure:
        state = ("running, its threads %s" % session.thread_states()
                 if session.program.poll() is None
                 else "ended with status %d" % session.program.returncode)
        raise Failure("the taps did not start a game (the program %s); its standard error:\n%s"
                      % (state, session.stderr()))
    return None


def after_a_game(session):
    playing(session)
    # A game left alone ends within about a second; then the button with the result shows and
    # the picture stands.
    if not session.still(20):
        raise Failure("the game left alone does not end")
    return None


class Storm:
    """Resizes the window back and forth as fast as xdotool can, until stopped."""

    RESIZES = 10

    def __init__(self, session):
        self.session, self.stopped = session, threading.Event()
        self.count = 0
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        sizes = [(700, 500), (500, 700), (900, 650), (640, 480)]
        while not self.stopped.is_set():
            w, h = sizes[self.count % len(sizes)]
            if subprocess.run(["xdotool", "windowsize", self.session.window, str(w), str(h)],
                              env=self.session.env, capture_output=True).returncode != 0:
                return
            self.count += 1

    def stop(self):
        self.stopped.set()
        self.thread.join()


def resizing(session):
    """A storm under way: the display is taken away once it has made its resizes, however
    long a busy machine takes for them."""
    storm = Storm(session)
    try:
        wait_until("", 60, lambda: storm.count >= Storm.RESIZES or not storm.thread.is_alive())
    except Failure:
        pass
    if storm.count < Storm.RESIZES:
        storm.stop()
        raise Failure("only %d resizes, of %d" % (storm.count, Storm.RESIZES))
    return storm


def error_box_open(session):
    waiting(session)
    session.click(100, 100)
    wait_until("a press that throws did not open the error box", 10, session.box_windows)
    return None


# --- The cases -----------------------------------------------------------------------------

def check_lost(session):
    err = check_end(session, LOST_LIMIT, 1, "the display went")
    if err.count(LOST_MESSAGE) != 1:
        raise Failure("not the message once on standard error:\n" + err)


def lose_display(session, binary, title, state):
    session.start(binary, title)
    ongoing = state(session)
    session.kill_server()
    try:
        check_lost(session)
    finally:
        if ongoing:
            ongoing.stop()


def lose_compositor(session, binary):
    session.start(binary, None, session.start_compositor())
    session.kill_compositor()
    check_lost(session)


def end_by_signal(session, binary, title, state, number):
    session.start(binary, title)
    state(session)
    session.program.send_signal(number)
    check_end(session, SIGNAL_LIMIT, 0, "the signal")
    wait_until("the error box stays on the screen after the program ended", SIGNAL_LIMIT,
               lambda: not session.box_windows())


def keep_ignored_hangup(session, binary, title):
    # As nohup starts it: the hangup must not end it.
    session.start(binary, title, ignored=(signal.SIGHUP,))
    waiting(session)
    session.program.send_signal(signal.SIGHUP)
    if session.ended_within(SIGNAL_LIMIT):
        raise Failure("a SIGHUP ignored at the start ended the program, status %d"
                      % session.program.returncode)
    session.program.send_signal(signal.SIGTERM)
    check_end(session, SIGNAL_LIMIT, 0, "SIGTERM")


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    plumwick, throwing = os.path.realpath(argv[1]), os.path.realpath(argv[2])
    first_display = int(argv[3]) if len(argv) == 4 else 120
    game = (plumwick, "Plumwick")
    box = (throwing, "Plumwick throwing test")

    cases = [("the X server killed while the game waits",
              lambda s: lose_display(s, *game, waiting)),
             ("the X server killed after a game", lambda s: lose_display(s, *game, after_a_game)),
             ("the X server killed during a storm of resizes",
              lambda s: lose_display(s, *game, resizing)),
             ("the X server killed while the error box is open",
              lambda s: lose_display(s, *box, error_box_open)),
             ("the Wayland compositor killed while the game waits",
              lambda s: lose_compositor(s, plumwick))]
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        for name, state in (("while the game waits", waiting), ("while it plays", playing)):
            cases.append(("%s %s" % (number.name, name),
                          lambda s, n=number, st=state: end_by_signal(s, *game, st, n)))
    cases.append(("SIGTERM while the error box is open",
                  lambda s: end_by_signal(s, *box, error_box_open, signal.SIGTERM)))
    cases.append(("SIGHUP ignored from the start stays ignored",
                  lambda s: keep_ignored_hangup(s, *game)))

    run_cases(cases, first_display)


if __name__ == "__main__":
    main(sys.argv)
