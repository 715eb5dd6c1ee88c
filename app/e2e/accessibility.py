# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
"""Reading a running program's window through AT-SPI, as a screen reader does.

Shared by the end-to-end test and list_accessibility_tree.py. Needs Debian's
python3-pyatspi, so run it with /usr/bin/python3, inside the same session bus
as the program (which must have started after the accessibility bus existed).
"""

import time

import pyatspi
from gi.repository import Atspi

# Roles go by AT-SPI's role enum, whose values stay; the names it gives them
# do not (at-spi2-core 2.46 calls a push button "push button", later ones
# "button").
PANEL = pyatspi.ROLE_PANEL
LABEL = pyatspi.ROLE_LABEL
TEXT = pyatspi.ROLE_TEXT
TREE = pyatspi.ROLE_TREE
PUSH_BUTTON = pyatspi.ROLE_PUSH_BUTTON
STATUS_BAR = pyatspi.ROLE_STATUS_BAR

# Roles whose text is content the user edits or reads, not a caption.
TEXT_ROLES = {TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PARAGRAPH}
TABLE_ROLES = {TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE}


# What the tests checked and found wrong, one line each as they go; the
# driver fails the run when `failures` is not empty.
failures = []


def check(what, actual, expected):
    if actual == expected:
        print(f"ok    {what}: {actual!r}")
    else:
        print(f"FAIL  {what}: got {actual!r}, expected {expected!r}")
        failures.append(what)


def wake_accessibility_bus():
    """Starts the accessibility bus if it is not running yet.

    Qt joins the bus only when the bus exists as the program starts, so this
    comes before the program is launched.
    """
    pyatspi.Registry.getDesktop(0)


def find_application(pid, timeout=20.0):
    """The accessible application of process `pid`, once it shows a window."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    # The program changes names and texts as it works; never
                    # read a stale copy of them.
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except Exception:  # an application that left while being read
                continue
        time.sleep(0.1)
    raise TimeoutError(f"no accessible window of process {pid} within {timeout} s")


def find_application_by_name(name):
    """The first accessible application called `name`, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def walk(accessible, depth=0):
    """(depth, accessible) for `accessible` and everything below it, in order."""
    yield depth, accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def text_of(accessible):
    """The whole text of an accessible with the Text interface."""
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def table_rows(accessible):
    """The cell texts of a table, row by row."""
    table = accessible.queryTable()
    return [
        [table.getAccessibleAt(row, column).name for column in range(table.nColumns)]
        for row in range(table.nRows)
    ]


def table_headings(accessible):
    table = accessible.queryTable()
    return [table.getColumnDescription(column) for column in range(table.nColumns)]


def node(accessible):
    """What a screen reader learns of one accessible: a plain dict."""
    role = accessible.getRole()
    info = {"role": accessible.getRoleName(), "name": accessible.name,
            "description": accessible.description}
    if role in TEXT_ROLES:
        info["text"] = text_of(accessible)
    if role in TABLE_ROLES:
        info["headings"] = table_headings(accessible)
        info["rows"] = table_rows(accessible)
    return info


def center(accessible):
    """Screen coordinates of the middle of an accessible's box."""
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def format_tree(root):
    """The tree below `root` as indented lines of role, name, description and texts."""
    lines = []
    for depth, accessible in walk(root):
        if accessible.getRole() == pyatspi.ROLE_TABLE_CELL:
            continue  # shown through their table, row by row
        info = node(accessible)
        line = "  " * depth + f"[{info['role']}] name={info['name']!r}"
        if info["description"]:
            line += f" description={info['description']!r}"
        if "text" in info:
            line += f" text={info['text']!r}"
        lines.append(line)
        if "rows" in info:
            lines.append("  " * (depth + 1) + f"headings: {info['headings']!r}")
            for row in info["rows"]:
                lines.append("  " * (depth + 1) + f"row: {row!r}")
    return "\n".join(lines)
