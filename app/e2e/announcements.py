#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
"""What a screen reader is told when a lookup or a batch run ends.

    announcements.py ANNOUNCING_WINDOW

Run on an X display and inside a session bus of its own (announcements.sh
does both). Listens to the window's accessibility events as a screen reader
does, works the window through AT-SPI (a field's text, a button's press
action), and checks that each end was told with the status line's new text:
as an announcement where the program's Qt has them (6.8 and later), else as a
name change of the status bar. Also reads the batch area's split pane as a
screen reader meets it. The started program is stopped by pid on the way out.
"""

import os
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import accessibility as a11y  # noqa: E402
from accessibility import check, failures  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

NAME_CHANGED = "object:property-change:accessible-name"
ANNOUNCEMENT = "object:announcement"
STEP_TIMEOUT = 20.0


class Listener:
    """The window's name changes and announcements, as they come."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._on_event, NAME_CHANGED, ANNOUNCEMENT)

    def _on_event(self, event):
        # An announcement carries its text; a name change only says whose
        # name changed (Qt sends the object, not the text), so the new name
        # is read from it as the event comes, as a screen reader does.
        try:
            role = event.source.getRole()
            name = event.source.name
        except Exception:  # noqa: BLE001 (a widget gone meanwhile)
            role, name = None, None
        self.heard.append((event.type, role, name, event.any_data))

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def wait_for(self, told, timeout=STEP_TIMEOUT):
        """Waits until an event that `told` accepts has come; True if one did."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            if any(told(*event) for event in self.heard):
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)


def announcement_of(text):
    return lambda kind, _role, _name, data: kind.startswith(ANNOUNCEMENT) and data == text


def status_bar_named(text):
    return lambda kind, role, name, _data: (kind == NAME_CHANGED
                                            and role == a11y.STATUS_BAR
                                            and name == text)


def find(app, role, name=None):
    for _, accessible in a11y.walk(app):
        if accessible.getRole() == role and (name is None or accessible.name == name):
            return accessible
    raise LookupError(f"no {role!s} named {name!r} in the window")


def run(program, workdir):
    a11y.wake_accessibility_bus()
    listener = Listener()
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_RUNTIME_DIR=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
    process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, text=True)
    try:
        ready, _, _ = select.select([process.stdout], [], [], STEP_TIMEOUT)
        line = process.stdout.readline() if ready else ""
        if not line.startswith("QT "):
            raise RuntimeError(f"the window did not start: {line!r}")
        qt = tuple(int(part) for part in line.split()[1].split(".")[:2])
        told = announcement_of if qt >= (6, 8) else status_bar_named
        print(f"Qt {line.split()[1]}: expecting {'announcements' if qt >= (6, 8) else 'name changes'}")

        app = a11y.find_application(process.pid)
        status = find(app, a11y.STATUS_BAR)
        check("status bar at start", status.name, "準備完了")
        check("status bar's description", status.description, "ステータス")
        entry = find(app, a11y.TEXT, "変化形")
        fetch = find(app, a11y.PUSH_BUTTON, "原形取得（↩ / ⌘↩）")
        box = find(app, a11y.TEXT, "一括入力")
        run_batch = find(app, a11y.PUSH_BUTTON, "一括変換開始（⌘B）")

        # A lookup, then the same again: the second leaves the text as it was,
        # and is told all the same.
        entry.queryEditableText().setTextContents("кота")
        for attempt in ("first", "second"):
            listener.heard.clear()
            fetch.queryAction().doAction(0)
            check(f"{attempt} lookup told", listener.wait_for(told("原形を取得しました")), True)

        listener.heard.clear()
        box.queryEditableText().setTextContents("мила\nабракадабра\n")
        run_batch.queryAction().doAction(0)
        summary = "一括変換完了：2語（成功 1 / 失敗 1）"
        check("end of the run told", listener.wait_for(told(summary)), True)
        check("status bar after the run", status.name, summary)

        # The split pane's panes, in the order they are seen, named by their captions.
        pane = find(app, pyatspi.ROLE_SPLIT_PANE)
        panes = [pane.getChildAtIndex(i) for i in range(pane.childCount)]
        check("split pane's panes", [p.name for p in panes if p.name],
              ["入力（複数行）", "結果（変化形 → 原形）"])
        if failures:
            print("events heard:")
            for event in listener.heard:
                print(f"  {event!r}")
            print("the window as it was left:\n" + a11y.format_tree(app))
    finally:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="uk-lemma-announcements-") as workdir:
        os.chmod(workdir, 0o700)
        try:
            run(argv[1], workdir)
        except (LookupError, RuntimeError, TimeoutError) as problem:
            print(f"FAIL  {problem}")
            failures.append(str(problem))
    if failures:
        print(f"{len(failures)} check(s) failed: {failures}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
