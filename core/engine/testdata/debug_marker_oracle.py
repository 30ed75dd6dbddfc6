"""Recomputes the transforms of vertex-normal markers with numpy.

Input (little-endian): uint32 point count, that many float32 triples; the mesh instance's
transform (16 float64, row by row, translation in the last column); uint32 flip; uint32 marker
count, then per marker: uint32 vertex, float32 normal triple, its transform (16 float64).
Exits non-zero on the first marker that differs.
"""
import struct
import sys

import numpy as np


def read(data, offset, fmt):
    values = struct.unpack_from("<" + fmt, data, offset)
    return values, offset + struct.calcsize("<" + fmt)


def translation(x, y, z):
    m = np.identity(4)
    m[:3, 3] = (x, y, z)
    return m


def along(direction):
    # Columns: the images of the local axes; the local z axis goes to the direction.
    axis = np.array([0.0, 1, 0]) if np.allclose(np.abs(direction), [1, 0, 0], rtol=0, atol=1e-12) \
        else np.array([1.0, 0, 0])
    u = np.cross(direction, axis)
    u /= np.linalg.norm(u)
    a = np.identity(4)
    a[:3, 0], a[:3, 1], a[:3, 2] = u, np.cross(direction, u), direction
    return a


def main(path):
    data = open(path, "rb").read()
    (count,), offset = read(data, 0, "I")
    flat, offset = read(data, offset, "%df" % (3 * count))
    points = np.array(flat, dtype=np.float64).reshape(count, 3)
    flat, offset = read(data, offset, "16d")
    world = np.array(flat).reshape(4, 4)
    (flip,), offset = read(data, offset, "I")
    (markers,), offset = read(data, offset, "I")
    size = 0.1 * 0.5 * np.linalg.norm(points.max(axis=0) - points.min(axis=0))
    for k in range(markers):
        (vertex,), offset = read(data, offset, "I")
        normal, offset = read(data, offset, "3f")
        flat, offset = read(data, offset, "16d")
        got = np.array(flat).reshape(4, 4)
        direction = np.array(normal, dtype=np.float64)
        direction /= np.linalg.norm(direction)
        if flip:
            direction = -direction
        want = world @ translation(*points[vertex]) @ along(direction) \
            @ np.diag([size, size, size, 1.0]) @ translation(0, 0, 0.5)
        if not np.allclose(got, want, rtol=0, atol=1e-9):
            print("marker %d:\n%s\nwanted\n%s" % (k, got, want))
            return 1
        # The marker starts at the vertex and ends one size along the normal.
        base = world @ np.append(points[vertex], 1)
        tip = world @ np.append(points[vertex] + size * direction, 1)
        if not (np.allclose(got @ [0, 0, -0.5, 1], base, atol=1e-9)
                and np.allclose(got @ [0, 0, 0.5, 1], tip, atol=1e-9)):
            print("marker %d does not span the normal" % k)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
