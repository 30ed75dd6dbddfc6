"""Oracle of the camera's exposure: recomputes the f-number, shutter and ISO in effect from the
settings with Python's math in double precision, checks that they keep the exposure value at
ISO 100, EV100 = log2(N^2 / t) with t = 1 / shutter seconds, and exits non-zero on the first
mismatch.

settings FILE  records of uint32 mode (0 "aperture", 1 "shutter", 2 "both", 3 "manual"),
               float64 fStop, shutter, ev, iso as set, float32 fStop, shutter, iso read back.
               Each read value must lie within 1e-6 of the reference, relative to it.
"""
import math
import struct
import sys

RECORD = struct.Struct("<I4d3f")
TOLERANCE = 1e-6


def fail(message):
    print(message)
    sys.exit(1)


def expected(mode, n_stop, shutter, ev, iso):
    if mode == 0:
        return n_stop, 2.0 ** ev / n_stop ** 2, iso
    if mode == 1:
        return math.sqrt(2.0 ** ev / shutter), shutter, iso
    if mode == 2:
        return n_stop, shutter, 100 * n_stop ** 2 * shutter / 2.0 ** ev
    return n_stop, shutter, iso


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) == 0 or len(data) % RECORD.size:
        fail(f"{len(data)} bytes are not whole records")
    for mode, n_stop, shutter, ev, iso, *got in RECORD.iter_unpack(data):
        want = expected(mode, n_stop, shutter, ev, iso)
        for name, g, w in zip(("fStop", "shutter", "iso"), got, want):
            if abs(g - w) > TOLERANCE * abs(w):
                fail(f"mode {mode} f/{n_stop} 1/{shutter} ev {ev}: {name} {g}, expected {w}")
        f_stop, speed, in_effect = got
        if mode != 3:
            # The settings in effect expose as the exposure value asks at ISO 100; in "both" the
            # ISO makes up the difference.
            scale = 100 / in_effect if mode == 2 else 1
            ev100 = math.log2(f_stop ** 2 * speed * scale)
            if abs(ev100 - ev) > 1e-5:
                fail(f"mode {mode} f/{n_stop} 1/{shutter} ev {ev}: EV100 {ev100}, expected {ev}")


main()
