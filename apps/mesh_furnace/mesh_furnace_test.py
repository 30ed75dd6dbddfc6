#!/usr/bin/python3
"""The mesh furnace as mesh_furnace writes it, read back from the text form: the furnace with its
sphere replaced by a closed convex mesh of 10^6 triangles whose vertices lie on the sphere, wound
outwards, which is what keeps the furnace's closed form; and a scene it cannot use or a file it
cannot write fails with its reason and leaves no file.
Arguments: mesh_furnace and the scenes folder."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy

PROGRAM, SCENES = sys.argv[1:3]
FURNACE = os.path.join(SCENES, "furnace.vsa")
ROOM = os.path.join(SCENES, "cornell_box.vsa")
TRIANGLES, RADIUS = 1_000_000, 0.6
# How far a neighbour's vertex may stand above a face's plane: the points' float rounding. The
# mesh bends by about 1e-5 from one band to the next.
FLATNESS = 1e-6


def buffer(text, name, kind, dtype):
    found = re.search(rf"^  \.{re.escape(name)} += {kind}\[(\d+)\]\{{([^}}]*)\}}", text, re.M)
    values = numpy.fromstring(found.group(2), dtype, sep=" ")
    return values.reshape(int(found.group(1)), -1)


class WrittenScene(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as work:
            written = os.path.join(work, "mesh_furnace.vsa")
            result = subprocess.run([PROGRAM, FURNACE, written], capture_output=True, text=True,
                                    timeout=60)
            assert result.returncode == 0, result.stderr
            with open(written) as f:
                cls.text = f.read()
        cls.points = buffer(cls.text, "steps[0].points", "pos3f", numpy.float64)
        polygons = buffer(cls.text, "polygons", "vec4u", numpy.int64)
        cls.last_repeated = bool((polygons[:, 3] == polygons[:, 2]).all())
        cls.faces = polygons[:, :3]

    def test_the_sphere_is_gone_and_its_transform_lists_the_mesh(self):
        self.assertNotRegex(self.text, r"(?m)^sphere ")
        transform = re.search(r"(?ms)^xform ballXform:\n(.*?)\n\n", self.text).group(1)
        self.assertIn(".children[*]             = ballMesh;", transform)
        self.assertNotIn("normals", re.search(r"(?ms)^mesh ballMesh:\n(.*?)\n\n",
                                              self.text).group(1))

    def test_a_million_triangles_with_every_vertex_on_the_sphere(self):
        self.assertEqual(len(self.faces), TRIANGLES)
        self.assertTrue(self.last_repeated)
        self.assertEqual((self.faces.min(), self.faces.max()), (0, len(self.points) - 1))
        numpy.testing.assert_allclose(numpy.linalg.norm(self.points, axis=1), RADIUS, rtol=1e-6)

    def test_closed_wound_outwards_and_convex(self):
        corners = self.points[self.faces]
        normals = numpy.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])
        normals /= numpy.linalg.norm(normals, axis=1, keepdims=True)
        self.assertTrue(((normals * corners.mean(axis=1)).sum(axis=1) > 0).all())
        # Every directed edge once and its reverse once: closed and wound one way.
        n = len(self.points)
        f = self.faces
        starts = numpy.concatenate([f[:, 0], f[:, 1], f[:, 2]])
        ends = numpy.concatenate([f[:, 1], f[:, 2], f[:, 0]])
        across = numpy.concatenate([f[:, 2], f[:, 0], f[:, 1]])
        face = numpy.tile(numpy.arange(len(f)), 3)
        keys, reversed_keys = starts * n + ends, ends * n + starts
        order, reversed_order = numpy.argsort(keys), numpy.argsort(reversed_keys)
        ordered = keys[order]
        self.assertTrue((ordered[1:] != ordered[:-1]).all())
        numpy.testing.assert_array_equal(ordered, reversed_keys[reversed_order])
        # The edge that runs the other way along each edge.
        twin = numpy.empty_like(order)
        twin[reversed_order] = order
        # The neighbour's far vertex is never above the face's plane: the edge is convex. The
        # test is the same seen from either face, so each edge is taken once.
        once = numpy.flatnonzero(starts < ends)
        height = (normals[face[once]] *
                  (self.points[across[twin[once]]] - self.points[starts[once]])).sum(axis=1)
        self.assertLessEqual(height.max(), FLATNESS)


class Refused(unittest.TestCase):
    CASES = [
        # name, scene, output, the message's words
        ("a scene of three spheres", ROOM, "out/mesh.vsa", "holds 3 sphere nodes, not one"),
        ("a missing scene", "/nonexistent/scene.vsa", "out/mesh.vsa", "cannot load"),
        ("an output folder that cannot be made", FURNACE, "file/mesh.vsa", "cannot write"),
    ]

    def test_each_fails_with_its_reason_and_leaves_no_file(self):
        for name, scene, output, words in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                with open(os.path.join(work, "file"), "w") as f:
                    f.write("not a folder")
                result = subprocess.run([PROGRAM, scene, os.path.join(work, output)],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(words, result.stdout + result.stderr)
                left = [os.path.join(root, name) for root, _, names in os.walk(work)
                        for name in names]
                self.assertEqual(left, [os.path.join(work, "file")])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
