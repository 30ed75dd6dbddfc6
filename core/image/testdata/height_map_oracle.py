"""Oracles for the height maps' spectral noise; each mode exits non-zero on the first mismatch.
Files hold little-endian records: counts and seeds uint32, values float32, row-major.

white FILE      (w, h, seed, samples[w h]): the outputs of the reference PCG32 (checked first
                against the generator's published outputs) seeded with initial state 1 and
                sequence `seed`, times 2^-32 in single precision, exactly
noise FILE      (w, h, seed, min, max, size, aspect, heights[w h]): that white noise through
                numpy's FFT (forward divided by w h), weighted by the Gaussian of deviations
                3 size and 3 size sqrt(aspect) about (w // 2, h // 2), back unscaled; min +
                (max - min) |value|, within 1e-4 of the largest magnitude
weight FILE     (w, h, size, aspect, weights[w h]): the weights of a spectrum of ones peak at 1
                at (w // 2, h // 2), and their second moments along the row and the column
                through it are 9 size^2 and 9 size^2 aspect within 1e-3
"""
import struct
import sys

import numpy as np

MASK64 = (1 << 64) - 1
MULTIPLIER = 6364136223846793005


class Pcg32:
    def __init__(self, initial_state, sequence):
        self.state = 0
        self.inc = ((sequence << 1) | 1) & MASK64
        self.next()
        self.state = (self.state + initial_state) & MASK64
        self.next()

    def next(self):
        old = self.state
        self.state = (old * MULTIPLIER + self.inc) & MASK64
        shifted = (((old >> 18) ^ old) >> 27) & 0xFFFFFFFF
        rotation = old >> 59
        return ((shifted >> rotation) | (shifted << ((-rotation) & 31))) & 0xFFFFFFFF


def fail(message):
    print(message)
    sys.exit(1)


def check_reference():
    # The generator's demonstration program prints these for initial state 42, sequence 54.
    rng = Pcg32(42, 54)
    published = [0xA15C02B7, 0x7B47F409, 0xBA1D3330, 0x83D2F293, 0xBFA4784B, 0xCBED606E]
    got = [rng.next() for _ in published]
    if got != published:
        fail("the reference generator is not PCG32: %s" % [hex(v) for v in got])


def white_noise(w, h, seed):
    rng = Pcg32(1, seed)
    outputs = np.array([rng.next() for _ in range(w * h)], dtype=np.float64)
    # float32(r) rounds as the engine's conversion does; the power of two scales exactly.
    return (outputs.astype(np.float32) * np.float32(2.0**-32)).reshape(h, w)


def read(path, header):
    with open(path, "rb") as f:
        data = f.read()
    size = struct.calcsize(header)
    fields = struct.unpack_from(header, data, 0)
    w, h = fields[0], fields[1]
    values = np.frombuffer(data, dtype="<f4", count=w * h, offset=size).reshape(h, w)
    return fields, values.astype(np.float64)


def mode_white(path):
    check_reference()
    (w, h, seed), ours = read(path, "<III")
    expected = white_noise(w, h, seed).astype(np.float64)
    bad = np.argwhere(ours != expected)
    if bad.size:
        y, x = bad[0]
        fail("white noise (%d, %d): %r, expected %r" % (x, y, ours[y, x], expected[y, x]))


def mode_noise(path):
    (w, h, seed, low, high, size, aspect), ours = read(path, "<IIIffff")
    spectrum = np.fft.fft2(white_noise(w, h, seed).astype(np.float64)) / (w * h)
    y, x = np.mgrid[0:h, 0:w]
    sxx = 9.0 * size * size
    syy = sxx * aspect
    weight = np.exp(-0.5 * ((x - w // 2) ** 2 / sxx + (y - h // 2) ** 2 / syy))
    values = np.fft.ifft2(spectrum * weight) * (w * h)
    expected = low + (high - low) * np.abs(values)
    scale = max(np.max(np.abs(expected)), 1e-30)
    error = np.max(np.abs(ours - expected)) / scale
    if not error < 1e-4:
        fail("noise: relative error %g" % error)


def mode_weight(path):
    (w, h, size, aspect), ours = read(path, "<IIff")
    cx, cy = w // 2, h // 2
    if abs(ours[cy, cx] - 1) > 1e-6 or np.unravel_index(np.argmax(ours), ours.shape) != (cy, cx):
        fail("weight: the peak is not 1 at (%d, %d)" % (cx, cy))
    for name, line, centre, variance in (
            ("row", ours[cy, :], cx, 9.0 * size * size),
            ("column", ours[:, cx], cy, 9.0 * size * size * aspect)):
        offsets = np.arange(line.size) - centre
        moment = np.sum(offsets**2 * line) / np.sum(line)
        if not abs(moment / variance - 1) < 1e-3:
            fail("weight: second moment along the %s %g, expected %g" % (name, moment, variance))


MODES = {"white": mode_white, "noise": mode_noise, "weight": mode_weight}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in MODES:
        fail("usage: height_map_oracle.py white|noise|weight FILE")
    MODES[sys.argv[1]](sys.argv[2])
