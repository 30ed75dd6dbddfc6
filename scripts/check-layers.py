#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Layers, lowest first: a folder may include its own headers and those of any folder before it.
The SDK's folders come first, then the engine's folders under `core/` in the order
`core/CMakeLists.txt` adds them. Tests (`*_test.cpp`) and the test helpers in `testing/` may
reach any layer, since exercising a node needs a scene; so may the umbrella header, which gathers
the public headers of every layer. Usage: check-layers.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

SDK_LAYERS = [
    "corelib",
    "sdk/api",
    "sdk/values",
    "sdk/colour",
    "sdk/svg",
    "sdk/model",
    "sdk/defs",
    "sdk/scene",
    "sdk/files",
    "sdk/help",
    "sdk/handles",
    "sdk/solar",
    "sdk/mesh",
    "sdk/camera",
    "sdk/prepare",
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The engine's layer list: `foreach(layer a b c ...)` in core/CMakeLists.txt.
CORE_LAYERS = re.compile(r'foreach\s*\(\s*layer\s+([^)]*)\)')


def core_layers(root):
    """The folders under core/ in the order core/CMakeLists.txt adds them."""
    listing = root / "core" / "CMakeLists.txt"
    match = CORE_LAYERS.search(listing.read_text()) if listing.is_file() else None
    if not match:
        sys.exit(f"{listing}: no 'foreach(layer ...)' list of the engine's layers")
    return ["core/" + name for name in match.group(1).split()]


def layer_of(path, layers):
    """The index of the deepest layer folder that holds `path`, or None."""
    best = None
    for index, folder in enumerate(layers):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(layers[best]):
                best = index
    return best


UMBRELLA = "sdk/api/vessa.h"


def is_test(path):
    return "/testing/" in path or re.search(r"_test\.cpp$", path) is not None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    layers = SDK_LAYERS + core_layers(root)
    faults = []
    for file in sorted(root.glob("**/*")):
        if file.suffix not in (".h", ".cpp", ".inc") or "build" in file.relative_to(root).parts:
            continue
        source = file.relative_to(root).as_posix()
        own = layer_of(source, layers)
        if own is None or is_test(source) or source == UMBRELLA:
            continue
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = layer_of(match.group(1), layers)
            if target is not None and target > own:
                faults.append(f"{source}:{number}: {layers[own]} includes {match.group(1)}, "
                              f"a header of the higher layer {layers[target]}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) against the layer order" if faults else "layers: ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
