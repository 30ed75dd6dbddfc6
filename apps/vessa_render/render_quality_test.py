#!/usr/bin/python3
"""Whole renders of the reference scenes held to their long references and closed forms: the mean
radiance is the reference's, a seed gives the same files on one thread and other seeds independent
noise, the mesh furnace (the furnace's sphere as 10^6 triangles, made by the tests at their start)
reads its closed form, the denoiser takes a short render of every scene no further from its
reference, and the error falls at least as 1/spp; and one known limit kept in view as an expected
failure, until a better denoiser makes it pass: the denoiser bringing the room 6 dB closer to its
reference.

Every bound is in standard errors estimated from independent passes (one seed each) with fixed
seeds, so a rerun gives the same verdict. The images are small (32 x 32) so that the references
fit the test suite's time; the error statistics are over every pixel and channel.
Arguments: vessa_render, the library it links, the scenes folder, the reference cache folder and
the mesh furnace's scene."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import references  # noqa: E402
from furnace_pixels import RADIANCE, REC709_LUMINANCE, RHO, masks  # noqa: E402

PROGRAM, LIBRARY, SCENES, CACHE, MESH_FURNACE = sys.argv[1:6]
ROOM = os.path.join(SCENES, "cornell_box.vsa")
FURNACE = os.path.join(SCENES, "furnace.vsa")
SIZE = (32, 32)
# The references' samples per pixel and seed; the seeds of the shorter renders are their own.
REFERENCE_SPP = {ROOM: 4096, FURNACE: 1024, MESH_FURNACE: 1024}
REFERENCE_SEED = 1000
# Independent 16-spp passes of the room: enough for a standard error of their spread.
PASSES = 8
BOUND = 4  # standard errors


def reference(scene):
    return references.reference(PROGRAM, LIBRARY, scene, CACHE, SIZE,
                                REFERENCE_SPP[scene], REFERENCE_SEED)


def render(scene, folder, name, spp, seed, *options):
    """The EXR's pixels of a render, as height x width x 3."""
    base = os.path.join(folder, name)
    result = subprocess.run([PROGRAM, scene, "--out", base, "--resolution", "%dx%d" % SIZE,
                             "--spp", str(spp), "--seed", str(seed), *options],
                            capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    pixels = references.read_exr(base + ".exr")
    assert pixels is not None, base + ".exr"
    return pixels


def mse(a, b):
    return float(numpy.mean((a.astype(numpy.float64) - b) ** 2))


def mean_and_error(values):
    values = numpy.asarray(values, numpy.float64)
    return values.mean(), values.std(ddof=1) / numpy.sqrt(len(values))


class WithReferences(unittest.TestCase):
    """Makes the references a test needs once; a reference that cannot be made fails each test
    that needs it with the one message naming the scene."""
    made = {}

    def reference(self, scene):
        if scene not in self.made:
            try:
                self.made[scene] = references.read_exr(reference(scene))
            except references.ReferenceFailure as failure:
                self.made[scene] = failure
        if isinstance(self.made[scene], Exception):
            self.fail(str(self.made[scene]))
        return self.made[scene]


class RoomConvergence(WithReferences):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        folder = cls.work.name
        cls.short = [render(ROOM, folder, "p%d" % k, 16, k + 1) for k in range(PASSES)]
        cls.medium = [render(ROOM, folder, "m%d" % k, 64, 101 + k) for k in range(2)]
        cls.long = [render(ROOM, folder, "l0", 256, 201)]

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def per_image_variance(self):
        """The variance of a 16-spp image per pixel and channel, from the differences of
        disjoint pairs of passes (no reference involved): its mean and standard error."""
        pairs = [mse(self.short[k], self.short[k + 1]) / 2 for k in range(0, PASSES, 2)]
        return mean_and_error(pairs)

    # At least as 1/spp, less a quarter: an unbiased estimator whose samples all reach the image.
    # Faster is the sampler's own: the pixel positions are stratified, and the room's error lies
    # mostly in the pixels an edge crosses (the light's border above all), where stratified
    # positions cut the error by about 8 for four times the samples (2.0e-3, 2.4e-4 and 3.3e-5
    # at 16, 64 and 256 spp); the median pixel's error falls by about 4.
    def test_the_error_falls_at_least_as_one_over_the_samples(self):
        ref = self.reference(ROOM)
        variance, _ = self.per_image_variance()
        # The reference's own noise adds its variance to every error: taken off.
        own = variance * 16 / REFERENCE_SPP[ROOM]
        errors = [numpy.mean([mse(image, ref) for image in images]) - own
                  for images in (self.short, self.medium, self.long)]
        for low, high in zip(errors, errors[1:]):
            self.assertGreater(low / high, 3, errors)

    def test_the_mean_radiance_is_the_references(self):
        ref = self.reference(ROOM)
        mean, error = mean_and_error([image.mean() for image in self.short])
        # The reference's mean has 16 / 4096 of a pass's variance.
        error = numpy.hypot(error, error * numpy.sqrt(PASSES * 16 / REFERENCE_SPP[ROOM]))
        self.assertLessEqual(abs(mean - ref.mean()), BOUND * error, (mean, ref.mean(), error))

    def test_other_seeds_give_independent_noise(self):
        ref = self.reference(ROOM)
        # Independent images differ by twice the variance of one; images that shared samples
        # would differ by less. One image's variance is also its error against the reference,
        # less the reference's own variance.
        variance, variance_error = self.per_image_variance()
        errors, errors_error = mean_and_error([mse(image, ref) for image in self.short])
        expected = errors - variance * 16 / REFERENCE_SPP[ROOM]
        self.assertLessEqual(abs(variance - expected),
                             BOUND * numpy.hypot(variance_error, errors_error),
                             (variance, expected))


def contents(path):
    with open(path, "rb") as f:
        return f.read()


def date_attribute(exr):
    """Where an EXR holds its time of writing: the capDate attribute, name to end of value."""
    start = exr.find(b"capDate\0string\0")
    if start < 0:
        return range(0)
    size_at = start + len(b"capDate\0string\0")
    return range(start, size_at + 4 + int.from_bytes(exr[size_at:size_at + 4], "little"))


class Determinism(unittest.TestCase):
    def test_a_seed_on_one_thread_gives_the_same_files(self):
        with tempfile.TemporaryDirectory() as folder:
            files = []
            for run in ("a", "b"):
                os.mkdir(os.path.join(folder, run))
                render(ROOM, os.path.join(folder, run), "image", 16, 7, "--threads", "1")
                files.append([contents(os.path.join(folder, run, "image" + ext))
                              for ext in (".png", ".exr")])
        (png_a, exr_a), (png_b, exr_b) = files
        self.assertEqual(png_a, png_b)
        # The EXRs differ in their time of writing alone.
        self.assertEqual(len(exr_a), len(exr_b))
        date = date_attribute(exr_a)
        self.assertGreater(len(date), 0)
        differing = [i for i in range(len(exr_a)) if exr_a[i] != exr_b[i]]
        self.assertTrue(all(i in date for i in differing), differing)


class ClosedForm(unittest.TestCase):
    """Scenes whose sphere reads RHO * L and background L (the analytic furnace is held to it
    through the installed SDK). A render's cost is mostly its start, the mesh's preparation
    above all, so a few passes of many samples.

    Under a uniform dome every path carries the same radiance, so a pass's mean varies only with
    the wavelengths its render draws: the whole image by up to 1.3 %, no less at more samples,
    in a few steps (seeds 2k and 2k + 1 draw the same ones, and even on one thread a seed does
    not always draw the same under load). Four passes' spread of so few values is no standard
    error to hold a level to alone: each level is also given the wavelengths' SPECTRAL share.
    The sphere against rho x the background cancels them up to the grey's and the white's
    round trips through the same wavelengths (within 1.1e-4 of each other in every render
    seen), so a mesh that shadows itself or loses light still fails it. The passes take odd
    seeds on one thread."""
    SCENES = [MESH_FURNACE]
    PASSES, SPP = 4, 64
    SEEDS = range(1, 2 * PASSES, 2)
    SPECTRAL = 0.015
    GREY_AGAINST_WHITE = 2e-4

    def test_the_sphere_reads_rho_l_and_the_background_l(self):
        sphere, dome = masks(SIZE[0])
        for scene in self.SCENES:
            with self.subTest(scene=os.path.basename(scene)), tempfile.TemporaryDirectory() as work:
                passes = [render(scene, work, "p%d" % seed, self.SPP, seed, "--threads", "1")
                          @ REC709_LUMINANCE for seed in self.SEEDS]
                for what, values, expected, systematic in [
                        ("the sphere", [p[sphere].mean() for p in passes], RHO * RADIANCE,
                         self.SPECTRAL * RHO * RADIANCE),
                        ("the background", [p[dome].mean() for p in passes], RADIANCE,
                         self.SPECTRAL * RADIANCE),
                        ("the sphere less rho x the background",
                         [p[sphere].mean() - RHO * p[dome].mean() for p in passes], 0,
                         self.GREY_AGAINST_WHITE * RADIANCE)]:
                    mean, error = mean_and_error(values)
                    self.assertLessEqual(abs(mean - expected), BOUND * error + systematic,
                                         f"{what}: {mean} against {expected}, standard error "
                                         f"{error}")


class Denoiser(WithReferences):
    gains = {}

    def gain(self, scene):
        """How many decibels of peak signal to noise the denoiser adds to a 16-spp render."""
        if scene not in self.gains:
            ref = self.reference(scene)
            with tempfile.TemporaryDirectory() as folder:
                noisy = render(scene, folder, "noisy", 16, 3)
                denoised = render(scene, folder, "denoised", 16, 3, "--denoise")
            self.gains[scene] = 10 * numpy.log10(mse(noisy, ref) / mse(denoised, ref))
        return self.gains[scene]

    # Known limit: the denoised 16-spp room is only about 2 dB closer to its reference than the
    # noisy one (3.3 dB at 64 x 64, 3.6 to 4.1 at 128 x 128, 6.8 and 7.2 at 256 x 256 for two seeds
    # of three; the third's whole image is 1 % too bright, an error no pixel's neighbours show).
    # Four fifths of the noisy image's error lies in the light's half-covered border pixels, whose
    # noise is that of how many of their samples met the light; a path goes on through the light to
    # the ceiling behind it, so the albedo and normal guides show no edge there and only the colour
    # can keep it. Even an image exact everywhere but the light, with each row of the light's inner
    # pixels averaged to its mean, would be under 4 dB closer: a third or more of the error is in
    # the light's two end columns, where each pixel's coverage is its own and has no like neighbour
    # to be averaged with.
    @unittest.expectedFailure
    def test_the_denoised_room_is_six_decibels_closer_to_its_reference(self):
        self.assertGreaterEqual(self.gain(ROOM), 6)

    def test_no_denoised_scene_is_further_from_its_reference(self):
        for scene in (ROOM, FURNACE, MESH_FURNACE):
            with self.subTest(scene=os.path.basename(scene)):
                self.assertGreaterEqual(self.gain(scene), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
