"""Catmull-Clark refinement of the cube of side 2, level by level in numpy, against the engine's.

cube LEVEL FILE   float32 records (x, y, z): the distinct refined positions of the engine's cube
                  refined to LEVEL; the same set (within 1e-5) as the reference rules give: face
                  points, edge points (ends and face points averaged) and moved vertices
                  (Q + 2R + (n - 3)S) / n, for a closed mesh
"""
import sys

import numpy as np


def catmull_clark(points, faces):
    face_points = np.array([points[list(f)].mean(axis=0) for f in faces])
    edge_faces = {}
    for index, face in enumerate(faces):
        for k, a in enumerate(face):
            b = face[(k + 1) % len(face)]
            edge_faces.setdefault((min(a, b), max(a, b)), []).append(index)
    edges = list(edge_faces)
    edge_index = {edge: i for i, edge in enumerate(edges)}
    edge_points = np.array([(points[a] + points[b] + face_points[edge_faces[(a, b)]].sum(axis=0)) / 4
                            for a, b in edges])
    moved = np.empty_like(points)
    for v in range(len(points)):
        around = [i for i, f in enumerate(faces) if v in f]
        q = face_points[around].mean(axis=0)
        r = np.mean([(points[a] + points[b]) / 2 for a, b in edges if v in (a, b)], axis=0)
        n = len(around)
        moved[v] = (q + 2 * r + (n - 3) * points[v]) / n
    vertex_count, edge_count = len(points), len(edges)
    refined = []
    for index, face in enumerate(faces):
        m = len(face)
        for k, a in enumerate(face):
            b, c = face[(k + 1) % m], face[(k - 1) % m]
            refined.append((a, vertex_count + edge_index[(min(a, b), max(a, b))],
                            vertex_count + edge_count + index,
                            vertex_count + edge_index[(min(a, c), max(a, c))]))
    return np.vstack([moved, edge_points, face_points]), refined


def main():
    mode, level, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    assert mode == "cube"
    points = np.array([[1.0 if i & 1 else -1.0, 1.0 if i & 2 else -1.0, 1.0 if i & 4 else -1.0]
                       for i in range(8)])
    faces = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    for _ in range(level):
        points, faces = catmull_clark(points, faces)
    ours = np.fromfile(path, dtype="<f4").reshape(-1, 3).astype(float)
    if len(ours) != len(points):
        print(f"{len(ours)} positions, the reference has {len(points)}")
        sys.exit(1)
    for p in points:
        distance = np.abs(ours - p).max(axis=1).min()
        if distance > 1e-5:
            print(f"no refined position near {p} (nearest {distance})")
            sys.exit(1)


main()
