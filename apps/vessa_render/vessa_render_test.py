#!/usr/bin/python3
"""The command line of vessa_render: the shipped scene rendered small into both files with its end
line and progress; what it refuses, with which exit status and text; and that a refused or failed
command writes no image. Arguments: the program and the shipped scene."""
import os
import re
import shutil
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
UNPREPARED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "testdata",
                          "unprepared.vsa")


class FailedRender(unittest.TestCase):
    def test_a_render_that_fails_exits_1_and_keeps_the_earlier_images(self):
        with tempfile.TemporaryDirectory() as folder:
            scene = os.path.join(folder, "unprepared.vsa")
            shutil.copy(UNPREPARED, scene)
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


def rendered(args, folder, resolution="32x32"):
    """Renders the shipped scene small; the result, the end line's fields and the files made."""
    result, written = run([SCENE, "--resolution", resolution, *args], folder)
    # The library's own log shares standard output; the end line starts with the resolution.
    ends = [line for line in result.stdout.splitlines() if re.match(r"\d+x\d+, ", line)]
    return result, ends[0].split(", ") if ends else [], written


class Render(unittest.TestCase):
    def test_the_shipped_scene_renders_to_both_files_with_the_end_line(self):
        with tempfile.TemporaryDirectory() as folder:
            result, fields, written = rendered(["--spp", "4"], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(written), ["image.exr", "image.png"])
            # resolution, samples per pixel, wall time, samples per second, threads
            self.assertEqual(fields[0], "32x32")
            self.assertEqual(fields[1], "4 spp")
            self.assertTrue(fields[4].endswith(" threads"), fields)
            # Not a terminal: a line per tenth, ending at 100 %.
            percents = [line for line in result.stderr.splitlines() if line.endswith("%")]
            self.assertEqual(percents[-1], "100%")
            self.assertIn("Wrote " + os.path.join(folder, "image.png"), result.stdout)
            png = subprocess.run(["oiiotool", "--info", "-v", os.path.join(folder, "image.png")],
                                 capture_output=True, text=True)
            self.assertRegex(png.stdout, r"32 x +32, 4 channel, uint8 png")
            self.assertIn('oiio:ColorSpace: "sRGB"', png.stdout)
            exr = subprocess.run(["exrheader", os.path.join(folder, "image.exr")],
                                 capture_output=True, text=True)
            self.assertEqual(exr.returncode, 0, exr.stderr)
            self.assertIn("32-bit floating-point", exr.stdout)

    def test_a_pixel_that_sees_the_lights_face_holds_its_radiance(self):
        import numpy
        import OpenImageIO
        with tempfile.TemporaryDirectory() as folder:
            result, _, _ = rendered(["--spp", "64"], folder, "96x96")
            self.assertEqual(result.returncode, 0, result.stderr)
            image = OpenImageIO.ImageBuf(os.path.join(folder, "image.exr"))
            pixels = image.get_pixels(OpenImageIO.FLOAT)
            # The panel, seen from below, covers rows 6 to 10 and columns 39 to 57; the pixels
            # whose filter reaches past its edges are left out.
            face = pixels[7:10, 41:56, :3].reshape(-1, 3).mean(axis=0)
            luminance = numpy.dot(face, [0.2126, 0.7152, 0.0722])
            self.assertAlmostEqual(luminance / 10, 1, delta=0.01, msg=face)
            # White light comes back white up to the spectral round trip of its colour; the
            # samples of a pixel share their first few wavelength sets with every other pixel.
            numpy.testing.assert_allclose(face, [10, 10, 10], rtol=0.015)

    def test_one_thread_renders_on_one_processor(self):
        with tempfile.TemporaryDirectory() as folder:
            before = os.times()
            result, fields, _ = rendered(["--spp", "64", "--threads", "1"], folder)
            after = os.times()
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(fields[4], "1 threads")
            cpu = (after.children_user - before.children_user +
                   after.children_system - before.children_system)
            wall = after.elapsed - before.elapsed
            # One render thread cannot keep more than one processor busy; the bound leaves room
            # for loading, the ray-tracing kernel's own set-up and the waiting main thread.
            self.assertLess(cpu, 1.5 * wall + 0.3, (cpu, wall))

    def test_a_time_limit_ends_the_render(self):
        with tempfile.TemporaryDirectory() as folder:
            result, fields, written = rendered(["--time", "1"], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(written), ["image.exr", "image.png"])
            seconds = float(fields[2].rstrip(" s"))
            # It renders for its second, then ends well before a render without a limit would.
            self.assertGreaterEqual(seconds, 1.0)
            self.assertLess(seconds, 30.0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
