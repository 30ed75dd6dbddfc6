#!/usr/bin/python3
"""Brute-force volume of the least box around a point set, as an oracle for the box search.

Usage: obb_oracle.py POINTS   (float32 triples) -- prints the least box volume found over the
boxes with a face on a hull face (every side of the projected hull tried), the boxes turned about
each pair of hull edges (sampled), and 20,000 random rotations.
"""
import sys

import numpy as np
from scipy.spatial import ConvexHull
from scipy.spatial.transform import Rotation


def frame(n):
    n = n / np.linalg.norm(n)
    helper = np.array([1.0, 0, 0]) if abs(n[0]) < 0.6 else np.array([0, 1.0, 0])
    u = np.cross(helper, n)
    u /= np.linalg.norm(u)
    return n, u, np.cross(n, u)


def widths(vertices, axes):
    """Box volumes along axes of shape (k, 3, 3), rows the box axes."""
    spans = np.einsum("vi,kai->kva", vertices, axes)
    return np.prod(spans.max(axis=1) - spans.min(axis=1), axis=1)


def face_boxes(vertices, normal):
    n, u, v = frame(normal)
    flat = np.stack([vertices @ u, vertices @ v], axis=1)
    corners = flat[ConvexHull(flat).vertices]
    sides = np.roll(corners, -1, axis=0) - corners
    sides /= np.linalg.norm(sides, axis=1)[:, None]
    firsts = sides[:, :1] * u + sides[:, 1:] * v
    axes = np.stack([np.broadcast_to(n, firsts.shape), firsts, np.cross(n, firsts)], axis=1)
    return widths(vertices, axes).min()


def edge_pair_boxes(vertices, d1, d2, samples=180):
    _, p, q = frame(d1)
    turns = np.linspace(0, np.pi, samples, endpoint=False)
    n1 = np.cos(turns)[:, None] * p + np.sin(turns)[:, None] * q
    c = np.cross(n1, d2)
    lengths = np.linalg.norm(c, axis=1)
    keep = lengths > 1e-9
    n2 = c[keep] / lengths[keep, None]
    axes = np.stack([n1[keep], n2, np.cross(n1[keep], n2)], axis=1)
    return widths(vertices, axes).min() if len(axes) else np.inf


def main():
    points = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 3).astype(np.float64)
    hull = ConvexHull(points)
    vertices = points[hull.vertices]
    best = np.inf
    for normal in hull.equations[:, :3]:
        best = min(best, face_boxes(vertices, normal))
    edges = {tuple(sorted((s[i], s[(i + 1) % 3]))) for s in hull.simplices for i in range(3)}
    directions = np.array([points[b] - points[a] for a, b in edges])
    directions /= np.linalg.norm(directions, axis=1)[:, None]
    for i in range(len(directions)):
        for j in range(i + 1, len(directions)):
            if abs(directions[i] @ directions[j]) < 1 - 1e-9:
                best = min(best, edge_pair_boxes(vertices, directions[i], directions[j]))
    rotations = Rotation.random(20000, random_state=7).as_matrix()
    best = min(best, widths(vertices, rotations).min())
    print(repr(float(best)))


if __name__ == "__main__":
    main()
