#!/usr/bin/env python3
"""The layer check: it passes on the repository, and on a scratch tree that follows the
repository's engine order it refuses an include that points up that order, naming the file and
line, while tests and test helpers may include anything."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent
ROOT = SCRIPTS.parent


def run_check(root):
    result = subprocess.run([sys.executable, str(SCRIPTS / "check-layers.py"), str(root)],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class Layers(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        # The engine's real order, so that the cases below follow what the build uses.
        (self.root / "core").mkdir()
        shutil.copy(ROOT / "core" / "CMakeLists.txt", self.root / "core" / "CMakeLists.txt")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, *includes):
        file = self.root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text("".join(f'#include "{name}"\n' for name in includes))

    def test_the_repository_passes(self):
        status, output = run_check(ROOT)
        self.assertEqual(status, 0, output)
        self.assertIn("layers: ok", output)

    def test_includes_against_the_order_fail_and_along_it_pass(self):
        cases = [
            # (file, include, refused)
            ("core/materials/lambert.cpp", "core/camera/path_eval_ctx.h", False),
            ("core/materials/blend.cpp", "core/engine/engine_scene.h", False),
            ("core/lights/sun.cpp", "core/materials/material_base.h", False),
            ("core/camera/lens.cpp", "core/materials/lambert.h", True),
            ("core/engine/scene.cpp", "core/lights/sun.h", True),
            ("core/world/instance.cpp", "core/camera/camera.h", True),
            ("sdk/mesh/weld.cpp", "core/geometry/points.h", True),
            ("corelib/log.cpp", "sdk/api/node_handle.h", True),
            # A folder inside another is a layer of its own: the optics sit below the materials.
            ("core/materials/glass.cpp", "core/materials/optics/fresnel.h", False),
            ("core/materials/optics/fresnel.cpp", "core/geometry/frame.h", False),
            ("core/materials/optics/fresnel.cpp", "core/materials/shading_records.h", True),
            # Tests and test helpers reach any layer.
            ("core/camera/lens_test.cpp", "core/materials/lambert.h", False),
            ("core/testing/support.h", "core/sdk_engine/engine.h", False),
        ]
        for file, include, refused in cases:
            with self.subTest(file=file, include=include):
                self.write(file, "corelib/types.h", include)
                status, output = run_check(self.root)
                self.assertEqual(status != 0, refused, output)
                if refused:
                    self.assertIn(f"{file}:2: ", output)
                    self.assertIn(include, output)
                (self.root / file).unlink()

    def test_a_tree_without_the_engine_order_is_an_error(self):
        (self.root / "core" / "CMakeLists.txt").write_text("add_subdirectory(world)\n")
        status, output = run_check(self.root)
        self.assertNotEqual(status, 0)
        self.assertIn("foreach(layer", output)


if __name__ == "__main__":
    unittest.main()
