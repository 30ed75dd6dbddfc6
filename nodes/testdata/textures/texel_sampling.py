"""Texel lookups of a float image by numpy and scipy, for the file texture's samplers.

Arguments: the raw float32 file (rows from the top, channels packed), width, height, channels,
the lookup ("closest", "bilinear" with rows clamped and columns wrapped, "periodic" bilinear,
"bspline" wrapped) and then x y pairs in texel space (texel i covers [i, i + 1)). Prints the
channels of each lookup, one line per position.
"""
import sys

import numpy as np
from scipy import ndimage

path, width, height, channels, lookup = sys.argv[1:6]
width, height, channels = int(width), int(height), int(channels)
points = [float(a) for a in sys.argv[6:]]
image = np.fromfile(path, dtype=np.float32).reshape(height, width, channels).astype(np.float64)

for x, y in zip(points[0::2], points[1::2]):
    values = []
    for c in range(channels):
        plane = image[:, :, c]
        # scipy puts sample k at coordinate k: the texel centre k + 0.5 of texel space.
        at = [[y - 0.5], [x - 0.5]]
        if lookup == "closest":
            value = plane[int(np.floor(y)), int(np.floor(x))]
        elif lookup == "bilinear":
            padded = np.pad(np.pad(plane, ((0, 0), (1, 1)), mode="wrap"), ((1, 1), (0, 0)),
                            mode="edge")
            value = ndimage.map_coordinates(padded, [[y + 0.5], [x + 0.5]], order=1)[0]
        elif lookup == "periodic":
            value = ndimage.map_coordinates(plane, at, order=1, mode="grid-wrap")[0]
        else:
            # Without prefiltering the samples are the spline's coefficients: a smoothing
            # B-spline, not one through the samples.
            value = ndimage.map_coordinates(plane, at, order=3, mode="grid-wrap",
                                            prefilter=False)[0]
        values.append("%.9g" % value)
    print(" ".join(values))
