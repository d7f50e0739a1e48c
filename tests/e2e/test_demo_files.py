"""scripts/demo-files: the sample sounds and about text it makes, and what it leaves alone."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "demo-files")
NAMES = [f"{n}.wav" for n in range(1, 9)] + ["zarvolt.txt"]


def note(text):
    print(f"  checked: {text}", file=sys.stderr, flush=True)


def run(env):
    return subprocess.run([SCRIPT], env=env, capture_output=True, text=True)


def snapshot(folder):
    """Every file under folder with its content and modification time."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = (f.read(), os.stat(path).st_mtime_ns)
    return files


def level(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        seconds = w.getnframes() / w.getframerate()
        assert w.getsampwidth() == 2, f"{path} is not 16-bit"
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    return seconds, max(abs(s) for s in samples)


class DemoFiles(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.prefix = os.path.join(self.tmp, "prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, HOME=os.path.join(self.tmp, "home"))

    def make(self, env=None):
        result = run(env or self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def test_makes_the_nine_files_in_a_new_prefix(self):
        self.make()
        windows = os.path.join(self.prefix, "drive_c", "windows")
        self.assertEqual(sorted(os.listdir(windows)), sorted(NAMES))
        sounds = set()
        for name in NAMES[:8]:
            seconds, peak = level(os.path.join(windows, name))
            self.assertGreater(seconds, 0.3, f"{name} is too short to be spoken")
            self.assertGreater(peak, 1000, f"{name} is silent")
            with open(os.path.join(windows, name), "rb") as f:
                sounds.add(f.read())
        self.assertEqual(len(sounds), 8, "two answers got the same sound")
        with open(os.path.join(windows, "zarvolt.txt")) as f:
            self.assertIn("Zarvolt", f.read())
        note("a new prefix gets drive_c/windows with eight spoken, different "
              "WAV files and the about text")

    def test_prefix_defaults_to_wine_in_home(self):
        env = dict(self.env)
        del env["WINEPREFIX"]
        self.make(env)
        made = os.listdir(os.path.join(env["HOME"], ".wine", "drive_c", "windows"))
        self.assertEqual(sorted(made), sorted(NAMES))
        self.assertFalse(os.path.exists(self.prefix))
        note("without WINEPREFIX the files go to ~/.wine")

    def test_second_run_overwrites_nothing(self):
        # (folder that is there already, files in it beforehand, by our own hand)
        cases = [
            (None, []),
            ("Windows", ["1.WAV"]),
            ("WINDOWS", ["Zarvolt.TXT", "8.wav"]),
        ]
        for folder, existing in cases:
            with self.subTest(folder=folder, existing=existing):
                prefix = tempfile.mkdtemp(dir=self.tmp)
                env = dict(self.env, WINEPREFIX=prefix)
                if folder:
                    os.makedirs(os.path.join(prefix, "drive_c", folder))
                    for name in existing:
                        path = os.path.join(prefix, "drive_c", folder, name)
                        with open(path, "wb") as f:
                            f.write(b"the user's own " + name.encode())
                        os.utime(path, ns=(10**18, 10**18))
                mine = snapshot(prefix)
                self.make(env)
                first = snapshot(prefix)
                for path, (content, mtime) in mine.items():
                    self.assertEqual(first[path], (content, mtime), f"{path} was overwritten")
                folders = os.listdir(os.path.join(prefix, "drive_c"))
                self.assertEqual(folders, [folder or "windows"], "a second Windows folder")
                made = sorted(n.lower() for n in os.listdir(os.path.join(prefix, "drive_c",
                                                                         folders[0])))
                self.assertEqual(made, sorted(NAMES), "not exactly one of each file")
                self.make(env)
                self.assertEqual(snapshot(prefix), first, "the second run changed a file")
                note(f"with {folder or 'no'} folder holding {existing or 'nothing'}"
                      ", existing files are kept, the rest is made once, a rerun changes nothing")

    def test_failed_sound_leaves_no_file_behind(self):
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "espeak-ng"), "w") as f:
            f.write('#!/bin/sh\nfor a; do case $a in -w) shift; echo half > "$1";; esac; done\n'
                    "exit 1\n")
        os.chmod(os.path.join(bin_dir, "espeak-ng"), 0o755)
        env = dict(self.env, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        result = run(env)
        self.assertNotEqual(result.returncode, 0, "a failing espeak-ng went unnoticed")
        self.assertIn("1.wav", result.stderr)
        left = os.listdir(os.path.join(self.prefix, "drive_c", "windows"))
        self.assertEqual(left, [], f"a failed run left {left}")
        self.make()
        note("a sound that can't be made fails the run and leaves no half file; "
              "the next run makes it")


if __name__ == "__main__":
    unittest.main(verbosity=2)
