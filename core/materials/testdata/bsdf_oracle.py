"""Oracle of the materials' statistical and optical tests; exits non-zero on a mismatch.

chisquare FILE   a uint64 cell count n, n int64 observed counts, then n float64 expected masses:
                 the masses are scaled to the observed total, cells expected below five draws
                 are pooled into one, and scipy's chi-square p-value must lie above 0.001
fresnel FILE     float64 rows (cos, n1, k1, n2, k2, R): R must be the unpolarised reflectance of
                 the interface from n1 + i k1 into n2 + i k2 by the Fresnel equations with complex
                 indices (Born and Wolf), within 1e-5 plus how much R moves when the inputs move
                 by their single-precision rounding
thinfilm FILE    float64 rows (cos, n1, film index, n2, k2, thickness, wavelength, R): R must be
                 the reflectance of the film on the base by the Airy sum of the amplitudes of
                 every path through the film, per polarisation, within 1e-4
sheet FILE       float64 rows (cos, n1, n2, T): T must be (1 - R)^2, what a thin sheet of index n2
                 in a medium n1 passes through its front and its back, R the unpolarised
                 dielectric reflectance at cos, within 1e-5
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


def rows(path, width):
    return np.fromfile(path, dtype="<f8").reshape(-1, width)


def reflectance(c, e1, e2):
    """Both polarisations' amplitudes from Snell's law with complex indices (principal roots)."""
    ct = np.sqrt(1 - (e1 / e2) ** 2 * (1 - c * c) + 0j)
    rs = (e1 * c - e2 * ct) / (e1 * c + e2 * ct)
    rp = (e2 * c - e1 * ct) / (e2 * c + e1 * ct)
    return np.clip(0.5 * (abs(rs) ** 2 + abs(rp) ** 2), 0, 1)


def fresnel(path):
    c, n1, k1, n2, k2, got = rows(path, 6).T
    exact = reflectance(c, n1 + 1j * k1, n2 + 1j * k2)
    # The inputs are floats: near a critical angle R moves fast, so the bound grows by the spread
    # of R over the inputs nudged by a few units in their last place.
    spread = np.zeros_like(exact)
    for scale in (1 - 4e-7, 1 + 4e-7):
        for nudged in (reflectance(np.minimum(c * scale, 1), n1 + 1j * k1, n2 + 1j * k2),
                       reflectance(c, (n1 + 1j * k1) * scale, n2 + 1j * k2)):
            spread = np.maximum(spread, abs(nudged - exact))
    error = abs(got - exact) - spread
    if not (error <= 1e-5).all():
        worst = int(np.argmax(error))
        fail(f"{(error > 1e-5).sum()} of {len(got)} rows off; worst row "
             f"{rows(path, 6)[worst]}: exact {exact[worst]}")


def thinfilm(path):
    data = rows(path, 8)
    c, n1, nf, n2, k2, d, wavelength, got = data.T
    e2 = n2 + 1j * k2
    sin2 = 1 - c * c
    cf = np.sqrt(1 - (n1 / nf) ** 2 * sin2 + 0j)
    cb = np.sqrt(1 - (n1 / e2) ** 2 * sin2 + 0j)
    phase = np.exp(1j * 4 * np.pi * nf * d * cf / wavelength)
    total = 0
    for r12, r23 in (((n1 * c - nf * cf) / (n1 * c + nf * cf),
                      (nf * cf - e2 * cb) / (nf * cf + e2 * cb)),
                     ((nf * c - n1 * cf) / (nf * c + n1 * cf),
                      (e2 * cf - nf * cb) / (e2 * cf + nf * cb))):
        total = total + abs((r12 + r23 * phase) / (1 + r12 * r23 * phase)) ** 2
    exact = 0.5 * total
    error = abs(got - exact)
    if not (error <= 1e-4).all():
        worst = int(np.argmax(error))
        fail(f"{(error > 1e-4).sum()} of {len(got)} rows off; worst row {data[worst]}: "
             f"exact {exact[worst]}")


def sheet(path):
    data = rows(path, 4)
    R = reflectance(data[:, 0], data[:, 1].astype(complex), data[:, 2].astype(complex))
    exact = (1 - R) ** 2
    error = np.abs(data[:, 3] - exact)
    if (error > 1e-5).any():
        worst = np.argmax(error)
        fail(f"{(error > 1e-5).sum()} of {len(data)} rows off; worst row {data[worst]}: "
             f"exact {exact[worst]}")


modes = {"chisquare": chisquare, "fresnel": fresnel, "thinfilm": thinfilm, "sheet": sheet}
mode = sys.argv[1]
if mode not in modes:
    fail(f"unknown mode {mode}")
modes[mode](sys.argv[2])
