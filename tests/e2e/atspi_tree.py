#!/usr/bin/python3
"""The viewer as a screen reader reads it over AT-SPI.

Starts the real binary on a fresh Xvfb, with a throw-away HOME and XDG
folders, inside a D-Bus session of its own (which starts the accessibility
bus on demand), and reads its tree with pyatspi from the system python3:
the window becoming active, heard by a client already listening; the
frame, the document, the bar's labels and buttons; then presses the
reload button through its action after the README changed on disk and waits
for the counts label to be renamed, and again with F5 from the keyboard,
which passes the bridge's key listeners on its way to the window; an F5
that a listening client takes must not reload; Ctrl+F gives the focus to
the find field, which reads the query and its count.

The README beside the binary is a symbolic link to a file in another
folder: the viewer watches its own folder, so a change to the file behind
the link shows only once something reloads it, here the button's action.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

from atspi_session import (TITLE, Failure, children, expect, find_application, press_key, run_in_session, script_main,
                           serve_events_for, wait_for, wait_to_hear)

PATIENCE_S = 30.0
FIRST_README = "# Teste\n\nUm README só destes testes.\n"
SECOND_README = "# Outro\n\nDepois da recarga há mais palavras neste texto.\n\nE outra linha.\n"
THIRD_README = "F5 também recarrega.\n"
FOURTH_README = "Um leitor de ecrã que tome o F5 fica com ele.\n"


def counts_line(text):
    """The bar's counts, as the viewer words them."""
    lines = text.count("\n") + (1 if text and not text.endswith("\n") else 0)
    return f"{len(text.split())} palavras \u00b7 {len(text)} caracteres \u00b7 {lines} linhas"


# --- Outside the session: folders, then the session itself -----------------

def outside(binary):
    with tempfile.TemporaryDirectory(prefix="orvalen-atspi-") as scratch:
        root = pathlib.Path(scratch)
        viewer_dir, text_dir = root / "viewer", root / "text"
        viewer_dir.mkdir()
        text_dir.mkdir()
        shutil.copy(binary, viewer_dir / "orvalen")
        (text_dir / "README.md").write_text(FIRST_README, encoding="utf-8")
        (viewer_dir / "README.md").symlink_to(text_dir / "README.md")
        return run_in_session(root, [sys.executable, __file__, "--inside", "--folder", str(root)], 120)


# --- Inside the session: the viewer and the reader ---------------------------

def check_tree(pyatspi, application, readme_link):
    expect(application.childCount == 1, f"the application has {application.childCount} children, not one window")
    frame = application.getChildAtIndex(0)
    expect(frame.getRole() == pyatspi.ROLE_FRAME, f"the window is a {frame.getRoleName()}")
    expect(frame.name == TITLE, f"the frame is named {frame.name!r}")

    document, bar, find = children(frame)
    expect((find.getRole(), find.name) == (pyatspi.ROLE_ENTRY, "Procurar"),
           f"the find field is a {find.getRoleName()} named {find.name!r}")
    expect(not find.getState().contains(pyatspi.STATE_SHOWING), "the find field shows while the bar is closed")
    expect(document.getRole() == pyatspi.ROLE_DOCUMENT_FRAME, f"the document is a {document.getRoleName()}")
    states = document.getState()
    for state in (pyatspi.STATE_READ_ONLY, pyatspi.STATE_MANAGES_DESCENDANTS):
        expect(states.contains(state), f"the document lacks {pyatspi.stateToString(state)}")

    expect(bar.getRole() == pyatspi.ROLE_STATUS_BAR, f"the bar is a {bar.getRoleName()}")
    wanted = [
        (pyatspi.ROLE_LABEL, "README.md"),
        (pyatspi.ROLE_LABEL, str(readme_link)),
        (pyatspi.ROLE_LABEL, counts_line(FIRST_README)),
        (pyatspi.ROLE_PUSH_BUTTON, "Recarregar README.md (F5)"),
        (pyatspi.ROLE_PUSH_BUTTON, "Alternar Tema Claro/Escuro"),
    ]
    parts = children(bar)
    seen = [(part.getRole(), part.name) for part in parts]
    expect(seen == wanted, f"the bar holds {seen}, not {wanted}")

    # Screen pixels: each part of the bar lies inside the window.
    window = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for part in parts:
        box = part.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        inside = (box.width > 0 and box.height > 0 and box.x >= window.x and box.y >= window.y
                  and box.x + box.width <= window.x + window.width and box.y + box.height <= window.y + window.height)
        expect(inside, f"{part.name!r} at {tuple(box)} is not inside the window at {tuple(window)}")
    return parts


def expect_reload(pyatspi, counts, readme_target, before, after, reload):
    """Writes `after` behind the link, reloads, and waits for the counts
    label to announce the new counts."""
    renamed = []

    def listener(event):
        if event.source == counts:
            renamed.append(event.source.name)

    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name")
    readme_target.write_text(after, encoding="utf-8")
    time.sleep(0.5)  # a watch on the folder behind the link would have reloaded by now
    expect(counts.name == counts_line(before), f"the counts changed before the reload: {counts.name!r}")
    reload()

    wait_to_hear(f"name-changed event with the counts of {after!r}", lambda: counts_line(after) in renamed)
    expect(counts.name == counts_line(after), f"the counts label reads {counts.name!r}")
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-name")


def check_reloads(pyatspi, parts, readme_target, viewer_pid):
    counts, reload_button = parts[2], parts[3]
    action = reload_button.queryAction()
    expect(action.nActions == 1 and action.getName(0) == "click",
           f"the reload button's actions: {[action.getName(i) for i in range(action.nActions)]}")
    expect_reload(pyatspi, counts, readme_target, FIRST_README, SECOND_README,
                  lambda: expect(action.doAction(0), "the reload action was refused"))

    # A key no screen reader takes still reaches the window through the
    # bridge's key listeners.
    def press_f5():
        press_key(viewer_pid, "F5")

    expect_reload(pyatspi, counts, readme_target, SECOND_README, THIRD_README, press_f5)

    # A key a screen reader takes is its own: the window never acts on it.
    heard = []

    def take_f5(event):
        heard.append(event.event_string)
        return event.event_string == "F5"

    pyatspi.Registry.registerKeystrokeListener(take_f5, mask=0, kind=(pyatspi.KEY_PRESSED_EVENT,))
    readme_target.write_text(FOURTH_README, encoding="utf-8")
    press_f5()
    serve_events_for(1.5)
    pyatspi.Registry.deregisterKeystrokeListener(take_f5, mask=0, kind=(pyatspi.KEY_PRESSED_EVENT,))
    expect("F5" in heard, f"the listener heard {heard}, not F5")
    expect(counts.name == counts_line(THIRD_README), f"a key the listener took reloaded: {counts.name!r}")


def check_find(pyatspi, frame, viewer_pid):
    """Ctrl+F gives the find field the focus, and it reads what is typed
    in it and the count beside it."""
    find = frame.getChildAtIndex(2)
    focused = []

    def listener(event):
        if event.detail1 == 1:
            focused.append(event.source)

    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    press_key(viewer_pid, "ctrl+f")

    wait_to_hear("a focus event after Ctrl+F", lambda: focused)
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")
    expect(focused[-1] == find, f"Ctrl+F focused {focused[-1].getRoleName()} {focused[-1].name!r}")
    for letter in "mb":  # of "também", once in the README shown
        press_key(viewer_pid, letter)
    wait_for("the query in the find field", lambda: find.queryText().getText(0, -1) == "mb", 10.0)
    wait_for("the count as the field's description", lambda: find.description == "1 de 1", 10.0)
    press_key(viewer_pid, "Escape")
    wait_for("the find field gone", lambda: not find.getState().contains(pyatspi.STATE_SHOWING), 10.0)


def inside(folder):
    import pyatspi  # after the session exists: it connects when imported

    root = pathlib.Path(folder)
    # A screen reader already running hears the window become active, as
    # it would a window of a program that started its bridge before it
    # showed one: that is when it says the window's name.
    activated = []
    listen = lambda event: activated.append(event.source.name)  # noqa: E731
    pyatspi.Registry.registerEventListener(listen, "window:activate")
    viewer = subprocess.Popen([str(root / "viewer" / "orvalen")], cwd=root / "viewer",
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        application = find_application(pyatspi, "orvalen", PATIENCE_S)
        expect(application, "no application named orvalen on the accessibility bus")

        wait_to_hear("window:activate from the viewer", lambda: activated)
        pyatspi.Registry.deregisterEventListener(listen, "window:activate")
        expect(activated == [TITLE], f"the windows said to be active are {activated}")
        parts = check_tree(pyatspi, application, root / "viewer" / "README.md")
        check_reloads(pyatspi, parts, root / "text" / "README.md", viewer.pid)
        check_find(pyatspi, application.getChildAtIndex(0), viewer.pid)
        expect(viewer.poll() is None, f"the viewer ended with status {viewer.returncode}")
        print("atspi_tree: the tree, the reload action and the keys are as expected")
        return 0
    except Failure as failure:
        print(f"atspi_tree: FAILED: {failure}")
        return 1
    finally:
        viewer.terminate()
        viewer.wait(timeout=PATIENCE_S)


if __name__ == "__main__":
    sys.exit(script_main(inside, outside))
