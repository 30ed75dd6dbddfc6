#!/usr/bin/python3
"""Writes the renderer's two RGB-to-spectrum bases as C++ source: three curves per basis (one per
linear sRGB primary) on the 256-bin grid over 380 to 725 nm, bin k at 380 + 345 k / 255 nm.

Each basis is the smoothest set of curves (least sum of squared second differences over the bins)
that meets the constraints below, found as a convex quadratic programme:

- reflectance: every value in [FLOOR, 1 - FLOOR], the three curves summing to 1 at every bin, the
  telling rows' values at their bins, and each curve's colour, its XYZ under D65 normalised so
  that a flat 1 has Y = 1, taken back to linear sRGB by XYZ_TO_RGB, within PRIMARY_TOLERANCE of
  its unit primary in every component;
- emission: every value non-negative, the telling rows' values at their bins, the white (the sum
  of the three curves) within EMISSION_WHITE at every bin, and each curve's colour under equal
  energy weighting (a flat 1 has Y = 1), back to linear sRGB, within PRIMARY_TOLERANCE of its unit
  primary.

The colour-matching functions are the engine's CIE 1964 10-degree table (its generated source,
linear between the 1 nm rows); D65 is colord-data's 5 nm table, linear between its rows. The
telling rows and the reflectance sums are substituted into the programme, so they hold exactly
(the blue reflectance at a telling bin is 1 minus red and green, which the listed rows sum to
within 5e-7). The rest is solved by the alternating direction method of multipliers, then
polished where the constraints it finds active give a solution that keeps every constraint: those
held as equalities and the optimality conditions solved exactly. The script checks every
constraint again on the values as written (single precision) and fails when one does not hold.

Usage: rgb_spectrum_bases.py OUTPUT.cpp
  e.g. rgb_spectrum_bases.py core/sampling/rgb_spectrum_bases_table.cpp
"""
import os
import re
import sys

import numpy as np
import scipy.linalg

from source_text import float32_text, write_source

HERE = os.path.dirname(os.path.abspath(__file__))
OBSERVER_SOURCE = os.path.join(HERE, "../../core/sampling/cie1964_observer_table.cpp")
D65 = "/usr/share/colord/illuminant/CIE-D65.sp"

BINS = 256
FIRST_NM, LAST_NM = 380.0, 725.0

# (bin, emission R, G, B, reflectance R, G, B): the values both bases pass through.
TELLING_ROWS = [
    (0, 0.0555466, 6.9999e-12, 1.23499, 0.33195, 0.333405, 0.334645),
    (32, 0.0487323, 1.22e-14, 1.21026, 0.0200268, 0.0403807, 0.939592),
    (64, 3.75e-14, 0.128553, 0.729861, 0.0129804, 0.0425456, 0.944474),
    (96, 8.3e-15, 1.0501, 0.0436882, 0.00728371, 0.974887, 0.017829),
    (112, 7e-15, 1.21555, 1.17e-14, 0.00556115, 0.987572, 0.00686704),
    (128, 7.7e-15, 1.03839, 1.39e-14, 0.00804616, 0.986884, 0.00506985),
    (160, 0.514072, 0.218132, 6.2e-14, 0.942593, 0.0527164, 0.00469113),
    (192, 1.03902, 3.82e-14, 0.0229092, 0.959436, 0.0329224, 0.00764142),
    (224, 1.11298, 3.767e-13, 0.0315325, 0.673226, 0.244507, 0.0822667),
    (255, 1.11617, 4.9713e-12, 0.0319297, 0.355777, 0.341274, 0.302949),
]

# CIE XYZ to linear sRGB (D65).
XYZ_TO_RGB = np.array([[3.2404542, -1.5371385, -0.4985314],
                       [-0.969266, 1.8760108, 0.041556],
                       [0.0556434, -0.2040259, 1.0572252]])

PRIMARY_TOLERANCE = 0.02
# The round trips are solved to this much inside the tolerance, so that rounding to single
# precision cannot push one outside it.
PRIMARY_MARGIN = 1e-4
# Reflectances stay this far inside (0, 1).
FLOOR = 1e-3
EMISSION_WHITE = (0.714, 1.291)
# The white is solved inside that range by this much, for the same reason.
EMISSION_WHITE_SOLVED = (EMISSION_WHITE[0] + 1e-5, EMISSION_WHITE[1] - 1e-5)
# A telling row may differ from its value by this much once written.
ROW_TOLERANCE = 1e-6
# The reflectance curves sum to 1 within this once written.
SUM_TOLERANCE = 1e-6


def wavelengths():
    return FIRST_NM + (LAST_NM - FIRST_NM) * np.arange(BINS) / (BINS - 1)


def observer_at_bins():
    """x-bar, y-bar, z-bar of the engine's table at the bins (BINS x 3)."""
    text = open(OBSERVER_SOURCE, encoding="ascii").read()
    rows = re.findall(r"\{([0-9.]+)f, ([^,]+)f, ([^,]+)f, ([^}]+)f\}", text)
    table = np.array([[float(v) for v in row] for row in rows])
    return np.stack([np.interp(wavelengths(), table[:, 0], table[:, f]) for f in (1, 2, 3)], 1)


def d65_at_bins():
    lines = open(D65, encoding="ascii").read().splitlines()
    start = float(next(l.split()[1] for l in lines if l.startswith("SPECTRAL_START_NM")))
    values = np.array([float(v) for v in lines[lines.index("BEGIN_DATA") + 1].split()])
    return np.interp(wavelengths(), start + 5.0 * np.arange(len(values)), values)


def colour_rows(weight, cmf):
    """The 3 x BINS matrix taking a curve to linear sRGB under the weighting (Y of 1 is 1)."""
    xyz = (cmf * weight[:, None]).T / np.dot(weight, cmf[:, 1])
    return XYZ_TO_RGB @ xyz


class Programme:
    """min 1/2 v'Pv over the curves v = T x + t (the fixed values and sums are in T and t)
    subject to lower <= A v <= upper, rows added one by one."""

    def __init__(self, substitution, offset):
        self.substitution, self.offset = substitution, offset
        self.rows, self.lower, self.upper = [], [], []

    def add(self, row, lower, upper):
        self.rows.append(row)
        self.lower.append(lower)
        self.upper.append(upper)

    def solve(self, p):
        t, t0 = self.substitution, self.offset
        a_full = np.array(self.rows)
        a = a_full @ t
        shift = a_full @ t0
        lower, upper = np.array(self.lower) - shift, np.array(self.upper) - shift
        q = t.T @ p @ t0
        p = t.T @ p @ t
        x = self.admm(p, q, a, lower, upper)
        polished = self.polish(p, q, a, lower, upper, x)
        return t @ (x if polished is None else polished) + t0

    @staticmethod
    def admm(p, q, a, lower, upper, iterations=30000, sigma=1e-6, alpha=1.6):
        """The alternating direction method of multipliers with the step rho adapted to the ratio
        of the primal and dual residuals every 100 iterations."""
        n = len(q)
        rho = 0.1
        factor = scipy.linalg.cho_factor(p + sigma * np.eye(n) + rho * a.T @ a)
        x, z, y = np.zeros(n), np.clip(np.zeros(len(lower)), lower, upper), np.zeros(len(lower))
        for i in range(1, iterations + 1):
            x_new = scipy.linalg.cho_solve(factor, sigma * x - q + a.T @ (rho * z - y))
            ax = alpha * (a @ x_new) + (1 - alpha) * z
            z_new = np.clip(ax + y / rho, lower, upper)
            y = y + rho * (ax - z_new)
            x, z = x_new, z_new
            if i % 100 == 0:
                ax = a @ x
                primal = np.abs(ax - z).max() / max(np.abs(ax).max(), np.abs(z).max(), 1e-30)
                aty = a.T @ y
                dual = np.abs(p @ x + q + aty).max() / max(np.abs(p @ x).max(),
                                                           np.abs(aty).max(), np.abs(q).max())
                scale = np.sqrt(primal / max(dual, 1e-30))
                if scale > 5 or scale < 0.2:
                    rho *= scale
                    factor = scipy.linalg.cho_factor(p + sigma * np.eye(n) + rho * a.T @ a)
        return x

    @staticmethod
    def polish(p, q, a, lower, upper, x):
        """Holds the constraints that x meets at a bound as equalities and solves the optimality
        conditions of that programme exactly; None when the result breaks a constraint or holds
        a constraint by the wrong sign of multiplier."""
        ax = a @ x
        span = np.maximum(upper - lower, 1e-30)
        at_lower = ax - lower < 1e-7 * np.minimum(span, 1)
        at_upper = (upper - ax < 1e-7 * np.minimum(span, 1)) & ~at_lower
        active = at_lower | at_upper
        rows = a[active]
        target = np.where(at_lower, lower, upper)[active]
        n, m = len(q), len(target)
        kkt = np.block([[p, rows.T], [rows, np.zeros((m, m))]])
        solution = np.linalg.lstsq(kkt, np.concatenate([-q, target]), rcond=None)[0]
        polished, multipliers = solution[:n], solution[n:]
        ax = a @ polished
        if (ax < lower - 1e-12).any() or (ax > upper + 1e-12).any():
            return None
        # A lower bound pushes up (multiplier <= 0 in this sign convention), an upper one down.
        signs = np.where(at_lower[active], -1, 1)
        if (signs * multipliers < -1e-9).any():
            return None
        return polished


def second_differences(count):
    d = np.zeros((count - 2, count))
    for i in range(count - 2):
        d[i, i:i + 3] = (1, -2, 1)
    return d


def smoothness(curves):
    d = second_differences(BINS)
    return np.kron(np.eye(curves), d.T @ d)


def unit(index, size):
    row = np.zeros(size)
    row[index] = 1
    return row


def add_round_trips(programme, colours):
    for curve in range(3):
        for component in range(3):
            row = np.zeros(3 * BINS)
            row[curve * BINS:(curve + 1) * BINS] = colours[component]
            target = 1.0 if component == curve else 0.0
            slack = PRIMARY_TOLERANCE - PRIMARY_MARGIN
            programme.add(row, target - slack, target + slack)


TELLING_BINS = [row[0] for row in TELLING_ROWS]


def substitution(curves, first_column):
    """The map from the free values (the first `curves` curves away from the telling bins) to all
    three curves: the telling rows fixed, and with two free curves the third one minus their sum."""
    free = [k for k in range(BINS) if k not in TELLING_BINS]
    t = np.zeros((3 * BINS, curves * len(free)))
    t0 = np.zeros(3 * BINS)
    for c in range(curves):
        for j, k in enumerate(free):
            t[c * BINS + k, c * len(free) + j] = 1
            if curves == 2:
                t[2 * BINS + k, c * len(free) + j] = -1
    if curves == 2:
        t0[2 * BINS:] = 1
    for row in TELLING_ROWS:
        for c in range(3):
            t0[c * BINS + row[0]] = row[first_column + c]
        if curves == 2:
            t0[2 * BINS + row[0]] = 1 - row[first_column] - row[first_column + 1]
    return t, t0


def reflectance_basis(cmf, d65):
    # The third curve is 1 minus the other two, so the sums are 1 by construction.
    programme = Programme(*substitution(2, 4))
    for i in range(3 * BINS):
        programme.add(unit(i, 3 * BINS), FLOOR, 1 - FLOOR)
    add_round_trips(programme, colour_rows(d65, cmf))
    return programme.solve(smoothness(3)).reshape(3, BINS)


def emission_basis(cmf):
    programme = Programme(*substitution(3, 1))
    for i in range(3 * BINS):
        programme.add(unit(i, 3 * BINS), 0.0, np.inf)
    for k in range(BINS):
        row = np.zeros(3 * BINS)
        row[[k, BINS + k, 2 * BINS + k]] = 1
        programme.add(row, *EMISSION_WHITE_SOLVED)
    add_round_trips(programme, colour_rows(np.ones(BINS), cmf))
    curves = programme.solve(smoothness(3)).reshape(3, BINS)
    # A value a rounding below 0 is 0.
    return np.maximum(curves, 0.0)


def check(condition, message):
    if not condition:
        sys.exit(f"rgb_spectrum_bases.py: {message}")


def check_basis(name, curves, first_column, colours):
    for row in TELLING_ROWS:
        for curve in range(3):
            value = row[first_column + curve]
            check(abs(curves[curve, row[0]] - value) <= ROW_TOLERANCE * max(1.0, abs(value)),
                  f"{name} curve {curve} misses its telling row at bin {row[0]}")
    primaries = np.array([colours @ curves[c].astype(np.float64) for c in range(3)])
    error = np.abs(primaries - np.eye(3)).max()
    check(error <= PRIMARY_TOLERANCE, f"{name} primaries are {error:.4f} from the unit ones")
    return error


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cmf, d65 = observer_at_bins(), d65_at_bins()
    reflectance = reflectance_basis(cmf, d65).astype(np.float32)
    emission = emission_basis(cmf).astype(np.float32)

    check(((reflectance > 0) & (reflectance < 1)).all(), "a reflectance lies outside (0, 1)")
    sums = reflectance.astype(np.float64).sum(0)
    check(np.abs(sums - 1).max() <= SUM_TOLERANCE, "the reflectance curves do not sum to 1")
    check((emission >= 0).all(), "an emission value is negative")
    white = emission.astype(np.float64).sum(0)
    check(((white >= EMISSION_WHITE[0] - 1e-6) & (white <= EMISSION_WHITE[1] + 1e-6)).all(),
          f"the emission white spans {white.min():.4f} to {white.max():.4f}")
    reflectance_error = check_basis("reflectance", reflectance, 4, colour_rows(d65, cmf))
    emission_error = check_basis("emission", emission, 1, colour_rows(np.ones(BINS), cmf))

    body = []
    for symbol, curves in (("reflectanceBasis", reflectance), ("emissionBasis", emission)):
        body.append(f"const float {symbol}[3][{BINS}] = {{")
        for curve in curves:
            body.append("    {")
            texts = [float32_text(v) for v in curve]
            for i in range(0, BINS, 6):
                body.append("        " + ", ".join(texts[i:i + 6]) + ",")
            body.append("    },")
        body.append("};")
    write_source(sys.argv[1],
                 ["Generated by tools/tables/rgb_spectrum_bases.py from the engine's CIE 1964",
                  "observer and colord-data's CIE-D65.sp; do not edit. The primaries' round trips",
                  f"are within {reflectance_error:.4f} (reflectance) and {emission_error:.4f}"
                  " (emission) of the unit primaries."],
                 "core/sampling/spectral_bases.h", body)


if __name__ == "__main__":
    main()
