"""Oracle of the light selection's frequencies.

frequencies FILE: u32 case count, then per case u32 light count n, n float64 observed draw
  counts and n float64 expected counts (draws x the selection probability the engine reports for
  each light). A light expected never to be drawn must never be drawn; the others must pass
  scipy's chi-square test with p above 1e-4 (stratified draws vary less than independent ones,
  so the test is conservative for them), and a case with one drawn light must match exactly.
"""
import struct
import sys

import numpy as np
from scipy.stats import chisquare


def frequencies(path):
    data = open(path, "rb").read()
    (cases,), offset = struct.unpack_from("<I", data), 4
    for case in range(cases):
        (n,) = struct.unpack_from("<I", data, offset)
        offset += 4
        observed = np.frombuffer(data, "<f8", n, offset)
        offset += 8 * n
        expected = np.frombuffer(data, "<f8", n, offset)
        offset += 8 * n
        never = expected == 0
        if np.any(observed[never] != 0):
            print(f"case {case}: a light of probability 0 was drawn")
            return 1
        drawn = ~never
        if np.count_nonzero(drawn) < 2:
            if not np.allclose(observed[drawn], expected[drawn], rtol=1e-9):
                print(f"case {case}: {observed[drawn]} against {expected[drawn]}")
                return 1
            continue
        if not np.isclose(observed.sum(), expected.sum(), rtol=1e-6):
            print(f"case {case}: {observed.sum()} draws against {expected.sum()} expected")
            return 1
        p = chisquare(observed[drawn], expected[drawn]).pvalue
        if p < 1e-4:
            print(f"case {case}: chi-square p = {p}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit({"frequencies": frequencies}[sys.argv[1]](sys.argv[2]))
