"""Oracle of the tone mappers: recomputes each record from the published formulas with numpy in
double precision and exits non-zero on the first mismatch.

operators FILE  records of uint32 kind, float32 parameters[8], input XYZ[3], output XYZ[3]:
                kind 0 Reinhard (exposureBias, burn), 1 false colour (exposureBias, gamma),
                2 ACES fit (exposureBias), 3 Hable's filmic curve (A, B, C, D, E, F, W,
                exposureBias), 4 vision tone (exposure, contrast, vibrance), 5 camera response
                (exposureBias, burn, with curves 1 or 0); kind 6 holds no colours but the three
                response curves (float32[3 * 1024]) that later kind-5 records use. The output
                must lie within 2e-5 of the reference, relative to max(1, |reference|).
"""
import colorsys
import struct
import sys

import numpy as np

RGB_TO_XYZ = np.array([[0.4124564, 0.3575761, 0.1804375],
                       [0.2126729, 0.7151522, 0.0721750],
                       [0.0193339, 0.1191920, 0.9503041]])
XYZ_TO_RGB = np.array([[3.2404542, -1.5371385, -0.4985314],
                       [-0.9692660, 1.8760108, 0.0415560],
                       [0.0556434, -0.2040259, 1.0572252]])
TOLERANCE = 2e-5
SAMPLES = 1024


def fail(message):
    print(message)
    sys.exit(1)


def reinhard(p, xyz):
    bias, burn = p[0], p[1]
    lum = bias * xyz[1]
    l = max(lum, 0.0)
    s = (1 + burn * l) / (1 + l)
    return np.array([bias * xyz[0] * s, lum * s, bias * xyz[2] * s])


def false_colour(p, xyz):
    a = max(xyz[1] * p[0], 0.0) ** p[1]
    if a < 0.1:
        rgb = np.array(colorsys.hsv_to_rgb(240 / 360, 1, 1)) * max(10 * a, 0)
    else:
        if a < 1:
            b = (a - 0.1) / 0.9
            hue = (1 - b) * 240 + b * 60
        else:
            hue = (2 - min(a, 2)) * 60
        rgb = np.array(colorsys.hsv_to_rgb(hue / 360, 1, 1))
    return RGB_TO_XYZ @ rgb


def aces(p, xyz):
    rgb = XYZ_TO_RGB @ (xyz * p[0])
    into = np.array([[0.59719, 0.35458, 0.04823], [0.07600, 0.90834, 0.01566],
                     [0.02840, 0.13383, 0.83777]])
    out = np.array([[1.60475, -0.53108, -0.07367], [-0.10208, 1.10813, -0.00605],
                    [-0.00327, -0.07276, 1.07602]])
    v = into @ rgb
    v = (v * (v + 0.0245786) - 0.000090537) / (v * (0.983729 * v + 0.432951) + 0.238081)
    return RGB_TO_XYZ @ (out @ v)


def hable(x, a, b, c, d, e, f):
    return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f


def filmic(p, xyz):
    a, b, c, d, e, f, w, bias = p
    rgb = np.maximum(XYZ_TO_RGB @ xyz * bias, 0)
    return RGB_TO_XYZ @ hable(rgb, a, b, c, d, e, f) / hable(w, a, b, c, d, e, f)


def colour_space(red, green, blue, white):
    """RGB-to-XYZ of the primaries and white: the columns are the primaries' XYZ scaled so that
    RGB (1, 1, 1) gives the white at Y = 1."""
    primaries = np.array([[x / y, 1, (1 - x - y) / y] for x, y in (red, green, blue)]).T
    xw, yw = white
    scale = np.linalg.solve(primaries, np.array([xw / yw, 1, (1 - xw - yw) / yw]))
    return primaries * scale


def vision_tone(p, xyz):
    exposure, contrast, vibrance = p[0], p[1], p[2]
    to_xyz = colour_space((0.64, 0.33), (0.3, 0.6), (0.15, 0.06), (0.3127, 0.329))
    cone = np.array([[0.21701, 0.835734, -0.0435106], [-0.42998, 1.20389, 0.0862109],
                     [0, 0, 0.465792]])
    white = np.array([0.3127 / 0.329, 1, (1 - 0.3127 - 0.329) / 0.329])
    adapted = cone / (cone @ white)[:, None]
    mean_removal = np.eye(3) - np.full((3, 3), 1 / 3)
    mix = adapted + (vibrance - 1) * (mean_removal @ adapted)
    t = np.maximum(exposure * (mix @ xyz), 0) ** (contrast / 2)
    response = (t / (1 + t)) ** 2
    rgb = np.linalg.inv(to_xyz) @ np.linalg.inv(adapted) @ response
    grey = np.full(3, np.clip(response.mean(), 0, 1))
    limit = 1.0
    for g, d in zip(grey, rgb - grey):
        for crossing in ((1 - g) / d if d > 0 else None, -g / d if d < 0 else None):
            if crossing is not None and 0 <= crossing < limit:
                limit = crossing
    return RGB_TO_XYZ @ (grey + limit * (rgb - grey))


def camera_response(p, xyz, curves):
    bias, burn, with_curves = p[0], p[1], p[2]
    rgb = np.maximum(XYZ_TO_RGB @ xyz * bias, 0)
    m = rgb.max()
    if m > 1:
        rgb = rgb / m
    if with_curves:
        axis = np.arange(SAMPLES) / 1023
        rgb = np.array([np.interp(rgb[i], axis, curves[i]) for i in range(3)])
    if m > 1:
        rgb = rgb * (burn * m + (1 - burn))
    return RGB_TO_XYZ @ rgb


OPERATORS = {0: reinhard, 1: false_colour, 2: aces, 3: filmic, 4: vision_tone}


def operators(path):
    with open(path, "rb") as f:
        data = f.read()
    at, curves, count = 0, None, 0
    while at < len(data):
        (kind,) = struct.unpack_from("<I", data, at)
        at += 4
        if kind == 6:
            curves = np.frombuffer(data, "<f4", 3 * SAMPLES, at).astype(np.float64)
            curves = curves.reshape(3, SAMPLES)
            at += 3 * SAMPLES * 4
            continue
        values = np.frombuffer(data, "<f4", 14, at).astype(np.float64)
        at += 14 * 4
        p, xyz, ours = values[:8], values[8:11], values[11:14]
        if kind == 5:
            reference = camera_response(p, xyz, curves)
        else:
            reference = OPERATORS[kind](p, xyz)
        error = np.max(np.abs(ours - reference) / np.maximum(1, np.abs(reference)))
        if not error <= TOLERANCE:
            fail(f"kind {kind} parameters {p} input {xyz}: ours {ours}, "
                 f"reference {reference} (error {error:.3g})")
        count += 1
    if count == 0:
        fail("no records")


if __name__ == "__main__":
    {"operators": operators}[sys.argv[1]](sys.argv[2])
