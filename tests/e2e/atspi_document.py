#!/usr/bin/python3
"""The document as a screen reader reads it over AT-SPI: on a README that
holds every kind of block, the blocks' roles, names, heading levels, texts,
looks, words and lines, where a character or a word is on the screen, the
links and pictures and the table's cells, the actions of a link and a copy
button, Tab's focus moving from object to object and Enter following a
link, the caret's moves told as it goes; then a reload makes the document
anew, the old one defunct, and says it has loaded.

Run like atspi_tree.py: a fresh Xvfb, a throw-away HOME, a D-Bus session of
its own, and the system python3 for pyatspi.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from atspi_session import (Failure, children, expect, find_application, press_key, run_in_session, script_main,
                           serve_events_for, wait_for, wait_to_hear)

README = """# T\u00edtulo *um*

Par\u00e1grafo com **forte**, *\u00eanfase*, `c\u00f3digo` e [liga\u00e7\u00e3o](https://exemplo.pt). ![figura](falta.png)

## Segundo n\u00edvel

- [x] feita
- por fazer

> [!WARNING]
> Cuidado com isto.

| Nome | Valor |
|---|---|
| a | 1 |

```c
int x;
```

---

Termo
: defini\u00e7\u00e3o

Nota[^n].

[^n]: O texto da nota.
"""
RELOADED = "# Outro\n\nS\u00f3 isto.\n"
PARAGRAPH = "Par\u00e1grafo com forte, \u00eanfase, c\u00f3digo e liga\u00e7\u00e3o. \ufffc"


def outside(binary):
    with tempfile.TemporaryDirectory(prefix="orvalen-atspi-") as scratch:
        root = pathlib.Path(scratch)
        viewer_dir = root / "viewer"
        viewer_dir.mkdir()
        shutil.copy(binary, viewer_dir / "orvalen")
        (viewer_dir / "README.md").write_text(README, encoding="utf-8")
        # A stand-in for xdg-open, first on the viewer's PATH: it writes what
        # it is handed, and nothing reaches a desktop.
        opener = root / "bin" / "xdg-open"
        opener.parent.mkdir()
        opener.write_text("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n")
        opener.chmod(0o755)
        return run_in_session(root, [sys.executable, __file__, "--inside", "--folder", str(root)], 120)


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def attributes_at(accessible, offset):
    """The looks at offset as a dict, with the run's ends."""
    found, start, end = accessible.queryText().getAttributes(offset)
    pairs = [part.split(":", 1) for part in found.split("; ") if part]
    return {key.strip(): value.strip() for key, value in pairs}, start, end


def check_blocks(pyatspi, document, window):
    blocks = children(document)
    roles = [block.getRole() for block in blocks]
    wanted = [pyatspi.ROLE_HEADING, pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_HEADING, pyatspi.ROLE_LIST,
              pyatspi.ROLE_BLOCK_QUOTE, pyatspi.ROLE_TABLE, pyatspi.ROLE_SECTION, pyatspi.ROLE_SEPARATOR,
              pyatspi.ROLE_DESCRIPTION_LIST, pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_FOOTNOTE]
    expect(roles == wanted, f"the blocks are {[b.getRoleName() for b in blocks]}")
    title, paragraph, second, items, alert, table, code, _, definitions, reference, note = blocks

    for heading, level, text in ((title, "1", "T\u00edtulo um"), (second, "2", "Segundo n\u00edvel")):
        expect(f"level:{level}" in heading.getAttributes(), f"{text!r} has attributes {heading.getAttributes()}")
        expect(text_of(heading) == text, f"a heading reads {text_of(heading)!r}")
    # What is in view says so, with where it is: screen readers read only
    # what shows (a table's row, the review of the screen).
    expect(title.getState().contains(pyatspi.STATE_SHOWING), "the first heading is not showing")
    top = title.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    expect(top.width > 0 and window.y <= top.y < window.y + window.height, f"the first heading is at {tuple(top)}")

    # The paragraph: its text with a stand-in for the picture, its looks
    # with their true ends, its words and its one line.
    expect(text_of(paragraph) == PARAGRAPH, f"the paragraph reads {text_of(paragraph)!r}")
    for word, key, value in (("forte", "weight", "700"), ("\u00eanfase", "style", "italic"),
                             ("c\u00f3digo", "family-name", "monospace"), ("liga\u00e7\u00e3o", "underline", "single")):
        at = PARAGRAPH.index(word)
        looks, start, end = attributes_at(paragraph, at + 1)
        expect(looks.get(key) == value and (start, end) == (at, at + len(word)),
               f"{word!r} has {looks} over [{start}, {end})")
    plain, start, end = attributes_at(paragraph, 0)
    expect(not plain and start == 0, f"the paragraph's start has {plain} over [{start}, {end})")
    text = paragraph.queryText()
    word, start, _ = text.getStringAtOffset(PARAGRAPH.index("forte") + 2, pyatspi.TEXT_GRANULARITY_WORD)
    expect((word, start) == ("forte", PARAGRAPH.index("forte")), f"the word there is {word!r} at {start}")
    line, _, _ = text.getStringAtOffset(3, pyatspi.TEXT_GRANULARITY_LINE)
    expect(line == PARAGRAPH, f"the paragraph's one line is {line!r}")
    box = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    expect(box[2] > 0 and box[3] > 0 and window.x <= box[0] < window.x + window.width
           and window.y <= box[1] < window.y + window.height,
           f"the first character is at {box}, outside the window at {tuple(window)}")
    at = text.getOffsetAtPoint(box[0] + box[2] // 2, box[1] + box[3] // 2, pyatspi.DESKTOP_COORDS)
    expect(at == 0, f"the point on the first character, {box}, gives offset {at}")
    # A word's box runs from its first character's left to its last's right.
    at = PARAGRAPH.index("forte")
    first = text.getCharacterExtents(at, pyatspi.DESKTOP_COORDS)
    last = text.getCharacterExtents(at + 4, pyatspi.DESKTOP_COORDS)
    word = text.getRangeExtents(at, at + 5, pyatspi.DESKTOP_COORDS)
    expect(first[2] > 0 and (word[0], word[1], word[0] + word[2]) == (first[0], first[1], last[0] + last[2]),
           f"'forte' is at {tuple(word)}, its first character at {first}, its last at {last}")
    link, picture = children(paragraph)
    hypertext = paragraph.queryHypertext()
    expect(hypertext.getNLinks() == 1, f"the paragraph has {hypertext.getNLinks()} links")
    hyperlink = hypertext.getLink(0)
    at = PARAGRAPH.index("liga\u00e7\u00e3o")
    expect((hyperlink.getURI(0), hyperlink.startIndex, hyperlink.endIndex) == ("https://exemplo.pt", at, at + 7),
           f"the link leads to {hyperlink.getURI(0)!r} over [{hyperlink.startIndex}, {hyperlink.endIndex})")
    expect(hypertext.getLinkIndex(at + 3) == 0 and hypertext.getLinkIndex(0) == -1, "the link's index by offset")
    expect(hyperlink.getObject(0) == link and link.getRole() == pyatspi.ROLE_LINK and link.name == "liga\u00e7\u00e3o",
           f"the link's object is a {link.getRoleName()} named {link.name!r}")
    expect(picture.getRole() == pyatspi.ROLE_IMAGE and picture.name == "figura",
           f"the picture is a {picture.getRoleName()} named {picture.name!r}")
    wait_for("the missing picture's description", lambda: picture.description.startswith("Imagem n\u00e3o mostrada"), 10)

    done, to_do = children(items)
    expect(done.getState().contains(pyatspi.STATE_CHECKED) and not to_do.getState().contains(pyatspi.STATE_CHECKED),
           "the task items' checks")
    expect(alert.name == "Aviso", f"the alert is named {alert.name!r}")
    expect(text_of(children(alert)[0]) == "Cuidado com isto.", "the alert's text")

    rows = [[(cell.getRole(), text_of(cell)) for cell in children(row)] for row in children(table)]
    expect(rows == [[(pyatspi.ROLE_COLUMN_HEADER, "Nome"), (pyatspi.ROLE_COLUMN_HEADER, "Valor")],
                    [(pyatspi.ROLE_TABLE_CELL, "a"), (pyatspi.ROLE_TABLE_CELL, "1")]], f"the table holds {rows}")
    grid = table.queryTable()
    expect((grid.nRows, grid.nColumns) == (2, 2), f"the table is {grid.nRows} by {grid.nColumns}")
    one = grid.getAccessibleAt(1, 1)
    cell = one.queryTableCell()
    headers = cell.columnHeaderCells
    expect(text_of(one) == "1" and tuple(cell.position)[-2:] == (1, 1),
           f"the cell at (1, 1) reads {text_of(one)!r} and stands at {cell.position}")
    expect([text_of(h) for h in headers] == ["Valor"] and text_of(grid.getColumnHeader(0)) == "Nome",
           f"the column's headers are {[text_of(h) for h in headers]}")
    expect([h.name for h in headers] == ["Valor"], f"a header cell is named {[h.name for h in headers]}")
    expect(list(cell.rowHeaderCells) == [], "a cell has row headers")
    expect((code.name, code.description, text_of(code)) == ("", "C\u00f3digo c", "int x;"),
           f"the code is named {code.name!r}, described {code.description!r}, reads {text_of(code)!r}")
    copy, = children(code)
    expect(copy.getRole() == pyatspi.ROLE_PUSH_BUTTON and copy.name == "Copiar c\u00f3digo",
           f"the code's button is a {copy.getRoleName()} named {copy.name!r}")
    expect(copy.queryAction().doAction(0), "the copy action was refused")

    def copied():
        pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
        return pasted.stdout == "int x;"

    wait_for("the code on the clipboard after the copy button's action", copied, 10.0)
    expect(link.queryAction().getName(0) == "jump", "the link's action")
    term, value = children(definitions)
    expect(term.getRole() == pyatspi.ROLE_DESCRIPTION_TERM and text_of(term) == "Termo", "the term")
    expect(value.getRole() == pyatspi.ROLE_DESCRIPTION_VALUE, "the description")
    expect(note.name == "Nota 1" and text_of(children(note)[0]).startswith("O texto da nota."), "the footnote")
    # A footnote reference is a link of its paragraph, to its note.
    to_note = reference.queryHypertext().getLink(0)
    expect((text_of(reference), to_note.getURI(0), to_note.startIndex, to_note.endIndex) == ("Notan.", "#n", 4, 5),
           f"the reference reads {text_of(reference)!r}, leads to {to_note.getURI(0)!r} "
           f"over [{to_note.startIndex}, {to_note.endIndex})")
    jump = to_note.getObject(0)
    expect(jump.getRole() == pyatspi.ROLE_LINK and jump.name == "Nota 1" and jump.queryAction().getName(0) == "jump",
           f"the reference's object is a {jump.getRoleName()} named {jump.name!r}")


def check_focus(pyatspi, viewer_pid, opened):
    """Tab takes the focus to the paragraph's link, which Enter follows,
    then to the code's copy button, and each says so. The copy button's
    action took the focus to it, so Esc lets it go first."""
    press_key(viewer_pid, "Escape")
    serve_events_for(0.5)
    focused = []

    def listener(event):
        if event.detail1 == 1:
            focused.append((event.source.getRole(), event.source.name))

    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    wanted = [(pyatspi.ROLE_LINK, "liga\u00e7\u00e3o"), (pyatspi.ROLE_PUSH_BUTTON, "Copiar c\u00f3digo")]
    for key, count in (("Tab", 1), ("Tab", 2)):
        press_key(viewer_pid, key)

        wait_to_hear(f"a focus event after Tab number {count}", lambda: len(focused) >= count)
        if count == 1:
            press_key(viewer_pid, "Return")
            wait_for("the link handed to the browser", lambda: opened.exists() and opened.read_text(), 10.0)
            expect(opened.read_text() == "https://exemplo.pt\n", f"Enter on the link opened {opened.read_text()!r}")
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")
    expect(focused == wanted, f"Tab focused {focused}")


def check_caret(pyatspi, viewer_pid):
    """F7 puts a caret at the top; each key that moves it says where it went
    (text-caret-moved, in characters of the block that holds it), and a block
    it enters takes the focus first. Shift selects, and says so."""
    press_key(viewer_pid, "Escape")
    press_key(viewer_pid, "ctrl+Home")
    serve_events_for(0.5)
    heard = []

    def listener(event):
        if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
            heard.append(("focus", event.source.getRole()))
        elif event.type.startswith("object:text-caret-moved"):
            heard.append(("caret", event.source.getRole(), event.detail1))
        elif event.type.startswith("object:text-selection-changed"):
            text = event.source.queryText()
            heard.append(("selected", text.getSelection(0)) if text.getNSelections() else ("selected", None))

    kinds = ("object:state-changed:focused", "object:text-caret-moved", "object:text-selection-changed")
    for kind in kinds:
        pyatspi.Registry.registerEventListener(listener, kind)
    heading, paragraph = pyatspi.ROLE_HEADING, pyatspi.ROLE_PARAGRAPH
    steps = [  # "Título um", then the paragraph "Parágrafo com forte, ..."
        ("F7", [("focus", heading), ("caret", heading, 0)]),
        ("Right", [("caret", heading, 1)]),
        ("Right", [("caret", heading, 2)]),
        ("ctrl+Right", [("caret", heading, 6)]),
        ("End", [("caret", heading, 9)]),
        ("Right", [("focus", paragraph), ("caret", paragraph, 0)]),
        ("shift+ctrl+Right", [("caret", paragraph, 9), ("selected", (0, 9))]),
        ("Left", [("caret", paragraph, 8), ("selected", None)]),
    ]
    try:
        for key, wanted in steps:
            start = len(heard)
            press_key(viewer_pid, key)

            wait_to_hear(f"what {key} did", lambda: len(heard) - start >= len(wanted))
            serve_events_for(0.2)
            expect(heard[start:] == wanted, f"{key}: heard {heard[start:]}, wanted {wanted}")
    finally:
        for kind in kinds:
            pyatspi.Registry.deregisterEventListener(listener, kind)
    press_key(viewer_pid, "F7")


def check_reload(pyatspi, frame, document, readme):
    loaded = []
    pyatspi.Registry.registerEventListener(loaded.append, "document:load-complete")
    readme.write_text(RELOADED, encoding="utf-8")  # the viewer watches its README

    wait_to_hear("load-complete from the new document",
                 lambda: any(event.source.name == "README.md" for event in loaded))
    pyatspi.Registry.deregisterEventListener(loaded.append, "document:load-complete")
    expect(document.getState().contains(pyatspi.STATE_DEFUNCT), "the old document is not defunct")
    new = children(frame)[0]
    expect([text_of(block) for block in children(new)] == ["Outro", "S\u00f3 isto."],
           f"the new document reads {[text_of(block) for block in children(new)]}")


def inside(folder):
    import pyatspi  # after the session exists: it connects when imported

    root = pathlib.Path(folder)
    viewer = subprocess.Popen([str(root / "viewer" / "orvalen")], cwd=root / "viewer",
                              env=dict(os.environ, PATH=f"{root / 'bin'}:{os.environ['PATH']}"),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        application = wait_for("the viewer on the accessibility bus",
                               lambda: find_application(pyatspi, "orvalen", 1.0))
        frame = application.getChildAtIndex(0)
        document = frame.getChildAtIndex(0)
        wait_for("the document's blocks", lambda: document.childCount > 0)
        window = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check_blocks(pyatspi, document, window)
        check_focus(pyatspi, viewer.pid, root / "bin" / "opened")
        check_caret(pyatspi, viewer.pid)
        check_reload(pyatspi, frame, document, root / "viewer" / "README.md")
        expect(viewer.poll() is None, f"the viewer ended with status {viewer.returncode}")
        print("atspi_document: the blocks, their texts and the reload are as expected")
        return 0
    except Failure as failure:
        print(f"atspi_document: FAILED: {failure}")
        return 1
    finally:
        viewer.terminate()
        viewer.wait(timeout=30)


if __name__ == "__main__":
    sys.exit(script_main(inside, outside))
