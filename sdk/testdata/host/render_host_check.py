#!/usr/bin/python3
"""What the render host (render_host.cpp) writes for the furnace scene: a diffuse sphere of albedo
RHO under a uniform dome of radiance L, whose closed form is RHO * L on the sphere and L around it.
Independent passes (one seed each) give the standard errors the image's means are held to; the
files are read back with oiiotool, exrheader and numpy.
Usage: render_host_check.py HOST SCENE PASSES SPP SIZE
SIZE is the side of the square image in pixels."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy
import OpenImageIO

HOST, SCENE = sys.argv[1], sys.argv[2]
PASSES, SPP, SIZE = (int(n) for n in sys.argv[3:6])

# Where the sphere lies in the image, and the furnace's numbers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "apps", "vessa_render"))
from furnace_pixels import (RADIANCE, REC709_LUMINANCE, RHO, camera_rays, masks,  # noqa: E402
                            sphere_normals)

# White comes back white up to the spectral round trip of its colour in each channel.
ROUND_TRIP = 0.015
# The crop region: x, y, width, height in pixels from the top-left corner.
REGION = (SIZE // 8, SIZE // 4, SIZE // 2, SIZE // 3)


def read(path):
    image = OpenImageIO.ImageBuf(path)
    assert not image.has_error, image.geterror()
    return image.get_pixels(OpenImageIO.FLOAT)


def tool(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


WORK = tempfile.TemporaryDirectory()
_rendered = []


def rendered():
    """The folders of the passes, each rendered with its own seed (the first with the region),
    rendered once for every test."""
    if not _rendered:
        _rendered.extend(render_passes(WORK.name))
    return _rendered


def render_passes(root):
    folders = []
    for seed in range(1, PASSES + 1):
        folder = os.path.join(root, "seed%d" % seed)
        os.mkdir(folder)
        region = [str(n) for n in REGION] if seed == 1 else []
        result = subprocess.run([HOST, SCENE, folder, str(SPP), str(SIZE), str(SIZE), *region],
                                capture_output=True, text=True, timeout=300,
                                env=dict(os.environ, VESSA_SEED=str(seed)))
        assert result.returncode == 0, result.stdout + result.stderr
        folders.append(folder)
    return folders


class Furnace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folders = rendered()
        cls.sphere, cls.dome = masks(SIZE)

    def means(self, mask):
        """Per pass, the mean of each channel over MASK: passes x 3."""
        return numpy.array([read(os.path.join(f, "beauty.exr"))[mask].mean(axis=0)
                            for f in self.folders])

    def assert_within_standard_errors(self, per_pass, expected, what, systematic=0):
        """The mean of the passes' values within 4 standard errors (and `systematic`) of
        `expected`."""
        mean = per_pass.mean()
        error = per_pass.std(ddof=1) / numpy.sqrt(len(per_pass))
        self.assertLessEqual(abs(mean - expected), 4 * error + systematic,
                             f"{what}: {mean} against {expected}, standard error {error}")

    def test_the_sphere_reads_rho_l_and_the_dome_l(self):
        sphere, dome = self.means(self.sphere), self.means(self.dome)
        self.assertGreater(self.sphere.sum(), 4)
        self.assertGreater(self.dome.sum(), SIZE * SIZE / 2)
        sphere_y, dome_y = sphere @ REC709_LUMINANCE, dome @ REC709_LUMINANCE
        self.assert_within_standard_errors(dome_y, RADIANCE, "the dome's luminance")
        self.assert_within_standard_errors(sphere_y, RHO * RADIANCE, "the sphere's luminance")
        # Both see the same wavelengths: their difference is far sharper than either alone.
        self.assert_within_standard_errors(sphere_y - RHO * dome_y, 0, "sphere less rho x dome")
        for channel in range(3):
            self.assert_within_standard_errors(dome[:, channel], RADIANCE, "the dome's channel",
                                               ROUND_TRIP * RADIANCE)
            self.assert_within_standard_errors(sphere[:, channel], RHO * RADIANCE,
                                               "the sphere's channel", ROUND_TRIP * RHO * RADIANCE)

    def test_oiiotool_reads_the_same_image_as_numpy(self):
        path = os.path.join(self.folders[0], "beauty.exr")
        stats = tool("oiiotool", "--stats", path)
        average = [float(v) for v in re.search(r"Stats Avg: ([^(]*)", stats).group(1).split()]
        numpy.testing.assert_allclose(average, read(path).reshape(-1, 3).mean(axis=0), rtol=1e-5)
        self.assertRegex(stats, r"Stats NanCount: 0 0 0")
        self.assertRegex(stats, r"Stats InfCount: 0 0 0")

    def test_the_normal_pass_holds_the_spheres_normals(self):
        normals = read(os.path.join(self.folders[0], "normal.exr"))
        expected = (sphere_normals(camera_rays(SIZE)) + 1) / 2
        # Through the pixel filter a normal is an average over the pixel, of a few samples at the
        # fewest: close, not exact (a normal in another space or mapped otherwise is off by 0.5).
        numpy.testing.assert_allclose(normals[self.sphere], expected[self.sphere], atol=0.05)
        numpy.testing.assert_allclose(normals[self.dome], 0.5, atol=1e-3)


class Files(unittest.TestCase):
    # name, the depth oiiotool names, the one exrheader names
    CASES = [
        ("beauty.exr", "float", "32-bit floating-point"),
        ("beauty_half.exr", "half", "16-bit floating-point"),
        ("normal.exr", "half", "16-bit floating-point"),
        ("region.exr", "float", "32-bit floating-point"),
    ]

    @classmethod
    def setUpClass(cls):
        cls.folder = rendered()[0]

    def test_each_file_has_its_channels_depth_and_compression(self):
        for name, depth, header_depth in self.CASES:
            with self.subTest(name=name):
                path = os.path.join(self.folder, name)
                info = tool("oiiotool", "--info", "-v", path)
                self.assertRegex(info, rf"{SIZE} x +{SIZE}, 3 channel, {depth} openexr")
                self.assertIn("channel list: R, G, B", info)
                self.assertIn('compression: "zip"', info)
                header = tool("exrheader", path)
                for channel in "RGB":
                    self.assertRegex(header, rf"\n +{channel}, {header_depth}")
                self.assertIn("compression (type compression): zip", header)
                self.assertIn(f"dataWindow (type box2i): (0 0) - ({SIZE - 1} {SIZE - 1})",
                              header)

    def test_the_half_file_holds_the_float_one_at_half_precision(self):
        full = read(os.path.join(self.folder, "beauty.exr"))
        half = read(os.path.join(self.folder, "beauty_half.exr"))
        numpy.testing.assert_allclose(half, full, rtol=2 ** -10)

    def test_a_crop_region_lights_its_region_alone(self):
        region = read(os.path.join(self.folder, "region.exr"))
        x, y, width, height = REGION
        inside = numpy.zeros(region.shape[:2], bool)
        inside[y:y + height, x:x + width] = True
        self.assertTrue((region[inside] > 0.1).all())
        self.assertTrue((region[~inside] == 0).all())
        # Where it rendered, the region is the whole image's render up to noise.
        full = read(os.path.join(self.folder, "beauty.exr"))
        numpy.testing.assert_allclose(region[inside].mean(axis=0), full[inside].mean(axis=0),
                                      rtol=0.02)


if __name__ == "__main__":
    try:
        unittest.main(argv=sys.argv[:1])
    finally:
        WORK.cleanup()
