#!/usr/bin/env python3
"""The compared-types check: which forms of the code it reads type names from, and that it
passes on the repository and fails, naming the type, on a scratch copy that lacks one."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # the source tree is no place for caches of the modules below
SCRIPTS = pathlib.Path(__file__).resolve().parent
ROOT = SCRIPTS.parent
sys.path.insert(0, str(SCRIPTS))

import check_compared_types  # noqa: E402
from check_vnf_json import read_family_file  # noqa: E402

FAMILIES = sorted(str(path) for path in (ROOT / "nodes" / "defs").glob("*.vnf"))


def run_check(root, families):
    result = subprocess.run(
        [sys.executable, str(SCRIPTS / "check_compared_types.py"), str(root), *families],
        capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def write_families(folder, drop=(), add=None):
    """Copies of the family files as plain JSON, without the types in `drop`, with `add` (a
    dict of types) in a file of its own; returns their paths."""
    paths = []
    for family in FAMILIES:
        root = read_family_file(family)
        for name in drop:
            root.pop(name, None)
        path = pathlib.Path(folder) / pathlib.Path(family).name
        path.write_text(json.dumps(root), encoding="utf-8")
        paths.append(str(path))
    if add:
        path = pathlib.Path(folder) / "added.vnf"
        path.write_text(json.dumps(add), encoding="utf-8")
        paths.append(str(path))
    return paths


class ComparedTypes(unittest.TestCase):
    def test_each_form_of_the_code_names_its_types(self):
        cases = [
            ('if (leaf.isTypeOf("sphere")) {', {"sphere"}),
            ('target->isTypeOf(String("mesh"))', {"mesh"}),
            ('node.isTypeOf(StringVector{"material", "texture"})', {"material", "texture"}),
            ('constexpr const char* kLightTypes[] = {"areaLight",\n "iesLight"};',
             {"areaLight", "iesLight"}),
            ('for (const char* type : {"conductor", "sheet"}) layered.push_back(type);',
             {"conductor", "sheet"}),
            ('const String type = node.type();\nif (type == "emitter") return;', {"emitter"}),
            ('if (layer.type() == "layer") {', {"layer"}),
            ('scene.paths("geometry", true); scene.nodes("modifier", false);',
             {"geometry", "modifier"}),
            ('sdkScene.createNode("emitter", name, String());', {"emitter"}),
            # Texts that are not node types: an input's value, an input's name, a category list.
            ('if (preset.type == "glass") return 1;', set()),
            ('leaf.hasInput("grass"); node["radius"].asReal();', set()),
            ('scene.nodeNames(StringVector{"pass", "camera"});', set()),
            ('for (const char* part : {"direction", "location"}) {}', set()),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(check_compared_types.compared_types(text), expected)

    def test_the_repository_passes(self):
        status, output = run_check(ROOT, FAMILIES)
        self.assertEqual(status, 0, output)
        self.assertIn("sphere: defined (", output)
        self.assertIn("instancer: pending", output)

    def test_a_removed_type_is_named(self):
        with tempfile.TemporaryDirectory() as folder:
            status, output = run_check(ROOT, write_families(folder, drop=["sphere"]))
        self.assertNotEqual(status, 0)
        self.assertIn("'sphere' has no built-in definition (compared in "
                      "core/engine/path_instances.cpp, core/engine/surface_factory.cpp)", output)
        self.assertNotIn("'box' has no built-in definition", output)

    def test_a_pending_type_that_gains_its_definition_leaves_the_list(self):
        with tempfile.TemporaryDirectory() as folder:
            added = {"instancer": {"bases": ["xform"]}}
            status, output = run_check(ROOT, write_families(folder, add=added))
        self.assertNotEqual(status, 0)
        self.assertIn("'instancer' is defined now: take it off the pending list", output)

    def test_tests_and_test_helpers_are_not_read(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for source, text in [("core/engine/kinds.cpp", 'n.isTypeOf("noSuchKind");'),
                                 ("core/engine/kinds_test.cpp", 'n.isTypeOf("testKind");'),
                                 ("core/testing/kinds.h", 'n.isTypeOf("helperKind");'),
                                 ("nodes/entry.cpp", 'n.isTypeOf("sphere");')]:
                (root / source).parent.mkdir(parents=True, exist_ok=True)
                (root / source).write_text(text)
            status, output = run_check(root, FAMILIES)
        self.assertNotEqual(status, 0)
        self.assertIn("'noSuchKind' has no built-in definition (compared in "
                      "core/engine/kinds.cpp)", output)
        self.assertIn("sphere: defined (nodes/entry.cpp)", output)
        self.assertNotIn("testKind", output)
        self.assertNotIn("helperKind", output)
        # Nothing here compares the pending types any more.
        self.assertIn("'instancer' is pending but no longer compared", output)


if __name__ == "__main__":
    unittest.main()
