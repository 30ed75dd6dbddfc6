"""Oracle of the materials' statistical tests; exits non-zero on a mismatch.

chisquare FILE   a uint64 cell count n, n int64 observed counts, then n float64 expected masses:
                 the masses are scaled to the observed total, cells expected below five draws
                 are pooled into one, and scipy's chi-square p-value must lie above 0.001
"""
import sys

import numpy as np
from scipy import stats


def fail(message):
    print(message)
    sys.exit(1)


def chisquare(path):
    data = open(path, "rb").read()
    n = int(np.frombuffer(data, dtype="<u8", count=1)[0])
    observed = np.frombuffer(data, dtype="<i8", count=n, offset=8).astype(float)
    mass = np.frombuffer(data, dtype="<f8", count=n, offset=8 + 8 * n)
    if observed.sum() == 0 or mass.sum() <= 0:
        fail(f"nothing to compare: {observed.sum()} draws, mass {mass.sum()}")
    expected = mass / mass.sum() * observed.sum()
    small = expected < 5
    if small.any():
        observed = np.append(observed[~small], observed[small].sum())
        expected = np.append(expected[~small], expected[small].sum())
        if expected[-1] == 0:
            if observed[-1] != 0:
                fail(f"{observed[-1]} draws where the density is 0")
            observed, expected = observed[:-1], expected[:-1]
    p = stats.chisquare(observed, expected).pvalue
    if not p > 1e-3:
        worst = np.argsort(-(observed - expected) ** 2 / expected)[:5]
        fail(f"chi-square p = {p}; worst cells {worst}: observed {observed[worst]}, "
             f"expected {expected[worst]}")


mode = sys.argv[1]
if mode == "chisquare":
    chisquare(sys.argv[2])
else:
    fail(f"unknown mode {mode}")
