#!/usr/bin/python3
"""The IEC 61966-2-1 transfer in numpy, for the colour nodes that work in sRGB.

Usage: srgb_oracle.py STEPS VALUE...
  STEPS is a word of the letters e (linear to sRGB), d (sRGB to linear) and i (one minus),
  applied left to right to each value; one result per line.
"""
import sys

import numpy as np


def encode(x):
    return np.where(x <= 0.0031308, 12.92 * x, 1.055 * np.power(np.abs(x), 1 / 2.4) - 0.055)


def decode(x):
    return np.where(x <= 0.04045, x / 12.92, np.power((np.abs(x) + 0.055) / 1.055, 2.4))


STEPS = {"e": encode, "d": decode, "i": lambda x: 1.0 - x}

values = np.array([float(v) for v in sys.argv[2:]])
for step in sys.argv[1]:
    values = STEPS[step](values)
for value in values:
    print(repr(float(value)))
