"""Checks the engine's sample sequences.

inverse TABLE.bin PAIRS.bin: TABLE.bin holds the digit table (193,329 little-endian u16),
PAIRS.bin records of (dimension u32, pad u32, index u64, value f64). Each value is recomputed
twice: as the sum of whole-block entries times (1 - 2^-23) / p^(kB), which must agree to the bit,
and from the digit permutations read back out of the table, digit by digit in exact rational
arithmetic (the definition), which must agree within 2^-50.

uniformity POINTS.bin: sets of 4096 points (x, y as f64), the first two of a low-discrepancy
sequence and the last of a generator. Each low-discrepancy set must pass a chi-squared test on a
16 x 16 grid (p above 1e-3) and have a lower star discrepancy than the generator's set."""
import sys
from fractions import Fraction

import numpy as np
import scipy.stats


def primes(count):
    found, n = [], 2
    while len(found) < count:
        if all(n % p for p in found if p * p <= n):
            found.append(n)
        n += 1
    return found


def digits_per_entry(base):
    return 5 if base == 3 else 3 if base <= 7 else 2 if base <= 19 else 1


def layouts():
    """Per dimension 1..255: base, digits per entry k, blocks B, first entry."""
    out, offset = {}, 0
    for d, p in enumerate(primes(256)[1:], start=1):
        k = digits_per_entry(p)
        total = 0
        while p ** (total + 1) <= 2 ** 32:
            total += 1
        out[d] = (p, k, total // k, offset)
        offset += p ** k
    return out


def van_der_corput(index):
    reversed_bits = int(f"{index:064b}"[::-1], 2)
    return (reversed_bits >> 12) / 2.0 ** 52


def by_blocks(table, layout, index):
    p, k, blocks, offset = layout
    total = 0
    for _ in range(blocks):
        total = total * p ** k + int(table[offset + index % p ** k])
        index //= p ** k
    return float(total) * ((1.0 - 2.0 ** -23) / float(p ** (k * blocks)))


def permutation(table, layout):
    """pi(v) is the top digit of the entry whose lowest digit is v and the others 0."""
    p, k, _, offset = layout
    return [int(table[offset + v]) // p ** (k - 1) for v in range(p)]


def by_digits(pi, layout, index):
    p, k, blocks, _ = layout
    count = k * blocks
    numerator = 0
    for _ in range(count):
        numerator = numerator * p + pi[index % p]
        index //= p
    return float(Fraction(numerator * (2 ** 23 - 1), p ** count * 2 ** 23))


def check_inverse(table_path, pairs_path):
    table = np.fromfile(table_path, dtype="<u2")
    records = np.fromfile(pairs_path, dtype=[("d", "<u4"), ("pad", "<u4"), ("i", "<u8"),
                                             ("v", "<f8")])
    lay = layouts()
    perms = {d: permutation(table, lay[d]) for d in lay}
    for r in records:
        d, i, v = int(r["d"]), int(r["i"]), float(r["v"])
        if d == 0:
            expected = exact = van_der_corput(i)
        elif d >= 256:
            expected = exact = 0.0
        else:
            expected = by_blocks(table, lay[d], i)
            exact = by_digits(perms[d], lay[d], i)
        if v != expected or abs(v - exact) > 2.0 ** -50:
            sys.exit(f"dimension {d} index {i}: engine {v!r}, blocks {expected!r}, digits {exact!r}")


def star_discrepancy(points):
    """The exact star discrepancy: the largest gap between a box [0, a) x [0, b) (open or
    closed) anchored at the origin and its share of the points, over the boxes whose corners
    lie on point coordinates or 1."""
    n = len(points)
    order = np.argsort(points[:, 0])
    x, y = points[order, 0], points[order, 1]
    a = np.append(x, 1.0)
    b = np.append(np.sort(y), 1.0)
    worst = 0.0
    for start in range(0, len(b), 512):
        bs = b[start:start + 512]
        closed = np.cumsum(y[:, None] <= bs[None, :], axis=0)
        open_ = np.cumsum(y[:, None] < bs[None, :], axis=0)
        # Row k of closed counts the k + 1 smallest x (box [0, x_k]); of open the k smallest.
        closed = np.vstack([closed, closed[-1:]])
        open_ = np.vstack([np.zeros((1, len(bs))), open_])
        area = a[:, None] * bs[None, :]
        worst = max(worst, (closed / n - area).max(), (area - open_ / n).max())
    return worst


def check_uniformity(points_path):
    sets = np.fromfile(points_path, dtype="<f8").reshape(-1, 4096, 2)
    generator = star_discrepancy(sets[-1])
    for s, points in enumerate(sets[:-1]):
        counts = np.histogram2d(points[:, 0], points[:, 1], bins=16, range=[[0, 1], [0, 1]])[0]
        chi2 = scipy.stats.chisquare(counts.ravel())
        discrepancy = star_discrepancy(points)
        print(f"set {s}: chi-squared p {chi2.pvalue:.4g}, star discrepancy {discrepancy:.5f} "
              f"(generator {generator:.5f})")
        if chi2.pvalue <= 1e-3 or discrepancy >= generator:
            sys.exit(f"set {s} is not uniform enough")


if __name__ == "__main__":
    if sys.argv[1] == "inverse":
        check_inverse(sys.argv[2], sys.argv[3])
    else:
        check_uniformity(sys.argv[2])
