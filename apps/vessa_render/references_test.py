#!/usr/bin/python3
"""The reference cache: a reference is made once and then found; another library or scene makes
a new one and the stale file goes; a reference that cannot be made fails with one message naming
the scene and leaves nothing to be found. The renders are tiny.
Arguments: vessa_render, the library it links and the scenes folder."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import references  # noqa: E402

PROGRAM, LIBRARY, SCENES = sys.argv[1:4]
FURNACE = os.path.join(SCENES, "furnace.vsa")
SIZE, SPP, SEED = (32, 32), 1, 1  # the smallest image the camera renders

# A camera outside any transform: the scene loads but cannot be prepared for a render.
UNPREPARED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "testdata",
                          "unprepared.vsa")


class Cache(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "cache")
        # Copies that the tests may change, standing for a rebuilt library and an edited scene.
        self.library = os.path.join(self.work.name, "library.so")
        self.scene = os.path.join(self.work.name, "furnace.vsa")
        shutil.copy(LIBRARY, self.library)
        shutil.copy(FURNACE, self.scene)

    def tearDown(self):
        self.work.cleanup()

    def make(self, scene=None):
        return references.reference(PROGRAM, self.library, scene or self.scene, self.folder,
                                    SIZE, SPP, SEED)

    def exrs(self):
        return sorted(name for name in os.listdir(self.folder) if name.endswith(".exr"))

    def test_a_reference_is_made_once_then_found(self):
        path = self.make()
        self.assertEqual(references.read_exr(path).shape, (32, 32, 3))
        made = os.stat(path).st_mtime_ns
        self.assertEqual(self.make(), path)
        self.assertEqual(os.stat(path).st_mtime_ns, made)

    def test_another_library_or_scene_makes_a_new_reference_and_the_stale_one_goes(self):
        for change in (self.library, self.scene):
            with self.subTest(changed=os.path.basename(change)):
                old = self.make()
                with open(change, "a") as f:
                    f.write("\n# changed\n")
                new = self.make()
                self.assertNotEqual(new, old)
                self.assertEqual(self.exrs(), [os.path.basename(new)])

    def test_a_binary_scene_saved_again_unchanged_keeps_its_hash(self):
        def saved(time, body=b"the scene"):
            path = os.path.join(self.work.name, "scene.vsx")
            with open(path, "wb") as f:
                f.write(b"VSXH&5\x01\x00\x00\x00\x00" + len(time).to_bytes(8, "little") + time +
                        b"\xff" * 24 + body)
            return references.file_hash(path)

        first = saved(b"2026-12-30T03:58:41+0000")
        self.assertEqual(saved(b"2027-01-02T23:00:07-0500"), first)
        self.assertNotEqual(saved(b"2026-12-30T03:58:41+0000", b"another scene"), first)

    def test_a_reference_that_cannot_be_made_names_its_scene_and_leaves_no_file(self):
        broken = os.path.join(self.work.name, "unrenderable.vsa")
        shutil.copy(UNPREPARED, broken)
        with self.assertRaises(references.ReferenceFailure) as caught:
            self.make(broken)
        self.assertIn("cannot make the reference of unrenderable.vsa: vessa_render exited "
                      "with 1", str(caught.exception))
        self.assertEqual(self.exrs(), [])

    def test_a_cache_that_cannot_be_written_names_the_scene(self):
        # A file where the folder should be fails as a full or read-only disk would.
        with open(self.folder, "w") as f:
            f.write("not a folder")
        with self.assertRaises(references.ReferenceFailure) as caught:
            self.make()
        self.assertIn("cannot make the reference of furnace.vsa: ", str(caught.exception))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
