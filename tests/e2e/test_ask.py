"""Asking the ball: the answer window, the answer shown and the sound heard with it, and the
Sound item of the Options menu."""

import os
import tempfile
import time
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import ANSWERS, TONES, extents, find, note

# How long after an ask the sound of the answer before it may still be heard.
SETTLE_SECONDS = 0.5
# Long enough to be heard whole: a tone is found within 0.2 s of its start and then listened
# to for 0.6 s. Each ask waits for the one before to end, so a longer one only adds waiting.
TONE_SECONDS = 1.0


class Asking(unittest.TestCase):
    def start(self, prefix=None):
        if prefix is None:
            tmp = tempfile.TemporaryDirectory()
            self.addCleanup(tmp.cleanup)
            prefix = e2e.make_prefix(tmp.name, seconds=TONE_SECONDS)
        if not hasattr(self, "recorder"):
            self.recorder = e2e.Recorder()
            self.addCleanup(self.recorder.stop)
        program = e2e.Zarvolt(prefix)
        self.addCleanup(program.stop)
        return program, program.open_ball()

    def ask(self, program, ball):
        """One ask from silence; returns the answer shown and the answer heard (None for
        silence)."""
        self.recorder.wait_for_silence()
        program.ask(ball)
        window = e2e.wait_until(
            lambda: next((w for w in program.windows("The Answer Is") if program.visible(w)),
                         None), 5, "the answer window to show")
        n = self.recorder.hear()
        shown = program.answer_text()
        self.assertIn(shown, ANSWERS, "the answer window does not show one of the answers")
        self.assertIsNone(program.process.poll(), "the program ended")
        return window, shown, n

    def assert_plays_shown(self, shown, n):
        expected = ANSWERS.index(shown) + 1
        self.assertIsNotNone(n, f"{shown!r} is shown but nothing was heard "
                             f"(expected {expected}.wav, {TONES[expected - 1]} Hz)")
        self.assertEqual(n, expected, f"{shown!r} is shown but {n}.wav was heard "
                         f"instead of {expected}.wav")

    def hide_answer(self, program, window, where):
        if where == "answer":
            program.click(find(window, "label"), window, "click on the answer")
        else:
            labels = [extents(find(window, "label"))]
            x, y = e2e.free_point(extents(window), labels)
            e2e.click_at(x, y, program.xid(window), "click on the answer window")
        e2e.wait_until(lambda: not program.mapped(window), 5, f"a click on the {where} "
                       "to hide the answer window")
        self.assertEqual(len(program.windows("The Answer Is")), 1,
                         "the hidden answer window should stay open")

    def test_prompt_line_does_not_ask(self):
        program, ball = self.start()
        prompt = program.prompt(ball)
        seen = extents(prompt).intersect(extents(prompt.get_parent()))
        self.assertFalse(seen.empty(), "the prompt line lies outside the ball window")
        e2e.click_at(*seen.center(), program.xid(ball), "click on the prompt line")
        self.assertTrue(e2e.holds_for(lambda: not program.windows("The Answer Is"), 1.5),
                        "a click on the prompt line asked the ball")
        note("a click on the prompt line opens no answer window")

    def test_each_ask_shows_an_answer_and_plays_its_sound(self):
        program, ball = self.start()
        first_place = None
        # (what the ask meets, how the answer window is hidden after it, if it is)
        steps = [("no answer window", None),
                 ("a visible answer window", "answer"),
                 ("a hidden answer window", None),
                 ("a visible answer window", "background"),
                 ("a hidden answer window", None)]
        for before, hide in steps:
            window, shown, n = self.ask(program, ball)
            self.assert_plays_shown(shown, n)
            place = e2e.x_client_rect(program.xid(window))
            first_place = first_place or place
            self.assertEqual(vars(place), vars(first_place),
                             "the answer window came back somewhere else")
            order = e2e.stacking()
            self.assertGreater(order.index(program.xid(window)), order.index(program.xid(ball)),
                               "the answer window is behind the ball window")
            self.assertEqual(len(program.windows("The Answer Is")), 1,
                             "a second answer window was opened")
            note(f"an ask with {before} shows {shown!r} in front and plays {n}.wav "
                 f"({TONES[n - 1]} Hz)")
            if hide:
                self.hide_answer(program, window, hide)
                note(f"a click on the answer window's {hide} hides it")

    def test_sound_item_switches_the_sound(self):
        program, ball = self.start()
        item = program.menu(ball, "Sound")
        e2e.wait_until(lambda: "checked" not in e2e.states(item), 5, "Sound to be unchecked")
        note("Options -> Sound takes the check mark off")
        for _ in range(2):
            window, shown, n = self.ask(program, ball)
            self.assertIsNone(n, f"with Sound unchecked {shown!r} played {n}.wav")
            note(f"with Sound unchecked an ask shows {shown!r} and plays nothing")
            self.hide_answer(program, window, "answer")
        item = program.menu(ball, "Sound")
        e2e.wait_until(lambda: "checked" in e2e.states(item), 5, "Sound to be checked again")
        window, shown, n = self.ask(program, ball)
        self.assert_plays_shown(shown, n)
        note(f"with Sound checked again an ask shows {shown!r} and plays {n}.wav")

    def test_new_answer_cuts_off_the_sound_still_playing(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        # Tones long enough to be still playing well after the next ask.
        program, ball = self.start(e2e.make_prefix(tmp.name, seconds=6))
        for _ in range(8):
            window, first, n = self.ask(program, ball)
            self.assert_plays_shown(first, n)
            program.ask(ball)
            time.sleep(SETTLE_SECONDS)
            second = program.answer_text()
            n = e2e.heard(self.recorder.listen(0.6))
            self.assert_plays_shown(second, n)
            if second != first:
                note(f"an ask during the sound of {first!r} stops it: only {n}.wav of "
                     f"{second!r} is heard")
                return
        self.fail("eight asks in a row drew the same answer as the ask before them")

    def test_sound_files_that_cannot_play_give_silence(self):
        def write(content):
            def spoil(path):
                with open(path, "wb") as f:
                    f.write(content)
            return spoil
        cases = {
            "missing": os.unlink,
            "empty": write(b""),
            # a header that promises far more data than the file holds
            "not a WAV file": write(b"RIFF\xff\xff\xff\x7fWAVEfmt \x10\0\0\0junk"),
        }
        spoiled = {1, 3, 5, 7}
        for what, spoil in cases.items():
            with self.subTest(what):
                tmp = tempfile.TemporaryDirectory()
                self.addCleanup(tmp.cleanup)
                prefix = e2e.make_prefix(tmp.name, seconds=TONE_SECONDS)
                for n in spoiled:
                    spoil(os.path.join(prefix, "drive_c", "windows", f"{n}.wav"))
                program, ball = self.start(prefix)
                # Ask until an answer with a spoiled file has been followed by one whose
                # sound plays: the program goes on playing after a file it can't.
                silent = None
                for _ in range(16):
                    window, shown, n = self.ask(program, ball)
                    expected = ANSWERS.index(shown) + 1
                    if expected in spoiled:
                        self.assertIsNone(n, f"{shown!r}, whose file is {what}, played {n}.wav")
                        silent = shown
                    else:
                        self.assert_plays_shown(shown, n)
                        if silent:
                            break
                    self.hide_answer(program, window, "answer")
                else:
                    self.fail("sixteen asks never drew a spoiled answer and then a sound one")
                note(f"a sound file that is {what} gives silence ({silent!r}); "
                     f"the next answer still plays ({shown!r}, {n}.wav)")
                program.stop()


if __name__ == "__main__":
    e2e.main()
