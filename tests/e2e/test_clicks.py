"""What counts as a click on a window or a label: the left button, pressed and released
over the same place; a double click is one click."""

import tempfile
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import Rect, descendants, extents, find, note, role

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

    def title_point(self, within=None):
        """A point of the title window's background, inside within if given."""
        area = extents(self.title)
        if within is not None:
            area = area.intersect(within)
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

    def test_a_double_click_is_one_click(self):
        # Where the ball window opens over the title window, below its menu bar: the second
        # press of the double click lands on the ball once the first has opened it.
        x, y = self.title_point(within=Rect(185, 170, 265, 200))
        e2e.click_at(x, y, self.program.xid(self.title), repeat=2, delay_ms=250)
        ball = e2e.wait_until(self.program._ball_if_visible, 5, "the ball window to open")
        self.assert_no_answer("the second click of a double click on the title window")
        self.assertEqual(e2e.x_frame(e2e.window_under(x, y)),
                         e2e.x_frame(self.program.xid(ball)),
                         "the ball window did not open under the double click")
        note("a double click on the title window opens the ball window and asks nothing")

        self.program.ask(ball)
        window = e2e.wait_until(lambda: next(iter(self.answer_windows_shown()), None), 5,
                                "the answer window")
        # Over the ball picture beneath the answer window, clear of its label.
        prompt = self.program.prompt(ball)
        avoid = [extents(find(window, "label")), extents(prompt), extents(find(ball, "menu bar"))]
        over_ball = extents(window).intersect(extents(prompt.get_parent()))
        x, y = e2e.free_point(over_ball, avoid, margin=6)
        e2e.click_at(x, y, self.program.xid(window), repeat=2, delay_ms=250)
        e2e.wait_until(lambda: not self.program.mapped(window), 5,
                       "the answer window to hide")
        self.assertTrue(e2e.holds_for(lambda: not self.program.mapped(window), 1.5),
                        "the second click of a double click on the answer window asked "
                        "the ball beneath it")
        note("a double click on the answer window hides it, and the ball beneath it is "
             "not asked")


if __name__ == "__main__":
    e2e.main()
