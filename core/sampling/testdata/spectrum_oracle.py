"""Oracles of the spectral and random helpers.

luminance FILE: records (count u32, min f64, max f64, values f64 x count, luminance f32); the
  luminance is 683 (max - min) / count times the float32 sum of v 1.019 exp(-285.4 (l 0.001 -
  0.559)^2) over the sample wavelengths l (as float32).
normal FILE: float32 draws of mean 1.5 and deviation 2; scipy's Kolmogorov-Smirnov test against
  that normal law must give p > 0.001.
gaussian2d FILE: records (sxx, sxy, syy, cx, cy, x, y, weight, value) of float32; the value is
  weight exp(-d^T S^-1 d / 2) with numpy's inverse of S = [[sxx, sxy], [sxy, syy]].
"""
import sys

import numpy as np
from scipy import stats


def luminance(path):
    data = open(path, "rb").read()
    at, failures = 0, 0
    f32 = np.float32
    while at < len(data):
        count = int(np.frombuffer(data, "<u4", 1, at)[0])
        lo, hi = np.frombuffer(data, "<f8", 2, at + 4)
        values = np.frombuffer(data, "<f8", count, at + 20)
        got = np.frombuffer(data, "<f4", 1, at + 20 + 8 * count)[0]
        at += 24 + 8 * count
        i = np.arange(count, dtype=np.float64)
        wavelength = (lo + (hi - lo) * i / (count - 1) if count > 1 else np.full(1, lo)).astype(f32)
        offset = wavelength * f32(0.001) - f32(0.559)
        terms = values.astype(f32) * f32(1.019) * np.exp(f32(-285.4) * offset * offset)
        total = f32(0)
        for t in terms:
            total = f32(total + t)
        expected = 683.0 * (hi - lo) / count * float(total)
        if abs(got - expected) > 1e-5 * max(abs(expected), 1e-3):
            failures += 1
            print(count, got, expected)
    return failures


def normal(path):
    draws = np.fromfile(path, dtype="<f4").astype(np.float64)
    result = stats.kstest(draws, "norm", args=(1.5, 2.0))
    print(f"{len(draws)} draws, KS statistic {result.statistic:.2e}, p {result.pvalue:.3f}")
    return 0 if result.pvalue > 0.001 else 1


def gaussian2d(path):
    r = np.fromfile(path, dtype="<f4").reshape(-1, 9).astype(np.float64)
    failures = 0
    for sxx, sxy, syy, cx, cy, x, y, weight, got in r:
        d = np.array([x - cx, y - cy])
        expected = weight * np.exp(-0.5 * d @ np.linalg.inv([[sxx, sxy], [sxy, syy]]) @ d)
        if abs(got - expected) > 1e-4 * max(expected, 1e-3):
            failures += 1
            print(sxx, sxy, syy, got, expected)
    return failures


sys.exit(min({"luminance": luminance, "normal": normal, "gaussian2d": gaussian2d}[sys.argv[1]](
    sys.argv[2]), 1))
