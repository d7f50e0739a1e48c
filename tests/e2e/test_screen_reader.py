"""The program with a real screen reader: Orca, run in the test desktop with its speech going
to speech-dispatcher and from there to a silent sound device. What Orca says is read from its
debug log, where it writes each utterance as SPEECH OUTPUT: '...'."""

import os
import re
import signal
import socket
import subprocess
import tempfile
import time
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
# How long Orca must have taken in nothing before all it says of an action is counted: well
# over the time it takes to read a window, and over the moment the program waits for a change
# of the active window to settle.
QUIET_SECONDS = 1.5
PROMPT = "Speak. Zarvolt will hear you."
# How long to wait for another user of Orca to finish.
OTHER_ORCA_SECONDS = 180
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


def own_process_view():
    """The command that runs a program seeing no process but its own and its children's: a
    process namespace of its own (through a user namespace where the user is not root), so
    that Orca's check for another Orca of the user finds none of another run's. None where
    the system allows no such namespace."""
    for argv in (["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"],
                 ["unshare", "--map-current-user", "--pid", "--fork", "--mount-proc",
                  "--kill-child"]):
        try:
            if subprocess.run(argv + ["true"], capture_output=True, timeout=30).returncode == 0:
                return argv
        except (OSError, subprocess.TimeoutExpired):
            pass
    return None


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
        # Orca allows one instance per user, and finds the others by their process names.
        # Where it cannot be given a view of its own processes, another run of this test, from
        # another build on the same machine, may hold it for a while.
        isolated = own_process_view()
        deadline = time.monotonic() + OTHER_ORCA_SECONDS
        while True:
            if not isolated and not e2e.becomes(lambda: not running_orcas(),
                                                deadline - time.monotonic(), interval=0.5):
                raise AssertionError(f"Orca already runs for this user (pid "
                                     f"{', '.join(running_orcas())}), another run's: it allows "
                                     f"one instance per user, and this machine allows no "
                                     f"process namespace to keep the two apart")
            self.process = None
            # Started here rather than by Orca's client, so that it ends with the test.
            self.speechd = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout",
                                             "0"], env=env, stdout=self.output,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            # An Orca that finds no speech-dispatcher starts one of its own, and ours then ends
            # at once: the desktop has room for one.
            socket_path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher",
                                       "speechd.sock")
            try:
                e2e.wait_until(lambda: self._running() and accepts(socket_path), 30,
                               "speech-dispatcher to take connections")
            except AssertionError:
                stop(self.speechd)
                self.output.close()
                raise
            self.process = subprocess.Popen((isolated or []) + [
                "orca", "--user-prefs", prefs, "--debug-file", self.log_path],
                env=env, stdout=self.output, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            try:
                e2e.wait_until(lambda: self._running() and "Screen reader on." in self.said(),
                               30, "Orca to start")
                return
            except AssertionError:
                # Another build's Orca may have started between the look above and this one,
                # which then ends at once: wait for that one too.
                retry = (not isolated and self.process.poll() is not None and running_orcas()
                         and time.monotonic() < deadline)
                # No test's clean-up knows of these yet; speech-dispatcher would stay for good.
                stop(self.process)
                stop(self.speechd)
                if not retry:
                    self.output.close()
                    raise

    def _running(self):
        for which, process in (("speech-dispatcher", self.speechd),
                               ("orca", self.process)):
            if process is not None and process.poll() is not None:
                self.output.flush()
                with open(self.output.name) as f:
                    raise AssertionError(f"{which} exited with {process.returncode}:"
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
        machine = e2e.machine_now()
        try:
            return e2e.wait_until(found, timeout, what)
        except AssertionError:
            raise AssertionError(f"Orca did not say {expected} for {what}; it said "
                                 f"{self.said()[since:]}; "
                                 + e2e.machine_note(machine)) from None

    def all_said(self, since, quiet=QUIET_SECONDS, timeout=30):
        """What Orca said after utterance number since, once it has been idle for quiet
        seconds: it writes to its debug log for every event it takes in, so a log that has
        stopped growing means it has handled all it was told."""
        def idle():
            self._running()
            size = os.path.getsize(self.log_path)
            return e2e.holds_for(lambda: os.path.getsize(self.log_path) == size, quiet)
        e2e.wait_until(idle, timeout, "Orca to fall silent", interval=0)
        return self.said()[since:]

    def stop(self):
        stop(self.process)
        stop(self.speechd)
        self.output.close()


def accepts(socket_path):
    """Whether a server listens on the Unix socket."""
    with socket.socket(socket.AF_UNIX) as client:
        try:
            client.connect(socket_path)
            return True
        except OSError:
            return False


def spoken(utterance, text):
    """Whether Orca said text as the utterance: it ends a sentence with a full stop of its own."""
    return utterance.rstrip() in (text, text + ".")


class ScreenReader(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.orca = Orca(os.path.join(tmp.name, "home"))
        self.addCleanup(self.orca.stop)
        self.program = e2e.Zarvolt(e2e.make_prefix(os.path.join(tmp.name, "prefix"),
                                                   seconds=0.3), screen_reader=True)
        self.addCleanup(self.program.stop)

    def assert_said_once(self, heard, text, gone, what):
        """text said exactly once in heard, and gone, the text it replaced, not at all."""
        self.assertEqual(sum(spoken(u, text) for u in heard), 1,
                         f"{what}: Orca said {text!r} other than once: {heard}")
        if gone not in (None, text):
            self.assertFalse(any(spoken(u, gone) for u in heard),
                             f"{what}: Orca said {gone!r}, which {text!r} replaced: {heard}")
        self.assertFalse(any(u.startswith("notification") for u in heard),
                         f"{what}: Orca named a kind before a text: {heard}")

    def click_ball(self, ball, hold):
        """A click on the ball, its button held down for hold seconds as a hand holds it."""
        x, y = self.program.ball_point(ball)
        e2e.expect_over(x, y, self.program.xid(ball), "the click on the ball")
        e2e.pointer("mousemove", str(x), str(y), "mousedown", "1", "sleep", str(hold),
                    "mouseup", "1")

    def test_speaks_each_answer_once(self):
        orca, program = self.orca, self.program
        title = ", ".join(["Zarvolt", "Version 2", e2e.SETTINGS["notice"]])
        at = orca.wait_to_say(["Zarvolt frame", title], 0, "the title window")
        note(f"the title window is read as 'Zarvolt frame', {title!r}")
        keys("Return")
        at = orca.wait_to_say(["Zarvolt push button", PROMPT], at, "the ball window")
        note("Enter opens the ball window, read as a push button 'Zarvolt' with the prompt")
        ball = program.window("Zarvolt", holding=PROMPT)
        button = find(ball, "push button", "Zarvolt")
        # (how the ask is made, where the answer window is before it: "hidden", "in front",
        # or "behind" the ball window, which has the keyboard)
        steps = [("Return", "hidden"),
                 ("a click", "in front"), ("a held click", "in front"), ("a click", "in front"),
                 ("a held click", "in front"), ("a click", "in front"),
                 ("the press action", "in front"), ("Return", "behind"), ("space", "behind"),
                 ("a held click", "hidden"), ("space", "hidden"), ("a click", "hidden")]
        answers = []
        old = None
        for how, before in steps:
            what = f"an ask by {how} with the answer window {before}"
            answer = next(iter(program.windows("The Answer Is")), None)
            since = len(orca.said())
            if before == "hidden" and answer and program.mapped(answer):
                keys("Escape")
                e2e.wait_until(lambda: not program.mapped(answer), 5, "Escape to hide it")
                orca.wait_to_say(["Zarvolt push button", PROMPT], since, "the ball again")
            elif before == "behind":
                # A click on the prompt line brings the ball window to the front and asks
                # nothing.
                program.click(program.prompt(ball), ball, "click on the prompt line")
                orca.wait_to_say(["Zarvolt push button", PROMPT], since, "the ball window")
                self.assertFalse(any(u.startswith("The Answer Is") for u in orca.all_said(since)),
                                 "a click on the prompt line brought the answer window up")
            since = len(orca.said())
            shown = None
            if how == "the press action":
                # An answer other than the one shown tells which of the two is read out.
                shown, since = self.press_for_a_new_answer(button, old)
            elif how.endswith("click"):
                self.click_ball(ball, 0.15 if how == "a held click" else 0)
            else:
                keys(how)
            e2e.wait_until(lambda: any(program.visible(w)
                                       for w in program.windows("The Answer Is")),
                           5, "the answer window")
            shown = shown or e2e.wait_until(program.answer_text, 5, "an answer")
            self.assertIn(shown, ANSWERS)
            expected = [shown] if before == "in front" else ["The Answer Is frame", shown]
            orca.wait_to_say(expected, since, what)
            heard = orca.all_said(since)
            self.assert_said_once(heard, shown, old, what)
            if not how.startswith(("Return", "space")):
                # The user has only clicked the ball, or pressed it from a screen reader.
                self.assertFalse(any(u.startswith("Zarvolt") or spoken(u, PROMPT)
                                     for u in heard),
                                 f"{what}: Orca read the ball window: {heard}")
            note(f"{what}: Orca said {heard}")
            answers.append(shown)
            old = shown
        note(f"Orca said each of the {len(answers)} answers once: {answers}")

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
        old = None
        for move, press, text in ((None, "Return", contact), ("Tab", "space", HELP_SENTENCE),
                                  (None, "Return", HELP_SENTENCE),
                                  ("shift+Tab", "space", contact)):
            since = len(orca.said())
            keys(*[k for k in (move, press) if k])
            what = f"{press} on a help button"
            orca.wait_to_say([text], since, what)
            heard = orca.all_said(since)
            self.assert_said_once(heard, text, old, what)
            note(f"{what}: Orca said {heard}")
            old = text
        help_window = program.window("Help")
        for caption, text in (("Help", HELP_SENTENCE), ("E-Mail Author", contact)):
            since = len(orca.said())
            what = f"a click on {caption!r}"
            program.click(find(help_window, "push button", caption), help_window, what)
            orca.wait_to_say([text], since, what)
            heard = orca.all_said(since)
            self.assert_said_once(heard, text, old, what)
            note(f"{what}: Orca said {heard}")
            old = text


if __name__ == "__main__":
    e2e.main()
