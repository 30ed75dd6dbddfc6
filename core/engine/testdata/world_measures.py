"""Recomputes the world measures of the render-world build with numpy.

Input file: float32 records. First the count n, then n boxes (min xyz, max xyz, sampled flag),
then the stored light box, geometry box, centre (3) and radius. Exits non-zero on a mismatch.
"""
import sys

import numpy as np

data = np.fromfile(sys.argv[1], dtype=np.float32)
n = int(data[0])
boxes = data[1:1 + 7 * n].reshape(n, 7)
light, geometry = data[1 + 7 * n:7 + 7 * n], data[7 + 7 * n:13 + 7 * n]
centre, radius = data[13 + 7 * n:16 + 7 * n], data[16 + 7 * n]

def union(rows):
    return np.concatenate([rows[:, 0:3].min(axis=0), rows[:, 3:6].max(axis=0)])

ok = True
want_light = union(boxes)
want_geometry = union(boxes[boxes[:, 6] == 0])
want_centre = (want_geometry[0:3] + want_geometry[3:6]) / np.float32(2)
half = np.float32(0.5) * np.linalg.norm(want_geometry[3:6] - want_geometry[0:3]).astype(np.float32)
want_radius = float(half) * 1.001
for name, got, want in [("light", light, want_light), ("geometry", geometry, want_geometry),
                        ("centre", centre, want_centre), ("radius", radius, want_radius)]:
    if not np.allclose(got, want, rtol=1e-6, atol=1e-6):
        print(f"{name}: got {got}, numpy gives {want}")
        ok = False
sys.exit(0 if ok else 1)
