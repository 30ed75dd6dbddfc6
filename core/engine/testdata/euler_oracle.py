"""Checks Euler rotations against numpy products of the three axis rotations.

The file holds records of three float32 angles, a 3-byte order text and nine float32 entries
(row-major) that the engine computed. Row-vector rotations: Rx has rows (1,0,0), (0,c,s),
(0,-s,c); an unknown order text means "xyz".
"""
import struct
import sys

import numpy as np


def axis(letter, angle):
    c, s = np.cos(angle), np.sin(angle)
    if letter == "x":
        return np.array([[1, 0, 0], [0, c, s], [0, -s, c]])
    if letter == "y":
        return np.array([[c, 0, -s], [0, 1, 0], [s, 0, c]])
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def main(path):
    data = open(path, "rb").read()
    size = struct.calcsize("<3f3s9f")
    count = 0
    for offset in range(0, len(data), size):
        values = struct.unpack_from("<3f3s9f", data, offset)
        angles = dict(zip("xyz", values[:3]))
        order = values[3].decode()
        if order not in ("xyz", "xzy", "yxz", "yzx", "zxy", "zyx"):
            order = "xyz"
        expected = axis(order[0], angles[order[0]]) @ axis(order[1], angles[order[1]]) @ axis(
            order[2], angles[order[2]])
        got = np.array(values[4:], dtype=np.float64).reshape(3, 3)
        if not np.allclose(got, expected, atol=1e-6):
            print("mismatch for", order, values[:3], got, expected)
            return 1
        count += 1
    return 0 if count else 1


sys.exit(main(sys.argv[1]))
