"""How far the built-in lamp spectra are from the shapes they claim, one line per preset.

Input: a text file of lines "NAME nm value nm value ..." (all pairs of one preset on one line).
Tungsten..: "NAME spread", the largest relative departure of value / Planck(nm, T) from its mean,
with T = 3200 K for the Fresnels or the named temperature for the aspherics, less 40 K per lamp
index step (L1, L2, ..), and Planck's law with CODATA's exact h, c and k_B.
Hmi..: "NAME distance", the distance in CIE 1931 xy (2-degree functions of colord's 5 nm table,
linear between rows onto the preset's wavelengths, trapezoid sums) between the preset and the CIE
D55 illuminant of colord's table on the same wavelengths.
Other presets give no line.

Usage: lamp_shape_oracle.py SPECTRA.txt
"""
import re
import sys

import numpy as np

H, C, K_B = 6.62607015e-34, 2.99792458e8, 1.380649e-23


def colord_rows(path):
    lines = open(path, encoding="ascii").read().splitlines()
    start = float(next(l.split()[1] for l in lines if l.startswith("SPECTRAL_START_NM")))
    begin = lines.index("BEGIN_DATA")
    rows = []
    for line in lines[begin + 1:]:
        if line.startswith("END_DATA"):
            break
        rows.append([float(v) for v in line.split()])
    return start + 5.0 * np.arange(len(rows[0])), np.array(rows)


def chromaticity(nm, values):
    grid, cmf = colord_rows("/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf")
    xyz = [np.trapz(values * np.interp(nm, grid, row), nm) for row in cmf]
    return np.array(xyz[:2]) / sum(xyz)


def planck(nm, kelvin):
    metres = nm * 1e-9
    return 2 * H * C**2 / (metres**5 * np.expm1(H * C / (metres * K_B * kelvin)))


def main():
    d55_grid, d55 = colord_rows("/usr/share/colord/illuminant/CIE-D55.sp")
    for line in open(sys.argv[1], encoding="ascii"):
        fields = line.split()
        name, numbers = fields[0], np.array([float(v) for v in fields[1:]])
        nm, values = numbers[0::2], numbers[1::2]
        if name.startswith("Tungsten"):
            named = re.search(r"_(\d{4})K_", name)
            step = int(re.search(r"_L(\d)_", name).group(1)) - 1
            ratio = values / planck(nm, (int(named.group(1)) if named else 3200) - 40 * step)
            print(name, np.max(np.abs(ratio / ratio.mean() - 1)))
        elif name.startswith("Hmi"):
            reference = np.interp(nm, d55_grid, d55[0])
            print(name, np.linalg.norm(chromaticity(nm, values) - chromaticity(nm, reference)))


if __name__ == "__main__":
    main()
