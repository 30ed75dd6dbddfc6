"""Checks the camera stage's pixel sample positions against a radical inverse of its own.

The input holds records (x u32, y u32, n u32, raster x f32, raster y f32) for an image of the
given size. Each sample must be the (2, 3) Halton point of the pixel's n-th sample index, pulled
into the pixel, and the first 2^a 3^b samples of every pixel must fall one into each cell of a
2^a x 3^b grid over the pixel
(for as many samples as the file holds of the pixel).
"""
import math
import struct
import sys


def digits_needed(base, extent):
    n = 0
    while base ** n < extent:
        n += 1
    return n


def reversed_digits(value, base, count):
    out = 0
    for _ in range(count):
        out = out * base + value % base
        value //= base
    return out


def radical_inverse_2(index):
    # The 64 bits reversed, kept to a double's 52-bit mantissa.
    bits = int(format(index, "064b")[::-1], 2)
    return (bits >> 12) / float(1 << 52)


def radical_inverse_3(index):
    # Identity digits, as many as 3^digits <= 2^32 allows, exactly: numerator and denominator.
    numerator, denominator = 0, 1
    while index and denominator * 3 <= 2 ** 32:
        numerator = numerator * 3 + index % 3
        index //= 3
        denominator *= 3
    return numerator, denominator


def into_pixel(value, first):
    v = struct.unpack("f", struct.pack("f", value))[0]
    upper = float(first + 1)
    if v >= upper:
        return math.nextafter(upper, 0.0)
    return max(v, float(first))


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    k, m = digits_needed(2, width), digits_needed(3, height)
    p2, p3 = 2 ** k, 3 ** m
    period = p2 * p3
    # The Chinese remainder theorem, from Python's modular inverse.
    m2 = p3 * pow(p3, -1, p2) % period
    m3 = p2 * pow(p2, -1, p3) % period
    data = open(path, "rb").read()
    samples = {}
    bad = 0
    for x, y, n, rx, ry in struct.iter_unpack("<IIIff", data):
        first = (reversed_digits(x, 2, k) * m2 + reversed_digits(y, 3, m) * m3) % period
        index = first + n * period
        numerator, denominator = radical_inverse_3(index)
        ex = into_pixel(radical_inverse_2(index) * p2, x)
        # The sampler scales base-3 values below 1 by 2^-23.
        ey = into_pixel(numerator * p3 / denominator * (1.0 - 2.0 ** -23), y)
        if abs(ex - rx) > 2e-5 or abs(ey - ry) > 2e-5:
            if bad < 5:
                print("pixel", x, y, "sample", n, "got", rx, ry, "want", ex, ey)
            bad += 1
        # Strata from the construction's exact values, which the samples match above.
        # The row's part of the numerator: the position within the pixel over `denominator`.
        within = numerator * p3 - y * denominator
        samples.setdefault((x, y), []).append((n, ex - x, within, denominator))
    if len(samples) != width * height:
        print("pixels", len(samples), "want", width * height)
        return 1
    for (x, y), entries in samples.items():
        entries.sort()
        for a, b in ((1, 1), (2, 1), (0, 2), (3, 2)):
            count = 2 ** a * 3 ** b
            if count > len(entries):
                continue
            cells = {(int(fx * 2 ** a), w * 3 ** b // d) for _, fx, w, d in entries[:count]}
            if len(cells) != count:
                if bad < 5:
                    print("pixel", x, y, "first", count, "samples fill", len(cells), "cells")
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
