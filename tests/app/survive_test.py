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

HERE = os.path.dirname(os.path.abspath(__file__))
LOST_MESSAGE = "plumwick: lost the connection to the display"
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")
LOST_LIMIT = 2.0
SIGNAL_LIMIT = 1.0


class Failure(Exception):
    pass


def sanitizer_options(workdir):
    """LSAN_OPTIONS with the program's own suppressions joined to those given, if any."""
    options, joined = [], None
    for option in os.environ.get("LSAN_OPTIONS", "").split(":"):
        if option.startswith("suppressions="):
            joined = os.path.join(workdir, "lsan.supp")
            with open(joined, "w") as out:
                for path in (option[len("suppressions="):], os.path.join(HERE, "lsan.supp")):
                    with open(path) as f:
                        out.write(f.read() + "\n")
        elif option:
            options.append(option)
    if joined is None:
        joined = os.path.join(HERE, "lsan.supp")
    return ":".join(["suppressions=" + joined] + options)


class Session:
    """An X server, the program on it, and the means to look at both."""

    def __init__(self, first_display, workdir):
        self.workdir = workdir
        self.fbdir = tempfile.mkdtemp(dir=workdir)
        self.server = None
        self.compositor = None
        self.program = None
        self.stderr_path = os.path.join(workdir, "stderr")
        number = first_display
        while self.server is None:
            if not os.path.exists("/tmp/.X%d-lock" % number):
                self.start_server(number)
            number += 1
            if number > first_display + 50:
                raise Failure("no free display number from :%d" % first_display)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)

    def start_server(self, number):
        ready_read, ready_write = os.pipe()
        server = subprocess.Popen(
            # No reset when the last client goes: the test's own tools come and go while the
            # program connects.
            ["Xvfb", ":%d" % number, "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1280x1024x24", "-fbdir", self.fbdir, "-displayfd", str(ready_write)],
            pass_fds=(ready_write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(ready_write)
        # The server writes its number and a newline once it accepts clients, and nothing when
        # it fails (another server took the number meanwhile). All of it is read: the server
        # would die writing to a closed pipe.
        ready = b""
        while not ready.endswith(b"\n"):
            chunk = os.read(ready_read, 16)
            if not chunk:
                break
            ready += chunk
        os.close(ready_read)
        if ready.strip():
            self.server, self.display = server, ":%d" % number
        else:
            server.wait()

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
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(runtime, "wayland-0.lock")):
            if time.monotonic() > deadline or self.compositor.poll() is not None:
                raise Failure("the Wayland compositor did not start")
            time.sleep(0.1)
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
        env = dict(self.env, LSAN_OPTIONS=sanitizer_options(self.workdir))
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
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            found = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title,
                           check=False).split()
            if found:
                self.window = found[0]
                return
            if self.program.poll() is not None:
                raise Failure("the program ended at start, status %d:\n%s"
                              % (self.program.returncode, self.stderr()))
            time.sleep(0.1)
        raise Failure("no window titled %s" % title)

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.program.pid) as f:
            fields = f.read().rpartition(")")[2].split()
        return int(fields[11]) + int(fields[12])  # utime and stime

    def wait_asleep(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.program.poll() is not None:
                raise Failure("the program ended at start, status %d:\n%s"
                              % (self.program.returncode, self.stderr()))
            before = self.cpu_ticks()
            time.sleep(0.5)
            if self.cpu_ticks() == before:
                return
        raise Failure("the program does not settle")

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
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            before = self.frame_hash()
            time.sleep(0.15 if moves else 0.3)
            if (self.frame_hash() != before) == moves:
                return True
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
    session.click(100, 300)
    if not session.moving(5):
        raise Failure("the tap did not start a game")
    return None


def after_a_game(session):
    playing(session)
    # A game left alone ends within about a second; the button with the result follows.
    time.sleep(3)
    return None


class Storm:
    """Resizes the window back and forth as fast as xdotool can, until stopped."""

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
        if self.count < 10:
            raise Failure("only %d resizes before the end" % self.count)


def resizing(session):
    storm = Storm(session)
    time.sleep(1)
    return storm


def error_box_open(session):
    waiting(session)
    session.click(100, 100)
    deadline = time.monotonic() + 10
    while not session.box_windows():
        if time.monotonic() > deadline:
            raise Failure("a press that throws did not open the error box")
        time.sleep(0.1)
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
    deadline = time.monotonic() + SIGNAL_LIMIT
    while session.box_windows():
        if time.monotonic() > deadline:
            raise Failure("the error box stays on the screen after the program ended")
        time.sleep(0.1)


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
