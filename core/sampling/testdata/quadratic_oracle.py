"""Checks records of (c0, c1, c2 as doubles; float count, two float roots; double count, two
double roots) against numpy.roots. Near-zero discriminants, where the count depends on the last
bit, are left out; roots are compared with a tolerance that allows for the cancellation of the
textbook formula (an error of a few ulps of (|c1| + sqrt|d|) / |c2|)."""
import sys

import numpy as np

record = np.dtype([("c", "<f8", 3), ("nf", "<i4"), ("rf", "<f4", 2), ("nd", "<i4"),
                   ("rd", "<f8", 2)])
data = np.fromfile(sys.argv[1], dtype=record)


def all_roots(c):
    """numpy.roots of [c2, c1, c0] for every row of c at once: the eigenvalues of the companion
    matrix it builds (one call per row took a minute for the file). A row with c2 or c0 zero,
    which numpy.roots first trims, is left to numpy.roots itself."""
    companion = np.zeros((len(c), 2, 2))
    with np.errstate(divide="ignore", invalid="ignore"):
        companion[:, 0, 0] = -c[:, 1] / c[:, 2]
        companion[:, 0, 1] = -c[:, 0] / c[:, 2]
    companion[:, 1, 0] = 1
    trimmed = (c[:, 0] == 0) | (c[:, 2] == 0)
    companion[trimmed] = np.eye(2)
    return [np.roots(row[::-1]) if trim else roots
            for row, trim, roots in zip(c, trimmed, np.linalg.eigvals(companion))]


# Each precision's coefficients as the solver saw them, widened back to doubles.
coefficients = [data["c"].astype(np.float32).astype(np.float64), data["c"]]
expected_roots = [all_roots(c) for c in coefficients]
failures = 0
for i, r in enumerate(data):
    for precision, (count, roots, eps) in enumerate(((r["nf"], r["rf"], 2.0 ** -23),
                                                     (r["nd"], r["rd"], 2.0 ** -52))):
        c = coefficients[precision][i]
        c0p, c1p, c2p = (float(v) for v in c)
        d = c1p * c1p - 4 * c2p * c0p
        if abs(d) < 64 * eps * (c1p * c1p + abs(4 * c2p * c0p)):
            continue
        expected = expected_roots[precision][i]
        real = sorted(float(v.real) for v in expected if abs(v.imag) == 0)
        got = sorted(float(v) for v in roots[:count])
        if len(real) != count:
            failures += 1
            print("count", c, count, expected)
            continue
        scale = (abs(c1p) + abs(d) ** 0.5) / abs(c2p) if count == 2 else abs(c0p / c1p)
        for g, e in zip(got, real):
            if abs(g - e) > 64 * eps * (scale + abs(e)):
                failures += 1
                print("root", c, got, real)
if failures:
    sys.exit(f"{failures} mismatches")
