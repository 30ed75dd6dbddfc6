"""Oracles of the colour helpers and the spectral nodes, printed one row a line.

blackbody: "K r g b" for K = 1000, 1100, .. 40000: the sRGB colour of a black body at K kelvin
from Planck's law and the CIE 1931 2-degree colour-matching functions (colord's 5 nm table),
negative channels clipped, normalised to its largest channel and encoded with the sRGB curve.
fit K..: "K r g b", the channels in 0..255 of the published fit to the black body's colour in
hundreds of kelvins, transcribed term by term in the order the fit writes them.
planck T..: for each T, one line of the 401 values of Planck's law per metre of wavelength at 380,
381, .. 780 nm, with CODATA's exact h, c and k_B and the first constant h c^2 (half the usual).
flat, planck_colour T: the linear-sRGB colour of a spectrum (value 1 at every nm from 360 to 830;
the 401 pairs of "planck T") through the CIE 1964 10-degree functions (colord's 5 nm table,
linear between its rows): the trapezoid sums without their 1/2, scaled by 0.008605983, halved,
then the rows of the XYZ to linear-sRGB matrix relative to D65.
hue H..: the 3 x 3 rotation by pi H about the grey axis (1, 1, 1) / sqrt(3), Rodrigues' formula,
transposed for row vectors, row by row.
"""
import sys

import numpy as np

import math

CMF = "/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf"
CMF_1964 = "/usr/share/colord/cmf/CIE1964-10deg-XYZ.cmf"
H, C, K_B = 6.62607015e-34, 2.99792458e8, 1.380649e-23
XYZ_TO_SRGB = np.array([[3.2406, -1.5372, -0.4986], [-0.9689, 1.8758, 0.0415],
                        [0.0557, -0.2040, 1.0570]])


def colour_matching(path=CMF):
    rows, inside = [], False
    with open(path) as table:
        for line in table:
            if line.startswith("BEGIN_DATA") and "FORMAT" not in line:
                inside = True
            elif line.startswith("END_DATA") and "FORMAT" not in line:
                inside = False
            elif inside:
                rows.append([float(v) for v in line.split()])
    return np.arange(360, 831, 5) * 1e-9, np.array(rows)


def black_body(kelvin, wavelengths, xyz):
    radiance = 2 * planck(kelvin, wavelengths)
    rgb = np.maximum(XYZ_TO_SRGB @ (xyz @ radiance), 0.0)
    rgb /= rgb.max()
    return np.where(rgb <= 0.0031308, 12.92 * rgb, 1.055 * rgb ** (1 / 2.4) - 0.055)


def planck(kelvin, wavelengths):
    """Spectral radiance per metre of wavelength over 2: h c^2 / (l^5 (exp(h c / (l k T)) - 1))."""
    with np.errstate(over="ignore"):
        return (H * C * C / wavelengths**5) / np.expm1(H * C / (wavelengths * K_B * kelvin))


def byte(c):
    if c >= 254.4:
        return 255
    if not c > 0:
        return 0
    return math.ceil(c + 0.5)


def fit(kelvin):
    t = kelvin * 0.01
    if kelvin == 6500:
        return 255, 255, 255
    if kelvin > 6500:
        red = 351.97690566805693 + 0.114206453784165 * (t - 55) - 40.25366309332127 * math.log(t - 55)
        green = 325.4494125711974 + 0.07943456536662342 * (t - 50) - 28.0852963507957 * math.log(t - 50)
        return byte(red), byte(green), 255
    green = 104.49216199393888 * math.log(t - 2) - (0.44596950469579133 * (t - 2) + 155.25485562709179)
    blue = 0 if kelvin <= 2000 else byte(
        115.67994401066147 * math.log(t - 10) + 0.8274096064007395 * (t - 10) - 254.76935184120902)
    return 255, byte(green), blue


def spectrum_colour(nm, values):
    rows = colour_matching(CMF_1964)[1]
    table = np.arange(360, 831, 5)
    xyz = np.array([np.interp(nm, table, row) for row in rows]) * values
    sums = ((xyz[:, 1:] + xyz[:, :-1]) * np.diff(nm)).sum(axis=1)
    x, y, z = 0.5 * 0.008605983 * sums
    return (3.0799563 * x - 1.5371385 * y - 0.54281527 * z,
            1.8760108 * y - 0.9212588 * x + 0.045247365 * z,
            0.052887414 * x - 0.2040259 * y + 1.1511371 * z)


def rodrigues(angle):
    axis = np.ones(3) / np.sqrt(3)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return (np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * k @ k).T


def main():
    mode, arguments = sys.argv[1], sys.argv[2:]
    visible = np.arange(380, 781, dtype=np.float64)
    if mode == "blackbody":
        wavelengths, xyz = colour_matching()
        for kelvin in range(1000, 40001, 100):
            print(kelvin, *("%.6f" % v for v in black_body(kelvin, wavelengths, xyz)))
    elif mode == "fit":
        for kelvin in arguments:
            print(kelvin, *fit(int(kelvin)))
    elif mode == "planck":
        for kelvin in arguments:
            print(*("%.17g" % v for v in planck(float(kelvin), visible * 1e-9)))
    elif mode == "flat":
        nm = np.arange(360, 831, dtype=np.float64)
        print(*("%.9f" % v for v in spectrum_colour(nm, np.ones_like(nm))))
    elif mode == "planck_colour":
        for kelvin in arguments:
            print(*("%.9f" % v for v in spectrum_colour(visible, planck(float(kelvin), visible * 1e-9))))
    else:
        for hue in sys.argv[2:]:
            print(*("%.12f" % v for v in rodrigues(np.pi * float(hue)).ravel()))


if __name__ == "__main__":
    main()
