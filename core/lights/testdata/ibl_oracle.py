"""Oracles of the image dome's tests, with scipy.

  rotation SEED COUNT   the rotation matrix of fixed Euler angles (row-major, one line), then
                        COUNT random unit directions, one per line
  chisquare FILE        FILE holds float64 pairs (observed count, expected probability); prints
                        the p value of Pearson's test
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation
from scipy.stats import chisquare


def rotation(seed, count):
    matrix = Rotation.from_euler("zyx", [37.0, -21.0, 113.0], degrees=True).as_matrix()
    print(" ".join(repr(float(v)) for v in matrix.reshape(9)))
    rng = np.random.default_rng(seed)
    directions = rng.normal(size=(count, 3))
    directions /= np.linalg.norm(directions, axis=1)[:, None]
    for d in directions:
        print(" ".join(repr(float(v)) for v in d))


def pearson(path):
    pairs = np.fromfile(path, dtype="<f8").reshape(-1, 2)
    observed = pairs[:, 0]
    expected = pairs[:, 1] * observed.sum()
    print(repr(float(chisquare(observed, expected).pvalue)))


if __name__ == "__main__":
    if sys.argv[1] == "rotation":
        rotation(int(sys.argv[2]), int(sys.argv[3]))
    else:
        pearson(sys.argv[2])
