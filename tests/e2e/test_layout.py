"""The look on the desktop it runs on: each window at its place, the answer window back there
at every showing, every text whole, the pictures as fine as the screen, and the windows
matched to the menu entry. Run under each window manager, scale and font set-up that
tests/e2e/CMakeLists.txt lists."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest
import time

import zarvolt_e2e as e2e
from zarvolt_e2e import SCALE, descendants, find, name, note, role

# Outer top-left corner and outer width of each window in the design, in its pixels.
PLACES = {"title": (76, 115, 491), "ball": (172, 96, 290), "answer": (225, 97, 186),
          "help": (166, 131, 326)}
# The outer heights, the frame included; a window may be taller where it grows to hold a text.
HEIGHTS = {"title": 268, "ball": 326, "answer": 210, "help": 243}

BLACK, GREEN, NAVY = (0, 0, 0), (0, 128, 0), (0, 0, 128)

ASSETS = None  # forms/assets, from --assets
DESKTOP_ENTRY = None  # the menu entry, from --desktop-entry


class Screen:
    """What the screen shows now, read back from the X server that holds the picture."""

    def __init__(self):
        env = dict(os.environ, DISPLAY=e2e.INPUT_DISPLAY or os.environ["DISPLAY"])
        # A compositing manager (KWin, mutter) may still be fading a window in.
        out = None
        for _ in range(25):
            shot = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                                  env=env, check=True, capture_output=True).stdout
            if shot == out:
                break
            out = shot
            time.sleep(0.1)
        size = subprocess.run(["xdpyinfo"], env=env, check=True, capture_output=True,
                              text=True).stdout.split("dimensions:")[1].split()[0]
        self.width, self.height = (int(v) for v in size.split("x"))
        self.data = out

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.data[at:at + 3])

    def rows(self, rect):
        return [[self.pixel(x, y) for x in range(rect.x, rect.x + rect.w)]
                for y in range(rect.y, rect.y + rect.h)]

    def raw(self, rect):
        """The bytes of rect, row after row, as import writes a picture of that size."""
        starts = (3 * (y * self.width + rect.x) for y in range(rect.y, rect.y + rect.h))
        return b"".join(self.data[at:at + 3 * rect.w] for at in starts)


def near(a, b, tolerance=40):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# Tesseract's threads meet at every step of a reading, and on a busy machine each meeting waits
# for the scheduler to run them all: one reading of a title bar took 20 s on two loaded cores
# with its threads, and 1.3 s in one.
ONE_THREAD = dict(os.environ, OMP_THREAD_LIMIT="1")
# Ways of looking at a title bar for OCR, tried in turn.
CAPTION_VIEWS = (["-colorspace", "gray"], ["-colorspace", "gray", "-negate"],
                 ["-channel", "R", "-separate"], ["-channel", "B", "-separate"])


def ocr_form(text):
    """Text as OCR can tell it apart: letters and digits only, with no case, and I, l and 1
    taken as one."""
    kept = "".join(c for c in text.lower() if c.isalnum())
    # A capital I with serifs may read as "li" or "Il".
    return re.sub("i+", "i", kept.translate(str.maketrans("l1", "ii")))


def text_rows(rows, background):
    """The indices of the rows that hold anything but the background: text."""
    return [i for i, row in enumerate(rows) if any(not near(p, background) for p in row)]


class Layout(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.program = e2e.Zarvolt(e2e.make_prefix(tmp.name))
        self.addCleanup(self.program.stop)

    def outer(self, window):
        """The window's outer rectangle: its client area and the frame the manager says it
        drew. weston says nothing of its frame; there it is the client area."""
        return e2e.x_outer_rect(self.program.xid(window))

    def assert_at_place(self, window, which, when=""):
        x, y, width = PLACES[which]
        outer = self.outer(window)
        client = e2e.x_client_rect(self.program.xid(window))
        if e2e.PLACE_UNKNOWN:
            # weston draws its frame where the window asks its outer corner to be, so the
            # client area starts right below and right of the place, by the frame.
            self.assertTrue(0 <= client.x - x * SCALE <= 16 and 0 <= client.y - y * SCALE <= 40,
                            f"the {which} window's client area is at {client}, not framed at "
                            f"({x}, {y}) {when}")
        else:
            # A manager that draws a minimise box on the answer window, which asked for a close
            # box only, leaves its caption no room: the window is wider by about that box, and its
            # caption, read off the screen below, is whole.
            xid = self.program.xid(window)
            if which == "answer" and e2e.offers_minimise(xid):
                # A busy manager may name the box it offers a moment after framing the window.
                if e2e.becomes(lambda: self.outer(window).w > width * SCALE, 3):
                    outer, client = self.outer(window), e2e.x_client_rect(xid)
                top = outer.h - client.h
                self.assertTrue(width * SCALE < outer.w <= width * SCALE + top + 2 * SCALE,
                                f"the answer window is {outer.w} wide, where the manager draws "
                                f"a minimise box on it: not wider than {width} by about one "
                                f"box of {top} {when}")
                width = outer.w / SCALE
            # One of the program's pixels is more than one of the screen's at a scale above 1.
            # A window resized once mapped (the answer window, widened) may round its place
            # to the next of the screen's pixels at a scale between whole ones.
            self.assertTrue(abs(outer.x - x * SCALE) <= SCALE and abs(outer.y - y * SCALE) <= SCALE
                            and abs(outer.w - width * SCALE) < 2 * SCALE,
                            f"the {which} window is at {outer}, not at ({x}, {y}) {width} wide "
                            f"at scale {SCALE} {when}")
            self.assertGreaterEqual(outer.h, (HEIGHTS[which] - 1) * SCALE,
                                    f"the {which} window is {outer.h} high with its frame, lower "
                                    f"than {HEIGHTS[which]} at scale {SCALE} {when}")
            # The title window's texts fit in its design size with every font set-up tried, so
            # a window sized without its frame shows there.
            if which == "title":
                self.assertLessEqual(outer.h, (HEIGHTS[which] + 1) * SCALE,
                                     f"the title window is {outer.h} high with its frame, "
                                     f"higher than {HEIGHTS[which]} at scale {SCALE}")
        note(f"the {which} window is at its place: outer {outer}, client {client}, "
             f"{outer.h / SCALE - HEIGHTS[which]:+.0f} high")
        return client

    def assert_fixed(self, window, which):
        actions = e2e.size_actions(self.program.xid(window))
        if actions is None:
            return  # weston names no actions; its frame shows no maximise button either
        self.assertEqual(actions, [], f"the {which} window can be resized or maximised")

    def assert_caption_whole(self, window, which, caption):
        """The caption the window manager draws above the window reads whole, as read off
        the screen by OCR: a manager short of room shortens it ("The A…er Is"). A caption
        cut short fails the test but lets the other checks go on."""
        with self.subTest(caption=which):
            self.check_caption(window, which, caption)

    def check_caption(self, window, which, caption):
        e2e.pointer_away()
        self.drawn(window)
        client = e2e.x_client_rect(self.program.xid(window))
        outer = self.outer(window)
        # weston declares no frame; it draws its own title bar right above the window.
        top = outer.y if outer.y < client.y else max(0, client.y - 26)
        bar = f"{outer.w}x{client.y - top}+{outer.x}+{top}"
        env = dict(os.environ, DISPLAY=e2e.INPUT_DISPLAY or os.environ["DISPLAY"])
        readings = []
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "bar.ppm")
            # A window manager may still be drawing the window's frame.
            settled = None
            for _ in range(25):
                subprocess.run(["import", "-window", "root", "-crop", bar, "+repage", shot],
                               env=env, check=True)
                with open(shot, "rb") as f:
                    now = f.read()
                if now == settled:
                    break
                settled = now
                time.sleep(0.2)
            # Small light text on a coloured bar reads best from one channel or another,
            # taken large; a shortened caption reads in none of them.
            for view in CAPTION_VIEWS:
                page = os.path.join(tmp, "page.png")
                subprocess.run(["convert", shot, *view, "-filter", "Lanczos", "-resize", "400%",
                                "-normalize", page], check=True)
                reading = subprocess.run(["tesseract", page, "-", "--psm", "7"],
                                         capture_output=True, text=True, check=True,
                                         env=ONE_THREAD).stdout
                readings.append(reading.strip())
                if ocr_form(caption) in ocr_form(reading):
                    break
        self.assertIn(ocr_form(caption), ocr_form(readings[-1]),
                      f"the {which} window's caption does not read {caption!r} whole on the "
                      f"screen: OCR read {readings}")
        note(f"the {which} window's caption reads {readings[-1]!r} on the screen")

    def assert_texts_whole(self, window, which, backgrounds):
        """Each label's text lies wholly inside it: no text in its last rows, where a cut
        would leave part of a line, and the label clear of its window's bottom edge."""
        e2e.pointer_away()
        client = e2e.x_client_rect(self.program.xid(window))
        labels = [d for d in descendants(window) if role(d) == "label" and name(d)]
        self.assertTrue(labels, f"the {which} window shows no label")
        screen = self.drawn(window)
        for label in labels:
            text = name(label)
            rect = self.program.on_screen(label, window)
            background = backgrounds[text]
            self.assertTrue(client.x <= rect.x and rect.x + rect.w <= client.x + client.w and
                            client.y <= rect.y and rect.y + rect.h < client.y + client.h,
                            f"{text!r} at {rect} runs into the edge of its window at {client}")
            if SCALE != int(SCALE):
                # The label's edges fall between the screen's pixels; read only what is
                # wholly the label's.
                rect = e2e.Rect(rect.x + 1, rect.y + 1, rect.w - 2, rect.h - 2)
            rows = screen.rows(rect)
            found = text_rows(rows, background)
            self.assertTrue(found, f"no text shows in {text!r} at {rect}")
            # The label's last row, in the screen's pixels.
            edge = int(SCALE) if SCALE == int(SCALE) else 1
            self.assertLess(found[-1], rect.h - edge,
                            f"{text!r} has text in its last rows, cut off at its bottom: "
                            f"text in rows {found} of {rect.h}")
            note(f"{text[:30]!r} is whole: text in rows {found[0]} to {found[-1]} "
                 f"of {rect.h}")

    def drawn(self, window):
        """The screen once it shows what the window holds: a compositing manager may show a
        window some time after it is mapped. Where it never does, the screen as it is."""
        xid = self.program.xid(window)
        client = e2e.x_client_rect(xid)
        screen = None
        for _ in range(25):
            own = subprocess.run(["import", "-window", str(xid), "-depth", "8", "rgb:-"],
                                 check=True, capture_output=True).stdout
            screen = Screen()
            if screen.raw(client) == own:
                break
            time.sleep(0.2)
        return screen

    def test_places_and_texts(self):
        program = self.program
        title = program.window("Zarvolt", holding="Version 2")
        e2e.wait_until(lambda: program.visible(title), 5, "the title window to show")
        self.assert_at_place(title, "title")
        self.assert_fixed(title, "title")
        self.assert_caption_whole(title, "title", "Zarvolt")
        notice = next(name(d) for d in descendants(title) if role(d) == "label"
                      and name(d) not in ("Zarvolt", "Version 2"))
        self.assert_texts_whole(title, "title",
                                {"Zarvolt": GREEN, "Version 2": BLACK, notice: GREEN})

        ball = program.open_ball()
        self.assert_at_place(ball, "ball")
        self.assert_fixed(ball, "ball")
        self.assert_caption_whole(ball, "ball", "Zarvolt")
        self.assert_texts_whole(ball, "ball", {"Speak. Zarvolt will hear you.": GREEN})
        self.assert_picture_fine(ball)

        # Every showing of the answer window, first or again, puts it at the same place.
        first = None
        for showing in range(6):
            program.ask(ball)
            answer = e2e.wait_until(
                lambda: next((w for w in program.windows("The Answer Is")
                              if program.visible(w)), None), 5, "the answer window to show")
            client = self.assert_at_place(answer, "answer", f"at showing {showing + 1}")
            if not first:
                self.assert_fixed(answer, "answer")
                self.assert_caption_whole(answer, "answer", "The Answer Is")
            first = first or client
            self.assertEqual(vars(client), vars(first),
                             f"showing {showing + 1} of the answer window is elsewhere")
            self.assert_texts_whole(answer, "answer", {program.answer_text(): NAVY})
            program.click(find(answer, "label"), answer, "click on the answer")
            e2e.wait_until(lambda: not program.mapped(answer), 5, "the answer window to hide")
        note(f"six showings of the answer window all put it at {first}")

        program.menu(ball, "Help")
        help_window = program.window("Help")
        e2e.wait_until(lambda: program.visible(help_window), 5, "the help window to show")
        self.assert_at_place(help_window, "help")
        self.assert_fixed(help_window, "help")
        self.assert_caption_whole(help_window, "help", "Help")
        for caption, text in program.write_help_texts(help_window):
            self.assert_at_place(help_window, "help", f"once {caption!r} wrote its text")
            self.assert_texts_whole(help_window, "help", {text: BLACK})

    def assert_picture_fine(self, ball):
        """The ball picture shows pixel for pixel as the file made for this scale, not as a
        smaller one blown up."""
        if SCALE not in (1, 2):
            return  # between whole scales the finer picture is drawn smaller
        picture = os.path.join(ASSETS, "ball@2x.bmp" if SCALE == 2 else "ball.bmp")
        area = self.program.on_screen(
            e2e.find(ball, "label", "Speak. Zarvolt will hear you.").get_parent(), ball)
        e2e.pointer_away()
        # What of the picture the client area has room for.
        size = f"{min(round(288 * SCALE), area.w)}x{min(round(288 * SCALE), area.h)}"
        with tempfile.TemporaryDirectory() as tmp:
            shown = os.path.join(tmp, "shown.png")
            env = dict(os.environ, DISPLAY=e2e.INPUT_DISPLAY or os.environ["DISPLAY"])
            subprocess.run(["import", "-window", "root", "-crop", f"{size}+{area.x}+{area.y}",
                            "+repage", shown], env=env, check=True)
            result = subprocess.run(["compare", "-metric", "AE", shown,
                                     f"{picture}[{size}+0+0]", "null:"],
                                    capture_output=True, text=True)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        differing = float(result.stderr.split()[0])
        self.assertEqual(differing, 0, f"{differing:.0f} pixels of the ball picture differ "
                         f"from {os.path.basename(picture)}")
        note(f"the ball picture shows {os.path.basename(picture)} pixel for pixel")

    def test_windows_match_the_menu_entry(self):
        # A dock groups windows under the menu entry whose StartupWMClass is their class.
        with open(DESKTOP_ENTRY) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        title = self.program.window("Zarvolt", holding="Version 2")
        out = e2e.run("xprop", "-id", str(self.program.xid(title)), "WM_CLASS")
        instance, klass = (part.strip().strip('"') for part in out.split("=")[1].split(","))
        self.assertEqual(entry.get("StartupWMClass"), klass)
        note(f"the windows' class {klass!r} is the menu entry's StartupWMClass")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--desktop-entry", required=True)
    args, rest = parser.parse_known_args()
    ASSETS, DESKTOP_ENTRY = args.assets, args.desktop_entry
    sys.argv = [sys.argv[0]] + rest
    e2e.main()
