#!/usr/bin/python3
"""Long reference renders of a scene, made once with vessa_render and kept in a cache folder.

A reference is known by the hash of the library that rendered it and of the scene file, with the
render's resolution, samples per pixel and seed, so a changed renderer or scene makes a new one and
a stale one is never read. A reference that cannot be made raises ReferenceFailure naming the scene;
nothing partial is left where a reference is looked for.

As a program: references.py PROGRAM LIBRARY SCENE FOLDER WIDTHxHEIGHT SPP SEED prints the path of
the reference, making it first when needed (exit 1 with the reason when it cannot be made)."""
import fcntl
import hashlib
import os
import re
import subprocess
import sys
import tempfile

# The longest a reference may take to render.
RENDER_TIMEOUT = 600


class ReferenceFailure(Exception):
    pass


# The time a binary scene file was saved, which its header holds: a scene written again unchanged
# keeps its hash, and so its reference.
BINARY_SCENE = b"VSXH"
SAVE_TIME = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4}")
HEADER_BYTES = 64


def file_hash(path):
    """The hash of a file's bytes, a binary scene's save time left out."""
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        head = f.read(HEADER_BYTES)
        if head.startswith(BINARY_SCENE):
            head = SAVE_TIME.sub(lambda time: b"0" * len(time.group()), head, count=1)
        digest.update(head)
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()[:16]


def read_exr(path):
    """The pixels of an EXR as a height x width x channels float array, or None if unreadable."""
    import OpenImageIO
    image = OpenImageIO.ImageBuf(path)
    if image.has_error:
        return None
    pixels = image.get_pixels(OpenImageIO.FLOAT)
    return None if image.has_error else pixels


def _check_made(path, resolution):
    import numpy
    pixels = read_exr(path)
    width, height = resolution
    if pixels is None:
        return "the renderer wrote no readable EXR"
    if pixels.shape[:2] != (height, width):
        return f"the EXR is {pixels.shape[1]}x{pixels.shape[0]}, not {width}x{height}"
    if not numpy.isfinite(pixels).all():
        return "the EXR holds pixels that are not finite"
    return None


def reference(program, library, scene, folder, resolution, spp, seed):
    """The path of the scene's reference EXR at RESOLUTION (width, height), SPP and SEED."""
    name = os.path.basename(scene)
    try:
        stem = "%s-%dx%d-%dspp-seed%d-" % (os.path.splitext(name)[0], *resolution, spp, seed)
        path = os.path.join(folder, stem + file_hash(library) + "-" + file_hash(scene) + ".exr")
        os.makedirs(folder, exist_ok=True)
        # Tests run side by side may ask for the same reference: one makes it, the others wait.
        with open(os.path.join(folder, stem + "lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if os.path.exists(path):
                return path
            for old in os.listdir(folder):
                if old.startswith(stem) and old.endswith(".exr"):
                    os.remove(os.path.join(folder, old))
            _make(program, scene, folder, path, resolution, spp, seed)
            return path
    except ReferenceFailure:
        raise
    except (OSError, subprocess.SubprocessError) as error:
        raise ReferenceFailure(f"cannot make the reference of {name}: {error}") from error


def _make(program, scene, folder, path, resolution, spp, seed):
    name = os.path.basename(scene)
    with tempfile.TemporaryDirectory(dir=folder) as work:
        base = os.path.join(work, "reference")
        command = [program, scene, "--out", base, "--resolution", "%dx%d" % resolution,
                   "--spp", str(spp), "--seed", str(seed)]
        result = subprocess.run(command, capture_output=True, text=True, timeout=RENDER_TIMEOUT)
        if result.returncode != 0:
            last = (result.stderr.strip().splitlines() or ["no message"])[-1]
            raise ReferenceFailure(f"cannot make the reference of {name}: vessa_render exited "
                                   f"with {result.returncode}: {last}")
        problem = _check_made(base + ".exr", resolution)
        if problem:
            raise ReferenceFailure(f"cannot make the reference of {name}: {problem}")
        # Whole or not at all: the finished file takes its name in one step.
        os.replace(base + ".exr", path)


def main(argv):
    program, library, scene, folder, size, spp, seed = argv[1:8]
    resolution = tuple(int(n) for n in size.split("x"))
    try:
        print(reference(program, library, scene, folder, resolution, int(spp), int(seed)))
    except ReferenceFailure as failure:
        print(failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
