#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader is told of a program, asked as one asks: over the accessibility bus,
# from a process of its own. Prints, as JSON, every named object of the application whose
# process is PID: its role, states, interfaces, description, and what its Text and Value
# interfaces give (for text, also the offset found at the middle of a few of its characters). Waits for the application to show a window, for at most SECONDS.
#   atspi-tree.py PID [SECONDS]
import json
import sys
import time

import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid and app.childCount > 0:
            return app
    return None


def describe(node):
    entry = {
        "name": node.name,
        "role": node.getRoleName(),
        "description": node.description,
        "states": sorted(pyatspi.stateToString(s) for s in node.getState().getStates()),
        "interfaces": sorted(pyatspi.listInterfaces(node)),
    }
    if "Text" in entry["interfaces"]:
        text = node.queryText()
        entry["text"] = text.getText(0, -1)
        entry["characterCount"] = text.characterCount
        entry["caret"] = text.caretOffset
        entry["selections"] = [list(text.getSelection(i)) for i in range(text.getNSelections())]
        # Where the first, middle and last characters are, as the offsets found a quarter into
        # each: what a magnifier follows. A line edit answers a point with the nearest caret
        # position, so a character's middle may give the offset after it, as rounding falls.
        found = []
        for offset in sorted({0, text.characterCount // 2, text.characterCount - 1}):
            box = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
            found.append([offset, text.getOffsetAtPoint(box[0] + box[2] // 4, box[1] + box[3] // 2,
                                                        pyatspi.DESKTOP_COORDS)])
        entry["offsetsAtCharacters"] = found
    if "Value" in entry["interfaces"]:
        value = node.queryValue()
        entry["value"] = {
            "current": value.currentValue,
            "minimum": value.minimumValue,
            "maximum": value.maximumValue,
            "increment": value.minimumIncrement,
        }
    return entry


def walk(node, found):
    if node.name:
        found.append(describe(node))
    for child in node:
        if child is not None:
            walk(child, found)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 60)
    app = application(pid)
    while app is None:
        if time.monotonic() > deadline:
            sys.exit(f"no application of process {pid} on the accessibility bus")
        time.sleep(0.05)
        app = application(pid)
    found = []
    walk(app, found)
    json.dump(found, sys.stdout, indent=1)


main()
