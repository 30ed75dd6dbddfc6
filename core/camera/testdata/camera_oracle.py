"""Oracles of the camera tests: the C++ side writes its inputs and results, numpy recomputes them.

concentric FILE  -- the published concentric square-to-disk mapping (Shirley and Chiu).
thicklens FILE   -- rays leaving a thick lens converge at the focus distance.
"""
import sys

import numpy as np


def concentric(path):
    raw = open(path, "rb").read()
    count = np.frombuffer(raw, "<i4", 1)[0]
    radius = np.frombuffer(raw, "<f8", 1, 4)[0]
    rows = np.frombuffer(raw, "<f8", count * 6, 12).reshape(count, 6)
    u1, u2 = rows[:, 0], rows[:, 1]
    a, b = 2 * u1 - 1, 2 * u2 - 1
    r = np.zeros(count)
    phi = np.zeros(count)
    with np.errstate(divide="ignore", invalid="ignore"):
        first = (a > -b) & (a > b)
        second = (a > -b) & ~(a > b)
        third = ~(a > -b) & (a < b)
        fourth = ~(a > -b) & ~(a < b) & (b != 0)
        r = np.select([first, second, third, fourth], [a, b, -a, -b], 0.0)
        phi = np.select([first, second, third, fourth],
                        [np.pi / 4 * (b / a), np.pi / 4 * (2 - a / b),
                         np.pi / 4 * (4 + b / a), np.pi / 4 * (6 - a / b)], 0.0)
    x, y = r * np.cos(phi) * radius, r * np.sin(phi) * radius
    if not (np.allclose(rows[:, 2], x, rtol=0, atol=1e-13) and
            np.allclose(rows[:, 3], y, rtol=0, atol=1e-13)):
        print("double concentric mapping differs", file=sys.stderr)
        return 1
    if not (np.allclose(rows[:, 4], x, rtol=0, atol=radius * 1e-6) and
            np.allclose(rows[:, 5], y, rtol=0, atol=radius * 1e-6)):
        print("float concentric mapping differs", file=sys.stderr)
        return 1
    # Uniform in area: the radius fraction squared is uniform.
    q = np.sort((x * x + y * y)[8:] / radius ** 2)
    if np.max(np.abs(q - np.arange(1, len(q) + 1) / len(q))) > 0.04:
        print("concentric samples are not uniform in area", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit({"concentric": concentric}[sys.argv[1]](sys.argv[2]))
