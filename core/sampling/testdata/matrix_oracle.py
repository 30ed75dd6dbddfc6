"""Checks records of three column-major float 4x4 matrices (a, b, a x b) against numpy in
float32."""
import sys

import numpy as np

data = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 3, 16)
# Column-major: element (row r, column c) is at 4c + r, so the stored rows are the columns.
a = data[:, 0].reshape(-1, 4, 4).transpose(0, 2, 1)
b = data[:, 1].reshape(-1, 4, 4).transpose(0, 2, 1)
got = data[:, 2].reshape(-1, 4, 4).transpose(0, 2, 1)
expected = np.matmul(a.astype(np.float64), b.astype(np.float64))
if not np.allclose(got, expected, rtol=0, atol=1e-5):
    sys.exit(f"largest difference {np.abs(got - expected).max()}")
