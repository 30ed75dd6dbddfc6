"""Oracle of the mesh scattering's choice of polygons.

chi2 FILE: float64 records, first the polygon count k, then k observed counts, then k areas.
Exits non-zero when Pearson's chi-squared test rejects that the counts follow the area shares
at p = 0.001.
"""
import sys

import numpy as np
from scipy import stats


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode != "chi2":
        print("unknown mode", mode)
        return 2
    data = np.fromfile(path, dtype="<f8")
    k = int(data[0])
    observed = data[1:1 + k]
    areas = data[1 + k:1 + 2 * k]
    expected = areas / areas.sum() * observed.sum()
    result = stats.chisquare(observed, expected)
    print(f"chi2 {result.statistic:.3f} p {result.pvalue:.4f}")
    return 0 if result.pvalue > 0.001 else 1


if __name__ == "__main__":
    sys.exit(main())
