#!/usr/bin/env python3
"""Lists every node type that the render world, the surface factories, the cameras, the image
pipeline, the materials, the solvers and the node library's entry points compare nodes against
(or create, or gather paths and nodes of), and fails when one has no built-in definition: a
comparison against a type that no definition holds is never true for a node a host made, so the
kind it stands for could not be reached.

The names are read from the sources by the forms the code uses to name types: `isTypeOf("x")`,
`isTypeOf(StringVector{...})`, a constant list `k...Types[] = {...}`, a loop over a literal
list of `type`s, a text taken from `.type()` compared with `==`, and the scene queries
`paths`, `nodes` and `createNode` given a literal type (`nodeNames` is left out: it also
takes the names of categories of types).

Usage: check_compared_types.py SOURCE_ROOT FAMILY_FILE...
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # the source tree is no place for a cache of the module below
from check_vnf_json import read_family_file  # noqa: E402

# The folders whose comparisons must name defined types.
SCANNED = [
    "core/engine", "core/world", "core/shapes", "core/camera", "core/image", "core/materials",
    "core/lights", "core/solvers", "nodes",
]

# Types the code already tells apart whose definitions come with the work that builds them.
# Each must still be missing: once its definition lands, it leaves this list.
PENDING = {
    "instancer": "built with the instancers",
    "scatter": "built with the scatter nodes",
    "subdivision": "built with the subdivision overrides",
}

LITERAL = re.compile(r'"([A-Za-z_]\w*)"')
SINGLE = re.compile(
    r'\b(?:isTypeOf|paths|nodes|createNode)\(\s*(?:String\(\s*)?"([A-Za-z_]\w*)"')
LISTS = [
    re.compile(r'\b(?:isTypeOf|paths|nodes)\(\s*StringVector\s*\{([^}]*)\}'),
    re.compile(r'\bk\w*Types\s*\[\s*\]\s*=\s*\{([^}]*)\}'),
    re.compile(r'\bfor\s*\(\s*const\s+char\s*\*\s*type\s*:\s*\{([^}]*)\}'),
]
TYPE_TEXT = re.compile(r'\b(\w+)\s*=\s*[\w.>\-]+(?:\.|->)type\(\)\s*;')
DIRECT_COMPARE = re.compile(r'(?:\.|->)type\(\)\s*==\s*"([A-Za-z_]\w*)"')


def is_source(path):
    name = path.name
    return (path.suffix in (".cpp", ".h") and not name.endswith("_test.cpp") and
            "testing" not in path.parts and "testdata" not in path.parts)


def compared_types(text):
    """The type names one source text compares against."""
    names = set(SINGLE.findall(text)) | set(DIRECT_COMPARE.findall(text))
    for pattern in LISTS:
        for body in pattern.findall(text):
            names.update(LITERAL.findall(body))
    for variable in set(TYPE_TEXT.findall(text)):
        compare = re.compile(r'\b' + re.escape(variable) + r'\s*==\s*"([A-Za-z_]\w*)"')
        names.update(compare.findall(text))
    return names


def defined_types(family_files):
    defined = set()
    for path in family_files:
        root = read_family_file(path)
        defined.update(name for name, body in root.items() if isinstance(body, dict))
    return defined


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    root = pathlib.Path(argv[1]).resolve()
    defined = defined_types(argv[2:])
    where = {}
    for folder in SCANNED:
        for path in sorted((root / folder).rglob("*")):
            if path.is_file() and is_source(path):
                for name in compared_types(path.read_text(errors="replace")):
                    where.setdefault(name, []).append(path.relative_to(root).as_posix())
    problems = []
    for name in sorted(where):
        files = ", ".join(where[name])
        if name in defined:
            state = "defined"
            if name in PENDING:
                problems.append(f"'{name}' is defined now: take it off the pending list")
        elif name in PENDING:
            state = "pending, " + PENDING[name]
        else:
            state = "NOT DEFINED"
            problems.append(f"'{name}' has no built-in definition (compared in {files})")
        print(f"{name}: {state} ({files})")
    for name in sorted(set(PENDING) - set(where)):
        problems.append(f"'{name}' is pending but no longer compared: take it off the list")
    if problems:
        sys.exit("\n".join(problems))
    print(f"{len(where)} compared types, each defined or pending")


if __name__ == "__main__":
    main(sys.argv)
