"""The program's windows under the window manager a user has: a window the user moved stays
there, the window shown last is in front and a click raises the window clicked, a click on
the ball asks whether or not the answer window is up, and the Options menu opens right below
its menu bar. Run under each desktop that tests/e2e/CMakeLists.txt lists."""

import math
import tempfile
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import ANSWERS, SCALE, descendants, find, note, role

# Short tones, so that the sink goes quiet soon after each ask.
TONE_SECONDS = 1.0


class Desktop(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.program = e2e.Zarvolt(e2e.make_prefix(tmp.name, seconds=TONE_SECONDS))
        self.addCleanup(self.program.stop)
        self.ball = self.program.open_ball()
        e2e.becomes(lambda: "active" in e2e.states(self.ball), 2)

    # what the tests look at

    def shown(self, title):
        program = self.program
        window = e2e.wait_until(lambda: next((w for w in program.windows(title)
                                              if program.visible(w)), None),
                                5, f"the window {title!r} to show")
        # What the user does next goes to the window once the manager has made it active;
        # a pop-up opened before that closes as the focus moves.
        e2e.becomes(lambda: "active" in e2e.states(window), 2)
        return window

    def outer(self, window):
        return e2e.x_outer_rect(self.program.xid(window))

    def corner(self, window):
        rect = self.outer(window)
        return rect.x, rect.y

    def names(self):
        """The program's mapped windows by xid, named as a user tells them apart."""
        ball = self.program.xid(self.ball)
        return {xid: "ball" if xid == ball else title
                for xid, title in e2e.x_windows(self.program.pid).items()
                if not e2e.override_redirect(xid)}

    def stack(self):
        """The program's windows from bottom to top, by name."""
        names = self.names()
        return [names[xid] for xid in e2e.stacking() if xid in names]

    def assert_above(self, upper, lowers, after):
        """That the window named upper is above each of lowers, waiting a little for the
        manager to restack."""
        def ordered():
            stack = self.stack()
            return upper in stack and all(
                lower in stack and stack.index(upper) > stack.index(lower) for lower in lowers)
        if not e2e.becomes(ordered, 3):
            self.fail(f"after {after}, {upper!r} is not above {lowers}: the stacking from "
                      f"bottom to top is {self.stack()}")
        note(f"after {after}, the stacking from bottom to top is {self.stack()}")

    def hide_answer(self, answer):
        self.program.click(find(answer, "label"), answer, "click on the answer")
        e2e.wait_until(lambda: not self.program.mapped(answer), 5, "the answer window to hide")

    def free_point(self, window, keep_clear):
        """A point of the window's client area clear of its controls in keep_clear and of
        every other window of the program on the screen."""
        program, xid = self.program, self.program.xid(window)
        avoid = [program.on_screen(d, window) for d in keep_clear]
        others = [e2e.x_outer_rect(other) for other in self.names() if other != xid]
        return e2e.free_point(e2e.x_client_rect(xid), avoid, margin=6, windows=others)

    # the cases

    def test_moved_help_window_stays_where_it_was_put(self):
        program, ball = self.program, self.ball
        program.menu(ball, "Help")
        help_window = self.shown("Help")
        moved = e2e.drag_by_title(program.xid(help_window), 120, 70, "the help window")
        put = (moved.x, moved.y)
        for caption, _ in program.write_help_texts(help_window):
            # The label grows with its text, and the window may take a moment to follow.
            e2e.becomes(lambda: self.outer(help_window).h != moved.h, 1)
            self.assertEqual(self.corner(help_window), put,
                             f"the help window, dragged to {put}, is at "
                             f"{self.outer(help_window)} once {caption!r} wrote its text")
        program.menu(ball, "Help")
        help_window = self.shown("Help")
        self.assertEqual(self.corner(help_window), put,
                         f"the help window, dragged to {put}, is at {self.outer(help_window)} "
                         f"once Options -> Help showed it again")
        note(f"the help window stayed at {put}, where it was dragged")

    def test_moved_answer_window_comes_back_where_it_was_put(self):
        program, ball = self.program, self.ball
        program.ask(ball)
        answer = self.shown("The Answer Is")
        moved = e2e.drag_by_title(program.xid(answer), -150, 90, "the answer window")
        put = (moved.x, moved.y)
        for showing in range(2):
            self.hide_answer(answer)
            program.ask(ball)
            answer = self.shown("The Answer Is")
            self.assertEqual(self.corner(answer), put,
                             f"the answer window, dragged to {put} and hidden, came back at "
                             f"{self.outer(answer)} at showing {showing + 1} after the drag")
        note(f"the answer window came back twice at {put}, where it was dragged")

    def test_shown_last_is_in_front_and_a_click_raises(self):
        program, ball = self.program, self.ball
        program.ask(ball)
        answer = self.shown("The Answer Is")
        self.assert_above("The Answer Is", ["ball"], "the first ask")
        program.menu(ball, "Help")
        help_window = self.shown("Help")
        self.assert_above("Help", ["The Answer Is", "ball"], "Options -> Help")

        # Clicks that do nothing but raise: the ball's prompt line, the help window's
        # background.
        prompt = program.prompt(ball)
        x, y = e2e.free_point(program.on_screen(prompt, ball), [],
                              windows=[e2e.x_outer_rect(program.xid(w))
                                       for w in (answer, help_window)])
        e2e.click_at(x, y, program.xid(ball), "click on the prompt line")
        self.assert_above("ball", ["The Answer Is", "Help"],
                          f"a click on the ball window's prompt line at ({x}, {y})")
        controls = [d for d in descendants(help_window) if role(d) in ("push button", "label")]
        x, y = self.free_point(help_window, controls)
        e2e.click_at(x, y, program.xid(help_window), "click on the help window's background")
        self.assert_above("Help", ["The Answer Is", "ball"],
                          f"a click on the help window's background at ({x}, {y})")

        for ask in range(2):
            x, y = program.ball_point(ball)
            e2e.click_at(x, y, program.xid(ball), "click on the ball")
            self.assert_above("The Answer Is", ["ball", "Help"],
                              f"ask {ask + 2}, a click on the ball at ({x}, {y})")

    def test_a_click_on_the_ball_asks_with_the_answer_window_up(self):
        program, ball = self.program, self.ball
        recorder = e2e.Recorder()
        self.addCleanup(recorder.stop)
        program.ask(ball)
        self.shown("The Answer Is")
        first = program.answer_text()
        self.assertEqual(recorder.hear(), ANSWERS.index(first) + 1,
                         f"the first ask, {first!r}, was not heard as its tone")
        # An ask may draw the answer shown already, one time in eight, so ask until one has
        # changed it; each ask is heard as the answer it shows, starting anew after silence.
        texts = [first]
        while len(texts) < 4 or len(set(texts)) == 1:
            if len(texts) > 10:
                self.fail(f"ten asks with the answer window up all showed {first!r}")
            recorder.wait_for_silence()
            x, y = program.ball_point(ball)
            e2e.click_at(x, y, program.xid(ball), "click on the ball")
            sound = recorder.hear()
            text = program.answer_text()
            self.assertIsNotNone(sound, f"ask {len(texts) + 1}, a click on the ball at ({x}, {y}) "
                                 f"with the answer window up, played nothing; the answer "
                                 f"window shows {text!r}")
            text = e2e.wait_until(lambda: (t := program.answer_text()) in ANSWERS and
                                  ANSWERS.index(t) + 1 == sound and t, 2,
                                  f"the answer shown to be the one heard, tone {sound}")
            texts.append(text)
        note(f"asks with the answer window up showed and played {texts}")

    def test_options_menu_opens_below_its_menu_bar(self):
        program, ball = self.program, self.ball
        self.assert_menu_below_bar("the ball window at its place")
        moved = e2e.drag_by_title(program.xid(ball), 200, 60, "the ball window")
        self.assert_menu_below_bar(f"the ball window dragged to ({moved.x}, {moved.y})")

    def assert_menu_below_bar(self, where):
        program, ball = self.program, self.ball
        bar = program.on_screen(find(ball, "menu bar"), ball)
        options = find(ball, "menu item", "Options")
        program.click(options, ball, "click on the Options menu")
        popup = e2e.wait_until(lambda: next(iter(e2e.popups(program.pid).values()), None), 5,
                               f"the Options menu's pop-up window, with {where}, after a "
                               f"click on Options at {program.on_screen(options, ball)}")
        bottom = bar.y + bar.h
        # At a scale between whole ones the bar's edge falls between the screen's pixels.
        self.assertLessEqual(abs(popup.y - bottom), math.ceil(SCALE),
                             f"with {where}, the Options menu opens at {popup}, not right "
                             f"below its menu bar at {bar}, whose bottom edge is at y {bottom}"
                             + (": it covers the bar" if popup.y < bottom else ""))
        note(f"with {where}, the Options menu opens at {popup}, below its bar at {bar}")
        e2e.keys("Escape")
        e2e.wait_until(lambda: not e2e.popups(program.pid), 5, "the Options menu to close")


if __name__ == "__main__":
    e2e.main()
