""""About Zarvolt" on a Linux desktop with no notepad: the real xdg-open opens the about text
in the text editor registered for plain text (mousepad), and where nothing is registered the
program stays quiet."""

import os
import signal
import tempfile
import unittest

import zarvolt_e2e as e2e
from gi.repository import Atspi
from zarvolt_e2e import HELP_SENTENCE, find, name, note

ABOUT_TEXT = "About Zarvolt, as the editor should show it.\nA second line.\n"
EDITOR = "/usr/bin/mousepad"

# xdg-open works one way on a desktop it knows and another on the rest: under XFCE (as under
# GNOME) it asks gio, elsewhere it looks the editor up itself with xdg-mime. Each way with
# what it says when nothing opens plain text.
DESKTOPS = [
    (None, "no method available"),
    ("XFCE", "Failed to find default application"),
]

# Watches the real xdg-open for the quiet case: notes what it said and how it ended.
WATCH = """#!/bin/sh
/usr/bin/xdg-open "$@" 2> "$ZARVOLT_E2E_OPENER_LOG.said"
status=$?
echo "$status" > "$ZARVOLT_E2E_OPENER_LOG.part" && mv "$ZARVOLT_E2E_OPENER_LOG.part" "$ZARVOLT_E2E_OPENER_LOG"
exit "$status"
"""


def read(path):
    with open(path) as f:
        return f.read()


def visible_windows():
    """Every visible top-level X window on the screen, managed or not."""
    out = e2e.run("xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", "")
    return set(out.split())


def editor_windows():
    """The visible windows whose caption names the about file: {xid: (caption, pid)}."""
    found = {}
    try:
        xids = e2e.run("xdotool", "search", "--onlyvisible", "--name", r"zarvolt\.txt").split()
    except Exception:
        return found  # none yet
    for xid in xids:
        try:
            pid = int(e2e.run("xdotool", "getwindowpid", xid))
            found[xid] = (e2e.run("xdotool", "getwindowname", xid).strip(), pid)
        except Exception:
            pass  # a window without a pid, or one that just went away
    return found


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def stop(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass


def accessible_text(pid):
    """The text of the first text view in the application with that pid, read over AT-SPI."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for acc in e2e.descendants(app):
            try:
                if e2e.role(acc) == "text":
                    return Atspi.Text.get_text(acc, 0, Atspi.Text.get_character_count(acc))
            except Exception:
                pass  # not a text, or gone
    return None


class About(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.prefix = e2e.make_prefix(os.path.join(self.tmp, "prefix"), about_text=ABOUT_TEXT)
        self.about = os.path.join(self.prefix, "drive_c", "windows", "zarvolt.txt")
        os.environ.pop("DESKTOP_SESSION", None)

    @staticmethod
    def on_desktop(desktop):
        if desktop:
            os.environ["XDG_CURRENT_DESKTOP"] = desktop
        else:
            os.environ.pop("XDG_CURRENT_DESKTOP", None)

    def folder(self, *parts):
        path = tempfile.mkdtemp(prefix="-".join(parts), dir=self.tmp)
        return path

    def start(self, env, extra_path=None):
        program = e2e.Zarvolt(self.prefix, extra_path=extra_path, env=env)
        self.addCleanup(program.stop)
        ball = program.open_ball()
        program.menu(ball, "Help")
        window = program.window("Help")
        e2e.wait_until(lambda: program.visible(window), 5, "the help window to show")
        return program, window

    def press(self, program, window, caption):
        program.click(find(window, "push button", caption), window, f"click on {caption!r}")

    def answers_help(self, program, window):
        label = find(window, "label")
        self.press(program, window, "Help")
        return e2e.becomes(lambda: e2e.name_or_none(label) == HELP_SENTENCE, 2.0)

    def test_about_opens_in_the_editor_registered_for_plain_text(self):
        for desktop, _ in DESKTOPS:
            with self.subTest(desktop=desktop or "none"):
                self.on_desktop(desktop)
                self.opens_in_the_editor(desktop or "no desktop xdg-open knows")

    def opens_in_the_editor(self, desktop):
        # The user's choice of editor, as any desktop's settings write it.
        config = self.folder("config")
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=org.xfce.mousepad.desktop\n")
        program, window = self.start({"XDG_CONFIG_HOME": config,
                                      "XDG_DATA_HOME": self.folder("data"),
                                      "XDG_CACHE_HOME": self.folder("cache")})
        self.assertFalse(editor_windows(), "an editor showed the about file before About")
        self.press(program, window, "About Zarvolt")
        shown = e2e.wait_until(editor_windows, 20, "an editor window naming zarvolt.txt")
        (xid, (caption, pid)), = shown.items()
        self.addCleanup(stop, pid)
        self.assertEqual(os.path.realpath(f"/proc/{pid}/exe"), EDITOR,
                         f"the window {caption!r} is not mousepad's")
        note(f"{desktop}: 'About Zarvolt' opened mousepad, its window captioned {caption!r}")
        with open(f"/proc/{pid}/cmdline") as f:
            argv = f.read().split("\0")
        self.assertTrue(any(os.path.exists(a) and os.path.samefile(a, self.about) for a in argv),
                        f"mousepad was started with {argv}, not the about file")
        text = e2e.wait_until(lambda: accessible_text(pid), 10, "mousepad's text over AT-SPI")
        self.assertEqual(text.rstrip("\n"), ABOUT_TEXT.rstrip("\n"),
                         "mousepad shows another text than the about file's")
        note(f"mousepad was given {self.about} and shows its text")
        self.assertTrue(self.answers_help(program, window),
                        "'Help' showed nothing within 2s while the editor is open")
        self.assertIsNone(program.process.poll(), "the program ended")
        note("the program answers 'Help' with the editor open")
        # Gone before the next one starts, which would hand it the file instead.
        stop(pid)
        program.stop()
        e2e.wait_until(lambda: not running(pid), 10, "mousepad to end")

    def test_nothing_registered_for_plain_text_is_quiet(self):
        for desktop, says in DESKTOPS:
            with self.subTest(desktop=desktop or "none"):
                self.on_desktop(desktop)
                self.is_quiet(desktop or "no desktop xdg-open knows", says)

    def is_quiet(self, desktop, says):
        # xdg-open is there, but no application says it opens plain text, and no browser
        # (which xdg-open tries last) is named: it can only fail.
        empty = self.folder("empty")
        bin_dir = self.folder("bin")
        log = os.path.join(bin_dir, "opener")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write(WATCH)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        program, window = self.start({"XDG_CONFIG_HOME": empty, "XDG_CONFIG_DIRS": empty,
                                      "XDG_DATA_HOME": empty, "XDG_DATA_DIRS": empty,
                                      "BROWSER": "no-such-browser",
                                      "ZARVOLT_E2E_OPENER_LOG": log}, extra_path=bin_dir)
        before = visible_windows()
        label = find(window, "label")
        self.press(program, window, "About Zarvolt")
        status = e2e.wait_until(lambda: os.path.exists(log) and read(log).strip(), 20,
                                "xdg-open to end")
        said = read(log + ".said")
        self.assertTrue(status != "0" and says in said,
                        f"xdg-open ended with {status}, saying {said!r}")
        note(f"{desktop}: xdg-open was started and ended with status {status}: "
             f"{said.splitlines()[-1]!r}")
        self.assertTrue(e2e.holds_for(lambda: visible_windows() == before, 1.5),
                        f"a window came up: {visible_windows() - before}")
        self.assertEqual(name(label), "", "'About Zarvolt' wrote a text into the help window")
        self.assertEqual(len(program.windows("Help")), 1, "a window was added to the program")
        self.assertTrue(self.answers_help(program, window),
                        "'Help' showed nothing within 2s after the failed About")
        self.assertIsNone(program.process.poll(), "the program ended")
        note("no window, no message, and the program answers 'Help' at once")
        program.stop()


if __name__ == "__main__":
    e2e.main()
