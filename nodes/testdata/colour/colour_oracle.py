"""Oracles of the colour helpers, printed one row a line.

blackbody: "K r g b" for K = 1000, 1100, .. 40000: the sRGB colour of a black body at K kelvin
from Planck's law and the CIE 1931 2-degree colour-matching functions (colord's 5 nm table),
negative channels clipped, normalised to its largest channel and encoded with the sRGB curve.
hue H..: the 3 x 3 rotation by pi H about the grey axis (1, 1, 1) / sqrt(3), Rodrigues' formula,
transposed for row vectors, row by row.
"""
import sys

import numpy as np

CMF = "/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf"
XYZ_TO_SRGB = np.array([[3.2406, -1.5372, -0.4986], [-0.9689, 1.8758, 0.0415],
                        [0.0557, -0.2040, 1.0570]])


def colour_matching():
    rows, inside = [], False
    with open(CMF) as table:
        for line in table:
            if line.startswith("BEGIN_DATA") and "FORMAT" not in line:
                inside = True
            elif line.startswith("END_DATA") and "FORMAT" not in line:
                inside = False
            elif inside:
                rows.append([float(v) for v in line.split()])
    return np.arange(360, 831, 5) * 1e-9, np.array(rows)


def black_body(kelvin, wavelengths, xyz):
    h, c, k = 6.62607015e-34, 2.99792458e8, 1.380649e-23
    radiance = (2 * h * c * c / wavelengths**5) / np.expm1(h * c / (wavelengths * k * kelvin))
    rgb = np.maximum(XYZ_TO_SRGB @ (xyz @ radiance), 0.0)
    rgb /= rgb.max()
    return np.where(rgb <= 0.0031308, 12.92 * rgb, 1.055 * rgb ** (1 / 2.4) - 0.055)


def rodrigues(angle):
    axis = np.ones(3) / np.sqrt(3)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return (np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * k @ k).T


def main():
    if sys.argv[1] == "blackbody":
        wavelengths, xyz = colour_matching()
        for kelvin in range(1000, 40001, 100):
            print(kelvin, *("%.6f" % v for v in black_body(kelvin, wavelengths, xyz)))
    else:
        for hue in sys.argv[2:]:
            print(*("%.12f" % v for v in rodrigues(np.pi * float(hue)).ravel()))


main()
