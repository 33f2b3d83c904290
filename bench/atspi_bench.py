#!/usr/bin/python3
"""What the accessibility bridge costs the viewer, measured from outside.

In a D-Bus session of its own on a fresh Xvfb (tests/e2e/atspi_session.py):
- exec to first frame presented, and exec to the loop's first wait (after
  frame_shown, where the bridge starts), with the bridge and with
  NO_AT_BRIDGE=1, in turns; the first run, which also starts the
  accessibility bus, is printed apart;
- the viewer's CPU ticks (utime + stime of /proc/PID/stat) over 10 s while
  idle, with and without a pyatspi client connected and listening;
- what a client connecting costs the GUI thread (its run time from
  /proc/PID/schedstat) and the viewer's memory (VmRSS), as a screen reader
  connects: the tree down to the document, its child count and its first
  blocks' text; on a README of 20,000 paragraphs against this README.
Figures, not pass/fail. Needs bench/swap_log (built by name):

  cmake --build build --target swap_log
  /usr/bin/python3 bench/atspi_bench.py --binary build/orvalen --swap-log build/bench/libswap_log.so
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from atspi_session import children, find_application, run_in_session  # noqa: E402

ROUNDS = 7
IDLE_S = 10.0


def start_viewer(folder, extra_env):
    env = dict(os.environ)
    env.update(extra_env)
    return subprocess.Popen([str(folder / "orvalen")], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def first_frame(folder, swap_log, no_bridge):
    """(exec to first frame, exec to first wait) in ms."""
    log = folder / "swap.log"
    log.unlink(missing_ok=True)
    env = {"LD_PRELOAD": swap_log, "SWAP_LOG": str(log)}
    if no_bridge:
        env["NO_AT_BRIDGE"] = "1"
    start_ns = time.monotonic_ns()
    viewer = start_viewer(folder, env)
    try:
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            lines = log.read_text().split("\n") if log.exists() else []
            presented = [int(line.split()[1]) for line in lines if line.startswith("p ")]
            waits = [int(line.split()[1]) for line in lines if line.startswith("w ")]
            if presented and any(w > presented[0] for w in waits):
                wait = next(w for w in waits if w > presented[0])
                return (presented[0] - start_ns) / 1e6, (wait - start_ns) / 1e6
            time.sleep(0.002)
        sys.exit("no first frame")
    finally:
        viewer.terminate()
        viewer.wait()


def cpu_ticks(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


def idle_ticks(folder, pyatspi, with_client):
    from gi.repository import GLib
    viewer = start_viewer(folder, {})
    try:
        if with_client:
            application = find_application(pyatspi, "orvalen", 30)
            assert application, "the viewer never showed on the bus"
            frame = application.getChildAtIndex(0)
            names = [part.name for part in children(frame.getChildAtIndex(1))]
            assert names, "an empty bar"
            # As a screen reader does: it listens to what objects say.
            for event in ("object:", "focus:", "window:"):
                pyatspi.Registry.registerEventListener(lambda e: None, event)
        else:
            time.sleep(1.0)
        context = GLib.MainContext.default()
        settle = time.monotonic() + 2.0
        while time.monotonic() < settle:
            context.iteration(False)
            time.sleep(0.01)
        before = cpu_ticks(viewer.pid)
        end = time.monotonic() + IDLE_S
        while time.monotonic() < end:  # the client keeps serving its own loop
            context.iteration(False)
            time.sleep(0.01)
        return cpu_ticks(viewer.pid) - before
    finally:
        viewer.terminate()
        viewer.wait()


def gui_thread_ns(pid):
    return int(pathlib.Path(f"/proc/{pid}/schedstat").read_text().split()[0])


def rss_kb(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def connect_cost(folder, pyatspi):
    """(GUI thread ms, RSS MB) a client's connecting costs the viewer."""
    from gi.repository import GLib
    viewer = start_viewer(folder, {})
    try:
        time.sleep(3.0)  # the first frame, the bridge, the registry's own look
        before_ns, before_kb = gui_thread_ns(viewer.pid), rss_kb(viewer.pid)
        application = find_application(pyatspi, "orvalen", 30)
        document = application.getChildAtIndex(0).getChildAtIndex(0)
        assert document.childCount > 0, "no blocks"
        for i in range(min(5, document.childCount)):
            document.getChildAtIndex(i).queryText().getText(0, -1)
        for event in ("object:", "focus:", "document:"):
            pyatspi.Registry.registerEventListener(lambda e: None, event)
        context = GLib.MainContext.default()
        settle = time.monotonic() + 1.0
        while time.monotonic() < settle:
            context.iteration(False)
            time.sleep(0.01)
        return (gui_thread_ns(viewer.pid) - before_ns) / 1e6, (rss_kb(viewer.pid) - before_kb) / 1024, document.childCount
    finally:
        viewer.terminate()
        viewer.wait()


def inside(folder, swap_log):
    import pyatspi
    cold = first_frame(folder, swap_log, False)
    print(f"first run, accessibility bus started on demand: first frame {cold[0]:.1f} ms, "
          f"from it to the first wait {cold[1] - cold[0]:.1f} ms")
    runs = {False: [], True: []}
    for _ in range(ROUNDS):
        for no_bridge in (False, True):  # in turns
            runs[no_bridge].append(first_frame(folder, swap_log, no_bridge))
    for no_bridge, label in ((False, "with the bridge"), (True, "NO_AT_BRIDGE=1")):
        frames = [f for f, _ in runs[no_bridge]]
        after = [w - f for f, w in runs[no_bridge]]
        print(f"{label:16}: first frame median {statistics.median(frames):6.1f} ms "
              f"(runs {', '.join(f'{f:.0f}' for f in frames)}); from it to the first wait "
              f"median {statistics.median(after):5.1f} ms (runs {', '.join(f'{a:.0f}' for a in after)})")
    hz = os.sysconf("SC_CLK_TCK")
    print(f"idle over {IDLE_S:.0f} s, no client: {idle_ticks(folder, pyatspi, False)} ticks ({hz} a second)")
    print(f"idle over {IDLE_S:.0f} s, pyatspi client connected and listening: "
          f"{idle_ticks(folder, pyatspi, True)} ticks")
    long_folder = folder.parent / "long"
    long_folder.mkdir(exist_ok=True)
    shutil.copy(folder / "orvalen", long_folder / "orvalen")
    (long_folder / "README.md").write_text(
        "".join(f"Par\u00e1grafo {i} com algumas palavras para ler.\n\n" for i in range(20000)), encoding="utf-8")
    for _ in range(3):  # in turns
        for label, where in (("this README", folder), ("20,000 paragraphs", long_folder)):
            ms, mb, blocks = connect_cost(where, pyatspi)
            print(f"a client connecting, {label:17} ({blocks:5} blocks): GUI thread {ms:6.1f} ms, RSS {mb:+5.1f} MB")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--swap-log", required=True)
    parser.add_argument("--readme", default=str(pathlib.Path(__file__).resolve().parent.parent / "README.md"))
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("--folder")
    args = parser.parse_args()
    if args.inside:
        return inside(pathlib.Path(args.folder), args.swap_log)
    with tempfile.TemporaryDirectory(prefix="orvalen-atspi-bench-") as scratch:
        root = pathlib.Path(scratch)
        folder = root / "viewer"
        folder.mkdir()
        shutil.copy(args.binary, folder / "orvalen")
        shutil.copy(args.readme, folder / "README.md")
        return run_in_session(root, [sys.executable, __file__, "--inside", "--folder", str(folder),
                                     "--swap-log", str(pathlib.Path(args.swap_log).resolve())], 600)


if __name__ == "__main__":
    sys.exit(main())
