"""Rebuilds the scrambled radical-inverse digit table with a MT19937-64 written from the published
description (Matsumoto and Nishimura; 64-bit parameters of Nishimura 2000) and compares it with
the engine's table byte for byte.

Usage: digit_tables_oracle.py SEED TABLE.bin"""
import sys

import numpy as np

MASK = (1 << 64) - 1
N, M = 312, 156
MATRIX_A = 0xB5026F5AA96619E9
UPPER, LOWER = 0xFFFFFFFF80000000, 0x7FFFFFFF


class Mt19937_64:
    def __init__(self, seed):
        self.mt = [seed & MASK]
        for i in range(1, N):
            previous = self.mt[-1]
            self.mt.append((6364136223846793005 * (previous ^ (previous >> 62)) + i) & MASK)
        self.index = N

    def twist(self):
        mt = self.mt
        for i in range(N):
            x = (mt[i] & UPPER) | (mt[(i + 1) % N] & LOWER)
            mt[i] = mt[(i + M) % N] ^ (x >> 1) ^ (MATRIX_A if x & 1 else 0)
        self.index = 0

    def __call__(self):
        if self.index >= N:
            self.twist()
        x = self.mt[self.index]
        self.index += 1
        x ^= (x >> 29) & 0x5555555555555555
        x ^= (x << 17) & 0x71D67FFFEDA60000
        x ^= (x << 37) & 0xFFF7EEE000000000
        x ^= x >> 43
        return x


def check_generator():
    generator = Mt19937_64(5489)
    for _ in range(9999):
        generator()
    if generator() != 9981545732273789042:
        sys.exit("the generator does not reproduce the published 10,000th output")


def is_odd_prime(n):
    return n > 2 and n % 2 and all(n % d for d in range(3, int(n ** 0.5) + 1, 2))


def digits_per_entry(base):
    return 5 if base == 3 else 3 if base <= 7 else 2 if base <= 19 else 1


def table(seed):
    generator = Mt19937_64(seed)
    permutations = [list(range(b)) for b in range(1620)]
    for base in range(4, 1620):
        p = permutations[base]
        for m in range(1, base):
            n = m + 1
            while True:
                r = generator()
                if r // n < MASK // n or MASK % n == n - 1:
                    break
            j = r % n
            p[m], p[j] = p[j], p[m]
    entries = []
    for base in range(3, 1620, 2):
        if not is_odd_prime(base):
            continue
        p, d = permutations[base], digits_per_entry(base)
        for v in range(base ** d):
            entry = 0
            for k in range(d):
                entry = entry * base + p[(v // base ** k) % base]
            entries.append(entry)
    return np.array(entries, dtype="<u2")


check_generator()
expected = table(int(sys.argv[1]))
got = np.fromfile(sys.argv[2], dtype="<u2")
if len(expected) != 193329 or not np.array_equal(expected, got):
    mismatch = np.flatnonzero(expected != got[:len(expected)]) if len(got) == len(expected) else []
    sys.exit(f"tables differ ({len(got)} entries, first difference at {mismatch[:1]})")
