"""Oracles of the light units, against the CIE 1931 luminosity curve (colord's 5 nm table).

white FILE: FILE holds the luminous and radiometric references (two doubles) and the reference
white's 256 samples over 380-725 nm (doubles). Checks the radiometric value against the mean of
the samples, the luminous value against its Gaussian-fit formula, and 683 times the white's
integral against the tabulated luminosity curve within 1 %.

photometric FILE: FILE holds the expected value, the relative tolerance and a geometric factor
(doubles), then a radiance at each of the 256 grid wavelengths (doubles). Checks 683 times the
integral of radiance against the luminosity curve, times the factor, against the expected value.

chisquare FILE: FILE holds (observed, expected) count pairs (doubles) of a sampler's bins. Bins
expected to hold fewer than 5 join their neighbours; a bin expected to be empty must be; the
counts must pass scipy's chi-square test with a p-value above 1e-4.

resampled FILE: FILE holds the number of a curve's pairs, the pairs (wavelength nm, value) and a
light's emission at each of the 256 grid wavelengths (doubles). Checks the emission against the
curve interpolated linearly at the grid's wavelengths, its end values held beyond its ends.
"""
import sys

import numpy as np
import scipy.stats

CMF = "/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf"
GRID = 380 + 345 * np.arange(256) / 255.0


def colour_matching(wavelengths=GRID):
    """The CIE 1931 x-bar, y-bar and z-bar (colord's 5 nm rows from 360 nm) at the wavelengths,
    linear between the rows."""
    rows, inside = [], False
    with open(CMF) as table:
        for line in table:
            if line.startswith("BEGIN_DATA") and "FORMAT" not in line:
                inside = True
            elif line.startswith("END_DATA") and "FORMAT" not in line:
                inside = False
            elif inside:
                rows.append([float(v) for v in line.split()])
    nm = 360 + 5 * np.arange(len(rows[0]))
    return np.array([np.interp(wavelengths, nm, row) for row in rows])


def luminosity():
    return colour_matching()[1]


def photometric(values):
    return 683 * np.trapz(values * luminosity(), GRID)


def check(name, value, expected, tolerance):
    error = abs(value - expected) / abs(expected)
    print(f"{name}: {value:.9g} expected {expected:.9g} (relative error {error:.3g})")
    return error <= tolerance


def white(path):
    data = np.fromfile(path, dtype="<f8")
    luminous, radiometric, samples = data[0], data[1], data[2:]
    fit = np.float32(1.019) * np.exp(-285.4 * (GRID / 1000 - 0.559) ** 2)
    ok = check("radiometric", radiometric, 345 * samples.mean(), 1e-12)
    ok &= check("luminous formula", luminous, 683 * 345 * np.sum(samples * fit) / 256, 1e-5)
    ok &= check("luminous against the CIE curve", luminous, photometric(samples), 0.01)
    return ok


def measured(path):
    data = np.fromfile(path, dtype="<f8")
    expected, tolerance, factor, radiance = data[0], data[1], data[2], data[3:]
    return check("photometric", photometric(radiance) * factor, expected, tolerance)


def chisquare(path):
    data = np.fromfile(path, dtype="<f8").reshape(-1, 2)
    if np.any((data[:, 1] <= 0) & (data[:, 0] > 0)):
        print("counts in bins of no density")
        return False
    observed, expected, o, e = [], [], 0.0, 0.0
    for count, mass in data[data[:, 1] > 0]:
        o, e = o + count, e + mass
        if e >= 5:
            observed.append(o)
            expected.append(e)
            o = e = 0.0
    if e > 0 and expected:
        observed[-1] += o
        expected[-1] += e
    observed, expected = np.array(observed), np.array(expected)
    expected *= observed.sum() / expected.sum()
    p = scipy.stats.chisquare(observed, expected).pvalue if len(expected) > 1 else 1.0
    print(f"chi-square over {len(expected)} bins: p = {p:.3g}")
    return p > 1e-4


def resampled(path):
    data = np.fromfile(path, dtype="<f8")
    count = int(data[0])
    pairs, emitted = data[1 : 1 + 2 * count].reshape(-1, 2), data[1 + 2 * count :]
    expected = np.interp(GRID, pairs[:, 0], pairs[:, 1])
    # The light resamples at single-precision wavelengths: a shift of a few 1e-5 nm on the
    # steepest slope of the curve, well under 1e-5 of its peak.
    error = np.max(np.abs(emitted - expected)) / np.max(np.abs(expected))
    print(f"{len(emitted)} emitted values, largest error {error:.3g} of the peak")
    return len(emitted) == len(GRID) and error <= 1e-5


def main():
    ok = {"white": white, "photometric": measured, "chisquare": chisquare, "resampled": resampled}[
        sys.argv[1]
    ](sys.argv[2])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
