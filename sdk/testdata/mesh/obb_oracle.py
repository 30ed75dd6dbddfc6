#!/usr/bin/python3
"""Brute-force size of the least box around point sets, as an oracle for the box search.

Usage: obb_oracle.py POINTS...   (each a file of float32 triples) -- prints one line per file:
the least volume found for a solid set, the least rectangle's area for a flat one, the length
of a straight one (0 for a single point). The search tries 20,000 random orientations and the
boxes with a face on a hull face (every side of the projected hull), then refines the best 32
orientations by a local search that shrinks its steps down to 1e-9 radians.
"""
import sys

import numpy as np
from scipy.spatial import ConvexHull
from scipy.spatial.transform import Rotation

SAMPLES = 20000
SEEDS = 32
DIRECTIONS = 48


def sizes(vertices, axes):
    """Products of the widths of vertices (v, d) along axes (..., k, d), rows the box axes."""
    spans = axes @ vertices.T
    return np.prod(spans.max(axis=-1) - spans.min(axis=-1), axis=-1)


def turns(w):
    """Rotation matrices of the rotation vectors w (..., 3), by Rodrigues' formula."""
    angle = np.linalg.norm(w, axis=-1)[..., None, None]
    k = np.zeros(w.shape[:-1] + (3, 3))
    k[..., 0, 1], k[..., 0, 2], k[..., 1, 2] = -w[..., 2], w[..., 1], -w[..., 0]
    k = k - np.swapaxes(k, -1, -2)
    safe = np.where(angle > 0, angle, 1)
    return np.eye(3) + np.sin(safe) / safe * k + (1 - np.cos(safe)) / safe**2 * (k @ k)


def plane_turns(w):
    """Rotations of the plane by the angles w (..., 1)."""
    c, s = np.cos(w[..., 0]), np.sin(w[..., 0])
    return np.stack([np.stack([c, -s], -1), np.stack([s, c], -1)], -2)


def refine(vertices, axes, best, turn, freedom, rng):
    """Each orientation moves to the best of DIRECTIONS random small turns while one is smaller;
    the step grows after a success and shrinks after a failure."""
    step = np.full(len(axes), 0.05)
    while True:
        live = np.flatnonzero(step > 1e-9)
        if not len(live):
            return best.min()
        d = rng.normal(size=(len(live), DIRECTIONS, freedom))
        d /= np.linalg.norm(d, axis=-1, keepdims=True)
        tried = turn(d * step[live, None, None]) @ axes[live, None]
        found = sizes(vertices, tried)
        j = found.argmin(axis=1)
        smallest = found[np.arange(len(live)), j]
        better = smallest < best[live]
        axes[live[better]] = tried[better, j[better]]
        best[live[better]] = smallest[better]
        step[live] = np.where(better, step[live] * 1.5, step[live] * 0.7)


def face_frames(vertices, normal):
    """The boxes with a face on the plane of `normal`, one per side of the projected hull."""
    normal = normal / np.linalg.norm(normal)
    helper = np.array([1.0, 0, 0]) if abs(normal[0]) < 0.6 else np.array([0, 1.0, 0])
    u = np.cross(helper, normal)
    u /= np.linalg.norm(u)
    v = np.cross(normal, u)
    flat = np.stack([vertices @ u, vertices @ v], axis=1)
    corners = flat[ConvexHull(flat).vertices]
    sides = np.roll(corners, -1, axis=0) - corners
    sides /= np.linalg.norm(sides, axis=1)[:, None]
    firsts = sides[:, :1] * u + sides[:, 1:] * v
    return np.stack([np.broadcast_to(normal, firsts.shape), firsts, np.cross(normal, firsts)], 1)


def least_solid(points, rng):
    hull = ConvexHull(points)
    vertices = points[hull.vertices]
    axes = np.concatenate(
        [Rotation.random(SAMPLES, random_state=7).as_matrix()]
        + [face_frames(vertices, normal) for normal in hull.equations[:, :3]]
    )
    found = sizes(vertices, axes)
    keep = np.argsort(found)[:SEEDS]
    return min(found.min(), refine(vertices, axes[keep], found[keep], turns, 3, rng))


def least_flat(points, rng):
    angles = rng.uniform(0, np.pi, size=(SAMPLES, 1))
    axes = plane_turns(angles)
    found = sizes(points, axes)
    keep = np.argsort(found)[:SEEDS]
    return refine(points, axes[keep], found[keep], plane_turns, 1, rng)


def least(points):
    rng = np.random.default_rng(1)
    centred = points - points.mean(axis=0)
    _, singular, basis = np.linalg.svd(centred, full_matrices=False)
    rank = int(np.sum(singular > 1e-6 * singular[0])) if singular[0] > 0 else 0
    seen = centred @ basis[:rank].T
    if rank == 3:
        return least_solid(seen, rng)
    if rank == 2:
        return least_flat(seen, rng)
    if rank == 1:
        return float(np.ptp(seen))
    return 0.0


def main():
    for path in sys.argv[1:]:
        points = np.fromfile(path, dtype=np.float32).reshape(-1, 3).astype(np.float64)
        print(repr(float(least(points))))


if __name__ == "__main__":
    main()
