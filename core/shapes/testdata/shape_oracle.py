"""Oracles for the analytic shapes' tests; each mode exits non-zero on a mismatch.

prolate A B AREA       AREA within 1.1 % of the exact area of the spheroid of semi-axes
                       (A, B, B), found by quadrature, and that area near 21.478 for (2, 1)
chisquare FILE         int64 bin counts expected equal: the chi-square p-value above 0.001
solidangle FILE        float64 records (w, h, px, py, pz, ours): ours within 1e-5 relative of
                       the solid angle of the w by h quad about the origin in z = 0 seen from p
"""
import sys

import numpy as np
from scipy import integrate, stats


def fail(message):
    print(message)
    sys.exit(1)


def prolate(a, b, area):
    exact, _ = integrate.quad(
        lambda t: 2 * np.pi * b * np.sin(t) * np.sqrt((a * np.sin(t)) ** 2 + (b * np.cos(t)) ** 2),
        0, np.pi)
    if (a, b) == (2.0, 1.0) and abs(exact - 21.478) > 1e-3:
        fail(f"exact prolate area {exact}")
    if abs(area - exact) > 0.011 * exact:
        fail(f"area {area} against {exact}")


def chisquare(path):
    counts = np.fromfile(path, dtype="<i8")
    p = stats.chisquare(counts).pvalue
    if not p > 0.001:
        fail(f"chi-square p = {p} for {counts}")


def solidangle(path):
    records = np.fromfile(path, dtype="<f8").reshape(-1, 6)
    for w, h, px, py, pz, ours in records:
        value, _ = integrate.dblquad(
            lambda y, x: abs(pz) / ((x - px) ** 2 + (y - py) ** 2 + pz ** 2) ** 1.5,
            -w / 2, w / 2, -h / 2, h / 2, epsabs=1e-12, epsrel=1e-10)
        if abs(ours - value) > 1e-5 * value:
            fail(f"solid angle {ours} against {value} from ({px}, {py}, {pz})")


mode = sys.argv[1]
if mode == "prolate":
    prolate(float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]))
elif mode == "chisquare":
    chisquare(sys.argv[2])
elif mode == "solidangle":
    solidangle(sys.argv[2])
else:
    fail(f"unknown mode {mode}")
