"""Checks records of (c0, c1, c2 as doubles; float count, two float roots; double count, two
double roots) against numpy.roots. Near-zero discriminants, where the count depends on the last
bit, are left out; roots are compared with a tolerance that allows for the cancellation of the
textbook formula (an error of a few ulps of (|c1| + sqrt|d|) / |c2|)."""
import sys

import numpy as np

record = np.dtype([("c", "<f8", 3), ("nf", "<i4"), ("rf", "<f4", 2), ("nd", "<i4"),
                   ("rd", "<f8", 2)])
data = np.fromfile(sys.argv[1], dtype=record)
failures = 0
for r in data:
    c0, c1, c2 = (float(v) for v in r["c"])
    for count, roots, eps, c in ((r["nf"], r["rf"], 2.0 ** -23, np.float32([c0, c1, c2])),
                                 (r["nd"], r["rd"], 2.0 ** -52, np.float64([c0, c1, c2]))):
        c0p, c1p, c2p = (float(v) for v in c)
        d = c1p * c1p - 4 * c2p * c0p
        if abs(d) < 64 * eps * (c1p * c1p + abs(4 * c2p * c0p)):
            continue
        expected = np.roots([c2p, c1p, c0p])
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
