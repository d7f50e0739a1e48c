"""The help window: its two texts, and the about text opened in the editor."""

import os
import signal
import tempfile
import time
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import HELP_SENTENCE, find, name, note

# Stands in for the editor: notes the arguments it gets, then stays, as an editor would.
STAND_IN = """#!/bin/sh
log="$ZARVOLT_E2E_EDITOR_LOG.$$"
printf '%s\\n' "$0" "$@" > "$log.part" && mv "$log.part" "$log"
exec sleep 60
"""


class HelpWindow(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.prefix = e2e.make_prefix(os.path.join(self.tmp, "prefix"))
        self.about = os.path.join(self.prefix, "drive_c", "windows", "zarvolt.txt")
        self.log = os.path.join(self.tmp, "editor")

    def start(self, editors=("notepad",)):
        bin_dir = tempfile.mkdtemp(prefix="bin", dir=self.tmp)
        for editor in editors:
            path = os.path.join(bin_dir, editor)
            with open(path, "w") as f:
                f.write(STAND_IN)
            os.chmod(path, 0o755)
        program = e2e.Zarvolt(self.prefix, extra_path=bin_dir,
                              env={"ZARVOLT_E2E_EDITOR_LOG": self.log})
        self.addCleanup(program.stop)
        self.addCleanup(self.stop_editors)
        ball = program.open_ball()
        program.menu(ball, "Help")
        window = program.window("Help")
        e2e.wait_until(lambda: program.visible(window), 5, "the help window to show")
        return program, ball, window

    def editors(self):
        """The started stand-ins: {pid: [program, arguments...]}."""
        runs = {}
        for entry in os.listdir(self.tmp):
            if entry.startswith("editor.") and not entry.endswith(".part"):
                with open(os.path.join(self.tmp, entry)) as f:
                    runs[int(entry.split(".")[1])] = f.read().splitlines()
        return runs

    def stop_editors(self):
        for pid in self.editors():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    @staticmethod
    def alive(pid):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return False
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"

    def press(self, program, window, caption):
        program.click(find(window, "push button", caption), window, f"click on {caption!r}")

    def text(self, window):
        return name(find(window, "label"))

    def wait_text(self, window, expected, what):
        e2e.wait_until(lambda: self.text(window) == expected, 2,
                       f"{what}; the help text reads {self.text(window)!r}")

    def test_buttons_write_their_texts(self):
        program, ball, window = self.start()
        self.assertEqual(self.text(window), "", "the help text is not empty at first")
        note("the help window opens with an empty text")
        email = e2e.SETTINGS["email"]
        contact = f"Send mail to {email}"
        steps = [("E-Mail Author", contact), ("Help", HELP_SENTENCE),
                 ("E-Mail Author", contact), ("Help", HELP_SENTENCE)]
        for caption, expected in steps:
            self.press(program, window, caption)
            self.wait_text(window, expected, f"{caption!r} to write {expected!r}")
            note(f"{caption!r} replaces the help text with {expected[:40]!r}...")
        program.menu(ball, "Help")
        order = e2e.stacking()
        self.assertEqual(order[-1], program.xid(window), "the help window is not in front")
        self.assertEqual(len(program.windows("Help")), 1, "a second help window was opened")
        self.assertEqual(self.text(window), HELP_SENTENCE, "showing the help again changed it")
        note("Options -> Help again brings the same window to the front, text unchanged")

    def test_closed_help_window_reopens_empty(self):
        program, ball, window = self.start()
        self.press(program, window, "Help")
        self.wait_text(window, HELP_SENTENCE, "the help sentence")
        e2e.wm_close(program.xid(window))
        e2e.wait_until(lambda: not program.windows("Help"), 5, "the help window to close")
        self.assertIsNone(program.process.poll(), "closing the help window ended the program")
        program.menu(ball, "Help")
        window = program.window("Help")
        e2e.wait_until(lambda: program.visible(window), 5, "the help window to show again")
        self.assertEqual(self.text(window), "", "the reopened help window kept its old text")
        note("a closed help window opens afresh with an empty text")

    def test_about_opens_the_about_text_without_waiting(self):
        for editors in (("notepad", "xdg-open"), ("xdg-open",)):
            with self.subTest(on_path=editors):
                self.stop_editors()
                for entry in os.listdir(self.tmp):
                    if entry.startswith("editor."):
                        os.unlink(os.path.join(self.tmp, entry))
                program, ball, window = self.start(editors)
                help_at = e2e.extents(find(window, "push button", "Help")).center()
                label = find(window, "label")
                self.press(program, window, "About Zarvolt")
                first = e2e.wait_until(self.editors, 5, "an editor to start")
                # With the editor still running, the program must answer the next click.
                started = time.monotonic()
                e2e.click_at(*help_at)
                answered = e2e.becomes(lambda: e2e.name_or_none(label) == HELP_SENTENCE, 2.0)
                self.assertTrue(answered, "'Help', pressed while the editor runs, showed "
                                "nothing within 2s: the program waits for the editor")
                note(f"while the editor runs, 'Help' answers in "
                     f"{time.monotonic() - started:.2f}s")
                (pid, argv), = first.items()
                self.assertTrue(self.alive(pid), "the editor ended before 'Help' was answered")
                used = os.path.basename(argv[0])
                self.assertEqual(used, editors[0], f"started {used}, not {editors[0]}")
                self.assertEqual(len(argv), 2, f"the editor got {argv[1:]}, not one path")
                self.assertTrue(os.path.samefile(argv[1], self.about),
                                f"the editor got {argv[1]!r}, not {self.about!r}")
                note(f"'About Zarvolt' starts {used} with {argv[1]}")
                self.press(program, window, "About Zarvolt")
                e2e.wait_until(lambda: len(self.editors()) == 2, 5, "a second editor to start")
                self.assertEqual(self.text(window), HELP_SENTENCE,
                                 "'About Zarvolt' changed the help text")
                self.assertTrue(program.mapped(window), "the help window went away")
                note("pressing it again starts a second editor; the help window is unchanged")
                program.stop()


if __name__ == "__main__":
    e2e.main()
