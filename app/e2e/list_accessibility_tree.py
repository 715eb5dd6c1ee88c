#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
"""Prints the accessibility tree of a running uk-lemma window.

    list_accessibility_tree.py [PID]

Without PID it takes the first application named "uk-lemma" on the
accessibility bus. Each line gives the role, the accessible name and
description, the text of text fields, and for the results table its headings
and the cell texts of every row. Run it with /usr/bin/python3 in the program's
session bus; the program must have been started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 after the accessibility bus was up.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import accessibility  # noqa: E402


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and not argv[1].isdigit()):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if len(argv) == 2:
        app = accessibility.find_application(int(argv[1]), timeout=5.0)
    else:
        app = accessibility.find_application_by_name("uk-lemma")
        if app is None:
            print("no application named uk-lemma on the accessibility bus", file=sys.stderr)
            return 1
    print(accessibility.format_tree(app))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
