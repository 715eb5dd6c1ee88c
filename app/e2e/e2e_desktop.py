#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
"""End-to-end run of the real program on a virtual desktop.

    e2e_desktop.py UK_LEMMA_E2E FAKE_DICTIONARY_SERVER CERT_DIR

Starts the fake dictionary on a port the system picks (so runs from several
checkouts never contend for one), an Xvfb display and the program aimed at
that port, then works the window as a person would:
clicks with xdotool, types on the keyboard, uses the clipboard through xclip,
and reads the window back through AT-SPI. Run it inside its own session bus
(e2e_desktop.sh does). Every process it starts is stopped by pid on the way
out, also when it is interrupted.
"""

import ctypes
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import accessibility as a11y  # noqa: E402
from accessibility import check, failures  # noqa: E402

# What the fake dictionary knows: word -> headwords, as its pages show them.
DICTIONARY = {
    "кота": ["КІТ"],
    "мила": ["МИТИ", "МИЛО"],  # a homograph: both, in page order
    "пса": ["ПЕС"],
}
UNKNOWN = "абракадабра"  # not in the dictionary: the "nothing found" page

SINGLE_WORD = "кота"
# Typed into the batch box. "1. кота" yields the query "кота"; the empty line
# yields nothing.
BATCH_TYPED = "1. кота\nпса\n\n" + UNKNOWN + "\n"
BATCH_PASTED = "see: мила"  # the append button takes its first Ukrainian word

TITLE = "ウクライナ語 変化形→原形 変換アプリ（localhost:{port}）- 同音異義語対応 / macOS"
BUTTONS = [
    "原形取得（↩ / ⌘↩）",
    "貼り付け→取得（⌘V）",
    "コピー（⌘C）",
    "クリップボード貼付（追記）",
    "一括変換開始（⌘B）",
    "結果をCSV保存（⌘S）",
]
HEADINGS = ["入力（変化形）", "原形", "候補数", "ステータス"]
STEP_TIMEOUT = 15.0


# ---------------------------------------------------------------- reporting


def read_now(read):
    """What `read` gives; a failed read (the program busy past the bus's call
    timeout, a widget not there yet) as a text that matches nothing expected."""
    try:
        return read()
    except Exception as problem:  # noqa: BLE001 (any failure is only "not yet")
        return f"<unreadable: {type(problem).__name__}: {problem}>"


def wait_for(read, expected, what, timeout=STEP_TIMEOUT):
    """Polls `read` until it gives `expected` or the time is up, then checks it."""
    deadline = time.monotonic() + timeout
    value = read_now(read)
    while value != expected and time.monotonic() < deadline:
        time.sleep(0.05)
        value = read_now(read)
    check(what, value, expected)
    return value


class Fatal(Exception):
    """A step the rest of the run cannot do without."""


# ---------------------------------------------------------------- processes


def _die_with_parent():
    # Should this driver be killed outright, its children go too.
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Processes:
    """Everything this run started, stopped by pid in reverse order."""

    def __init__(self):
        self.started = []

    def start(self, argv, **options):
        process = subprocess.Popen(argv, preexec_fn=_die_with_parent, **options)
        self.started.append(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def stop_all(self):
        for process in reversed(self.started):
            self.stop(process)
        self.started.clear()


def _stop_on_signal(signum, _frame):
    raise SystemExit(128 + signum)


def read_line(stream, timeout):
    """One line from a child's pipe, or None when none came in time."""
    ready, _, _ = select.select([stream], [], [], timeout)
    return stream.readline() if ready else None


def start_fake_dictionary(processes, server, cert_dir, workdir):
    """The fake dictionary on a free port: the port, and the server's request
    log (one line per GET)."""
    words = os.path.join(workdir, "words.tsv")
    with open(words, "w", encoding="utf-8") as f:
        for word, headwords in DICTIONARY.items():
            f.write("\t".join([word, *headwords]) + "\n")
    log = open(os.path.join(workdir, "server.log"), "w+", encoding="utf-8")
    process = processes.start(
        [server, "--cert", os.path.join(cert_dir, "server.pem"),
         "--key", os.path.join(cert_dir, "server-key.pem"),
         "--words", words],
        stdout=subprocess.PIPE, stderr=log, text=True)
    line = read_line(process.stdout, 10)
    fields = (line or "").split()
    if len(fields) != 2 or fields[0] != "PORT" or not fields[1].isdigit():
        log.seek(0)
        raise Fatal(f"fake dictionary did not report its port: {line!r} {log.read().strip()}")
    return int(fields[1]), log


def start_xvfb(processes):
    """A virtual screen on a free display (Xvfb picks it); returns ":N".

    -noreset: without it the server starts afresh whenever its last client
    leaves, which would throw away the keys given before the program starts.
    """
    read_end, write_end = os.pipe()
    processes.start(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        raise Fatal("Xvfb did not start")
    return ":" + number.decode().strip()


# ---------------------------------------------------------------- keyboard


def give_keys(display, characters):
    """Gives every character that has no key of its own a spare keycode.

    Done once before the program starts, so the program reads these keys with
    its first keymap. xdotool finds them by keysym, and each press is then a
    plain XTest press; for a character without a key xdotool would remap a
    scratch key around every press, and under load the program reads some of
    those presses with the wrong mapping (characters dropped or swapped).
    """
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise Fatal(f"cannot open display {display}")
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(connection, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per_code = ctypes.c_int()
        table = x11.XGetKeyboardMapping(connection, low.value, count, ctypes.byref(per_code))
        n = per_code.value
        mapped = {table[i] for i in range(count * n)}
        # Keycode 8 stands for the kernel's KEY_RESERVED: never handed out.
        spare = [low.value + code for code in range(1, count)
                 if all(table[code * n + level] == 0 for level in range(n))]
        x11.XFree(table)
        for ch in sorted(characters):
            keysym = x11.XStringToKeysym(f"U{ord(ch):04X}".encode())
            if keysym == 0:
                raise Fatal(f"no keysym for {ch!r}")
            if keysym in mapped:
                continue
            if not spare:
                raise Fatal("not enough spare keycodes for the characters to type")
            both_levels = (ctypes.c_ulong * 2)(keysym, keysym)
            x11.XChangeKeyboardMapping(connection, spare.pop(0), 2, both_levels, 1)
            mapped.add(keysym)
        x11.XSync(connection, 0)
    finally:
        x11.XCloseDisplay(connection)


def key_names(text):
    return ["Return" if ch == "\n" else f"U{ord(ch):04X}" for ch in text]


# ---------------------------------------------------------------- desktop actions


class Desktop:
    def __init__(self, processes, env):
        self.processes = processes
        self.env = env

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=30)

    def click(self, accessible, times=1):
        x, y = a11y.center(accessible)
        self.xdotool("mousemove", "--sync", str(x), str(y),
                     "click", "--repeat", str(times), "--delay", "80", "1")

    def type(self, text):
        self.xdotool("key", "--delay", "30", *key_names(text))

    def key(self, *names):
        self.xdotool("key", *names)

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", "replace")

    def set_clipboard(self, text):
        """Puts `text` on the clipboard; xclip serves it until someone else owns it."""
        owner = self.processes.start(
            ["xclip", "-selection", "clipboard", "-quiet", "-i"], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        wait_for(self.clipboard, text, "clipboard set for the paste")


# ---------------------------------------------------------------- the window


class Window:
    """The widgets of the program's window, found by role and accessible name."""

    def __init__(self, app):
        self.app = app
        self.frame = app.getChildAtIndex(0)
        self.by_key = {}
        # The status line goes by its description: its name is its live text.
        for _, accessible in a11y.walk(app):
            role = accessible.getRole()
            key = (role, "ステータス") if accessible.description == "ステータス" else (
                role, accessible.name)
            self.by_key.setdefault(key, accessible)

    def find(self, role, name):
        accessible = self.by_key.get((role, name))
        if accessible is None:
            raise Fatal(f"no {role!s} named {name!r} in the window")
        return accessible

    def text(self, name):
        return a11y.text_of(self.find(a11y.TEXT, name))

    def status(self):
        return self.find(a11y.STATUS_BAR, "ステータス").name

    def rows(self):
        return a11y.table_rows(self.find(a11y.TREE, "結果"))

    def cell(self, row, column):
        return self.find(a11y.TREE, "結果").queryTable().getAccessibleAt(row, column)


def check_window_at_start(window, port):
    """The fields, buttons, status line and table, with names and start texts."""
    check("window title", window.frame.name, TITLE.format(port=port))
    for role, name in [(a11y.PANEL, "単発変換"), (a11y.PANEL, "一括変換（行ごとに1語）"),
                       (a11y.LABEL, "変化形を入力:"), (a11y.LABEL, "原形:"),
                       (a11y.LABEL, "入力（複数行）"), (a11y.LABEL, "結果（変化形 → 原形）")]:
        check(f"{role!s} {name!r} present", (role, name) in window.by_key, True)
    for name in ["変化形", "原形", "一括入力"]:
        field = window.find(a11y.TEXT, name)
        check(f"field {name!r} has a description", bool(field.description), True)
        check(f"field {name!r} starts empty", window.text(name), "")
    for name in BUTTONS:
        button = window.find(a11y.PUSH_BUTTON, name)
        check(f"button {name!r} has a description", bool(button.description), True)
    check("status line starts as", window.status(), "準備完了")
    tree = window.find(a11y.TREE, "結果")
    check("table headings", a11y.table_headings(tree), HEADINGS)
    check("table starts empty", window.rows(), [])


def requested_words(log):
    """The swrd values the fake dictionary received, in order."""
    log.flush()
    log.seek(0)
    words = []
    for line in log.read().splitlines():
        if line.startswith("GET "):
            query = urllib.parse.urlsplit(line[4:]).query
            words.extend(urllib.parse.parse_qs(query).get("swrd", []))
    return words


def run(program, server, cert_dir, processes, workdir):
    port, server_log = start_fake_dictionary(processes, server, cert_dir, workdir)
    display = start_xvfb(processes)
    give_keys(display, set(SINGLE_WORD + BATCH_TYPED) - {"\n"})

    runtime_dir = os.path.join(workdir, "runtime")
    os.mkdir(runtime_dir, 0o700)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime_dir,
               XDG_CONFIG_HOME=os.path.join(workdir, "config"),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    os.environ.update(DISPLAY=display)
    a11y.wake_accessibility_bus()

    # Standard output carries only the program's "HTTP error:" lines.
    program_out = open(os.path.join(workdir, "program.out"), "w+", encoding="utf-8")
    program_err = open(os.path.join(workdir, "program.err"), "w+", encoding="utf-8")
    app_process = processes.start([program, f"localhost:{port}"], env=env,
                                  stdout=program_out, stderr=program_err)
    window = Window(a11y.find_application(app_process.pid))
    desktop = Desktop(processes, env)
    check_window_at_start(window, port)

    # Single conversion, typed for real: click into the field, type, Return.
    desktop.click(window.find(a11y.TEXT, "変化形"))
    desktop.type(SINGLE_WORD)
    wait_for(lambda: window.text("変化形"), SINGLE_WORD, "input field after typing")
    desktop.key("Return")
    wait_for(window.status, "原形を取得しました", "status after Return")
    wait_for(lambda: window.text("原形"), "кіт", "output field")
    desktop.click(window.find(a11y.PUSH_BUTTON, "コピー（⌘C）"))
    wait_for(desktop.clipboard, "кіт", "clipboard after copy")

    # Paste and look up a homograph: both lemmas, in page order.
    desktop.set_clipboard("  мила, ")
    desktop.click(window.find(a11y.PUSH_BUTTON, "貼り付け→取得（⌘V）"))
    wait_for(window.status, "複数の原形候補が見つかりました: 2個", "status after paste and fetch")
    wait_for(lambda: window.text("変化形"), "мила", "input field after paste")
    wait_for(lambda: window.text("原形"), "мити / мило", "output field with two lemmas")
    desktop.click(window.find(a11y.PUSH_BUTTON, "コピー（⌘C）"))
    wait_for(desktop.clipboard, "мити / мило", "clipboard holds both lemmas")

    # Batch: lines typed into the box, one more appended from the clipboard.
    desktop.click(window.find(a11y.TEXT, "一括入力"))
    desktop.type(BATCH_TYPED)
    wait_for(lambda: window.text("一括入力"), BATCH_TYPED, "batch box after typing")
    desktop.set_clipboard(BATCH_PASTED)
    desktop.click(window.find(a11y.PUSH_BUTTON, "クリップボード貼付（追記）"))
    wait_for(lambda: window.text("一括入力"), BATCH_TYPED + "мила\n", "batch box after append")
    desktop.click(window.find(a11y.PUSH_BUTTON, "一括変換開始（⌘B）"))
    wait_for(window.status, "一括変換完了：4語（成功 3 / 失敗 1）", "status after the batch")
    wait_for(window.rows, [
        ["кота", "кіт", "1", "OK"],
        ["пса", "пес", "1", "OK"],
        [UNKNOWN, "", "0", "未取得"],
        ["мила", "мити / мило", "2", "OK"],
    ], "table rows")
    # A double click on a lemma cell copies the whole cell (the clipboard
    # still holds the appended text until then).
    desktop.click(window.cell(3, 1), times=2)
    wait_for(window.status, "原形をコピー: мити / мило", "status after double click on a lemma")
    wait_for(desktop.clipboard, "мити / мило", "clipboard after double click")

    # One request per lookup, in order, each with the query word.
    check("words the dictionary was asked", requested_words(server_log),
          ["кота", "мила", "кота", "пса", UNKNOWN, "мила"])
    check("program still running", app_process.poll(), None)
    program_out.flush()
    program_out.seek(0)
    check("standard output (no failed request)", program_out.read(), "")
    if failures:
        print("the window as it was left:\n" + read_now(lambda: a11y.format_tree(window.app)))
        program_err.flush()
        program_err.seek(0)
        print("program's standard error:\n" + program_err.read())


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, server, cert_dir = argv[1], argv[2], argv[3]
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _stop_on_signal)
    # A test timeout ends the session bus wrapper above this driver: end the
    # run with it, through the handler above, so the cleanup below still runs.
    parent = os.getppid()
    _die_with_parent()
    if os.getppid() != parent:
        return 1
    started = time.monotonic()
    processes = Processes()
    with tempfile.TemporaryDirectory(prefix="uk-lemma-e2e-") as workdir:
        try:
            try:
                run(program, server, cert_dir, processes, workdir)
            finally:
                processes.stop_all()
        except Fatal as problem:
            print(f"FAIL  {problem}")
            failures.append(str(problem))
    print(f"took {time.monotonic() - started:.1f} s")
    if failures:
        print(f"{len(failures)} check(s) failed: {failures}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
