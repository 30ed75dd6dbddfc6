"""Direct light of a square light on a wall, against the polygon form factor.

Usage: square_light_oracle.py file. The file holds u32 heights, u32 pixels, then per height an
f64 height and per pixel f64 x, y (the wall point, the wall the plane z = 0 facing -z) and f64
luminance. The light is the square of side 1 about (0, 0, -height), facing the wall. Every pixel's
luminance over the irradiance Lambert's polygon formula gives must be one constant at every
height: the means of the ratios agree within four standard errors. Exits non-zero otherwise.
"""
import struct
import sys

import numpy as np


def irradiance(point, height):
    corners = np.array([[-0.5, -0.5, -height], [0.5, -0.5, -height], [0.5, 0.5, -height],
                        [-0.5, 0.5, -height]])
    normal = np.array([0.0, 0.0, -1.0])
    total = 0.0
    for i in range(4):
        a = corners[i] - point
        b = corners[(i + 1) % 4] - point
        a /= np.linalg.norm(a)
        b /= np.linalg.norm(b)
        g = np.cross(a, b)
        g /= np.linalg.norm(g)
        total += np.arccos(np.clip(a @ b, -1.0, 1.0)) * (normal @ g)
    return abs(total) / 2


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    heights, pixels = struct.unpack_from("<II", data, 0)
    offset = 8
    means, errors = [], []
    for _ in range(heights):
        (height,) = struct.unpack_from("<d", data, offset)
        offset += 8
        rows = np.frombuffer(data, dtype="<f8", count=3 * pixels, offset=offset).reshape(-1, 3)
        offset += 24 * pixels
        ratios = np.array([v / irradiance(np.array([x, y, 0.0]), height) for x, y, v in rows])
        means.append(ratios.mean())
        errors.append(ratios.std() / np.sqrt(len(ratios)))
        print("height", height, "ratio", means[-1], "standard error", errors[-1])
    for i in range(1, heights):
        bound = 4 * np.hypot(errors[0], errors[i])
        if abs(means[i] - means[0]) > bound:
            print("height", i, "differs by", means[i] - means[0], "bound", bound)
            return 1
    return 0 if means[0] > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
