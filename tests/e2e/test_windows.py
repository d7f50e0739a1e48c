"""The Windows program as a Windows user meets it, under Wine: the installer run silently into
a fresh prefix, the installed program clicked through with real X clicks and keys, its sounds
recorded from the test sink, the editor it starts, and the uninstaller.

Wine's windows are X windows, so they are found and read with xdotool, xwininfo and xprop;
AT-SPI does not reach a Windows program.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import pefile

import zarvolt_e2e as e2e
from zarvolt_e2e import TONES, click_at, note, run, wait_until

INSTALLER = None
FAKE_WINMM = None
FAKE_GRAPHICS = None  # a stand-in for the runtimes that open a graphics card, logging each call
# The runtimes Qt's libraries load at start, whose first calls describe the graphics card.
GRAPHICS_RUNTIMES = ["d3d11.dll", "d3d9.dll", "dxgi.dll"]
WINDOW_RECTS = None  # a program that prints the windows' outer rectangles as Windows has them
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarvolt"
# What the installer puts in its folder, and nothing more.
INSTALLED = ["LICENSE.txt", "README.txt", "Uninstall.exe", "bin/Qt6Core.dll", "bin/Qt6Gui.dll",
             "bin/Qt6Widgets.dll", "bin/libgcc_s_seh-1.dll", "bin/libstdc++-6.dll",
             "bin/libwinpthread-1.dll", "bin/platforms/qwindows.dll",
             "bin/styles/qwindowsvistastyle.dll", "bin/zarvolt.exe"]

# Outer widths and places of the windows' designs, and where controls sit in the client area.
TITLE_WIDTH = 491
BALL_WIDTH = 290
ANSWER_PLACE = (225, 97)
# The designed outer rectangles: place, width and least height. A window may be higher, for a
# prompt or a help text in a font that needs more room than the design's.
DESIGNED = {"title": (76, 115, 491, 268), "ball": (172, 96, 290, 326),
            "answer": (225, 97, 186, 210), "help": (166, 131, 326, 243)}
ABOUT_BUTTON = (168 + 60, 112 + 32)  # the middle of "About Zarvolt"


def visible_windows(title):
    """The mapped X windows whose caption is title, as {xid: outer rectangle}."""
    try:
        out = run("xdotool", "search", "--all", "--onlyvisible", "--name", f"^{title}$")
    except subprocess.CalledProcessError:
        return {}  # nothing matched
    found = {}
    for xid in out.split():
        try:
            found[int(xid)] = e2e.x_outer_rect(int(xid))
        except (subprocess.CalledProcessError, KeyError):
            pass  # gone in between
    return found


def window_of_width(title, width, timeout=10):
    """The one visible window with that caption whose client area is about as wide as the
    design's outer width: the two windows captioned "Zarvolt" differ by far in width."""
    def look():
        for xid in visible_windows(title):
            if abs(e2e.x_client_rect(xid).w - width) <= 24:
                return xid
        return None
    return wait_until(look, timeout, f"a window {title!r} about {width} pixels wide")


def net_wm_state(xid):
    return run("xprop", "-id", str(xid), "_NET_WM_STATE")


def registry_key(prefix, hive, key):
    """The values of a key in a Wine prefix's registry files, as {name: str or int}, or None
    where there is no such key: user.reg holds HKEY_CURRENT_USER, system.reg
    HKEY_LOCAL_MACHINE. Wine writes them when its server ends."""
    path = os.path.join(prefix, {"HKCU": "user.reg", "HKLM": "system.reg"}[hive])
    wanted = "[" + key.replace("\\", "\\\\") + "]"
    values = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                if values is not None:
                    break
                if line.split("]")[0] + "]" == wanted:
                    values = {}
                continue
            if values is None:
                continue
            match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if not match:
                continue
            name = re.sub(r"\\(.)", r"\1", match.group(1))
            value = match.group(2)
            if value.startswith("dword:"):
                values[name] = int(value[6:], 16)
            elif value.startswith('"'):
                values[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
    return values


def files_under(folder):
    """Every file under folder, relative to it with forward slashes, sorted."""
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, f), folder).replace(os.sep, "/")
                  for f in files]
    return sorted(found)


def silent_install(prefix, *switches):
    env = wine_env(prefix)
    result = subprocess.run(["wine", INSTALLER, "/S", *switches], env=env, timeout=180,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
    assert result.returncode == 0, f"the silent install exited with {result.returncode}"


def silent_uninstall(prefix, install_dir):
    env = wine_env(prefix)
    subprocess.run(["wine", os.path.join(install_dir, "Uninstall.exe"), "/S"], env=env,
                   timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The uninstaller runs on from a copy of itself, so its files go a moment later.
    wait_until(lambda: not os.path.exists(os.path.join(install_dir, "Uninstall.exe")), 60,
               "the uninstaller to remove the program")
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)


def wine_output(prefix, *argv):
    """What a command run in the prefix prints, stripped."""
    return subprocess.run(argv, env=wine_env(prefix), check=True, capture_output=True,
                          text=True, timeout=60).stdout.strip()


def unix_path(prefix, windows_path):
    return wine_output(prefix, "winepath", "-u", windows_path)


def wine_env(prefix, **extra):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    env.update(extra)
    return env


class WindowsProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zarvolt-wine-")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        env = wine_env(cls.prefix)
        started = time.monotonic()
        # A fresh prefix, made without a display so that it shows nothing.
        subprocess.run(["wineboot", "-i"], env=dict(env, DISPLAY=""), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
        note(f"a fresh Wine prefix in {time.monotonic() - started:.1f} s")
        silent_install(cls.prefix)
        cls.drive_c = os.path.join(cls.prefix, "drive_c")
        # Per user, where Windows keeps the programs a user installs for themselves.
        entry = registry_key(cls.prefix, "HKCU", UNINSTALL_KEY) or {}
        cls.location = entry.get("InstallLocation", "")
        cls.program = cls.location + r"\bin\zarvolt.exe"
        cls.install_dir = unix_path(cls.prefix, cls.location) if cls.location else ""
        # The user's own files: eight tones, n.wav at TONES[n - 1], and the about text.
        e2e.make_prefix(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=wine_env(cls.prefix), check=False)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.recorder = e2e.Recorder()
        self.addCleanup(self.recorder.stop)
        # Each test starts from no Wine process, so no window of an earlier one is about.
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=wine_env(self.prefix),
                        check=False)

    def start(self, cwd=None, program=None, **env):
        log = open(os.path.join(self.tmp, "zarvolt.log"), "w")
        self.addCleanup(log.close)
        process = subprocess.Popen(["wine", program or self.program],
                                   env=wine_env(self.prefix, **env),
                                   cwd=cwd or self.tmp, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        title = window_of_width("Zarvolt", TITLE_WIDTH, timeout=20)
        return process, title

    def open_ball(self, title):
        client = e2e.x_client_rect(title)
        # The top-left corner of the title window: clear of its three labels.
        click_at(client.x + 20, client.y + 20, title, "click on the title window")
        ball = window_of_width("Zarvolt", BALL_WIDTH)
        wait_until(lambda: title not in visible_windows("Zarvolt"), 5,
                   "the title window to hide")
        return ball

    @staticmethod
    def click_ball(ball):
        client = e2e.x_client_rect(ball)
        # Upper middle of the ball: below the menu bar, above the prompt line, and clear of
        # the answer window, which covers the ball's middle.
        click_at(client.x + 30, client.y + 60, ball, "click on the ball")

    def ask(self, ball):
        """Clicks the ball; returns the answer window and the answer heard (None: silence)."""
        self.recorder.wait_for_silence()
        self.click_ball(ball)
        answer = wait_until(lambda: next(iter(visible_windows("The Answer Is")), None), 5,
                            "the answer window to show")
        return answer, self.recorder.hear()

    def options(self, ball, downs):
        """Options, then the item that many steps down, chosen with Return."""
        before = self.mapped_windows()
        client = e2e.x_client_rect(ball)
        click_at(client.x + 22, client.y + 9, ball, "click on the Options menu")
        # The menu is a window of its own.
        wait_until(lambda: self.mapped_windows() - before, 5, "the Options menu to open")
        time.sleep(0.2)
        run("xdotool", *(["key", "Down"] * downs), "key", "Return")

    def assert_comes_back(self, window, ball, show, which, how):
        """Minimises the window as its minimise box does; how shows it again, where it was."""
        place = e2e.x_outer_rect(window)
        run("xdotool", "windowminimize", str(window))
        wait_until(lambda: e2e.iconic(window), 10, f"the {which} to be minimised")
        if e2e.iconic(ball):
            # The manager minimised the window's owner with it; a user brings the ball window
            # back from the task bar.
            run("wmctrl", "-i", "-a", hex(ball))
            wait_until(lambda: not e2e.iconic(ball), 5, "the ball window to come back")
        show()
        wait_until(lambda: not e2e.iconic(window) and window in visible_windows(
            run("xdotool", "getwindowname", str(window)).strip()), 5,
            f"{how} to bring the minimised {which} back, not {e2e.wm_state(window)}")
        rect = e2e.x_outer_rect(window)
        self.assertEqual((rect.x, rect.y), (place.x, place.y),
                         f"the {which}, minimised at {place}, came back at {rect} on {how}")
        note(f"the {which}, minimised, came back at {rect} on {how}")

    @staticmethod
    def mapped_windows():
        try:
            return set(run("xdotool", "search", "--onlyvisible", "--name", "").split())
        except subprocess.CalledProcessError:
            return set()  # none

    def test_0_installed(self):
        local = wine_output(self.prefix, "wine", "cmd", "/c", "echo %LOCALAPPDATA%")
        self.assertEqual(self.location.lower(), local.lower() + r"\programs\zarvolt",
                         "not installed into the user's own programs folder")
        self.assertEqual(files_under(self.install_dir), INSTALLED)
        entries = self.start_menu_entries()
        self.assertEqual(len(entries), 1, f"Start-menu entries: {entries}")
        self.assertIn(os.path.join("users", ""), entries[0],
                      "the Start-menu entry is not the user's own")
        self.assertIsNone(registry_key(self.prefix, "HKLM", UNINSTALL_KEY),
                          "a per-user install wrote an entry for all users")
        note(f"installed for the user into {self.location}, with a Start-menu entry of theirs "
             "and an uninstaller")

        for name in ("README.txt", "LICENSE.txt"):
            with open(os.path.join(self.install_dir, name), "rb") as f:
                text = f.read()
            self.assertGreater(text.count(b"\r\n"), 10, f"{name} has no CRLF line endings")
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), f"{name} has a bare LF")
        with open(os.path.join(self.install_dir, "README.txt"), "rb") as f:
            readme = f.read().decode("ascii")
        for needed in (r"c:\windows\1.wav", r"c:\windows\8.wav", r"c:\windows\zarvolt.txt",
                       "Uninstall"):
            self.assertIn(needed, readme)
        note("README.txt and LICENSE.txt in CRLF line endings; README.txt names the sound "
             "files, the about text and how to uninstall")

        self.assert_entry("HKCU", self.location)

        exe = pefile.PE(os.path.join(self.install_dir, "bin", "zarvolt.exe"))
        self.assertEqual(exe.OPTIONAL_HEADER.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
                         "zarvolt.exe is not a GUI program")
        strings = {}
        for info in exe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    strings.update(table.entries)
        self.assertEqual(strings.get(b"ProductName"), b"Zarvolt")
        self.assertEqual(strings.get(b"ProductVersion"), b"1.00")
        self.assertEqual(strings.get(b"FileVersion"), b"1.00")
        self.assertEqual(exe.VS_FIXEDFILEINFO[0].FileVersionMS, 0x10000)
        self.assertEqual(self.icon_sizes(exe), [(32, 32), (16, 16)])
        note("zarvolt.exe is a GUI program with the version record (Zarvolt 1.00) and the "
             "smiley icon in 32 and 16 pixels")

    def assert_entry(self, hive, location):
        """The Programs and Features entry of an installation at location."""
        entry = registry_key(self.prefix, hive, UNINSTALL_KEY)
        self.assertIsNotNone(entry, f"no Programs and Features entry in {hive}")
        self.assertEqual(entry.get("DisplayName"), "Zarvolt")
        self.assertEqual(entry.get("DisplayVersion"), "1.00")
        self.assertEqual(entry.get("Publisher"), "The Zarvolt developers")
        self.assertEqual(entry.get("DisplayIcon"), location + r"\bin\zarvolt.exe,0")
        self.assertEqual(entry.get("InstallLocation"), location)
        self.assertTrue(entry.get("HelpLink", "").startswith("mailto:"), entry)
        self.assertTrue(entry.get("UninstallString", "").startswith(
            f'"{location}\\Uninstall.exe"'), entry)
        self.assertIn("/S", entry.get("QuietUninstallString", ""))
        # The size Windows shows, in KB, of the files installed.
        folder = unix_path(self.prefix, location)
        size = sum(os.path.getsize(os.path.join(folder, f)) for f in files_under(folder))
        self.assertIsInstance(entry.get("EstimatedSize"), int, entry)
        self.assertLessEqual(abs(entry["EstimatedSize"] - size / 1024), 16,
                             f"EstimatedSize {entry['EstimatedSize']} KB for {size} bytes")
        note(f"Programs and Features ({hive}): Zarvolt 1.00 by {entry['Publisher']}, "
             f"{entry['EstimatedSize']} KB, icon, help link and uninstaller")

    @staticmethod
    def icon_sizes(exe):
        """The sizes of the images in the executable's first icon group."""
        group_type = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
        for entry in exe.DIRECTORY_ENTRY_RESOURCE.entries:
            if entry.id == group_type:
                data = entry.directory.entries[0].directory.entries[0].data.struct
                raw = exe.get_data(data.OffsetToData, data.Size)
                count = struct.unpack_from("<H", raw, 4)[0]
                # Each GRPICONDIRENTRY is 14 bytes; width and height are its first two.
                return [(raw[6 + 14 * i] or 256, raw[7 + 14 * i] or 256) for i in range(count)]
        return []

    def test_1_starts_from_the_start_menu(self):
        entry = self.start_menu_entries()[0]
        subprocess.run(["wine", "start", "/unix", entry], env=wine_env(self.prefix), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        title = window_of_width("Zarvolt", TITLE_WIDTH, timeout=20)
        self.assertTrue(self.running(), "no zarvolt.exe runs in the prefix")
        e2e.wm_close(title)
        wait_until(lambda: not self.running(), 10, "the program to end")
        note("the Start-menu entry starts the program; closing the title window ends it")

    def running(self):
        """Whether a zarvolt.exe runs in this test's Wine prefix."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    cmdline = f.read()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue  # gone, or not ours to read
            if b"zarvolt.exe" in cmdline and \
                    f"WINEPREFIX={self.prefix}".encode() in environ:
                return True
        return False

    def start_menu_entries(self):
        found = []
        for root, _, files in os.walk(self.drive_c):
            if "Start Menu" in root:
                found += [os.path.join(root, f) for f in files if f == "Zarvolt.lnk"]
        return found

    def assert_designed_rect(self, caption, which):
        """The window's outer rectangle, as Windows has it, is the design's."""
        x, y, width, height = DESIGNED[which]
        out = wine_output(self.prefix, "wine", WINDOW_RECTS)
        rects = [tuple(map(int, line.split()[:4])) for line in out.splitlines()
                 if line.split(" ", 4)[4:] == [caption]]
        self.assertTrue(any(r[:3] == (x, y, width) and r[3] >= height for r in rects),
                        f"the {which} window's outer rectangles, as Windows has them, are "
                        f"{rects}, not at ({x}, {y}), {width} wide and {height} high or more")
        note(f"the {which} window's outer rectangle, as Windows has it, is the design's: {rects}")

    def assert_on_task_bar(self, xid, which):
        """A window that belongs to no other has a task-bar entry of its own."""
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", net_wm_state(xid),
                         f"the {which} window has no task-bar entry")

    def assert_fixed(self, xid, which):
        """The window manager offers no resizing or maximising: the layouts are fixed."""
        self.assertEqual(e2e.size_actions(xid), [],
                         f"the {which} window can be resized or maximised")

    def test_2_the_whole_flow(self):
        process, title = self.start()
        place = e2e.x_outer_rect(title)
        note(f"the title window shows at {place}")
        self.assert_fixed(title, "title")
        self.assert_on_task_bar(title, "title")
        self.assert_designed_rect("Zarvolt", "title")

        ball = self.open_ball(title)
        note("a click on the title window hides it and shows the ball window")
        self.assert_fixed(ball, "ball")
        self.assert_on_task_bar(ball, "ball")
        self.assert_designed_rect("Zarvolt", "ball")

        heard = []
        for _ in range(5):
            answer, n = self.ask(ball)
            self.assertIsNotNone(n, "an ask with the sound on played nothing")
            heard.append(n)
            rect = e2e.x_outer_rect(answer)
            self.assertLessEqual(abs(rect.x - ANSWER_PLACE[0]) + abs(rect.y - ANSWER_PLACE[1]),
                                 24, f"the answer window is at {rect}")
        self.assert_fixed(answer, "answer")
        self.assert_designed_rect("The Answer Is", "answer")
        note(f"five asks, each with the answer window up and a tone heard: {heard} "
             f"({', '.join(f'{TONES[n - 1]} Hz' for n in heard)})")
        # The answer window has no minimise box on Windows, and Wine maps it again at once when
        # the X window manager iconifies it: only the help window can stay minimised.

        client = e2e.x_client_rect(answer)
        click_at(client.x + 10, client.y + 10, answer, "click on the answer window")
        wait_until(lambda: not visible_windows("The Answer Is"), 5,
                   "a click to hide the answer window")
        note("a click on the answer window hides it")

        self.options(ball, downs=2)  # Help, Sound
        _, n = self.ask(ball)
        self.assertIsNone(n, "with Options -> Sound off an ask still played a sound")
        note("Options -> Sound off: the answer window shows, nothing is heard")
        self.options(ball, downs=2)
        _, n = self.ask(ball)
        self.assertIsNotNone(n, "Options -> Sound on again, but nothing was heard")
        note("Options -> Sound on again: the next ask is heard")

        self.options(ball, downs=1)  # Help
        help_window = wait_until(lambda: next(iter(visible_windows("Help")), None), 5,
                                 "Options -> Help to show the help window")
        self.assert_fixed(help_window, "help")
        self.assert_designed_rect("Help", "help")
        note("none of the four windows can be resized or maximised")
        self.assert_comes_back(help_window, ball, lambda: self.options(ball, downs=1),
                               "help window", "Options -> Help")
        client = e2e.x_client_rect(help_window)
        click_at(client.x + ABOUT_BUTTON[0], client.y + ABOUT_BUTTON[1], help_window,
                 "click on About Zarvolt")
        editor = wait_until(lambda: next(iter(visible_windows("zarvolt.txt - Notepad")), None),
                            15, "notepad on zarvolt.txt")
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in net_wm_state(editor) and
                   "_NET_WM_STATE_MAXIMIZED_HORZ" in net_wm_state(editor), 5,
                   "the editor to be maximised")
        note("About Zarvolt starts notepad on c:\\windows\\zarvolt.txt, maximised")
        e2e.wm_close(editor)
        wait_until(lambda: not visible_windows("zarvolt.txt - Notepad"), 10, "notepad to close")

        e2e.wm_close(ball)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            self.fail("the program still runs 10 s after its ball window was closed")
        self.assertFalse(self.running(), "a zarvolt.exe still runs in the prefix")
        self.assertFalse(visible_windows("Help") or visible_windows("Zarvolt"),
                         "a window of the program is still on the screen")
        note("closing the ball window ends the program")

    def test_3_no_winmm_from_the_working_directory(self):
        work = tempfile.mkdtemp(dir=self.tmp)
        shutil.copy(FAKE_WINMM, os.path.join(work, "winmm.dll"))
        log = os.path.join(work, "calls.txt")
        # Wine would take its own winmm over any file of that name; this makes it take a file.
        _, title = self.start(cwd=work, WINEDLLOVERRIDES="winmm=n,b",
                              ZARVOLT_FAKE_WINMM_LOG=run("winepath", "-w", log).strip())
        ball = self.open_ball(title)
        _, n = self.ask(ball)
        self.assertIsNotNone(n, "nothing was heard")
        self.assertFalse(os.path.exists(log), "the winmm.dll in the working directory was used")
        note("a winmm.dll in the working directory is not used: the system's plays the sound")

    def test_5_plays_through_the_designed_winmm_with_its_flags(self):
        system = os.path.join(self.drive_c, "windows", "system")
        self.assertFalse(os.path.exists(system), "a fresh prefix has a c:\\windows\\system")
        os.makedirs(system)
        self.addCleanup(shutil.rmtree, system)
        shutil.copy(FAKE_WINMM, os.path.join(system, "WINMM.DLL"))
        log = os.path.join(self.tmp, "designed-calls.txt")
        _, title = self.start(WINEDLLOVERRIDES="winmm=n,b",
                              ZARVOLT_FAKE_WINMM_LOG=run("winepath", "-w", log).strip())
        ball = self.open_ball(title)

        def calls():
            try:
                with open(log, newline="") as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return []
        for asks in range(1, 4):
            self.click_ball(ball)
            wait_until(lambda: len(calls()) >= asks, 5, f"ask {asks} to reach sndPlaySoundA")
        # SND_ASYNC | SND_NODEFAULT: in the background, and silence for a missing file rather
        # than the system's default sound.
        for call in calls():
            self.assertRegex(call, r"^[cC]:\\windows\\[1-8]\.wav 3$")
        note(f"each ask calls sndPlaySoundA of c:\\WINDOWS\\SYSTEM\\WINMM.DLL with its file "
             f"and the flags SND_ASYNC | SND_NODEFAULT: {calls()}")

    def test_6_opens_no_graphics_card(self):
        """Through all four windows, nothing asks Direct3D or DXGI about the graphics card: the
        program draws with neither, and opening one takes Wine half a second."""
        folder = os.path.join(tempfile.mkdtemp(dir=self.tmp), "bin")
        shutil.copytree(os.path.join(self.install_dir, "bin"), folder)
        for name in GRAPHICS_RUNTIMES:
            shutil.copy(FAKE_GRAPHICS, os.path.join(folder, name))
        log = os.path.join(self.tmp, "graphics-calls.txt")
        # Wine would take its own runtimes over files of those names.
        process, title = self.start(
            program=wine_output(self.prefix, "winepath", "-w", os.path.join(folder, "zarvolt.exe")),
            WINEDLLOVERRIDES="d3d9,d3d11,dxgi=n,b",
            ZARVOLT_FAKE_GRAPHICS_LOG=wine_output(self.prefix, "winepath", "-w", log))
        ball = self.open_ball(title)
        self.ask(ball)
        self.options(ball, downs=1)  # Help
        wait_until(lambda: visible_windows("Help"), 5, "Options -> Help to show the help window")
        e2e.wm_close(ball)
        process.wait(10)

        with open(log, encoding="ascii") as f:
            lines = [line.split() for line in f.read().splitlines()]
        ours = [line[1:] for line in lines if line[0].lower() == "zarvolt.exe"]
        self.assertEqual(sorted(name.lower() for name, *what in ours if what == ["loaded"]),
                         GRAPHICS_RUNTIMES, f"the program did not load the stand-ins: {lines}")
        calls = [" ".join(line) for line in ours if line[1:] != ["loaded"]]
        self.assertEqual(calls, [], "the program opened a graphics card")
        note(f"through the title, ball, answer and help windows the program loads "
             f"{', '.join(GRAPHICS_RUNTIMES)} and calls none of them")

    @staticmethod
    def wait_for_focus(xid, what):
        """Keys go to the active window, which a window becomes a moment after it shows."""
        def active():
            try:
                return int(run("xdotool", "getactivewindow")) == xid
            except (subprocess.CalledProcessError, ValueError):
                return False  # no active window yet
        wait_until(active, 5, f"the {what} to have the focus")

    def test_4_the_keyboard(self):
        process, title = self.start()
        self.wait_for_focus(title, "title window")
        run("xdotool", "key", "Return")
        ball = window_of_width("Zarvolt", BALL_WIDTH)
        note("Return on the title window opens the ball window")
        self.wait_for_focus(ball, "ball window")
        self.recorder.wait_for_silence()
        run("xdotool", "key", "space")
        wait_until(lambda: visible_windows("The Answer Is"), 5, "Space to ask")
        self.assertIsNotNone(self.recorder.hear(), "an ask by Space played nothing")
        run("xdotool", "key", "Escape")
        wait_until(lambda: not visible_windows("The Answer Is"), 5,
                   "Escape to hide the answer window")
        note("Space on the ball asks and is heard; Escape hides the answer window")
        self.wait_for_focus(ball, "ball window")
        run("xdotool", "key", "F10")
        time.sleep(0.5)
        run("xdotool", "key", "Down", "key", "Down", "key", "Return")
        time.sleep(0.3)
        self.recorder.wait_for_silence()
        run("xdotool", "key", "Return")
        wait_until(lambda: visible_windows("The Answer Is"), 5, "Return to ask")
        self.assertIsNone(self.recorder.hear(), "Sound was switched off, yet the ask was heard")
        note("F10, Down, Down, Return switches Sound off; Return on the ball asks, in silence")
        e2e.wm_close(ball)
        process.wait(10)

    def test_8_all_users(self):
        """Beside the user's own installation, one for all users, then removed again."""
        silent_install(self.prefix, "/ALLUSERS")
        entry = registry_key(self.prefix, "HKLM", UNINSTALL_KEY) or {}
        location = entry.get("InstallLocation", "")
        programs = wine_output(self.prefix, "wine", "cmd", "/c", "echo %ProgramFiles%")
        self.assertEqual(location.lower(), programs.lower() + r"\zarvolt")
        folder = unix_path(self.prefix, location)
        self.assertEqual(files_under(folder), INSTALLED)
        common = [e for e in self.start_menu_entries() if "ProgramData" in e]
        self.assertEqual(len(common), 1, "no Start-menu entry for all users")
        self.assert_entry("HKLM", location)
        note(f"installed for all users into {location}, with a Start-menu entry for everyone")

        # A file of the user's in the program's folder is not the uninstaller's to remove.
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("mine\n")
        silent_uninstall(self.prefix, folder)
        self.assertEqual(files_under(folder), ["notes.txt"])
        self.assertIsNone(registry_key(self.prefix, "HKLM", UNINSTALL_KEY))
        self.assertFalse([e for e in self.start_menu_entries() if "ProgramData" in e])
        self.assertEqual(files_under(self.install_dir), INSTALLED,
                         "removing the all-users installation touched the user's")
        note("its uninstaller removes it, its Start-menu entry and its entry, and leaves a file "
             "of the user's and the per-user installation")

    def test_9_uninstall(self):
        windows = os.path.join(self.drive_c, "windows")
        sounds = sorted(f for f in os.listdir(windows) if re.fullmatch(r"\d\.wav", f))
        silent_uninstall(self.prefix, self.install_dir)
        self.assertFalse(os.path.exists(self.install_dir), "the program's folder is still there")
        self.assertFalse(self.start_menu_entries(), "the Start-menu entry is still there")
        self.assertIsNone(registry_key(self.prefix, "HKCU", UNINSTALL_KEY),
                          "the Programs and Features entry is still there")
        self.assertEqual(sorted(f for f in os.listdir(windows) if re.fullmatch(r"\d\.wav", f)),
                         sounds)
        self.assertTrue(os.path.isfile(os.path.join(windows, "zarvolt.txt")))
        note("the uninstaller removes the program, its Start-menu entry and its Programs and "
             "Features entry; the sounds and the about text in c:\\windows stay")


def main():
    global INSTALLER, FAKE_WINMM, FAKE_GRAPHICS, WINDOW_RECTS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--fake-winmm", required=True)
    parser.add_argument("--fake-graphics", required=True)
    parser.add_argument("--window-rects", required=True)
    args, rest = parser.parse_known_args()
    INSTALLER = os.path.abspath(args.installer)
    FAKE_WINMM = os.path.abspath(args.fake_winmm)
    FAKE_GRAPHICS = os.path.abspath(args.fake_graphics)
    WINDOW_RECTS = os.path.abspath(args.window_rects)
    for var in ("DISPLAY", "PULSE_SERVER", "ZARVOLT_TEST_SINK"):
        if not os.environ.get(var):
            sys.exit(f"{var} is not set: run this test inside scripts/with-desktop")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
