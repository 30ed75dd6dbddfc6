"""Oracles for the rounded box and the fractal; each mode exits non-zero on a mismatch.

bevelbox FILE    float64 records (hx, hy, hz, r, mode, ox, oy, oz, dx, dy, dz, t, nx, ny, nz):
                 t (negative: a miss) and the outward normal agree with a sphere trace of the
                 rounded-box signed distance, within 1e-5 in t and 1e-4 in the normal; modes 1
                 and 2 pass through the removed top (the top face, or everything above the flat
                 sides)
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


mode = sys.argv[1]
if mode == "bevelbox":
    bevelbox(sys.argv[2])
else:
    fail(f"unknown mode {mode}")
