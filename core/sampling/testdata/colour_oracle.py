"""Oracles of the engine's colour data.

cam16 FILE: the 18 float32 fields of the default viewing conditions, then records of (XYZ,
  CAM16-UCS J' a' b') as float32. Fields 6 to 17 are recomputed from fields 0 to 5 with the
  published CAM16 equations (Li et al. 2017) in double, and every colour's UCS coordinates with
  them.
gradients FILE: magma, inferno, viridis and turbo as 256 float32 triples each; every entry must be
  python3-matplotlib's entry through the IEC 61966-2-1 decode (entries 1 to 9 that of entry 10)
  within 1e-6.

Other oracles import conditions() and ucs() from here.
"""
import sys

import numpy as np

M16 = np.array([[0.401288, 0.650173, -0.051461],
                [-0.250268, 1.204414, 0.045854],
                [-0.002079, 0.048952, 0.953127]])


def conditions(white, yb, la, f):
    k = 1 / (5 * la + 1)
    fl = 0.2 * k ** 4 * (5 * la) + 0.1 * (1 - k ** 4) ** 2 * (5 * la) ** (1 / 3)
    c, nc = 0.69, 1.0  # the average surround, F = 1
    n = yb / white[1]
    z = 1.48 + np.sqrt(n)
    nbb = 0.725 * (1 / n) ** 0.2
    d = f * (1 - (1 / 3.6) * np.exp((-la - 42) / 92))
    rgb_w = M16 @ white
    gains = d * white[1] / rgb_w + 1 - d
    aw = achromatic(compress(rgb_w, gains, fl), nbb)
    return dict(fl=fl, c=c, nc=nc, n=n, z=z, nbb=nbb, gains=gains, aw=aw)


def compress(rgb, gains, fl):
    g = (fl * np.abs(gains * rgb) / 100) ** 0.42
    return np.sign(gains * rgb) * 400 * g / (g + 27.13) + 0.1


def achromatic(rgb, nbb):
    return (2 * rgb[0] + rgb[1] + rgb[2] / 20 - 0.305) * nbb


def ucs(xyz, v):
    r, g, b = compress(M16 @ (100 * xyz), v["gains"], v["fl"])
    a, bb = r - 12 * g / 11 + b / 11, (r + g - 2 * b) / 9
    h = np.arctan2(bb, a)
    j = 100 * (achromatic((r, g, b), v["nbb"]) / v["aw"]) ** (v["c"] * v["z"])
    et = 0.25 * (np.cos(h + 2) + 3.8)
    t = 50000 / 13 * v["nc"] * v["nbb"] * et * np.hypot(a, bb) / (r + g + 21 / 20 * b)
    chroma = t ** 0.9 * np.sqrt(j / 100) * (1.64 - 0.29 ** v["n"]) ** 0.73
    m = chroma * v["fl"] ** 0.25
    mp = np.log1p(0.0228 * m) / 0.0228
    return np.array([1.7 * j / (1 + 0.007 * j), mp * np.cos(h), mp * np.sin(h)])


def cam16(path):
    data = np.fromfile(path, dtype="<f4").astype(np.float64)
    fields, records = data[:18], data[18:].reshape(-1, 6)
    v = conditions(fields[0:3], fields[3], fields[4], fields[5])
    expected = np.concatenate([
        fields[:6], [v["fl"] ** 0.25, v["c"], v["nc"]], v["gains"],
        [v["fl"], v["n"], v["z"], v["nbb"], v["nbb"], v["aw"]]])
    failures = 0
    if not np.allclose(fields, expected, rtol=2e-6, atol=0):
        failures += 1
        print("fields", fields, expected, sep="\n")
    if abs(fields[17] - 35.94167) > 1e-4:
        failures += 1
        print("A_w", fields[17])
    for record in records:
        want = ucs(record[:3], v)
        # The engine computes in float: adapted responses near 100 keep about 1e-5 of them.
        if not np.allclose(record[3:], want, rtol=0, atol=5e-3):
            failures += 1
            print("ucs", record, want)
    return failures


def gradients(path):
    from matplotlib import _cm_listed
    got = np.fromfile(path, dtype="<f4").reshape(4, 256, 3).astype(np.float64)
    failures = 0
    for gradient, name in zip(got, ["magma", "inferno", "viridis", "turbo"]):
        source = np.array(getattr(_cm_listed, f"_{name}_data"), dtype=np.float64)
        source = np.float64(np.float32(source))  # the map as stored, in float
        linear = np.where(source <= 0.04045, source / 12.92, ((source + 0.055) / 1.055) ** 2.4)
        linear[1:10] = linear[10]
        worst = np.abs(gradient - linear).max()
        if worst > 1e-6:
            failures += 1
            print(name, worst)
    return failures


if __name__ == "__main__":
    sys.exit(min({"cam16": cam16, "gradients": gradients}[sys.argv[1]](sys.argv[2]), 1))
