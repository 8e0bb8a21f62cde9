#!/usr/bin/python3
"""Walks Radozodi Panel's windows the way a screen reader sees them (AT-SPI) and prints, for
every control, its role, the name a reader speaks, its description and, for text boxes, their
text. It drives the program through AT-SPI actions and synthesised input: OK in the port
window, then Memory (logger download), Real Time Clock, a data set, the clock dialog with both
times switched on, the real-time graph with its limit panel, an opened data file, its
Statistics window and its plot.

Run it inside a session bus with the accessibility bus up, beside a running program on the
virtual meter (see tools/screenreader-check.sh). Needs Debian's python3-pyatspi.
"""
import sys
import time

import pyatspi

APP = "Radozodi Panel"
DATA_FILE = sys.argv[1] if len(sys.argv) > 1 else ""


def wait_for(what, find, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    for w in windows():
        if w.getState().contains(pyatspi.STATE_SHOWING):
            walk(w, "Showing when it failed")
    raise SystemExit(f"not found within {timeout} s: {what}")


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for a in desktop:
        if a is not None and a.name == APP:
            return a
    return None


def windows():
    a = app()
    return [w for w in a if w is not None] if a else []


def window(title_start):
    for w in windows():
        if w.name.startswith(title_start) and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def control(win, role=None, name=None, description=None):
    for c in descendants(win):
        if role is not None and c.getRole() != role:
            continue
        if name is not None and c.name != name:
            continue
        if description is not None and c.description != description:
            continue
        if c.getState().contains(pyatspi.STATE_SHOWING) or role is None:
            return c
    return None


def press(win, name, role=pyatspi.ROLE_PUSH_BUTTON):
    def enabled():
        b = control(win, role, name)
        return b if b is not None and b.getState().contains(pyatspi.STATE_SENSITIVE) else None

    button = wait_for(f"button {name!r} enabled", enabled)
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def walk(win, heading):
    print(f"\n== {heading}: window {win.getRoleName()} {win.name!r}")
    for c in descendants(win):
        if not c.getState().contains(pyatspi.STATE_SHOWING):
            continue
        role = c.getRole()
        if role in (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL) and not c.name and not c.description:
            continue
        if role in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_COLUMN_HEADER):
            continue
        line = f"  {c.getRoleName():14} name={c.name!r}"
        if c.description:
            line += f" description={c.description!r}"
        if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_EDITBAR):
            line += f" text={text_of(c)!r}"
        print(line)


def label(win, description):
    return control(win, pyatspi.ROLE_LABEL, description=description)


def main():
    port = wait_for("the port window", lambda: window("Port Selection"))
    walk(port, "Port window")
    press(port, "OK")

    panel = wait_for("the main window", lambda: window("Panel"))
    wait_for("a reading", lambda: (label(panel, "Reading") or None) and label(panel, "Reading").name)
    walk(panel, "Main window")
    print("  (reading heard twice, 1 s apart:", repr(label(panel, "Reading").name), end="")
    time.sleep(1.0)
    print(",", repr(label(panel, "Reading").name) + ")")

    press(panel, "Memory")
    memory = wait_for("the Memory window", lambda: window("Memory"))
    wait_for("the download's end", lambda: label(memory, "Memory free").name != "")
    time.sleep(4)  # the download keeps the line for 3 s after its last byte
    press(memory, "Real Time Clock")
    wait_for("the meter's clock", lambda: label(memory, "Meter clock").name != "")
    walk(memory, "Memory window after the download and a clock read")

    grid = control(memory, pyatspi.ROLE_TABLE)
    click(grid.queryTable().getAccessibleAt(0, 1))  # the first set
    datalist = wait_for("the DataList window", lambda: window("DataList"))
    wait_for("the set summary", lambda: "Set" in label(datalist, "Data set").name)
    walk(datalist, "DataList window")

    press(panel, "Real Time Clock")
    setup = wait_for("the clock dialog", lambda: window("Setup"))
    walk(setup, "Clock dialog, both times off")
    click(label(setup, "PC System Time; click to show or hide it"))
    click(label(setup, "Meter Time; click to show or hide it"))
    wait_for("both times", lambda: "/" in label(setup, "PC System Time; click to show or hide it").name
             and "/" in label(setup, "Meter Time; click to show or hide it").name, timeout=5)
    walk(setup, "Clock dialog, both times on")
    before = label(setup, "PC System Time; click to show or hide it").name
    time.sleep(2.2)
    print("  (PC time heard 2 s apart:", repr(before), repr(label(setup, "PC System Time; click to show or hide it").name) + ")")
    press(setup, "Exit")
    wait_for("the dialog to close", lambda: window("Setup") is None)

    press(panel, "Graph")
    graph = wait_for("the real-time graph", lambda: window("Real Time Graph"))
    press(graph, "Limit", pyatspi.ROLE_PUSH_BUTTON)
    time.sleep(0.5)
    walk(graph, "Real-time graph with its limit panel")

    if DATA_FILE:
        press(panel, "Open File")
        dialog = wait_for("the open dialog", lambda: window("Open"))
        name = wait_for("the file name box", lambda: control(dialog, pyatspi.ROLE_TEXT, "File name:"))
        name.queryEditableText().setTextContents(DATA_FILE)
        press(dialog, "Open")
        filelist = wait_for("the file list", lambda: next((w for w in windows()
                            if w.name.endswith(".pwq") and w.getState().contains(pyatspi.STATE_SHOWING)), None))
        walk(filelist, "FileList window with a loaded file")
        press(filelist, "Statistics")
        stats = wait_for("the Statistics window", lambda: window("Statistics"))
        walk(stats, "Statistics window of the loaded file")
        press(filelist, "Graphic Plot")
        plot = wait_for("the data plot", lambda: window("Plot File") or next((w for w in windows()
                        if w.name.endswith("Records Completed")), None))
        seen = set()
        end = time.monotonic() + 5
        while time.monotonic() < end:
            for w in windows():
                if w.name.startswith("Plot File") or w.name.endswith("Records Completed"):
                    seen.add(w.name)
            time.sleep(0.05)
        print("\n== Data plot titles heard while it drew:", sorted(seen))
        plot = window("Plot File")
        press(plot, "Limit", pyatspi.ROLE_PUSH_BUTTON)
        time.sleep(0.5)
        walk(plot, "Data plot with its limit panel")


if __name__ == "__main__":
    main()
