"""The cells' random numbers recomputed from the published integer hashes (Thomas Wang's 32-bit
hash, applied twice to a cell's seed, then Marsaglia's xorshift32), and the closest feature point
of a sample found by brute force over every point of a wide block of cells, with numpy in
float32.

Run with a file of little-endian records (x, y, jitter, distance), float64 each, the engine's
closest distances in 2D; exits non-zero when one differs from the brute-force distance."""
import sys

import numpy as np

MASK = 0xFFFFFFFF
f32 = np.float32


def wang(s):
    s = (s ^ 61) ^ (s >> 16)
    s = (s * 9) & MASK
    s ^= s >> 4
    s = (s * 0x27D4EB2D) & MASK
    return s ^ (s >> 15)


def xorshift(s):
    s ^= (s << 13) & MASK
    s ^= s >> 17
    return s ^ ((s << 5) & MASK)


def seed2(i, j):
    return (((j * 19349669) & MASK ^ (i * 73856093) & MASK) + 1) & MASK


def seed3(i, j, k):
    return ((((j * 19349669 + k) & MASK) ^ ((i * 73856093) & MASK) ^ 83492791) + 1) & MASK


def stream(seed, count):
    s = wang(wang(seed))
    values = []
    for _ in range(count):
        s = xorshift(s)
        values.append(s)
    return values


def fraction(r):
    # The float just below 2^-32.
    return f32(r) * f32(np.nextafter(f32(2.0**-32), f32(0)))


def closest_distances(xs, ys, jitter):
    """The distance from each sample to the nearest feature point of the cells around."""
    lo = int(np.floor(min(xs.min(), ys.min()))) - 3
    hi = int(np.floor(max(xs.max(), ys.max()))) + 3
    points = []
    for j in range(lo, hi + 1):
        for i in range(lo, hi + 1):
            r1, r2 = stream(seed2(i & MASK, j & MASK), 2)
            points.append((f32(i) + f32(jitter) * fraction(r2), f32(j) + f32(jitter) * fraction(r1)))
    points = np.array(points, dtype=np.float64)
    dx = xs[:, None] - points[None, :, 0]
    dy = ys[:, None] - points[None, :, 1]
    return np.sqrt((dx * dx + dy * dy).min(axis=1))


def main(path):
    records = np.fromfile(path, dtype="<f8").reshape(-1, 4)
    xs, ys, jitters, engine = records.T
    worst = 0.0
    for jitter in np.unique(jitters):
        rows = jitters == jitter
        expected = closest_distances(xs[rows], ys[rows], jitter)
        worst = max(worst, float(np.abs(expected - engine[rows]).max()))
    print(f"{len(records)} samples, largest difference {worst}")
    # The engine's float vectors from the sample point against double distances to points
    # placed in float at up to 7 cells from the origin: a few float steps there (4.8e-7 each). A
    # wrong point would be off by a good part of a cell.
    if worst > 5e-6:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1])
