"""Oracles of the photometric files, with a reader of their own.

lookup FILE: FILE is JSON, a list of cases {"file", "samples": [[theta, phi, value], ...]} with
optional "integral" (the engine's sphere integral of its lookups). Each file is read here (IES
LM-63 by its tokens, EULUMDAT by its lines), its symmetry folds the horizontal angle into the
measured planes, and numpy's linear interpolation along the vertical and then the horizontal
angles gives the expected value of every sample. With "integral", scipy's quadrature of the
distribution over the sphere must equal the lamps' stated lumens within 2 %, and so must the
engine's integral.

euler FILE: FILE is JSON, a list of {"angles": [x, y, z], "matrix": [9 row-major values]} in
radians; the matrix must be the transpose of scipy's extrinsic "xyz" rotation, within 1e-6.
"""
import json
import math
import sys

import numpy as np
import scipy.integrate
from scipy.spatial.transform import Rotation


def lines_of(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8-sig")
    return [line.rstrip("\r") for line in text.split("\n")]


def read_ies(path):
    lines = lines_of(path)
    at = next(i for i, line in enumerate(lines) if "TILT=" in line)
    tilt = lines[at].split("TILT=", 1)[1].strip()
    tokens = [float(t) for t in " ".join(lines[at + 1:]).replace(",", " ").split()]
    if tilt == "INCLUDE":
        count = int(tokens[1])
        tokens = tokens[2 + 2 * count:]
    lamps, lumens = tokens[0], tokens[1]
    nv, nh = int(tokens[3]), int(tokens[4])
    tokens = tokens[13:]
    vertical = np.array(tokens[:nv])
    horizontal = np.array(tokens[nv:nv + nh])
    candela = np.array(tokens[nv + nh:nv + nh + nv * nh]).reshape(nh, nv)
    last = horizontal[-1]

    def fold(phi):
        if nh == 1:
            return 0.0
        if last == 90:
            phi = 360 - phi if phi > 180 else phi
            return 180 - phi if phi > 90 else phi
        if last == 180:
            return 360 - phi if phi > 180 else phi
        return phi

    return vertical, horizontal, candela, fold, lamps * lumens


def read_ldt(path):
    lines = lines_of(path)
    isym, mc, ng = int(lines[2]), int(lines[3]), int(lines[5])
    sets = int(lines[25])
    at = 26 + 6 * sets + 10
    planes = np.array([float(v) for v in lines[at:at + mc]])
    gamma = np.array([float(v) for v in lines[at + mc:at + mc + ng]])
    first, last = {0: (1, mc), 1: (1, 1), 2: (1, mc // 2 + 1),
                   3: (3 * mc // 4 + 1, 3 * mc // 4 + 1 + mc // 2), 4: (1, mc // 4 + 1)}[isym]
    rows = last - first + 1
    at += mc + ng
    values = np.array([float(v) for v in lines[at:at + rows * ng]]).reshape(rows, ng)
    spacing = planes[1] - planes[0]
    angles = planes[0] + spacing * (first - 1 + np.arange(rows))

    def fold(phi):
        if isym == 2:
            return 360 - phi if phi > 180 else phi
        if isym == 4:
            phi = 360 - phi if phi > 180 else phi
            return 180 - phi if phi > 90 else phi
        if isym == 3:
            if 90 < phi < 270:
                phi = (180 - phi) % 360
            return phi + 360 if phi < 270 else phi
        return phi

    if isym == 0:
        # The circle closes with C0 again at C360.
        angles = np.append(angles, 360.0)
        values = np.vstack([values, values[:1]])
    return gamma, angles, values, fold, None


def expected(table, theta, phi):
    vertical, horizontal, values, fold, _ = table
    t = math.degrees(theta)
    if not (vertical[0] <= t < vertical[-1]):
        return 0.0
    along = [np.interp(t, vertical, row) for row in values]
    if len(along) == 1:
        return along[0]
    return float(np.interp(fold(math.degrees(phi)), horizontal, along))


def sphere_integral(table):
    def f(theta, phi):
        return expected(table, theta, phi) * math.sin(theta)
    value, _ = scipy.integrate.dblquad(f, 0, 2 * math.pi, 0, math.pi, epsabs=1e-3, epsrel=1e-5)
    return value


def lookup(path):
    ok = True
    for case in json.load(open(path)):
        reader = read_ldt if case["file"].lower().endswith(".ldt") else read_ies
        table = reader(case["file"])
        scale = float(np.max(table[2]))
        for theta, phi, value in case["samples"]:
            want = expected(table, theta, phi)
            if abs(value - want) > 1e-5 * scale + 1e-4:
                print(f"{case['file']}: theta {theta} phi {phi}: {value} expected {want}")
                ok = False
        if "integral" in case:
            lumens = table[4]
            quadrature = sphere_integral(table)
            for name, value in (("quadrature", quadrature), ("engine", case["integral"])):
                error = abs(value - lumens) / lumens
                print(f"{case['file']}: {name} integral {value:.6g}, lumens {lumens:.6g}")
                ok = ok and error <= 0.02
    return ok


def euler(path):
    ok = True
    for case in json.load(open(path)):
        want = Rotation.from_euler("xyz", case["angles"]).as_matrix().T
        got = np.array(case["matrix"]).reshape(3, 3)
        if np.max(np.abs(got - want)) > 1e-6:
            print(f"angles {case['angles']}: {got} expected {want}")
            ok = False
    return ok


if __name__ == "__main__":
    modes = {"lookup": lookup, "euler": euler}
    sys.exit(0 if modes[sys.argv[1]](sys.argv[2]) else 1)
