"""The title window: which clicks open the ball window, and what becomes of the title."""

import tempfile
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import descendants, find, name, note, role

FIXED = ("Zarvolt", "Version 2")


class TitleWindow(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.prefix = e2e.make_prefix(tmp.name)

    def start(self):
        program = e2e.Zarvolt(self.prefix)
        self.addCleanup(program.stop)
        return program, program.window("Zarvolt", holding="Version 2")

    @staticmethod
    def ball_windows(program):
        return [w for w in program.windows("Zarvolt")
                if any(role(d) == "menu bar" for d in descendants(w))]

    def assert_ball_opened(self, program, title):
        e2e.wait_until(program._ball_if_visible, 5, "the ball window to open")
        e2e.wait_until(lambda: not program.visible(title), 5, "the title window to be hidden")
        self.assertEqual(len(program.windows("Zarvolt")), 2,
                         "the title window should stay open, hidden, beside the ball window")
        self.assertIsNone(program.process.poll(), "the program ended")

    def test_opens_with_its_texts(self):
        program, title = self.start()
        e2e.wait_until(lambda: program.visible(title), 5, "the title window to show")
        for text in FIXED:
            find(title, "label", text)
        notice = [name(d) for d in descendants(title)
                  if role(d) == "label" and name(d) not in FIXED]
        self.assertEqual(len(notice), 1,
                         f"expected one maker's notice beside title and version, got {notice}")
        self.assertTrue(notice[0].strip(), "the maker's notice is empty")
        if e2e.SETTINGS["notice"] is not None:
            self.assertEqual(notice[0], e2e.SETTINGS["notice"],
                             "the maker's notice is not the one set in the build")
        self.assertEqual(self.ball_windows(program), [], "a ball window is open at start")
        note(f"the title window shows 'Zarvolt', 'Version 2' and {notice[0]!r}; "
             "no ball window is open")

    def test_click_on_version_line_opens_nothing(self):
        program, title = self.start()
        program.click(find(title, "label", "Version 2"), title, "click on the version line")
        self.assertTrue(e2e.holds_for(lambda: not self.ball_windows(program), 1.5),
                        "a click on the version line opened the ball window")
        self.assertTrue(program.visible(title), "the title window went away")
        note("a click on the version line opens nothing and leaves the title window up")
        program.open_ball()
        self.assert_ball_opened(program, title)
        note("a click on the background after it opens the ball window and hides the title")

    def test_clicks_that_open_the_ball(self):
        for where in ("background", "title", "maker's notice"):
            with self.subTest(where):
                program, title = self.start()
                if where == "background":
                    program.open_ball()
                else:
                    label = next(d for d in descendants(title) if role(d) == "label"
                                 and (name(d) == "Zarvolt") == (where == "title")
                                 and name(d) != "Version 2")
                    program.click(label, title, f"click on the {where}")
                self.assert_ball_opened(program, title)
                note(f"a click on the title window's {where} opens the ball window; "
                     "the title window is hidden but still open")
                program.stop()


if __name__ == "__main__":
    e2e.main()
