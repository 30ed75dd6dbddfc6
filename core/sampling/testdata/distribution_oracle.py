"""Checks sampled distributions against numpy.

distribution FILE: records of Distribution1d (kind, n, weights, table, sampleLimit, draws of
(u, index, result)). The table must be the float32 rounding of the running normalised sum
accumulated in double, padded with its last value; every draw's index is
numpy.searchsorted(table, float32(sampleLimit * u), side='right') and its result the bin's width
times the table size.

tree FILE: records of CdfTree8 (table of 2^21 float32 running sums, total, scale, draws of
(u, index, result)); every index is numpy.searchsorted(table, float32(u * total), side='right').
"""
import sys

import numpy as np


class Reader:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        self.at = 0

    def done(self):
        return self.at >= len(self.data)

    def take(self, dtype, count):
        values = np.frombuffer(self.data, dtype=dtype, count=count, offset=self.at)
        self.at += values.nbytes
        return values

    def one(self, dtype):
        return self.take(dtype, 1)[0]


def check_distribution(path):
    r = Reader(path)
    failures = 0
    while not r.done():
        doubles, n = r.one("<u4"), r.one("<u4")
        weights = r.take("<f8" if doubles else "<f4", n).astype(np.float64)
        size = r.one("<u4")
        table = r.take("<f4", size)
        limit = r.one("<f4")
        # Summed in order, as the table is built (numpy's sum would pair the terms).
        total = np.add.accumulate(weights)[-1]
        running = np.float32(np.cumsum(weights * (1.0 / total)))
        expected = np.concatenate([running, np.full(size - n, running[-1], np.float32)])
        if size != 1 << (int(n) - 1).bit_length() or not np.array_equal(table, expected):
            failures += 1
            print(f"table of {n} weights differs")
        if limit != np.nextafter(table[-1], np.float32(0)):
            failures += 1
            print("sample limit", limit, table[-1])
        for _ in range(r.one("<u4")):
            u, index, result = r.one("<f8"), r.one("<u4"), r.one("<f8")
            t = np.float32(np.float64(limit) * u)
            want = int(np.searchsorted(table, t, side="right"))
            width = table[want] - (table[want - 1] if want else np.float32(0))
            if index != want or abs(result - np.float32(size) * width) > 1e-6 * size:
                failures += 1
                print("draw", u, index, want, result)
    return failures


def check_tree(path):
    r = Reader(path)
    failures = 0
    while not r.done():
        table = r.take("<f4", 1 << 21)
        total, scale = r.one("<f4"), r.one("<f4")
        if total != table[-1] or scale != np.float32(2097152) / total:
            failures += 1
            print("total", total, scale)
        for _ in range(r.one("<u4")):
            u, index, result = r.one("<f4"), r.one("<u4"), r.one("<f4")
            want = int(np.searchsorted(table, np.float32(u * total), side="right"))
            width = table[want] - (table[want - 1] if want else np.float32(0))
            if index != want or result != width * scale:
                failures += 1
                print("draw", u, index, want, result)
    return failures


failures = {"distribution": check_distribution, "tree": check_tree}[sys.argv[1]](sys.argv[2])
if failures:
    sys.exit(f"{failures} mismatches")
