"""What counts as a click on a window or a label: the left button, pressed and released
over the same place."""

import tempfile
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import descendants, extents, find, note, role

# Far from every window of the program.
AWAY = (950, 720)
BUTTONS = {2: "middle", 3: "right"}


class Clicks(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.program = e2e.Zarvolt(e2e.make_prefix(tmp.name))
        self.addCleanup(self.program.stop)
        self.title = self.program.window("Zarvolt", holding="Version 2")

    def title_point(self):
        """A point of the title window's background."""
        area = extents(self.title)
        labels = [extents(d) for d in descendants(self.title) if role(d) == "label"]
        return e2e.free_point(area, labels, margin=6)

    def answer_windows_shown(self):
        return [w for w in self.program.windows("The Answer Is") if self.program.mapped(w)]

    def assert_no_ball(self, what):
        self.assertTrue(e2e.holds_for(lambda: not self.program._ball_if_visible(), 1.0),
                        f"{what} opened the ball window")
        self.assertTrue(self.program.visible(self.title), f"{what} hid the title window")

    def assert_no_answer(self, what):
        self.assertTrue(e2e.holds_for(lambda: not self.answer_windows_shown(), 1.0),
                        f"{what} asked the ball")

    def test_other_buttons_do_nothing(self):
        title_xid = self.program.xid(self.title)
        for button, name in BUTTONS.items():
            e2e.click_at(*self.title_point(), title_xid, button=button)
            self.assert_no_ball(f"a {name} click on the title window")
        note("right and middle clicks on the title window open nothing")

        ball = self.program.open_ball()
        for button, name in BUTTONS.items():
            self.program.ask_with(ball, button=button)
            self.assert_no_answer(f"a {name} click on the ball")
        note("right and middle clicks on the ball ask nothing")

        self.program.ask(ball)
        window = e2e.wait_until(lambda: next(iter(self.answer_windows_shown()), None), 5,
                                "the answer window")
        labels = [extents(find(window, "label"))]
        for button, name in BUTTONS.items():
            e2e.click_at(*e2e.free_point(extents(window), labels), self.program.xid(window),
                         button=button)
            self.assertTrue(e2e.holds_for(lambda: self.program.mapped(window), 1.0),
                            f"a {name} click hid the answer window")
        note("right and middle clicks on the answer window leave it up")

    def test_a_release_elsewhere_is_no_click(self):
        e2e.drag(self.title_point(), AWAY, self.program.xid(self.title))
        self.assert_no_ball("a press on the title window released elsewhere")
        note("a press on the title window released away from it opens nothing")

        ball = self.program.open_ball()
        e2e.drag(self.program.ball_point(ball), AWAY, self.program.xid(ball))
        self.assert_no_answer("a press on the ball released elsewhere")
        note("a press on the ball released away from it asks nothing")


if __name__ == "__main__":
    e2e.main()
