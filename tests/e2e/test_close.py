"""How the program ends: when the user closes the window that leaves no other in sight."""

import itertools
import tempfile
import time
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import find, note

EXIT_SECONDS = 1.0


def title_only(program):
    return program.window("Zarvolt", holding="Version 2")


def ball_only(program):
    return program.open_ball()


def ball_with_answer_and_help(program):
    ball = program.open_ball()
    program.ask(ball)
    e2e.wait_until(lambda: program.mapped(program.answer_window()), 5, "the answer window")
    program.menu(ball, "Help")
    e2e.wait_until(lambda: program.mapped(program.window("Help")), 5, "the help window")
    return ball


def ball_with_answer_hidden(program):
    ball = program.open_ball()
    program.ask(ball)
    answer = program.answer_window()
    e2e.wait_until(lambda: program.mapped(answer), 5, "the answer window")
    program.click(find(answer, "label"), answer, "click on the answer")
    e2e.wait_until(lambda: not program.mapped(answer), 5, "the answer window to hide")
    return ball


class Closing(unittest.TestCase):
    def test_closing_the_last_visible_window_ends_the_program(self):
        cases = [
            ("the title window before it was clicked", title_only),
            ("the ball window", ball_only),
            ("the ball window while the answer and help windows are up",
             ball_with_answer_and_help),
            ("the ball window while the answer window is hidden", ball_with_answer_hidden),
        ]
        for what, arrange in cases:
            with self.subTest(what):
                tmp = tempfile.TemporaryDirectory()
                self.addCleanup(tmp.cleanup)
                program = e2e.Zarvolt(e2e.make_prefix(tmp.name))
                self.addCleanup(program.stop)
                window = arrange(program)
                xid = program.xid(window)
                started = time.monotonic()
                e2e.wm_close(xid)
                code = program.wait_exit(EXIT_SECONDS)
                took = time.monotonic() - started
                self.assertEqual(code, 0, f"closing {what} ended the program with {code}:\n"
                                 + program.output())
                note(f"closing {what} ends the program with exit code 0 in {took:.2f}s")
                program.stop()

    def test_every_order_of_closing_the_windows(self):
        """The answer window shown or hidden again, the help window up; the windows closed one
        by one in every order. Until the ball window goes, the program runs on with it in
        sight; once it goes, the program ends."""
        orders = [(True, order) for order in itertools.permutations(["answer", "help", "ball"])]
        # A hidden window has no close box to click.
        orders += [(False, order) for order in itertools.permutations(["help", "ball"])]
        for answer_shown, order in orders:
            what = f"answer {'shown' if answer_shown else 'hidden'}, closing {', '.join(order)}"
            with self.subTest(what):
                tmp = tempfile.TemporaryDirectory()
                self.addCleanup(tmp.cleanup)
                program = e2e.Zarvolt(e2e.make_prefix(tmp.name))
                self.addCleanup(program.stop)
                ball = (ball_with_answer_and_help if answer_shown
                        else ball_with_answer_hidden)(program)
                if not answer_shown:
                    program.menu(ball, "Help")
                windows = {"ball": ball, "answer": program.answer_window(),
                           "help": program.window("Help")}
                xids = {key: program.xid(windows[key]) for key in order}
                for key in order:
                    started = time.monotonic()
                    e2e.wm_close(xids[key])
                    if key == "ball":
                        break
                    gone = xids[key]
                    e2e.wait_until(lambda: gone not in e2e.x_windows(program.pid), 5,
                                   f"the {key} window to close")
                    self.assertIsNone(program.process.poll(),
                                      f"{what}: the program ended when the {key} window closed")
                    self.assertTrue(program.visible(ball), f"{what}: the ball window went")
                code = program.wait_exit(EXIT_SECONDS)
                took = time.monotonic() - started
                self.assertEqual(code, 0, f"{what}: ended with {code}:\n" + program.output())
                note(f"{what}: ends with exit code 0 in {took:.2f}s")
                program.stop()


if __name__ == "__main__":
    e2e.main()
