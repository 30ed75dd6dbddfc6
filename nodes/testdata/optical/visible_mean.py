"""The mean of a curve over 380..780 nm, by numpy: the curve interpolated at the ends of the part
of the band it covers, then the trapezoidal integral over that part divided by its length.

Usage: visible_mean.py PAIRS_FILE, a file of little-endian doubles (wavelength nm, value) with
increasing wavelengths. Prints the mean with all its digits.
"""
import sys

import numpy as np

pairs = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 2)
x, y = pairs[:, 0], pairs[:, 1]
lo, hi = max(380.0, x.min()), min(780.0, x.max())
inside = (x > lo) & (x < hi)
xs = np.concatenate(([lo], x[inside], [hi]))
trapezoid = getattr(np, "trapezoid", None) or np.trapz
print(repr(float(trapezoid(np.interp(xs, x, y), xs) / (hi - lo))))
