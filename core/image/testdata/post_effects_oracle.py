"""Oracles for bloom and diffraction; each mode exits non-zero on the first mismatch. Files hold
little-endian records: counts uint32, values float32.

psf FILE     (c, extent, n, then n of (x, y, texel)): the photopic point-spread function of
             Spencer, Shirley, Zimmerman and Greenberg (1995), 0.384 f0 + 0.478 f1 + 0.138 f2
             with f0 = 2.61e6 exp(-(theta / 0.02)^2), f1 = 20.91 / (theta + 0.02)^3 and
             f2 = 72.37 / (theta + 0.02)^2, theta in degrees, over the c x c grid whose texel
             (x, y) lies theta = 2 extent r (radians to degrees) from the centre, r the distance
             in kernel widths; normalised to sum 1; each given texel within 1e-4 relative
airy FILE    (a, w, extent E mm, f-number, n, wavelengths[n] mm, weights[n], row[w]): the
             centre row of a kernel of a texels across E, cropped symmetrically to w; its first
             minimum right of the centre lies within 5 % of
             the first minimum of sum_k weights_k (2 J1(x_k) / x_k)^2, x_k = pi rho / (lambda_k N),
             rho the distance on the sensor; with one wavelength that is 1.22 lambda N
spikes FILE  (w, h, blades, rotation in radians, kernel[w h]): the power in a ring around the
             centre, by angle, peaks once per edge normal of the polygon: for an even count of
             blades at rotation + pi / blades + k 2 pi / blades, each within 5 degrees, and no
             other peak above twice the median
"""
import sys

import numpy as np
from scipy import special

from image_oracle import Reader, fail


def psf(path):
    r = Reader(path)
    c = r.u32()
    extent = r.f32()
    n = r.u32()
    y, x = np.mgrid[0:c, 0:c].astype(np.float64)
    radius = np.hypot(x / c - 0.5, y / c - 0.5)
    theta = np.degrees(extent) * 2 * radius
    f0 = 2.61e6 * np.exp(-((theta / 0.02) ** 2))
    f1 = 20.91 / (theta + 0.02) ** 3
    f2 = 72.37 / (theta + 0.02) ** 2
    kernel = 0.384 * f0 + 0.478 * f1 + 0.138 * f2
    kernel /= kernel.sum()
    for _ in range(n):
        px, py, value = r.f32(), r.f32(), r.f32()
        want = kernel[int(py), int(px)]
        if abs(value - want) > 1e-4 * want:
            fail(f"psf at ({px:.0f}, {py:.0f}): {value} against {want}")


def first_minimum(profile):
    for i in range(1, len(profile) - 1):
        if profile[i] <= profile[i - 1] and profile[i] < profile[i + 1]:
            return i
    return None


def airy(path):
    r = Reader(path)
    a, w = r.u32(), r.u32()
    extent, f_number = r.f32(), r.f32()
    n = r.u32()
    wavelengths = r.array("<f4", n)
    weights = r.array("<f4", n)
    row = r.array("<f4", w)
    # Texel i of the whole kernel lies (i + 0.5) E / a - E / 2 from the axis: texel a / 2 is
    # half a texel out, and a symmetric crop keeps that.
    centre = w // 2
    ours = first_minimum(row[centre:])
    if ours is None:
        fail("the kernel's centre row has no minimum")
    rho = np.linspace(1e-6, extent / 2, 200001)
    pattern = np.zeros_like(rho)
    for wavelength, weight in zip(wavelengths, weights):
        xk = np.pi * rho / (wavelength * f_number)
        pattern += weight * (2 * special.j1(xk) / xk) ** 2
    want = rho[first_minimum(pattern)] * a / extent
    got = ours + 0.5
    print(f"first dark ring: {got:.2f} texels, Airy {want:.2f}")
    if abs(got - want) > 0.05 * want:
        fail(f"first dark ring at {got:.2f} texels against {want:.2f}")


def spikes(path):
    r = Reader(path)
    w, h, blades = r.u32(), r.u32(), r.u32()
    rotation = r.f32()
    kernel = r.array("<f4", w * h).reshape(h, w)
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    dx, dy = x - w // 2, y - h // 2
    radius = np.hypot(dx, dy)
    ring = (radius > 0.1 * min(w, h) / 2) & (radius < 0.9 * min(w, h) / 2)
    angle = np.degrees(np.arctan2(dy[ring], dx[ring])) % 360
    bins = 360
    power, _ = np.histogram(angle, bins=bins, range=(0, 360), weights=kernel[ring])
    counts, _ = np.histogram(angle, bins=bins, range=(0, 360))
    power = power / np.maximum(counts, 1)
    smooth = np.convolve(np.concatenate([power[-3:], power, power[:3]]), np.ones(7) / 7, "valid")
    median = np.median(smooth)
    peaks = [i for i in range(bins) if smooth[i] > 2 * median and
             smooth[i] >= smooth[i - 1] and smooth[i] >= smooth[(i + 1) % bins]]
    # Tops within 10 degrees belong to one spike (the spikes stand 360 / blades apart); the
    # highest stands for them.
    groups = []
    for p in peaks:
        if groups and p - groups[-1][-1] <= 10:
            groups[-1].append(p)
        else:
            groups.append([p])
    if len(groups) > 1 and groups[0][0] + bins - groups[-1][-1] <= 10:
        groups[0] += groups.pop()
    merged = [max(group, key=lambda p: smooth[p]) for group in groups]
    want = sorted((np.degrees(rotation + np.pi / blades) + k * 360 / blades) % 360
                  for k in range(blades))
    print(f"spikes at {[p + 0.5 for p in merged]}, expected {want}")
    if len(merged) != blades:
        fail(f"{len(merged)} peaks, expected {blades}")
    for p in merged:
        distance = min(abs((p + 0.5 - t + 180) % 360 - 180) for t in want)
        if distance > 5:
            fail(f"a peak at {p + 0.5} degrees lies {distance:.1f} from every edge normal")


MODES = {"psf": psf, "airy": airy, "spikes": spikes}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in MODES:
        fail("usage: post_effects_oracle.py psf|airy|spikes FILE")
    MODES[sys.argv[1]](sys.argv[2])
