"""Drives the built program on a real desktop: X clicks through xdotool, window closes
through the window manager (wmctrl), label texts and control places read over AT-SPI, and
sound recorded from the test sink's monitor with parec.

Each test runs inside scripts/with-desktop, which provides the X server, the window manager,
the session and accessibility buses and the sound server with its null sink.
"""

import argparse
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

ANSWERS = [
    "YES",
    "Signs point to yes",
    "It is decidedly so",
    "Ask again later",
    "Outlook not so good",
    "My sources say no",
    "Don't count on it",
    "As I see it, yes",
]
# One tone for each answer's sound file, n.wav -> TONES[n - 1]. No tone is near a whole
# multiple of another, so a harmonic can't be taken for the wrong answer.
TONES = [500, 620, 740, 870, 1010, 1170, 1350, 1550]
TONE_SECONDS = 2.5
# The sound server's own rate, at which the C++ tests and the benchmark record too.
RATE = 44100

HELP_SENTENCE = (
    "All you have to do is speak and at the same time to let the Zarvolt know you are "
    "speaking you must click the Zarvolt with your mouse."
)

ZARVOLT = None  # the program under test, from --zarvolt
SETTINGS = {}  # the build settings it was made with: "notice" and "email"

# How many of the X server's pixels make one of the program's: the desktop's scale, set by
# QT_SCALE_FACTOR or by the X resource Xft.dpi (scripts/with-desktop's ZARVOLT_XFT_DPI).
# The accessibility bus reports places in the program's pixels.
SCALE = (float(os.environ.get("QT_SCALE_FACTOR") or 1)
         * float(os.environ.get("ZARVOLT_XFT_DPI") or 96) / 96)

# The desktop scripts/with-desktop made.
WM = os.environ.get("ZARVOLT_WM") or "openbox"
# Under a Wayland compositor nested in the X server (weston, mutter-wayland, kwin-wayland) the
# pointer is the compositor's, which takes it from the outer X server, where it also draws
# what it shows.
INPUT_DISPLAY = os.environ.get("ZARVOLT_INPUT_DISPLAY")
# weston is the one manager that never tells an X window where it put it.
PLACE_UNKNOWN = WM == "weston"
# The answer and help windows belong to the ball window, and so stay above it, where the manager
# lets them open where they ask; weston's Xwayland places such windows itself.
OWNED = WM != "weston"


def main():
    """Runs the calling module's tests; takes --zarvolt PATH before unittest's own options."""
    global ZARVOLT
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zarvolt", required=True)
    parser.add_argument("--notice")
    parser.add_argument("--email")
    args, rest = parser.parse_known_args()
    ZARVOLT = os.path.abspath(args.zarvolt)
    SETTINGS.update(notice=args.notice, email=args.email)
    for var in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "ZARVOLT_TEST_SINK"):
        if not os.environ.get(var):
            sys.exit(f"{var} is not set: run this test inside scripts/with-desktop")
    # A program that hangs should fail a test in seconds, not stall every call for long.
    Atspi.set_timeout(3000, 15000)
    watch_the_desktop()
    watch_the_bound()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


def note(text):
    # On stderr, where unittest writes, so the two stay in order.
    print(f"  checked: {text}", file=sys.stderr, flush=True)


# --- how busy the machine is -----------------------------------------------------------------

# The programs under test, by pid, whose waits for a processor a timeout reports.
WATCHED = {}


def processor_times(pid):
    """The seconds the process's threads have run, and waited runnable for a processor."""
    ran = waited = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                fields = f.read().split()
            ran, waited = ran + int(fields[0]), waited + int(fields[1])
    except (OSError, IndexError, ValueError):
        pass  # gone, or a thread gone in between
    return ran / 1e9, waited / 1e9


def watch_the_desktop():
    """Watches the processes of the desktop the test runs in (its X server, window manager,
    buses and sound server), which scripts/with-desktop started before the test."""
    top = os.getppid()
    try:
        with open(f"/proc/{top}/cmdline", "rb") as f:
            if b"with-desktop" not in f.read():
                return
    except OSError:
        return
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            # The name may hold spaces and brackets; the fields after it do not.
            name, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:]
            parents[int(entry)] = (int(rest.split()[1]), name)
        except (OSError, ValueError):
            pass  # not a process, or gone
    ours = {top}
    for _ in range(4):  # a compositor's Xwayland, the accessibility bus under the session bus
        ours |= {pid for pid, (parent, _) in parents.items() if parent in ours}
    for pid in ours - {top, os.getpid()}:
        WATCHED[pid] = parents[pid][1]


def machine_now():
    """What machine_note compares with later."""
    watched = dict(WATCHED)
    watched[os.getpid()] = "the test"
    return time.monotonic(), {pid: (what, processor_times(pid)) for pid, what in watched.items()}


def machine_note(since):
    """How the machine served the test since an earlier machine_now(): how long the program
    and the test waited for a processor while they could have run, the load and a round trip
    to the X server; and whether that makes the machine the cause of a wait that ran out."""
    start, before = since
    seconds = time.monotonic() - start
    waits = []
    for pid, (what, (ran0, waited0)) in before.items():
        ran, waited = processor_times(pid)
        waits.append((waited - waited0, ran - ran0, what))
    try:
        t = time.monotonic()
        subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                       timeout=60)
        x_trip = f"{time.monotonic() - t:.2f} s"
    except (OSError, subprocess.TimeoutExpired):
        x_trip = "over 60 s"
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    waits.sort(reverse=True)
    busy = [f"{what} waited {w:.1f} s for a processor and ran {r:.1f} s"
            for w, r, what in waits[:4] if w >= 0.05 or r >= 0.05]
    figures = "; ".join(busy) if busy else "no process of the desktop ran or waited to run"
    longest = waits[0][0] if waits else 0
    verdict = ("the machine was too busy: the cause is the machine, not the program"
               if longest >= seconds / 4 else
               "the processors were there for the program and the test: the machine's load is "
               "not the cause")
    return (f"in those {seconds:.1f} s {figures}; load average {load} with "
            f"{len(os.sched_getaffinity(0))} processor(s) for this test; a round trip to the "
            f"X server now takes {x_trip}: {verdict}")


class OutOfTime(BaseException):
    """The test's time is up: no wait or clean-up that expects a failure may take it for one
    of its own."""


def watch_the_bound():
    """Fails the running test, saying how busy the machine was, shortly before CTest would stop
    it without a word at its TIMEOUT (ZARVOLT_TEST_TIMEOUT)."""
    bound = float(os.environ.get("ZARVOLT_TEST_TIMEOUT") or 0)
    if bound <= 0:
        return
    since = machine_now()
    # Room for a call into the accessibility bus, which may hold the test up to 15 s.
    fire = max(1, int(bound - max(20, bound / 10)))

    def ran_out(signum, frame):
        raise OutOfTime(f"the test has run {fire} s of the {bound:.0f} s it may take; "
                        + machine_note(since))
    signal.signal(signal.SIGALRM, ran_out)
    signal.alarm(fire)


def poll(predicate, timeout, interval):
    """What predicate returns once it returns something true within the time, or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(interval)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something true, which it then returns. A wait that
    runs out says how busy the machine was meanwhile."""
    since = machine_now()
    value = poll(predicate, timeout, interval)
    if not value:
        raise AssertionError(f"timed out after {timeout}s waiting for {what}; "
                             + machine_note(since))
    return value


def becomes(predicate, seconds, interval=0.05):
    """Whether predicate turns true within the time."""
    try:
        return bool(poll(predicate, seconds, interval))
    except AssertionError:
        return False


def holds_for(predicate, seconds, interval=0.05):
    """Whether predicate stays true for the whole time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


def run(*argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


# --- the Wine prefix -------------------------------------------------------------------------


def make_prefix(root, about_text="About Zarvolt, written by the test.\n", seconds=TONE_SECONDS):
    """A Wine prefix whose Windows folder holds eight tones, n.wav at TONES[n - 1]."""
    windows = os.path.join(root, "drive_c", "windows")
    os.makedirs(windows, exist_ok=True)
    for n, freq in enumerate(TONES, start=1):
        run("sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
            os.path.join(windows, f"{n}.wav"), "synth", str(seconds), "sine", str(freq),
            "vol", "0.5")
    if about_text is not None:
        with open(os.path.join(windows, "zarvolt.txt"), "w") as f:
            f.write(about_text)
    return root


# --- geometry --------------------------------------------------------------------------------


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h

    def __repr__(self):
        return f"({self.x}, {self.y}, {self.w}x{self.h})"

    def contains(self, px, py):
        return self.x <= px < self.x + self.w and self.y <= py < self.y + self.h

    def center(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def intersect(self, other):
        x0, y0 = max(self.x, other.x), max(self.y, other.y)
        x1 = min(self.x + self.w, other.x + other.w)
        y1 = min(self.y + self.h, other.y + other.h)
        return Rect(x0, y0, max(0, x1 - x0), max(0, y1 - y0))

    def empty(self):
        return self.w <= 0 or self.h <= 0


# KWin with Breeze takes clicks up to 14 pixels outside a window's sides and bottom for
# itself, to resize it by (even a window that cannot be resized); a click meant for the
# window below keeps clear of them.
CLEAR_OF_WINDOWS = 16


def free_point(area, avoid, margin=4, windows=()):
    """A point of area at least margin pixels inside it and away from every rectangle in
    avoid, and clear of the other windows in windows, preferring the middle."""
    cx, cy = area.center()
    candidates = [(x, y)
                  for x in range(area.x + margin, area.x + area.w - margin, 3)
                  for y in range(area.y + margin, area.y + area.h - margin, 3)]
    candidates.sort(key=lambda p: (p[0] - cx) ** 2 + (p[1] - cy) ** 2)
    keep_off = [(r, margin) for r in avoid] + [(r, CLEAR_OF_WINDOWS) for r in windows]
    for x, y in candidates:
        if not any(Rect(r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m).contains(x, y)
                   for r, m in keep_off):
            return x, y
    raise AssertionError(f"no free point in {area} away from {avoid} and clear of {windows}")


# --- X ---------------------------------------------------------------------------------------


def x_windows(pid):
    """The program's top-level X windows that are mapped, as {xid: title}."""
    try:
        out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "")
    except subprocess.CalledProcessError:
        return {}  # xdotool exits 1 when nothing matches
    windows = {}
    for xid in out.split():
        try:
            windows[int(xid)] = run("xdotool", "getwindowname", xid).rstrip("\n")
        except subprocess.CalledProcessError:
            pass  # gone in between
    return windows


def x_client_rect(xid):
    info = run("xwininfo", "-id", str(xid))
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return Rect(int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))


def x_outer_rect(xid):
    """The client rectangle grown by the window manager's frame."""
    client = x_client_rect(xid)
    out = run("xprop", "-id", str(xid), "_NET_FRAME_EXTENTS")
    if "=" not in out:
        return client
    left, right, top, bottom = (int(v) for v in out.split("=")[1].split(","))
    return Rect(client.x - left, client.y - top, client.w + left + right, client.h + top + bottom)


def size_actions(xid):
    """The resize and maximise actions the window manager offers on the window, or None where
    it names no actions at all (weston)."""
    out = run("xprop", "-id", str(xid), "_NET_WM_ALLOWED_ACTIONS")
    if "=" not in out:
        return None
    return [action for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ")
            if action in out]


def offers_minimise(xid):
    """Whether the window manager offers to minimise the window, and so draws a box for it."""
    return "_NET_WM_ACTION_MINIMIZE" in run("xprop", "-id", str(xid), "_NET_WM_ALLOWED_ACTIONS")


def wm_state(xid):
    """The window's state as its manager sets it (WM_STATE): Normal, Iconic or Withdrawn."""
    out = run("xprop", "-id", str(xid), "WM_STATE")
    return out.split("window state:", 1)[1].split()[0] if "window state:" in out else "unset"


def iconic(xid):
    """Whether the manager holds the window minimised."""
    try:
        return wm_state(xid) == "Iconic" or "_NET_WM_STATE_HIDDEN" in run(
            "xprop", "-id", str(xid), "_NET_WM_STATE")
    except subprocess.CalledProcessError:
        return False  # gone


def window_under(x, y):
    """The top-level window under screen position x, y: the window manager's frame around
    a client window."""
    out = run("xdotool", "mousemove", str(x), str(y), "getmouselocation", "--shell")
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WINDOW"])


def x_frame(xid):
    """The child of the root window that holds xid (its frame, once managed)."""
    while True:
        tree = run("xwininfo", "-tree", "-id", str(xid))
        parent = int(tree.split("Parent window id:")[1].split()[0], 16)
        root = int(tree.split("Root window id:")[1].split()[0], 16)
        if parent == root:
            return xid
        xid = parent


def expect_over(x, y, expect_xid, what):
    """Makes sure the pointer at x, y is over that window, so a click can't land on another
    window by mistake."""
    under = window_under(x, y)
    if under not in (expect_xid, x_frame(expect_xid)):
        raise AssertionError(f"{what}: ({x}, {y}) is over window {under:#x}, "
                             f"not {expect_xid:#x}")


def pointer(*steps):
    """Runs xdotool's pointer steps on the display whose pointer the windows get."""
    if INPUT_DISPLAY:
        # weston moves its pointer by the outer pointer's motion, within its screen: from
        # the far corner to the near one puts both at 0, 0, and from there they agree.
        # mutter and KWin follow the outer pointer where it is.
        subprocess.run(["xdotool", "mousemove", "9999", "9999", "mousemove", "0", "0", *steps],
                       check=True, env=dict(os.environ, DISPLAY=INPUT_DISPLAY))
    else:
        run("xdotool", *steps)


def click_at(x, y, expect_xid=None, what="the click", button=1, repeat=1, delay_ms=100):
    """A real click at screen position x, y, with the left button unless told; repeat clicks
    follow one another delay_ms apart. With expect_xid, first makes sure the pointer is over
    that window (where the pointer is the X server's own)."""
    if expect_xid is not None and not INPUT_DISPLAY:
        expect_over(x, y, expect_xid, what)
    pointer("mousemove", str(x), str(y),
            "click", "--repeat", str(repeat), "--delay", str(delay_ms), str(button))


def drag(start, end, expect_xid=None, what="the drag", steps=1):
    """The left button pressed at the screen position start, moved to end in steps, and
    released there."""
    if expect_xid is not None and not INPUT_DISPLAY:
        expect_over(*start, expect_xid, what)
    moves = []
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        moves += ["mousemove", str(x), str(y), "sleep", "0.1"]
    # At a hand's pace: a nested compositor passes each step on through its Xwayland to
    # the window manager, which starts moving the window only once it has the press.
    pointer("mousemove", *map(str, start), "sleep", "0.1", "mousedown", "1", "sleep", "0.3",
            *moves, "sleep", "0.3", "mouseup", "1")


def title_bar_point(xid):
    """A point on the title bar the window manager draws above the window, clear of its
    buttons: left of the middle, where the caption's own text may be."""
    client, outer = x_client_rect(xid), x_outer_rect(xid)
    # weston declares no frame; its title bar is right above the window.
    bar = client.y - outer.y if outer.y < client.y else 28
    return client.x + client.w * 2 // 5, client.y - bar // 2


def drag_by_title(xid, dx, dy, what):
    """Drags the window by its title bar as a user does, by dx, dy; returns its outer
    rectangle once it has moved there."""
    # No hand reaches for a title bar the moment its window appears. weston goes on showing a
    # closed pop-up menu for a moment, over what was under it, and takes the press there.
    time.sleep(1.5 if WM == "weston" else 0.3)
    before = x_outer_rect(xid)
    x, y = title_bar_point(xid)
    drag((x, y), (x + dx, y + dy), what=what, steps=4)
    def moved():
        now = x_outer_rect(xid)
        return now if (now.x, now.y) == (before.x + dx, before.y + dy) else None
    if not becomes(moved, 5):
        raise AssertionError(f"{what}: dragging the title bar at ({x}, {y}) by ({dx}, {dy}) "
                             f"left the window at {x_outer_rect(xid)}, not at "
                             f"({before.x + dx}, {before.y + dy}) from {before}")
    return moved()


def override_redirect(xid):
    """Whether the window is one the window manager leaves alone: a pop-up menu."""
    return "Override Redirect State: yes" in run("xwininfo", "-id", str(xid))


def popups(pid):
    """The program's mapped pop-up windows, as {xid: client rectangle}."""
    found = {}
    for xid in x_windows(pid):
        try:
            if override_redirect(xid):
                found[xid] = x_client_rect(xid)
        except subprocess.CalledProcessError:
            pass  # gone in between
    return found


def pointer_away():
    """Puts the pointer in the screen's far corner, out of what a test reads off the screen:
    weston draws it into the picture."""
    run_env = dict(os.environ, DISPLAY=INPUT_DISPLAY or os.environ["DISPLAY"])
    subprocess.run(["xdotool", "mousemove", "9999", "9999"], check=True, env=run_env)
    if INPUT_DISPLAY:
        time.sleep(0.3)  # for weston to draw it there


def stacking():
    """The managed windows from bottom to top, as the window manager lists them; weston lists
    none, and there it is the order of their frames in the X server."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    if "#" in out:
        return [int(v, 16) for v in out.split("#", 1)[1].replace(",", " ").split()]
    if WM != "weston":
        return []
    tree = run("xwininfo", "-root", "-children")
    # xwininfo lists the root's children top to bottom; a frame's client is its child.
    order = []
    for line in tree.splitlines():
        line = line.strip()
        if not line.startswith("0x"):
            continue
        frame = int(line.split()[0], 16)
        try:
            kids = run("xwininfo", "-children", "-id", str(frame))
        except subprocess.CalledProcessError:
            continue  # gone in between: weston frames each showing of a window anew
        for kid in kids.splitlines():
            kid = kid.strip()
            if kid.startswith("0x") and "\"" in kid:
                order.append(int(kid.split()[0], 16))
    return order[::-1]


def wm_close(xid):
    """Closes a window the way its close box does: the window manager asks it to close."""
    run("wmctrl", "-i", "-c", hex(xid))


# --- AT-SPI ----------------------------------------------------------------------------------


def _fresh(acc):
    # The client library caches names and states; the program's labels change under us.
    try:
        acc.clear_cache()
    except Exception:
        pass
    return acc


def name(acc):
    return _fresh(acc).get_name()


def name_or_none(acc):
    """The name, or None when the program does not answer."""
    try:
        return name(acc)
    except GLib.Error:
        return None


def role(acc):
    return acc.get_role_name()


def states(acc):
    return {s.value_nick for s in _fresh(acc).get_state_set().get_states()}


def extents(acc):
    """The place and size on the screen, in the X server's pixels."""
    e = acc.get_extents(Atspi.CoordType.SCREEN)
    return Rect(round(e.x * SCALE), round(e.y * SCALE), round(e.width * SCALE),
                round(e.height * SCALE))


def children(acc):
    _fresh(acc)
    return [c for c in (acc.get_child_at_index(i) for i in range(acc.get_child_count())) if c]


def descendants(acc):
    for child in children(acc):
        yield child
        yield from descendants(child)


def find(acc, role_name, text=None, timeout=5.0):
    """The first descendant with that role (and name, if given)."""
    def look():
        for d in descendants(acc):
            if role(d) == role_name and (text is None or name(d) == text):
                return d
        return None
    label = f"{role_name} {text!r}" if text is not None else role_name
    return wait_until(look, timeout, f"a {label} in {name(acc)!r}")


# --- the program -----------------------------------------------------------------------------


class Zarvolt:
    """One run of the program with its own Wine prefix and PATH."""

    def __init__(self, prefix, extra_path=None, env=None, screen_reader=False):
        """With screen_reader, the program joins the accessibility bus as it does for a user
        whose screen reader runs; otherwise it is told to join it regardless."""
        self.workdir = tempfile.mkdtemp(prefix="zarvolt-run-")
        environment = dict(os.environ)
        environment.update(env or {})
        environment["WINEPREFIX"] = prefix
        if screen_reader:
            environment.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        else:
            environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if environment.get("WAYLAND_DISPLAY"):
            # In a Wayland session the program itself chooses to go through Xwayland.
            environment.pop("QT_QPA_PLATFORM", None)
        else:
            environment["QT_QPA_PLATFORM"] = "xcb"
        if extra_path:
            environment["PATH"] = extra_path + os.pathsep + environment["PATH"]
        self.log_path = os.path.join(self.workdir, "zarvolt.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([ZARVOLT], env=environment, stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        cwd=self.workdir)
        self.pid = self.process.pid
        WATCHED[self.pid] = "zarvolt"
        self.app = wait_until(self._find_app, 15, "the program on the accessibility bus")

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError(f"zarvolt exited with {self.process.returncode} at start:\n"
                                 + self.output())
        # Qt's GTK platform theme, which a GNOME or Xfce desktop loads, brings GTK's own
        # accessibility bridge: the process is then a second, empty application, "gtk".
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if (app is not None and app.get_process_id() == self.pid
                        and app.get_toolkit_name() == "Qt"):
                    return app
            except Exception:
                pass  # an application that just went away
        return None

    def output(self):
        self.log.flush()
        with open(self.log_path) as f:
            return f.read()

    def stop(self):
        WATCHED.pop(self.pid, None)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    # windows

    def windows(self, title):
        """The program's accessible top-level windows with that caption, open or hidden."""
        return [w for w in children(self.app) if name(w) == title]

    def window(self, title, holding=None, timeout=5.0):
        """The one open window with that caption (and a descendant named holding, to tell
        apart the two windows captioned "Zarvolt")."""
        def look():
            for w in self.windows(title):
                if holding is None or any(name(d) == holding for d in descendants(w)):
                    return w
            return None
        return wait_until(look, timeout, f"a window {title!r}")

    def xid(self, window):
        """The X window behind an accessible window: the mapped one with the same caption
        and client rectangle."""
        return wait_until(lambda: self._mapped_xid(window), 5,
                          f"the X window of {name(window)!r} at {extents(window)}")

    def _mapped_xid(self, window):
        rect = extents(window)
        for xid, title in x_windows(self.pid).items():
            if title == name(window):
                r = x_client_rect(xid)
                if PLACE_UNKNOWN:
                    # weston never tells a window where it put it, so the program's idea
                    # of its place is not the server's; its size is.
                    r.x, r.y = rect.x, rect.y
                # At a scale between whole ones the program's pixels fall between the server's.
                if all(abs(a - b) < SCALE for a, b in zip((r.x, r.y, r.w, r.h),
                                                         (rect.x, rect.y, rect.w, rect.h))):
                    return xid
        return None

    def xid_of(self, window):
        """The X window behind an accessible window, mapped or not: the one with the same
        caption and size."""
        rect = extents(window)
        out = run("xdotool", "search", "--all", "--pid", str(self.pid), "--name", "")
        for xid in map(int, out.split()):
            try:
                title = run("xdotool", "getwindowname", str(xid)).rstrip("\n")
                r = x_client_rect(xid)
            except subprocess.CalledProcessError:
                continue
            if title == name(window) and abs(r.w - rect.w) < SCALE and abs(r.h - rect.h) < SCALE:
                return xid
        raise AssertionError(f"no X window for {name(window)!r} at {rect}")

    def mapped(self, window):
        """Whether the window is visible on the screen, as far as the X server knows."""
        return self._mapped_xid(window) is not None

    def visible(self, window):
        return "showing" in states(window) and self.mapped(window)

    def on_screen(self, acc, window):
        """Where a control of window is on the screen: its accessible extents, moved by as
        much as the program's idea of the window's place is off (under weston)."""
        rect, seen, real = extents(acc), extents(window), x_client_rect(self.xid(window))
        return Rect(rect.x + real.x - seen.x, rect.y + real.y - seen.y, rect.w, rect.h)

    def click(self, acc, window, what=None):
        """Clicks the middle of an accessible control of window."""
        x, y = self.on_screen(acc, window).center()
        click_at(x, y, self.xid(window), what or f"click on {name(acc)!r}")

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"zarvolt still runs {timeout}s after that:\n"
                                 + self.output()) from None

    # the ball window

    def open_ball(self):
        """From the title window, a click on its background; returns the ball window."""
        title = self.window("Zarvolt", holding="Version 2")
        labels = [self.on_screen(d, title) for d in descendants(title) if role(d) == "label"]
        x, y = free_point(self.on_screen(title, title), labels)
        click_at(x, y, self.xid(title), "click on the title window's background")
        # A bound for a busy machine: a sanitized program on two loaded cores may take seconds.
        return wait_until(lambda: self._ball_if_visible(), 15, "the ball window")

    def _ball_if_visible(self):
        for w in self.windows("Zarvolt"):
            if any(role(d) == "menu bar" for d in descendants(w)) and self.visible(w):
                return w
        return None

    def prompt(self, ball):
        return find(ball, "label", "Speak. Zarvolt will hear you.")

    def ball_point(self, ball):
        """A point on the ball picture: in the client area below the menu bar, clear of
        the prompt line and of every other window of the program on the screen."""
        prompt = self.prompt(ball)
        area = self.on_screen(prompt.get_parent(), ball)
        controls = [self.on_screen(prompt, ball), self.on_screen(find(ball, "menu bar"), ball)]
        others = []
        for title in ("The Answer Is", "Help"):
            for w in self.windows(title):
                if self.mapped(w):
                    others.append(x_outer_rect(self.xid(w)))
        return free_point(area, controls, margin=6, windows=others)

    def ask(self, ball):
        self.ask_with(ball)

    def ask_with(self, ball, button=1):
        """A click on the ball, with the left button unless told."""
        x, y = self.ball_point(ball)
        click_at(x, y, self.xid(ball), "click on the ball", button=button)

    def menu(self, ball, item):
        """Options -> item, with real clicks; returns the item."""
        options = find(ball, "menu item", "Options")
        since = machine_now()
        self.click(options, ball, "click on the Options menu")
        entry = find(options, "menu item", item)
        if not becomes(lambda: "showing" in states(entry) and not extents(entry).empty(), 5):
            raise AssertionError(f"a click on Options at {self.on_screen(options, ball)} did "
                                 f"not leave the menu open to click {item!r}; the program's "
                                 f"windows are {x_windows(self.pid)}; " + machine_note(since))
        # The menu is a window the program places itself, where it thinks the ball window is.
        x, y = extents(entry).center()
        click_at(x, y)
        wait_until(lambda: "showing" not in states(entry), 5, "the Options menu to close")
        # The pop-up holds the pointer until it is unmapped; a press before that only closes it.
        wait_until(lambda: not popups(self.pid), 5, "the Options menu's pop-up to be unmapped")
        return entry

    def write_help_texts(self, help_window):
        """Clicks "E-Mail Author" and then "Help", each once its text is written, yielding
        the caption of the button and the text it wrote."""
        for caption, text in (("E-Mail Author", f"Send mail to {SETTINGS['email']}"),
                              ("Help", HELP_SENTENCE)):
            self.click(find(help_window, "push button", caption), help_window,
                       f"click on {caption!r}")
            label = find(help_window, "label")
            wait_until(lambda: name(label) == text, 5, f"{caption!r} to write its text")
            yield caption, text

    def answer_window(self):
        return self.window("The Answer Is")

    def answer_text(self):
        return name(find(self.answer_window(), "label"))


# --- sound -----------------------------------------------------------------------------------


class Recorder:
    """Records the test sink's monitor, from start to stop, as 16-bit mono samples.

    An idle null sink renders nothing, so its monitor would only deliver data while
    something plays; a stream of zeros keeps the sink running, which makes the recording
    a steady timeline in which silence is there to be measured."""

    def __init__(self):
        sink = os.environ["ZARVOLT_TEST_SINK"]
        stream_format = ["--raw", "--format=s16le", f"--rate={RATE}", "--channels=1"]
        self.keep_running = subprocess.Popen(["pacat", *stream_format, "-d", sink, "/dev/zero"],
                                             stdout=subprocess.DEVNULL)
        self.process = subprocess.Popen(["parec", *stream_format, "--latency-msec=20",
                                         "-d", sink + ".monitor"], stdout=subprocess.PIPE)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        wait_until(lambda: self.mark() > RATE // 10, 10, "the recording to start")

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def mark(self):
        with self.lock:
            return len(self.data) // 2

    def since(self, mark):
        with self.lock:
            end = len(self.data) // 2
            return list(struct.unpack(f"<{end - mark}h", bytes(self.data[mark * 2:end * 2])))

    def listen(self, seconds):
        """What the sink plays during the next seconds."""
        mark = self.mark()
        time.sleep(seconds)
        return self.since(mark)

    def hear(self, start_within=2.0, seconds=0.6, since=None):
        """The answer whose tone starts playing within start_within seconds, heard over
        the following seconds; None when all stays quiet. Both are taken on the recording's
        own timeline, from the sound's first loud moment: a test woken late on a busy machine
        still hears the tone from its start. The seconds count from now, or from an earlier
        mark of the recording."""
        window = RATE // 50
        at = start = self.mark() if since is None else since
        bound = time.monotonic() + start_within + 10
        onset = None
        while onset is None:
            if time.monotonic() > bound:
                raise AssertionError("the recording of the test sink stopped")
            time.sleep(0.05)
            samples = self.since(at)
            whole = len(samples) // window * window
            onset = next((at + i for i in range(0, whole, window)
                          if rms(samples[i:i + window]) >= SILENCE_RMS), None)
            at += whole
            if onset is None and at - start >= start_within * RATE:
                return None
        end = onset + int(seconds * RATE)
        wait_until(lambda: self.mark() >= end, seconds + 10, "the recording to go on")
        return heard(self.since(onset)[:end - onset])

    def wait_for_silence(self, timeout=8.0):
        """Waits until the sink plays nothing, so that what is heard next is new."""
        wait_until(lambda: rms(self.listen(0.3)) < SILENCE_RMS, timeout,
                   "the test sink to go quiet", interval=0)

    def stop(self):
        for process in (self.process, self.keep_running):
            if process.poll() is None:
                process.kill()
            process.wait()
        self.reader.join(5)
        self.process.stdout.close()


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def tone_powers(samples):
    """The power of each of TONES in samples (Goertzel)."""
    powers = []
    for freq in TONES:
        coeff = 2 * math.cos(2 * math.pi * freq / RATE)
        s1 = s2 = 0.0
        for x in samples:
            s1, s2 = x + coeff * s1 - s2, s1
        powers.append(s1 * s1 + s2 * s2 - coeff * s1 * s2)
    return powers


SILENCE_RMS = 200  # the tones are at half scale, an RMS of about 11,000


def heard(samples):
    """Which answer's tone the samples hold: its number 1 to 8, or None for silence.
    Fails when no single tone stands out, as when two sounds play at once."""
    if len(samples) < RATE // 4:
        raise AssertionError(f"the recording holds only {len(samples)} samples")
    level = rms(samples)
    if level < SILENCE_RMS:
        return None
    powers = tone_powers(samples)
    best = max(range(8), key=lambda i: powers[i])
    share = powers[best] / sum(powers)
    if share < 0.9:
        shares = ", ".join(f"{TONES[i]} Hz {p / sum(powers):.0%}" for i, p in enumerate(powers))
        raise AssertionError(f"no single answer tone in the recording (RMS {level:.0f}): {shares}")
    return best + 1



# --- keyboard and screen -----------------------------------------------------------------------


def keys(*names):
    """Real key presses, each pressed and released, to the window with the keyboard focus."""
    run("xdotool", "key", "--delay", "120", *names)


def screen_pixels(rect, xid=None):
    """The screen's pixels in rect, as rows of (r, g, b). In a Wayland session the picture is
    on the X server the compositor draws into, not on its Xwayland. With xid, once the screen
    there shows what that window holds: a compositing manager may show a window, or a change
    in it, a while after the program has drawn it. Without, once the screen there is still."""
    env = dict(os.environ, DISPLAY=INPUT_DISPLAY or os.environ["DISPLAY"])
    crop = ["-crop", f"{rect.w}x{rect.h}+{rect.x}+{rect.y}", "+repage", "-depth", "8", "rgb:-"]
    if xid is not None:
        client = x_client_rect(xid)
        inside = ["-crop", f"{rect.w}x{rect.h}+{rect.x - client.x}+{rect.y - client.y}",
                  *crop[2:]]
    raw = None
    for _ in range(25):
        shot = subprocess.run(["import", "-window", "root", *crop], env=env, check=True,
                              capture_output=True).stdout
        if xid is None:
            settled = shot == raw
        else:
            own = subprocess.run(["import", "-window", str(xid), *inside], check=True,
                                 capture_output=True).stdout
            settled = shot == own
        raw = shot
        if settled:
            break
        time.sleep(0.2)
    if len(raw) != rect.w * rect.h * 3:
        raise AssertionError(f"a screenshot of {rect} gave {len(raw)} bytes")
    pixels = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    return [pixels[row * rect.w:(row + 1) * rect.w] for row in range(rect.h)]


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The contrast ratio of two colours, 1 (none) to 21 (black on white)."""
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def focused(acc):
    return "focused" in states(acc)


def press_action(acc):
    """Does the control's press action over AT-SPI, as an assistive tool would."""
    action = acc.get_action_iface()
    if action is None:
        raise AssertionError(f"{name(acc)!r} has no action interface")
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    if "Press" not in names and "press" not in names:
        raise AssertionError(f"{name(acc)!r} has no press action, only {names}")
    index = names.index("Press") if "Press" in names else names.index("press")
    if not action.do_action(index):
        raise AssertionError(f"the press action of {name(acc)!r} failed")
