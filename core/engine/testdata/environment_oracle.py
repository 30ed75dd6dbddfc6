"""Oracles of the environment tests: the C++ side writes its inputs and results, numpy recomputes
them.

sun FILE    -- each record: a solar frame (3 x 3, row by row) and the sun instance's transform
               (4 x 4, row by row); the instance holds the frame transposed, no translation.
areas FILE  -- each record: the world radius, the image records' area and inverse area (floats).
"""
import sys

import numpy as np


def sun(path):
    raw = np.fromfile(path, "<f8").reshape(-1, 25)
    for row in raw:
        frame = row[:9].reshape(3, 3)
        placed = row[9:].reshape(4, 4)
        expected = np.identity(4)
        expected[:3, :3] = frame
        if not np.array_equal(placed, expected.T):
            print("sun transform differs:\n", placed, "\n", expected.T, file=sys.stderr)
            return 1
    return 0


def areas(path):
    raw = open(path, "rb").read()
    count = len(raw) // 16
    for k in range(count):
        radius = np.frombuffer(raw, "<f8", 1, 16 * k)[0]
        area, inverse = np.frombuffer(raw, "<f4", 2, 16 * k + 8)
        expected = np.float32(4 * np.pi * radius * radius)
        if area != expected:
            print("area of radius", radius, "is", area, "not", expected, file=sys.stderr)
            return 1
        smallest = np.float32(1e-24)
        with np.errstate(divide="ignore"):
            want = np.float32(1) / expected
        want = want if expected >= smallest and want >= smallest else np.float32(0)
        if inverse != want:
            print("inverse area of radius", radius, "is", inverse, "not", want, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit({"sun": sun, "areas": areas}[sys.argv[1]](sys.argv[2]))
