"""Oracles of the main solver's sample budget.

noise FILE: the six float32 situation fields of the default viewing conditions (white X, Y, Z,
  Y_b, L_A, F), then records of float32: eight batch means, the pixel's XYZ, the exposure and the
  noise the engine computed. Each noise is recomputed in double: the means of the four lowest and
  the four highest batch means and their midpoint, the colour scaled to each, passed through an
  identity tone map, the sRGB (D65) cube by the published 7-digit matrices, CAM16-UCS by the
  published equations (the sampling folder's colour oracle), and 0.0705 times the larger squared
  distance from the midpoint's coordinates to the power 0.315. It must agree within 1e-4.

permutations FILE: u64 state, u64 increment, u32 group count, u32 seed count, then that many
  groups of eight bytes and u16 seeds. They are recomputed with PCG32 (XSH-RR) from the raw
  state and increment: each group starts as 0 to 7 and swaps byte k with byte k + r for k = 0 to
  6, r uniform below 8 - k (the low bits of one output for 8, 4 and 2; for 7 and 6 an output
  drawn again while below 4, for 5 and 3 while 0, then the remainder); then each seed is the low
  16 bits of one output. They must agree exactly.
"""
import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # the source tree is no place for a cache of the module below
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "sampling", "testdata"))
from colour_oracle import conditions, ucs  # noqa: E402

XYZ_TO_RGB = np.array([[3.2404542, -1.5371385, -0.4985314],
                       [-0.969266, 1.8760108, 0.041556],
                       [0.0556434, -0.2040259, 1.0572252]])
RGB_TO_XYZ = np.array([[0.4124564, 0.3575761, 0.1804375],
                       [0.2126729, 0.7151522, 0.072175],
                       [0.0193339, 0.119192, 0.9503041]])


def displayed_ucs(xyz, v):
    rgb = np.clip(XYZ_TO_RGB @ xyz, 0, 1)
    return ucs(RGB_TO_XYZ @ rgb, v)


def pixel_noise(means, xyz, exposure, v):
    ordered = np.sort(means)
    lo, hi = ordered[:4].mean(), ordered[4:].mean()
    mid = (lo + hi) / 2
    inverse_y = 1 / xyz[1] if xyz[1] > 1e-24 else 0.0
    u = [displayed_ucs(xyz * (level * exposure * inverse_y), v) for level in (lo, hi, mid)]
    spread = max(np.sum((u[0] - u[2]) ** 2), np.sum((u[1] - u[2]) ** 2))
    return 0.0705 * spread ** 0.315


def noise(path):
    data = np.fromfile(path, dtype="<f4").astype(np.float64)
    fields, records = data[:6], data[6:].reshape(-1, 13)
    v = conditions(fields[0:3], fields[3], fields[4], fields[5])
    failures = 0
    for record in records:
        want = pixel_noise(record[:8], record[8:11], record[11], v)
        if abs(want - record[12]) > 1e-4:
            failures += 1
            print("noise", record, want)
    return failures


class Pcg32:
    def __init__(self, state, increment):
        self.state, self.increment = state, increment

    def next(self):
        old = self.state
        self.state = (old * 0x5851F42D4C957F2D + self.increment) % 2 ** 64
        shifted = (((old >> 18) ^ old) >> 27) & 0xFFFFFFFF
        rotation = old >> 59
        return ((shifted >> rotation) | (shifted << ((32 - rotation) & 31))) & 0xFFFFFFFF


def uniform_below(rng, n):
    if n & (n - 1) == 0:
        return rng.next() & (n - 1)
    reject_below = 4 if n in (6, 7) else 1
    r = rng.next()
    while r < reject_below:
        r = rng.next()
    return r % n


def permutations(path):
    raw = open(path, "rb").read()
    state, increment = np.frombuffer(raw[:16], dtype="<u8").tolist()
    groups, seeds = np.frombuffer(raw[16:24], dtype="<u4").tolist()
    got_groups = np.frombuffer(raw[24:24 + 8 * groups], dtype=np.uint8).reshape(-1, 8)
    got_seeds = np.frombuffer(raw[24 + 8 * groups:], dtype="<u2")
    rng = Pcg32(state, increment)
    for g in range(groups):
        group = list(range(8))
        for k in range(7):
            r = uniform_below(rng, 8 - k)
            group[k], group[k + r] = group[k + r], group[k]
        if group != got_groups[g].tolist():
            print("group", g, got_groups[g].tolist(), group)
            return 1
    want_seeds = [rng.next() & 0xFFFF for _ in range(seeds)]
    if want_seeds != got_seeds.tolist():
        print("seeds", got_seeds.tolist(), want_seeds)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(min({"noise": noise, "permutations": permutations}[sys.argv[1]](sys.argv[2]), 1))
