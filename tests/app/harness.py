#!/usr/bin/env python3
"""What every window test shares, the shell ones (through the command line below) and the
Python ones (importing it): the choice of a free display for a virtual X server, the one way
of waiting for a condition with a deadline, the leak checker's suppressions joined to the
program's own, and for the Python tests the session (an X server, a Wayland compositor in it,
the program and the means to look at them), the check of how the program ended and the runner
of cases, each in a session of its own.

  harness.py xvfb [--screen WxHxD] [--first N] -- COMMAND [ARGS...]
      runs COMMAND with DISPLAY and PLUMWICK_TEST_FBDIR (the server's framebuffer directory)
      set, on a fresh Xvfb at the first free display from N (default 100), and exits with the
      command's status
  harness.py lsan-options SCRATCH_DIR
      prints LSAN_OPTIONS with the suppressions of this directory joined to those given
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# What the sanitizers write when they find a fault.
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")
# The seconds the program has to end in after an end signal, as after a close.
SIGNAL_LIMIT = 1.0


class Failure(Exception):
    pass


def wait_until(what, within, condition, every=0.1):
    """Calls `condition` until it gives a true value, which is returned, and raises Failure
    with `what` once `within` seconds have passed without one."""
    deadline = time.monotonic() + within
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(what)
        time.sleep(every)


def start_xvfb(fbdir, screen="1280x1024x24", first=100):
    """An Xvfb server on the first free display from `first`, with its framebuffer in `fbdir`;
    returns the process and the display's name once it accepts clients."""
    for number in range(first, first + 100):
        if os.path.exists("/tmp/.X%d-lock" % number):
            continue
        ready_read, ready_write = os.pipe()
        server = subprocess.Popen(
            # No reset when the last client goes: the test's own tools come and go while the
            # program connects, and what a test sets in the server (its resources) stays.
            ["Xvfb", ":%d" % number, "-nolisten", "tcp", "-noreset", "-screen", "0", screen,
             "-fbdir", fbdir, "-displayfd", str(ready_write)],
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
            return server, ":%d" % number
        server.wait()
    raise Failure("no free display number from :%d" % first)


def lsan_options(scratch):
    """LSAN_OPTIONS with the program's own suppressions joined to those given, if any (the
    leak checker reads one file)."""
    options, joined = [], None
    for option in os.environ.get("LSAN_OPTIONS", "").split(":"):
        if option.startswith("suppressions="):
            joined = os.path.join(scratch, "lsan.supp")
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


def run_in_xvfb(args):
    screen, first = "1280x1024x24", 100
    while args and args[0] != "--":
        if args[0] == "--screen" and len(args) > 1:
            screen, args = args[1], args[2:]
        elif args[0] == "--first" and len(args) > 1:
            first, args = int(args[1]), args[2:]
        else:
            sys.exit(__doc__)
    if len(args) < 2:
        sys.exit(__doc__)
    fbdir = tempfile.mkdtemp()
    try:
        server, display = start_xvfb(fbdir, screen, first)
        try:
            env = dict(os.environ, DISPLAY=display, PLUMWICK_TEST_FBDIR=fbdir)
            env.pop("WAYLAND_DISPLAY", None)
            status = subprocess.run(args[1:], env=env).returncode
            return status if status >= 0 else 128 - status  # as a shell gives a signal's end
        finally:
            server.kill()
            server.wait()
    finally:
        shutil.rmtree(fbdir, ignore_errors=True)


def main(argv):
    if len(argv) >= 2 and argv[1] == "xvfb":
        sys.exit(run_in_xvfb(argv[2:]))
    if len(argv) == 3 and argv[1] == "lsan-options":
        print(lsan_options(argv[2]))
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
