#!/usr/bin/env python3
"""What every window test shares, the shell ones (through the command line below) and the
Python ones (importing it): the choice of a free display for a virtual X server, the one way
of waiting for a condition with a deadline, and the leak checker's suppressions joined to the
program's own.

  harness.py xvfb [--screen WxHxD] [--first N] -- COMMAND [ARGS...]
      runs COMMAND with DISPLAY and PLUMWICK_TEST_FBDIR (the server's framebuffer directory)
      set, on a fresh Xvfb at the first free display from N (default 100), and exits with the
      command's status
  harness.py lsan-options SCRATCH_DIR
      prints LSAN_OPTIONS with the suppressions of this directory joined to those given
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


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
