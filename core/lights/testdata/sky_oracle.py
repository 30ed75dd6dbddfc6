"""Oracles of the sky model, written from the published formulas and reading the committed table.

The sky (Hosek and Wilkie, "An Analytic Model for Full Spectral Sky-Dome Radiance", 2012): the
radiance of channel lambda is F(theta, gamma) L_M, with

    F = (1 + A exp(B / (cos theta + 0.01))) (C + D exp(E gamma) + F cos^2 gamma
        + G chi(H, gamma) + I sqrt(cos theta)),
    chi(g, a) = (1 + cos^2 a) / (1 + g^2 - 2 g cos a)^(3/2),

each of A..I and L_M a quintic Bezier curve in (sun elevation / (pi/2))^(1/3) whose six control
points are blended linearly between the two neighbouring integer turbidities (1..10) and between
ground albedo 0 and 1. The dataset holds the nine parameters in the order A B C D E F G I H. The
renderer blends two neighbouring channels (320, 360, ..., 720 nm) linearly.

The sun ("Adding a Solar Radiance Function to the Hosek Skylight Model", 2013): per channel and
integer turbidity the direct solar radiance is a cubic in the elevation offset within one of 45
segments, segment k starting at (k/45)^3 pi/2; it is blended between the neighbouring turbidities
and channels and multiplied by the limb darkening, a fifth-degree polynomial in the cosine across
the disk, sqrt(1 - sin^2 gamma / sin^2 r) for the disk's angular radius r.

model TABLE FILE: FILE holds records of eight doubles (kind 0 sky or 1 sun, theta, gamma,
wavelength, turbidity, albedo, elevation, value); each value must match within 1e-6 relative.

zenith FILE: FILE holds (wavelength, zenith radiance, radiance near the horizon) triples at 5 nm
steps; prints the zenith luminance (683 times the integral against colord's CIE 1931 y-bar) and
both x chromaticities, and checks the luminance against the range LOW..HIGH given after the file
and that the zenith is bluer (smaller x) than near the horizon.
"""
import math
import sys

import numpy as np

from lights_oracle import colour_matching

CHANNELS = 11
COUNTS = (1080, 120, 1800, 6)
SOLAR_RADIUS = 0.5327457906377089 / 2 * math.pi / 180


def read_table(path):
    raw = np.fromfile(path, dtype="<u1")
    words = np.frombuffer(raw[4:48].tobytes(), dtype="<u4")
    assert raw[:4].tobytes() == b"VSKY" and list(words[4:8]) == list(COUNTS), "not our table"
    values = np.frombuffer(raw[48:].tobytes(), dtype="<f8")
    per_line = COUNTS[0] + COUNTS[1]
    config = [values[c * per_line:c * per_line + COUNTS[0]].reshape(2, 10, 6, 9)
              for c in range(CHANNELS)]
    radiance = [values[c * per_line + COUNTS[0]:(c + 1) * per_line].reshape(2, 10, 6)
                for c in range(CHANNELS)]
    base = CHANNELS * per_line
    solar = [values[base + c * 1800:base + (c + 1) * 1800].reshape(10, 45, 4)
             for c in range(CHANNELS)]
    base += CHANNELS * 1800
    limb = [values[base + c * 6:base + (c + 1) * 6] for c in range(CHANNELS)]
    return config, radiance, solar, limb


def bezier(points, elevation):
    """The quintic Bezier curve of the six control points (first axis) at the elevation."""
    x = (elevation / (math.pi / 2)) ** (1 / 3)
    weights = np.array([math.comb(5, k) * x ** k * (1 - x) ** (5 - k) for k in range(6)])
    return np.tensordot(weights, points, axes=(0, 0))


def blended(data, elevation, turbidity, albedo):
    """The dataset (albedo x turbidity x control point x ...) at the conditions."""
    t = int(turbidity)
    f = turbidity - t
    result = 0
    for end, weight in ((0, 1 - albedo), (1, albedo)):
        value = bezier(data[end][t - 1], elevation)
        if t < 10:
            value = (1 - f) * value + f * bezier(data[end][t], elevation)
        result = result + weight * value
    return result


def channel_sky(table, c, theta, gamma, turbidity, albedo, elevation):
    config, radiance, _, _ = table
    A, B, C, D, E, F, G, I, H = blended(config[c], elevation, turbidity, albedo)
    chi = (1 + math.cos(gamma) ** 2) / (1 + H * H - 2 * H * math.cos(gamma)) ** 1.5
    shape = (1 + A * math.exp(B / (math.cos(theta) + 0.01))) * (
        C + D * math.exp(E * gamma) + F * math.cos(gamma) ** 2 + G * chi
        + I * math.sqrt(math.cos(theta)))
    return shape * blended(radiance[c], elevation, turbidity, albedo)


def sky(table, theta, gamma, wavelength, turbidity, albedo, elevation):
    p = (wavelength - 320) / 40
    if p < 0 or p >= CHANNELS:
        return 0.0
    low = int(p)
    f = p - low
    value = channel_sky(table, low, theta, gamma, turbidity, albedo, elevation)
    if f >= 1e-6:
        value *= 1 - f
        if low < CHANNELS - 1:
            value += f * channel_sky(table, low + 1, theta, gamma, turbidity, albedo, elevation)
    return max(value, 0.0)


def sun(table, gamma, wavelength, turbidity, elevation):
    _, _, solar, limb = table
    segment = min(int(np.cbrt(np.float32(elevation * 2 / math.pi)) * 45), 44)
    x = elevation - (segment / 45) ** 3 * math.pi / 2
    lam = min(wavelength, 720.0)
    c = int((lam - 320) / 40)
    cf = (lam - 320 - 40 * c) / 40
    if c == CHANNELS - 1:
        c, cf = CHANNELS - 2, 1.0
    t = int(turbidity)
    low, tf = (8, 1.0) if t == 10 else (t - 1, turbidity - t)

    def direct(channel, u):
        return np.polyval(solar[channel][u][segment], x)

    def at(u):
        return (1 - cf) * direct(c, u) + cf * direct(c + 1, u)

    radiance = (1 - tf) * at(low) + tf * at(low + 1)
    cosine = math.sqrt(max(0.0, 1 - math.sin(gamma) ** 2 / math.sin(SOLAR_RADIUS) ** 2))
    darkening = np.polyval(((1 - cf) * limb[c] + cf * limb[c + 1])[::-1], cosine)
    return radiance * darkening


def model(table_path, path):
    table = read_table(table_path)
    records = np.fromfile(path, dtype="<f8").reshape(-1, 8)
    worst = 0.0
    for kind, theta, gamma, wavelength, turbidity, albedo, elevation, value in records:
        if kind == 0:
            expected = sky(table, theta, gamma, wavelength, turbidity, albedo, elevation)
        else:
            expected = sun(table, gamma, wavelength, turbidity, elevation)
        scale = max(abs(expected), 1e-30)
        error = abs(value - expected) / scale
        worst = max(worst, error)
        if error > 1e-6:
            print(f"{'sky' if kind == 0 else 'sun'} theta {theta} gamma {gamma} lambda "
                  f"{wavelength} T {turbidity} albedo {albedo} elevation {elevation}: "
                  f"{value!r} expected {expected!r}")
            return False
    print(f"{len(records)} records, worst relative error {worst:.3g}")
    return True


def zenith(path, low, high):
    data = np.fromfile(path, dtype="<f8").reshape(-1, 3)
    nm, top, horizon = data[:, 0], data[:, 1], data[:, 2]
    cmf = colour_matching(nm)
    luminance = 683 * np.trapz(top * cmf[1], nm)
    xyz_top = np.trapz(top * cmf, nm, axis=1)
    xyz_horizon = np.trapz(horizon * cmf, nm, axis=1)
    x_top = xyz_top[0] / xyz_top.sum()
    x_horizon = xyz_horizon[0] / xyz_horizon.sum()
    print(f"zenith luminance {luminance:.6g} cd/m2, x at the zenith {x_top:.4f}, "
          f"near the horizon {x_horizon:.4f}")
    return low <= luminance <= high and x_top < x_horizon


def main():
    if sys.argv[1] == "model":
        ok = model(sys.argv[2], sys.argv[3])
    else:
        ok = zenith(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
