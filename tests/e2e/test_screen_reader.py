"""The program with a real screen reader: Orca, run in the test desktop with its speech going
to speech-dispatcher and from there to a silent sound device. What Orca says is read from its
debug log, where it writes each utterance as SPEECH OUTPUT: '...'."""

import os
import re
import signal
import subprocess
import tempfile
import unittest

import zarvolt_e2e as e2e
from zarvolt_e2e import ANSWERS, HELP_SENTENCE, find, keys, note

# Orca writes its debug file through a buffer and loses the end of it when it is stopped; it
# reads this file of a user's own settings at start, which makes it write every line at once.
CUSTOMIZATIONS = """\
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""
# Without a sound card speech-dispatcher waits for one, and Orca for speech-dispatcher; the
# voice is made as usual and goes to ALSA's null device.
ASOUNDRC = "pcm.!default { type null }\n"
SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
"""


def stop(process, seconds=5):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def running_orcas():
    """The pids of this user's Orca processes."""
    pids = []
    for entry in os.listdir("/proc"):
        try:
            if os.stat(f"/proc/{entry}").st_uid != os.getuid():
                continue
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() == "orca":
                    pids.append(entry)
        except (FileNotFoundError, NotADirectoryError, ProcessLookupError, PermissionError):
            pass
    return pids


class Orca:
    """One run of Orca with a home of its own, and the speech-dispatcher it speaks through."""

    def __init__(self, home):
        others = running_orcas()
        if others:
            raise AssertionError(f"Orca already runs for this user (pid {', '.join(others)}): "
                                 "it allows one instance per user")
        prefs = os.path.join(home, "orca")
        config = os.path.join(home, ".config")
        os.makedirs(prefs)
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        for path, text in ((os.path.join(prefs, "orca-customizations.py"), CUSTOMIZATIONS),
                           (os.path.join(home, ".asoundrc"), ASOUNDRC),
                           (os.path.join(config, "speech-dispatcher", "speechd.conf"),
                            SPEECHD_CONF)):
            with open(path, "w") as f:
                f.write(text)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config)
        self.log_path = os.path.join(home, "orca.log")
        self.output = open(os.path.join(home, "output.log"), "w")
        # Started here rather than by Orca's client, so that it ends with the test.
        self.speechd = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0"],
                                        env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.process = subprocess.Popen(["orca", "--user-prefs", prefs,
                                         "--debug-file", self.log_path],
                                        env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        e2e.wait_until(lambda: self._running() and "Screen reader on." in self.said(), 30,
                       "Orca to start")

    def _running(self):
        for process in (self.speechd, self.process):
            if process.poll() is not None:
                self.output.flush()
                with open(self.output.name) as f:
                    raise AssertionError(f"{process.args[0]} exited with {process.returncode}:"
                                         f"\n{f.read()}")
        return True

    def said(self):
        """Everything Orca has said so far, one utterance after another."""
        try:
            with open(self.log_path, errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        utterances = []
        for line in lines:
            if "SPEECH OUTPUT: '" not in line:
                continue
            text = line.split("SPEECH OUTPUT: '", 1)[1]
            utterances.append(re.sub(r"'\s*(\{[^{}]*\}|voice=\S+)?\s*$", "", text))
        return utterances

    def wait_to_say(self, expected, since, what, timeout=10):
        """Waits until Orca has said each of expected, in that order, after utterance number
        since; returns the number of the utterance after the last of them."""
        def found():
            self._running()
            heard = self.said()
            at = since
            for text in expected:
                at = next((i + 1 for i in range(at, len(heard)) if spoken(heard[i], text)),
                          None)
                if at is None:
                    return None
            return at
        try:
            return e2e.wait_until(found, timeout, what)
        except AssertionError:
            raise AssertionError(f"Orca did not say {expected} for {what}; it said "
                                 f"{self.said()[since:]}") from None

    def stop(self):
        stop(self.process)
        stop(self.speechd)
        self.output.close()


def spoken(utterance, text):
    """Whether Orca said text in the utterance: it ends a sentence with a full stop of its own,
    and names a notification before its text."""
    said = utterance.rstrip().removeprefix("notification ")
    return said in (text, text + ".")


class ScreenReader(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.orca = Orca(os.path.join(tmp.name, "home"))
        self.addCleanup(self.orca.stop)
        self.program = e2e.Zarvolt(e2e.make_prefix(os.path.join(tmp.name, "prefix"),
                                                   seconds=0.3), screen_reader=True)
        self.addCleanup(self.program.stop)

    def test_speaks_every_answer_as_it_appears(self):
        orca, program = self.orca, self.program
        title = ", ".join(["Zarvolt", "Version 2", e2e.SETTINGS["notice"]])
        at = orca.wait_to_say(["Zarvolt frame", title], 0, "the title window")
        note(f"the title window is read as 'Zarvolt frame', {title!r}")
        keys("Return")
        at = orca.wait_to_say(["Zarvolt push button", "Speak. Zarvolt will hear you."], at,
                              "the ball window")
        note("Enter opens the ball window, read as a push button 'Zarvolt' with the prompt")
        ball = program.window("Zarvolt", holding="Speak. Zarvolt will hear you.")
        button = find(ball, "push button", "Zarvolt")
        answers = []
        # (how the ask is made, whether the answer window comes up with it, the key that
        # hides the answer window after it, if one does)
        steps = [("Return", True, "Escape"), ("space", True, None),
                 ("the press action", False, None), ("the press action", False, "Return"),
                 ("Return", True, None), ("a click on the ball", True, "Escape")]
        for how, comes_up, hide in steps:
            shown = None
            if how == "the press action":
                # The answer window is in front already, so the answer is read out by itself:
                # only an answer other than the one shown tells which of the two is read out.
                shown, since = self.press_for_a_new_answer(button, answers[-1])
            else:
                since = len(orca.said())
                if how == "a click on the ball":
                    program.ask(ball)
                else:
                    keys(how)
            window = e2e.wait_until(
                lambda: next((w for w in program.windows("The Answer Is")
                              if program.visible(w)), None), 5, "the answer window")
            shown = shown or e2e.wait_until(program.answer_text, 5, "an answer")
            self.assertIn(shown, ANSWERS)
            expected = ["The Answer Is frame", shown] if comes_up else [shown]
            at = orca.wait_to_say(expected, since, f"the ask by {how}")
            answers.append(shown)
            note(f"an ask by {how} is spoken as {expected}")
            if hide:
                keys(hide)
                e2e.wait_until(lambda: not program.mapped(window), 5, f"{hide} to hide it")
                at = orca.wait_to_say(["Zarvolt push button"], at, "the ball again")
        # Every answer, in the order they were shown, among the rest of what Orca said.
        said = iter(orca.said())
        missing = [a for a in answers if not any(spoken(u, a) for u in said)]
        self.assertEqual(missing, [], f"answers not said in order; asked {answers}")
        note(f"Orca said all {len(answers)} answers in order: {answers}")

    def press_for_a_new_answer(self, button, previous):
        """Presses the ball until it shows an answer other than previous; gives that answer
        and how many utterances Orca had made before the press that brought it."""
        orca, program = self.orca, self.program
        for _ in range(20):
            since = len(orca.said())
            e2e.press_action(button)
            # Orca reading out an answer tells that the ask is over; an answer read out anew
            # just as it was may not be.
            e2e.becomes(lambda: any(spoken(u, a) for u in orca.said()[since:] for a in ANSWERS),
                        5)
            shown = e2e.wait_until(program.answer_text, 5, "an answer")
            if shown != previous:
                return shown, since
        raise AssertionError(f"twenty presses of the ball all drew {previous!r}")

    def test_speaks_the_sound_item_and_the_help_texts(self):
        orca, program = self.orca, self.program
        at = orca.wait_to_say(["Zarvolt frame"], 0, "the title window")
        keys("Return")
        at = orca.wait_to_say(["Zarvolt push button"], at, "the ball window")
        for state in (["Sound checked"], ["Sound", "not checked"], ["Sound checked"]):
            keys("F10", "Down", "Down")
            at = orca.wait_to_say(state, at, f"Sound, {state[-1]}")
            keys("Return")
            at = orca.wait_to_say(["Zarvolt push button"], at, "the ball again")
        note("the Sound item is read with its check mark: checked, not checked, checked")
        keys("F10", "Down", "Return")
        at = orca.wait_to_say(["Help frame", "E-Mail Author push button"], at, "the help window")
        contact = f"Send mail to {e2e.SETTINGS['email']}"
        for move, press, text in ((None, "Return", contact), ("Tab", "space", HELP_SENTENCE),
                                  (None, "Return", HELP_SENTENCE),
                                  ("shift+Tab", "space", contact)):
            keys(*[k for k in (move, press) if k])
            at = orca.wait_to_say([text], at, f"{press} on a help button")
            note(f"{press} on a help button is followed by {text[:40]!r}...")


if __name__ == "__main__":
    e2e.main()
