"""Oracles for the rounded box and the fractal; each mode exits non-zero on a mismatch.

bevelbox FILE    float64 records (hx, hy, hz, r, mode, ox, oy, oz, dx, dy, dz, t, nx, ny, nz):
                 t (negative: a miss) and the outward normal agree with a sphere trace of the
                 rounded-box signed distance, within 1e-5 in t and 1e-4 in the normal; modes 1
                 and 2 pass through the removed top (the top face, or everything above the flat
                 sides)
boxuv FILE       float64 records (fx, fy, fz, r, region, u, v, nx, ny, nz, ours u, ours v): the
                 texture coordinates of a hit on each region from the region's (u, v), or for a
                 corner from its normal
fractal FILE     float32 records (px, py, pz) of fractal hits: each lies in the box [-2, 2]^3,
                 and the distance estimate of q^3 + c iterated in double (256 iterations,
                 bailout 32) is below the 1e-5 tolerance there, allowing for float rounding
"""
import sys

import numpy as np


def fail(message):
    print(message)
    sys.exit(1)


def rounded_box(p, h, r):
    q = np.abs(p) - (h - r)
    outside = np.linalg.norm(np.maximum(q, 0), axis=1)
    return outside + np.minimum(q.max(axis=1), 0) - r


def removed(p, h, r, mode):
    inner = h - r
    if mode == 1:
        return (p[:, 2] > h[2] - 1e-9) & (np.abs(p[:, 0]) < inner[0]) & (np.abs(p[:, 1]) < inner[1])
    if mode == 2:
        return p[:, 2] > inner[2] + 1e-9
    return np.zeros(len(p), dtype=bool)


def trace(o, d, h, r, mode):
    """Sphere trace of |distance| from t = 0; a point on the removed top is stepped through."""
    n = len(o)
    t = np.zeros(n)
    result = np.full(n, -1.0)
    active = np.arange(n)
    for _ in range(20000):
        if len(active) == 0:
            break
        p = o[active] + d[active] * t[active, None]
        dist = np.abs(rounded_box(p, h, r))
        close = dist < 1e-12
        through = close & removed(p, h, r, mode)
        hit = close & ~through
        result[active[hit]] = t[active[hit]]
        t[active] += np.where(through, 1e-7, dist)
        gone = t[active] > 40
        active = active[~hit & ~gone]
    return result


def gradient(p, h, r):
    e = 1e-7
    g = np.stack([rounded_box(p + e * axis, h, r) - rounded_box(p - e * axis, h, r)
                  for axis in np.eye(3)], axis=1)
    return g / np.linalg.norm(g, axis=1)[:, None]


def bevelbox(path):
    records = np.fromfile(path, dtype="<f8").reshape(-1, 15)
    keys = np.unique(records[:, :5], axis=0)
    for key in keys:
        rows = records[np.all(records[:, :5] == key, axis=1)]
        h, r, mode = key[:3], key[3], int(key[4])
        o, d, ours, normal = rows[:, 5:8], rows[:, 8:11], rows[:, 11], rows[:, 12:15]
        theirs = trace(o, d, h, r, mode)
        both = (ours >= 0) & (theirs >= 0)
        disagree = (ours >= 0) != (theirs >= 0)
        disagree[both] |= np.abs(ours[both] - theirs[both]) > 1e-5
        agreeing = both & ~disagree
        p = o[agreeing] + d[agreeing] * theirs[agreeing, None]
        bad_normal = np.abs(gradient(p, h, r) - normal[agreeing]).max(axis=1) > 1e-4
        # Rays that graze a curve within the precision of float input may go either way.
        allowed = max(2, len(rows) // 2000)
        if disagree.sum() > allowed or bad_normal.any():
            first = np.flatnonzero(disagree)[:3]
            fail(f"box {key}: {disagree.sum()} of {len(rows)} rays disagree, "
                 f"{bad_normal.sum()} normals; ours {ours[first]} theirs {theirs[first]} "
                 f"from {o[first]} along {d[first]}")
        print(f"box {key}: {len(rows)} rays, {both.sum()} hits, {disagree.sum()} grazing")


def spread(f, x):
    return (1 - f) / 2 + f * x


def edge_uv(region, u, v, fx, fy, fz):
    if region <= 17:
        w = {14: -1 - 4 * v, 15: 2 - 4 * v, 16: -4 * v, 17: 1 - 4 * v}[region]
        s = spread(fx, u)
        if w >= 0.5:
            g = fz if region in (14, 17) else fy
            a, b = s, (1 - g) * (w - 0.5)
            return (1 - a, 1 - b) if region in (15, 17) else (a, b)
        g = fy if region in (14, 17) else fz
        a, b = s, (1 - g) * (w + 0.5) + g
        return (1 - a, 1 - b) if region in (16, 17) else (a, b)
    if region <= 21:
        w = {18: 4 * v + 1, 19: 4 * v, 20: 4 * v + 2, 21: 4 * v - 1}[region]
        s = spread(fy, u)
        if w >= 0.5:
            g = fz if region in (18, 21) else fx
            m = (1 - g) * (w - 0.5)
            a, b = (s, m) if region in (18, 21) else (m, 1 - s)
            return (1 - a, 1 - m) if region == 21 else (a, b)
        if region in (18, 21):
            return ((1 - fx) * (w + 0.5) + fx, 1 - s)
        a, b = s, (1 - fz) * (w + 0.5) + fz
        return (1 - a, 1 - b) if region == 20 else (a, b)
    w = {22: 4 * u + 2, 23: 4 * u + 1, 24: 4 * u, 25: 4 * u - 1}[region]
    if w >= 0.5:
        g = fx if region in (22, 24) else fy
        first = (1 - g) * (w - 0.5)
    else:
        g = fy if region in (22, 24) else fx
        first = (1 - g) * (w + 0.5) + g
    return first, spread(fz, v)


def corner_uv(region, n, fx, fy, fz, r):
    gy, gx = (1 - fy) / 2 + fy, (1 - fx) / 2 + fx
    table = {6: (3, 0, -2, gy, 0, fy, fx), 7: (0, fx, -2, gy, 0, fx, fy),
             8: (1, fx, -1.5, 0, 0, fy, fx), 9: (2, 0, -1.5, 0, 0, fx, fy),
             10: (3, 1, gx, -2, gy, fy, fx), 11: (0, 2, 0, -2, gy, fx, fy),
             12: (1, 2, 0, -1.5, 0, fy, fx), 13: (2, 1, gx, -1.5, 0, fx, fy)}
    a, b, c, d, e, f1, f2 = table[region]
    dx, dy = r * n[0], r * n[1]
    sx, sy = np.sqrt(max(r * r - dx * dx, 0)) / abs(r), np.sqrt(max(r * r - dy * dy, 0)) / abs(r)
    u = 2 * (np.arctan2(-n[0], n[1]) + np.pi) / np.pi - a
    side = (u - 0.5) * (1 - f2) if u >= 0.5 else u * (1 - f1) + (1 - f1) / 2 + f1
    if region <= 9:
        v = np.arccos(n[2]) * 2 / np.pi
        if v >= 0.5:
            return side, (v - 0.5) * (1 - fz)
        return ((1 - fx) * (4 * np.arctan2(-sx, dx / abs(r)) / (2 * np.pi) + 2 - 0.5) + b,
                (1 - fy) * (1 - 4 * np.arctan2(-sy, dy / abs(r)) / (2 * np.pi) + c) + d)
    v = np.arccos(n[2]) * 2 / np.pi - 1
    if v >= 0.5:
        return ((1 - fx) * (1 - 4 * np.arctan2(sx, -dx / abs(r)) / np.pi + b) / 2 + c,
                (1 - fy) * (1 - 4 * np.arctan2(-sy, dy / abs(r)) / (2 * np.pi) + d) + e)
    return side, (1 - fz) * v + (1 - fz) / 2 + fz


def boxuv(path):
    records = np.fromfile(path, dtype="<f8").reshape(-1, 12)
    regions = set()
    for fx, fy, fz, r, region, u, v, nx, ny, nz, ours_u, ours_v in records:
        region = int(region)
        regions.add(region)
        if region <= 5:
            first = fy if region in (1, 3) else fx
            second = fy if region in (4, 5) else fz
            expected = spread(first, u), spread(second, v)
        elif region <= 13:
            expected = corner_uv(region, (nx, ny, nz), fx, fy, fz, r)
        else:
            expected = edge_uv(region, u, v, fx, fy, fz)
        if abs(expected[0] - ours_u) > 1e-4 or abs(expected[1] - ours_v) > 1e-4:
            fail(f"region {region}: ({ours_u}, {ours_v}) against {expected}")
    if regions != set(range(26)):
        fail(f"regions hit: {sorted(regions)}")


def cube_plus_c(q, c):
    a, v = q[:, :1], q[:, 1:]
    square = np.concatenate([a * a - (v * v).sum(axis=1, keepdims=True), 2 * a * v], axis=1)
    sa, sv = square[:, :1], square[:, 1:]
    real = sa * a - (sv * v).sum(axis=1, keepdims=True)
    vector = sa * v + a * sv + np.cross(sv, v)
    return np.concatenate([real, vector], axis=1) + c


def estimate(points):
    c = np.array([-0.117, 0.263, 0.727, -0.227])
    q = np.concatenate([points, np.zeros((len(points), 1))], axis=1)
    e = np.ones(len(points))
    running = np.ones(len(points), dtype=bool)
    for _ in range(256):
        if not running.any():
            break
        r = q[running]
        a, v = r[:, :1], r[:, 1:]
        square = np.concatenate([a * a - (v * v).sum(axis=1, keepdims=True), 2 * a * v], axis=1)
        e[running] *= 9 * (square * square).sum(axis=1)
        q[running] = cube_plus_c(r, c)
        running[running] = (q[running] ** 2).sum(axis=1) <= 32
    length = np.sqrt((q * q).sum(axis=1))
    with np.errstate(divide="ignore", invalid="ignore"):
        d = 0.25 * length * np.log(length) / np.sqrt(e)
    return np.where(np.isfinite(d), np.minimum(d, 0.01), 0.01)


def fractal(path):
    p = np.fromfile(path, dtype="<f4").reshape(-1, 3).astype(np.float64)
    if len(p) < 10:
        fail(f"only {len(p)} hits")
    if np.abs(p).max() > 2 + 1e-5:
        fail("a hit outside the box")
    d = estimate(p)
    far = d >= 1.5e-5
    if far.any():
        fail(f"{far.sum()} of {len(p)} hits lie off the set: {p[far][:3]} estimates {d[far][:3]}")
    print(f"{len(p)} hits on the set")


mode = sys.argv[1]
if mode == "bevelbox":
    bevelbox(sys.argv[2])
elif mode == "fractal":
    fractal(sys.argv[2])
elif mode == "boxuv":
    boxuv(sys.argv[2])
else:
    fail(f"unknown mode {mode}")
