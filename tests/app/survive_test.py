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
import tempfile
import threading
import time

from harness import HERE, Failure, lsan_options, start_xvfb, wait_until

LOST_MESSAGE = "plumwick: lost the connection to the display"
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")
LOST_LIMIT = 2.0
SIGNAL_LIMIT = 1.0


class Session:
    """An X server, the program on it, and the means to look at both."""

    def __init__(self, first_display, workdir):
        self.workdir = workdir
        self.fbdir = tempfile.mkdtemp(dir=workdir)
        self.server = None
        self.compositor = None
        self.program = None
        self.stderr_path = os.path.join(workdir, "stderr")
        self.server, self.display = start_xvfb(self.fbdir, first=first_display)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)

    def kill_server(self):
        self.server.kill()
        self.server.wait()

    def start_compositor(self, *options):
        """A Wayland compositor in a window of the X server, with weston's `options` added,
        and the environment of its clients."""
        runtime = tempfile.mkdtemp(dir=self.workdir)
        os.chmod(runtime, 0o700)
        self.compositor = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
             "--socket=wayland-0", *options], env=dict(self.env, XDG_RUNTIME_DIR=runtime),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def started():
            if self.compositor.poll() is not None:
                raise Failure("the Wayland compositor ended at start")
            return os.path.exists(os.path.join(runtime, "wayland-0.lock"))
        wait_until("the Wayland compositor did not start", 20, started)
        return {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "wayland-0",
                "SDL_VIDEODRIVER": "wayland", "DISPLAY": None}

    def kill_compositor(self):
        self.compositor.kill()
        self.compositor.wait()

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.compositor and self.compositor.poll() is None:
            self.kill_compositor()
        if self.server.poll() is None:
            self.kill_server()

    def x(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (command[0], result.stderr.strip()))
        return result.stdout

    def start(self, binary, title, overrides=None, ignored=()):
        """Starts `binary` with the end signals at their defaults (a background job of a
        shell inherits SIGINT ignored) but those `ignored`, and returns once its window shows.
        A window on Wayland is not seen from X: then it returns once the program sleeps."""
        env = dict(self.env, LSAN_OPTIONS=lsan_options(self.workdir))
        for key, value in (overrides or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value

        def default_signals():
            for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                signal.signal(s, signal.SIG_IGN if s in ignored else signal.SIG_DFL)

        with open(self.stderr_path, "w") as err:
            self.program = subprocess.Popen([binary], env=env, stderr=err,
                                            preexec_fn=default_signals)
        if overrides:
            self.wait_asleep()
            return
        def shown():
            if self.program.poll() is not None:
                raise Failure("the program ended at start, status %d:\n%s"
                              % (self.program.returncode, self.stderr()))
            return self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title,
                          check=False).split()
        self.window = wait_until("no window titled %s" % title, 30, shown)[0]

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.program.pid) as f:
            fields = f.read().rpartition(")")[2].split()
        return int(fields[11]) + int(fields[12])  # utime and stime

    def thread_states(self):
        """Each thread's state and the kernel function it waits in, to tell a hang."""
        states = []
        for task in sorted(os.listdir("/proc/%d/task" % self.program.pid)):
            try:
                with open("/proc/%d/task/%s/stat" % (self.program.pid, task)) as f:
                    stat = f.read().rpartition(")")[2].split()
                with open("/proc/%d/task/%s/wchan" % (self.program.pid, task)) as f:
                    wchan = f.read().strip()
            except OSError:
                continue
            states.append("%s %s %s" % (task, stat[0], wchan))
        return ", ".join(states)

    def wait_asleep(self):
        def asleep():
            if self.program.poll() is not None:
                raise Failure("the program ended at start, status %d:\n%s"
                              % (self.program.returncode, self.stderr()))
            before = self.cpu_ticks()
            time.sleep(0.5)
            return self.cpu_ticks() == before
        wait_until("the program does not settle", 30, asleep, every=0)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def geometry(self):
        info = {}
        for line in self.x("xwininfo", "-id", self.window).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return tuple(int(info[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                            "Width", "Height"))

    def frame_hash(self):
        x, y, w, h = self.geometry()
        return subprocess.run(["python3", os.path.join(HERE, "screen.py"), "hash",
                               os.path.join(self.fbdir, "Xvfb_screen0"), str(x), str(y), str(w),
                               str(h)], capture_output=True, text=True, check=True).stdout

    def moving(self, within, moves=True):
        def changes():
            before = self.frame_hash()
            time.sleep(0.15 if moves else 0.3)
            return (self.frame_hash() != before) == moves
        try:
            return wait_until("", within, changes, every=0)
        except Failure:
            return False

    def still(self, within):
        return self.moving(within, moves=False)

    def click(self, x, y):
        self.x("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def box_windows(self):
        # The box's name is UTF-8 text, which xdotool's search does not read.
        return [line for line in self.x("xwininfo", "-root", "-children").splitlines()
                if '"Plumwick": ' in line]

    def ended_within(self, limit):
        try:
            self.program.wait(timeout=limit)
            return True
        except subprocess.TimeoutExpired:
            return False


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

def check_end(session, limit, status, cause):
    """The program ended within `limit` seconds of `cause` with `status`, and the sanitizers
    said nothing. Returns its standard error."""
    if not session.ended_within(limit):
        raise Failure("still running %.0f s after %s" % (limit, cause))
    err = session.stderr()
    for mark in SANITIZER_MARKS:
        if mark in err:
            raise Failure("the sanitizers reported:\n" + err)
    if session.program.returncode != status:
        raise Failure("status %d, not %d:\n%s" % (session.program.returncode, status, err))
    return err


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


def run_cases(cases, first_display):
    """Runs each (name, run) case in a session of its own, says how it went, and exits with
    status 1 when any failed."""
    failed = 0
    for name, run in cases:
        with tempfile.TemporaryDirectory() as workdir:
            session = Session(first_display, workdir)
            try:
                run(session)
                print("ok: " + name)
            except Failure as e:
                failed += 1
                print("FAIL: %s: %s" % (name, e), file=sys.stderr)
            finally:
                session.close()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv)
