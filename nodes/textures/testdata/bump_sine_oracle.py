#!/usr/bin/python3
"""A height field and the analytic normals of its surface, for the bump map.

Usage: bump_sine_oracle.py PATH WIDTH AMPLITUDE SCALE U...
  Writes PATH, a float image WIDTH texels wide and 2 high whose grey texels hold
  h(u) = 0.5 + AMPLITUDE sin(2 pi u) at their centres (every row alike), and prints, one line
  for each U, the unit normal (x y z) of the surface z = SCALE h(u): (-SCALE h'(u), 0, 1) over
  its length.
"""
import sys

import numpy as np
import OpenImageIO as oiio

path = sys.argv[1]
width = int(sys.argv[2])
amplitude = float(sys.argv[3])
scale = float(sys.argv[4])

centres = (np.arange(width) + 0.5) / width
row = 0.5 + amplitude * np.sin(2 * np.pi * centres)
pixels = np.repeat(np.stack([row, row], axis=0)[:, :, None], 3, axis=2).astype(np.float32)
out = oiio.ImageOutput.create(path)
out.open(path, oiio.ImageSpec(width, 2, 3, oiio.FLOAT))
out.write_image(pixels)
out.close()

for u in (float(v) for v in sys.argv[5:]):
    slope = amplitude * 2 * np.pi * np.cos(2 * np.pi * u)
    normal = np.array([-scale * slope, 0.0, 1.0])
    normal /= np.linalg.norm(normal)
    print(" ".join(repr(float(c)) for c in normal))
