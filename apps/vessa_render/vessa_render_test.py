#!/usr/bin/python3
"""The command line of vessa_render: what it refuses, with which exit status and text, and that a
refused or failed command writes no image. Arguments: the program and the shipped scene."""
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM, SCENE = sys.argv[1], sys.argv[2]
USAGE = "usage: vessa_render SCENE"


def run(args, folder):
    out = os.path.join(folder, "image")
    result = subprocess.run([PROGRAM, "--out", out, *args], capture_output=True, text=True,
                            timeout=120, cwd=folder)
    written = [name for name in os.listdir(folder) if name.startswith("image")]
    return result, written


class BadInput(unittest.TestCase):
    # Each is refused before anything is loaded or rendered.
    CASES = [
        ([SCENE, "--frobnicate"], "unknown option '--frobnicate'"),
        ([SCENE, "--resolution", "64"], "bad value for '--resolution': '64'"),
        ([SCENE, "--resolution", "64x"], "bad value for '--resolution'"),
        ([SCENE, "--resolution", "0x64"], "bad value for '--resolution'"),
        ([SCENE, "--resolution", "-4x64"], "bad value for '--resolution'"),
        ([SCENE, "--resolution", "64x64x2"], "bad value for '--resolution'"),
        ([SCENE, "--spp", "0"], "bad value for '--spp': '0'"),
        ([SCENE, "--spp", "-3"], "bad value for '--spp'"),
        ([SCENE, "--spp", "2.5"], "bad value for '--spp'"),
        ([SCENE, "--time", "0"], "bad value for '--time': '0'"),
        ([SCENE, "--time", "-1"], "bad value for '--time'"),
        ([SCENE, "--time", "nan"], "bad value for '--time'"),
        ([SCENE, "--noise", "0"], "bad value for '--noise'"),
        ([SCENE, "--noise", "100.5"], "bad value for '--noise'"),
        ([SCENE, "--threads", "0"], "bad value for '--threads': '0'"),
        ([SCENE, "--threads", "1025"], "bad value for '--threads'"),
        ([SCENE, "--spp"], "'--spp' needs a value"),
        ([SCENE, SCENE], "more than one scene"),
        ([], "no scene given"),
    ]

    def test_each_bad_input_exits_2_with_the_usage_and_writes_nothing(self):
        for args, message in self.CASES:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                result, written = run(args, folder)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn(USAGE, result.stderr)
                self.assertEqual(written, [])

    def test_limits_themselves_are_accepted(self):
        # Past the parser: the missing scene is what fails, not the values.
        for args in (["--threads", "1024"], ["--threads", "1"], ["--noise", "100"],
                     ["--spp", "1"], ["--resolution", "1x1"]):
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                result, _ = run([os.path.join(folder, "none.vsa"), *args], folder)
                self.assertEqual(result.returncode, 1, result.stderr)


class Help(unittest.TestCase):
    def test_help_prints_the_usage_and_renders_nothing(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag=flag), tempfile.TemporaryDirectory() as folder:
                result, written = run([flag], folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(USAGE, result.stdout)
                self.assertEqual(written, [])


class UnreadableScene(unittest.TestCase):
    def test_a_missing_or_unreadable_scene_exits_1_with_the_engines_text(self):
        with tempfile.TemporaryDirectory() as folder:
            garbage = os.path.join(folder, "garbage.vsa")
            with open(garbage, "wb") as f:
                f.write(b"\x00\x01 not a scene {{{")
            for scene in (os.path.join(folder, "missing.vsa"), folder, garbage):
                with self.subTest(scene=scene):
                    result, written = run([scene], folder)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("vessa_render: ", result.stderr)
                    self.assertNotIn(USAGE, result.stderr)
                    self.assertEqual(written, [])


# A camera outside any transform: the scene loads but cannot be prepared for a render.
UNPREPARED = """# vessa scene
global global:
  .states[*] = state;
state state:
  .settings = settings;
settings settings:
  .beautyPass = beauty;
  .camera = cam;
camera cam;
beautyPass beauty;
"""


class FailedRender(unittest.TestCase):
    def test_a_render_that_fails_exits_1_and_keeps_the_earlier_images(self):
        with tempfile.TemporaryDirectory() as folder:
            scene = os.path.join(folder, "unprepared.vsa")
            with open(scene, "w") as f:
                f.write(UNPREPARED)
            for name in ("image.png", "image.exr"):
                with open(os.path.join(folder, name), "w") as f:
                    f.write("earlier")
            result, written = run([scene, "--spp", "1"], folder)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("vessa_render: No parent xform found for the current camera 'cam'.",
                          result.stderr)
            for name in ("image.png", "image.exr"):
                with open(os.path.join(folder, name)) as f:
                    self.assertEqual(f.read(), "earlier")
            self.assertEqual(sorted(written), ["image.exr", "image.png"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
