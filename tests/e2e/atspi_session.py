"""What a program needs to be read over AT-SPI with no desktop session: a
fresh Xvfb (a reused display may carry a stale AT_SPI_BUS property, which
the bridge trusts without falling back), a throw-away HOME and XDG folders,
and a D-Bus session of its own, which starts the accessibility bus and its
registry on demand. Used by atspi_tree.py and bench/atspi_bench.py, both run
with the system python3, which has pyatspi.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time


TITLE = "Leitor de README - orvalen"


def start_xvfb(log):
    """Xvfb on a display of its choosing; returns the process and DISPLAY."""
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"]
    setpriv = shutil.which("setpriv")
    if setpriv:  # the server goes if the script is killed
        command = [setpriv, "--pdeathsig", "KILL"] + command
    server = subprocess.Popen(command, pass_fds=(write_end,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        sys.exit("Xvfb gave no display number")
    return server, ":" + number


def session_environment(root, display):
    """This process's environment without any bus, display or desktop folder
    of the caller's, with HOME and the XDG folders under `root`."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("DBUS_", "AT_SPI", "XDG_", "WAYLAND_", "NO_AT_BRIDGE"))
           and key not in ("DISPLAY", "HOME")}
    home = root / "home"
    runtime = root / "runtime"
    home.mkdir()
    runtime.mkdir(mode=0o700)
    env["HOME"] = str(home)
    for name in ("CONFIG", "DATA", "CACHE", "STATE"):
        env[f"XDG_{name}_HOME"] = str(home / name.lower())
    env["XDG_RUNTIME_DIR"] = str(runtime)
    env["DISPLAY"] = display
    return env


def run_in_session(root, argv, timeout_s):
    """Runs argv inside dbus-run-session on a fresh Xvfb; its output and the
    session daemons' go to a log under `root` (daemons that outlive it must
    not hold the caller's output open), which is printed at the end.
    Returns argv's exit status."""
    with open(root / "xvfb.log", "w") as xvfb_log, open(root / "session.log", "w") as session_log:
        server, display = start_xvfb(xvfb_log)
        try:
            session = subprocess.run(["dbus-run-session", "--"] + argv, env=session_environment(root, display),
                                     stdout=session_log, stderr=subprocess.STDOUT, timeout=timeout_s)
        finally:
            server.kill()
            server.wait()
    sys.stdout.write((root / "session.log").read_text(errors="replace"))
    return session.returncode


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def find_application(pyatspi, name, timeout_s):
    """The application of that name on the accessibility bus, once it shows."""
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for application in children(desktop):
            if application is not None and application.name == name:
                return application
        time.sleep(0.02)
    return None


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(what, probe, timeout_s=30.0):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.05)
    raise Failure(f"no {what} after {timeout_s:.0f} s")


def serve_events():
    """Runs this client's handlers for what the bus brought."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_to_hear(what, heard, timeout_s=10.0):
    """Serves this client's events until `heard()` holds, as wait_for."""
    def served():
        serve_events()
        return heard()

    return wait_for(what, served, timeout_s)


def serve_events_for(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        serve_events()
        time.sleep(0.01)


def script_main(inside, outside):
    """A test script's two halves: outside starts the session around the
    script run again with --inside, which reads the viewer."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("--folder")
    args = parser.parse_args()
    if args.inside:
        return inside(args.folder)
    return outside(args.binary)


def press_key(viewer_pid, key):
    """A key pressed on the viewer's window, as the keyboard would."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(viewer_pid), "--name", "^" + TITLE + "$"],
                           check=True, timeout=30, capture_output=True, text=True)
    window, = found.stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], check=True, timeout=30)
