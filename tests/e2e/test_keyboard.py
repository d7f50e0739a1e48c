"""The keyboard alone: each key does what the click it stands for does, the menu opens from
the keyboard, the help window's buttons are pressed and show their focus; and what an
assistive tool finds over AT-SPI: the windows' kinds, the labels' text, the ball's press."""

import os
import tempfile
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import (ANSWERS, HELP_SENTENCE, children, extents, find, focused, keys, name,
                         note, role, states)

# Keys that press nothing anywhere in the program.
INERT_KEYS = ["Tab", "a", "ctrl+Return", "shift+space"]


class Keyboard(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.prefix = e2e.make_prefix(os.path.join(self.tmp, "prefix"), seconds=0.5)

    def start(self, **kwargs):
        program = e2e.Zarvolt(self.prefix, **kwargs)
        self.addCleanup(program.stop)
        title = program.window("Zarvolt", holding="Version 2")
        e2e.wait_until(lambda: program.visible(title) and "active" in states(title), 5,
                       "the title window to show and take the keyboard")
        return program, title

    def open_ball(self, program, key="Return"):
        keys(key)
        ball = e2e.wait_until(program._ball_if_visible, 5, f"{key} to open the ball window")
        button = find(ball, "push button", "Zarvolt")
        e2e.wait_until(lambda: focused(button), 5, "the ball to take the keyboard focus")
        return ball, button

    def answer_shown(self, program, what):
        window = e2e.wait_until(
            lambda: next((w for w in program.windows("The Answer Is") if program.visible(w)),
                         None), 5, f"{what} to show the answer window")
        shown = e2e.wait_until(program.answer_text, 5, "an answer")
        self.assertIn(shown, ANSWERS)
        return window, shown

    def test_title_window_keys(self):
        program, title = self.start()
        keys(*INERT_KEYS, "Escape")
        self.assertTrue(e2e.holds_for(lambda: not program._ball_if_visible(), 1.0),
                        "a key that no click stands for opened the ball window")
        note(f"{', '.join(INERT_KEYS)} and Escape leave the title window as it is")
        program.stop()
        for key in ("Return", "space", "KP_Enter"):
            with self.subTest(key):
                program, title = self.start()
                self.open_ball(program, key)
                e2e.wait_until(lambda: not program.visible(title), 5, "the title to hide")
                note(f"{key} on the title window opens the ball window, as a click does")
                program.stop()

    def test_ball_and_answer_window_keys(self):
        recorder = e2e.Recorder()
        self.addCleanup(recorder.stop)
        program, title = self.start()
        ball, button = self.open_ball(program)
        prompt = program.prompt(ball)
        self.assertFalse(focused(prompt) or "focusable" in states(prompt),
                         "the prompt line takes the keyboard focus")
        keys(*INERT_KEYS)
        self.assertTrue(e2e.holds_for(lambda: not program.windows("The Answer Is"), 1.0),
                        "a key that no click stands for asked the ball")
        # (the key that asks, the key that hides the answer window after it)
        steps = [("Return", "Escape"), ("space", "Return"), ("KP_Enter", "space")]
        for ask_key, hide_key in steps:
            recorder.wait_for_silence()
            # From the key on: a test woken late on a busy machine may find the short tone
            # over by the time it sees the answer.
            pressed = recorder.mark()
            keys(ask_key)
            window, shown = self.answer_shown(program, ask_key)
            heard = recorder.hear(start_within=3.0, since=pressed)
            self.assertEqual(heard, ANSWERS.index(shown) + 1,
                             f"{ask_key} showed {shown!r} but played {heard}.wav")
            keys(*INERT_KEYS[1:])
            self.assertTrue(e2e.holds_for(lambda: program.mapped(window), 0.5),
                            "a key that no click stands for hid the answer window")
            keys(hide_key)
            e2e.wait_until(lambda: not program.mapped(window), 5, f"{hide_key} to hide it")
            e2e.wait_until(lambda: focused(button), 5, "the focus to come back to the ball")
            self.assertEqual(len(program.windows("The Answer Is")), 1)
            note(f"{ask_key} on the ball asks ({shown!r}, its sound heard); {hide_key} on "
                 "the answer window hides it and the ball has the keyboard again")

    def test_menu_opens_from_the_keyboard(self):
        program, title = self.start()
        ball, button = self.open_ball(program)
        options = find(ball, "menu item", "Options")
        item = find(options, "menu item", "Help")
        at_rest = e2e.screen_pixels(program.on_screen(options, ball), program.xid(ball))
        for opener in ("F10", "alt", "alt+o"):
            keys(opener)
            e2e.wait_until(lambda: "showing" in states(item), 5, f"{opener} to open the menu")
            # The menu's shadow may fall on the menu bar: the screen there is not the window's.
            now = e2e.screen_pixels(program.on_screen(options, ball))
            changed = sum(a != b for row_a, row_b in zip(at_rest, now)
                          for a, b in zip(row_a, row_b))
            total = len(at_rest) * len(at_rest[0])
            self.assertGreater(changed, total // 3, f"with the menu opened by {opener} the "
                               "Options caption is drawn as at rest")
            keys("Escape")
            e2e.wait_until(lambda: "showing" not in states(item), 5, "Escape to close it")
            e2e.wait_until(lambda: focused(button), 5, "the focus to come back to the ball")
            note(f"{opener} opens the Options menu, highlighted; Escape gives the keys back "
                 "to the ball")
        sound = find(options, "menu item", "Sound")
        for checked in (False, True):
            keys("F10", "Down", "Down", "Return")
            e2e.wait_until(lambda: ("checked" in states(sound)) == checked, 5,
                           "Sound to switch from the keyboard")
        note("F10, Down, Down, Enter switches Sound off and on again")
        keys("F10", "Down", "Return")
        window = program.window("Help")
        e2e.wait_until(lambda: program.visible(window), 5, "the help window to show")
        note("F10, Down, Enter opens the help window")

    def test_help_window_keys(self):
        editor_log = os.path.join(self.tmp, "editor")
        bin_dir = os.path.join(self.tmp, "bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "notepad"), "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> {editor_log}\n')
        os.chmod(os.path.join(bin_dir, "notepad"), 0o755)
        program, title = self.start(extra_path=bin_dir)
        ball, button = self.open_ball(program)
        keys("F10", "Down", "Return")
        window = program.window("Help")
        e2e.wait_until(lambda: program.visible(window) and "active" in states(window), 5,
                       "the help window to show")
        buttons = [find(window, "push button", caption)
                   for caption in ("E-Mail Author", "Help", "About Zarvolt")]
        label = find(window, "label")
        order = []
        for _ in range(4):
            now = e2e.wait_until(lambda: next((b for b in buttons if focused(b)), None), 5,
                                 "a button with the focus")
            order.append(name(now))
            self.assert_focus_shows(program, window, buttons, now)
            keys("Tab")
        self.assertEqual(order, ["E-Mail Author", "Help", "About Zarvolt", "E-Mail Author"])
        note(f"Tab goes {' -> '.join(order)}, the focus marked on every button")
        contact = f"Send mail to {e2e.SETTINGS['email']}"
        # The round above has left the focus on "Help".
        steps = [(None, "Return", HELP_SENTENCE), ("shift+Tab", "space", contact),
                 ("Tab", "space", HELP_SENTENCE), ("shift+Tab", "KP_Enter", contact)]
        for move, press, expected in steps:
            keys(*[k for k in (move, press) if k])
            e2e.wait_until(lambda: name(label) == expected, 5,
                           f"{press} to write {expected[:30]!r}...")
        note("Enter and Space press the focused button: each writes its own text")
        keys("Tab", "Tab", "Return")
        e2e.wait_until(lambda: os.path.exists(editor_log), 5, "Enter to start the editor")
        self.assertEqual(name(label), contact, "'About Zarvolt' changed the help text")
        note("Enter on 'About Zarvolt' opens the about text")

    def assert_focus_shows(self, program, window, buttons, focus):
        """The focused button's ring stands out from its face; on the others the same place
        is their face."""
        for button in buttons:
            box = program.on_screen(button, window)
            row = e2e.screen_pixels(e2e.Rect(box.x, box.y + box.h // 2, box.w // 2, 1),
                                    program.xid(window))[0]
            face = row[12]  # inside the ring, clear of the caption
            ring = row[5]
            if e2e.name(button) == e2e.name(focus):
                self.assertGreaterEqual(e2e.contrast(ring, face), 3.0, f"the focus on "
                                        f"{name(button)!r} hardly shows: {ring} on {face}")
            else:
                self.assertLess(e2e.contrast(ring, face), 1.5, f"{name(button)!r} is marked "
                                f"without the focus: {ring} on {face}")

    def test_what_assistive_tools_find(self):
        program, title = self.start()
        ball, button = self.open_ball(program)
        recorder = e2e.Recorder()
        self.addCleanup(recorder.stop)
        for n in range(3):
            recorder.wait_for_silence()
            pressed = recorder.mark()
            e2e.press_action(button)
            window, shown = self.answer_shown(program, "the ball's press action")
            heard = recorder.hear(start_within=3.0, since=pressed)
            self.assertEqual(heard, ANSWERS.index(shown) + 1,
                             f"the press showed {shown!r} but played {heard}.wav")
        note("the ball is a push button 'Zarvolt' whose press action asks, visible answer "
             "window or not")
        program.menu(ball, "Help")
        roles = {name(w): role(w) for w in children(program.app)}
        self.assertEqual(roles, {"Zarvolt": "frame", "The Answer Is": "frame", "Help": "frame"},
                         "each window is a frame named by its caption")
        labels = [d for w in children(program.app) for d in e2e.descendants(w)
                  if role(d) == "label"]
        texts = {}
        for label in labels:
            text = label.get_text_iface()
            self.assertIsNotNone(text, f"the label {name(label)!r} has no text interface")
            texts[name(label)] = text.get_text(0, -1)
            if texts[name(label)] and "showing" in states(label):
                first = text.get_character_extents(0, e2e.Atspi.CoordType.SCREEN)
                box = extents(label)
                self.assertTrue(box.contains(first.x, first.y),
                                f"the first letter of {name(label)!r} lies outside the label")
        self.assertEqual({k: v for k, v in texts.items() if k != v}, {},
                         "a label's text differs from its name")
        self.assertIn("Speak. Zarvolt will hear you.", texts)
        note(f"windows are frames named by their captions; labels give their text: "
             f"{sorted(texts)}")


if __name__ == "__main__":
    e2e.main()
