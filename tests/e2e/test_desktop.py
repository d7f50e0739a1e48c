"""The program's windows under the window manager a user has: a window the user moved stays
there, the window shown last is in front and a click raises the window clicked, a click on
the ball asks whether or not the answer window is up, the answer window stays in front while
the ball is held, a minimised window comes back when it is shown, the help window keeps its
size through its texts, and the Options menu opens right below its menu bar. Run under each
desktop that tests/e2e/CMakeLists.txt lists."""

import math
import subprocess
import tempfile
import threading
import time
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
        self.ball_xid = self.program.xid(self.ball)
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
        names = {}
        for xid, title in e2e.x_windows(self.program.pid).items():
            try:
                if not e2e.override_redirect(xid):
                    names[xid] = "ball" if xid == ball else title
            except subprocess.CalledProcessError:
                pass  # gone in between: weston's answer window is a new one at each showing
        return names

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

    def minimise(self, window, what):
        """Has the manager minimise the window, as its minimise box does; False where the
        manager neither offers to nor does."""
        xid = self.program.xid(window)
        offered = e2e.offers_minimise(xid)
        e2e.run("xdotool", "windowminimize", str(xid))
        if e2e.becomes(lambda: e2e.iconic(xid), 3):
            return xid
        self.assertFalse(offered, f"the manager offers to minimise {what}, but asked to, it "
                         f"left it {e2e.wm_state(xid)}")
        note(f"the manager neither offers to minimise {what} nor does it")
        return None

    def bring_back_ball(self):
        """Openbox minimises a window's owner with it; a user then brings the ball window back
        from the task bar, which asks the manager to activate it."""
        xid = self.ball_xid
        if e2e.iconic(xid):
            note("the manager minimised the ball window with the window it owns")
            e2e.run("wmctrl", "-i", "-a", hex(xid))
            e2e.wait_until(lambda: not e2e.iconic(xid), 5, "the ball window to come back")

    def assert_restored(self, xid, where, after):
        if not e2e.becomes(lambda: not e2e.iconic(xid) and xid in e2e.x_windows(self.program.pid),
                           5):
            self.fail(f"after {after}, the minimised window is still {e2e.wm_state(xid)}")
        rect = e2e.wait_until(lambda: (r := self.outer_of(xid)) and (r.x, r.y) == where and r,
                              3, f"the window back at {where} after {after}, not at "
                              f"{self.outer_of(xid)}")
        note(f"after {after}, the minimised window is back at {rect}")

    def outer_of(self, xid):
        try:
            return e2e.x_outer_rect(xid)
        except Exception:
            return None

    def click_prompt(self):
        """Clicks the ball window's prompt line, which does nothing but make the window active,
        where no other window covers it."""
        program, ball = self.program, self.ball
        others = [self.outer_of(xid) for xid, name in self.names().items() if name != "ball"]
        x, y = e2e.free_point(program.on_screen(program.prompt(ball), ball), [], windows=others)
        e2e.click_at(x, y, program.xid(ball), "click on the prompt line")
        e2e.wait_until(lambda: "active" in e2e.states(ball), 3,
                       f"the ball window to be active after a click on its prompt at ({x}, {y})")
        return x, y

    def assert_asked(self, recorder, pressed, x, y):
        """That the press and release on the ball asked it: its answer is heard, from the
        moment of the press on the recording."""
        sound = recorder.hear(start_within=3.0, since=pressed)
        self.assertIsNotNone(sound, f"the ball, held at ({x}, {y}) and released, played "
                             f"nothing; the answer window shows {self.program.answer_text()!r}")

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
        # background. The answer and help windows belong to the ball window, and stay above
        # it.
        x, y = self.click_prompt()
        if e2e.OWNED:
            self.assert_above("Help", ["ball"], f"a click on the ball window's prompt line at "
                              f"({x}, {y})")
            self.assert_above("The Answer Is", ["ball"],
                              f"a click on the ball window's prompt line at ({x}, {y})")
        else:
            self.assert_above("ball", ["The Answer Is", "Help"],
                              f"a click on the ball window's prompt line at ({x}, {y})")
        controls = [d for d in descendants(help_window) if role(d) in ("push button", "label")]
        x, y = self.free_point(help_window, controls)
        e2e.click_at(x, y, program.xid(help_window), "click on the help window's background")
        self.assert_above("Help", ["The Answer Is", "ball"],
                          f"a click on the help window's background at ({x}, {y})")

        # The help window, as high as its longest text needs, covers the ball's width: moved
        # aside, as a user would, to reach the ball.
        e2e.drag_by_title(program.xid(help_window), 340, 0, "the help window")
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

    def test_a_minimised_window_comes_back_when_shown(self):
        program, ball = self.program, self.ball
        program.ask(ball)
        answer = self.shown("The Answer Is")
        place = self.corner(answer)
        for how in ("a click on the ball", "Return on the ball"):
            xid = self.minimise(answer, "the answer window")
            if xid is None:
                break
            self.bring_back_ball()
            if how.startswith("Return"):
                self.click_prompt()
                e2e.keys("Return")
            else:
                program.ask(ball)
            self.assert_restored(xid, place, f"{how} with the answer window minimised")
            self.assert_above("The Answer Is", ["ball"], how)
            answer = self.shown("The Answer Is")
        program.menu(ball, "Help")
        help_window = self.shown("Help")
        place = self.corner(help_window)
        xid = self.minimise(help_window, "the help window")
        if xid is not None:
            self.bring_back_ball()
            program.menu(ball, "Help")
            self.assert_restored(xid, place, "Options -> Help with the help window minimised")
            self.assert_above("Help", ["The Answer Is", "ball"], "Options -> Help")

    def test_the_answer_window_stays_in_front_while_the_ball_is_held(self):
        program, ball = self.program, self.ball
        program.ask(ball)
        self.shown("The Answer Is")
        self.assert_above("The Answer Is", ["ball"], "the first ask")
        recorder = e2e.Recorder()
        self.addCleanup(recorder.stop)
        recorder.hear()
        recorder.wait_for_silence()
        x, y = program.ball_point(ball)
        pressed = recorder.mark()
        # One run of xdotool, so that the pointer stays where it was pressed.
        press = threading.Thread(target=e2e.pointer, args=(
            "mousemove", str(x), str(y), "mousedown", "1", "sleep", "0.5", "mouseup", "1"))
        press.start()
        samples = []
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            samples.append(self.stack())
            time.sleep(0.035)
        press.join()
        if not e2e.OWNED:
            # Where the windows cannot be owned, the manager raises the window pressed; the ask
            # brings the answer window back once the ball is released.
            self.assert_above("The Answer Is", ["ball"], "the ball released")
            self.assert_asked(recorder, pressed, x, y)
            note(f"with the ball held, the stacking went {samples}")
            return
        for stack in samples:
            self.assertTrue("The Answer Is" in stack and "ball" in stack and
                            stack.index("The Answer Is") > stack.index("ball"),
                            f"with the ball held at ({x}, {y}), the stacking from bottom to "
                            f"top went {samples}")
        self.assert_above("The Answer Is", ["ball"], "the ball released")
        self.assert_asked(recorder, pressed, x, y)
        note(f"with the ball held, the stacking stayed {samples[-1]} through {len(samples)} "
             f"readings")

    def test_the_help_window_keeps_its_size_through_its_texts(self):
        program, ball = self.program, self.ball
        program.menu(ball, "Help")
        help_window = self.shown("Help")
        size = (self.outer(help_window).w, self.outer(help_window).h)
        for caption, _ in program.write_help_texts(help_window):
            # A window that grew would do so at once, or once its manager framed it anew.
            if e2e.becomes(lambda: (self.outer(help_window).w, self.outer(help_window).h) != size,
                           1):
                self.fail(f"the help window, {size} when it opened, is "
                          f"{self.outer(help_window)} once {caption!r} wrote its text")
        note(f"the help window stayed {size} through both texts")

    def test_options_menu_opens_below_its_menu_bar(self):
        program, ball = self.program, self.ball
        self.assert_menu_below_bar("the ball window at its place")
        moved = e2e.drag_by_title(program.xid(ball), 200, 60, "the ball window")
        self.assert_menu_below_bar(f"the ball window dragged to ({moved.x}, {moved.y})")

    def assert_menu_below_bar(self, where):
        program, ball = self.program, self.ball
        # A pop-up opened before the manager has made the window active closes as the focus
        # moves, and a busy manager may take longer than set-up waits.
        e2e.wait_until(lambda: "active" in e2e.states(ball), 15,
                       f"the ball window, with {where}, to be made active")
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
