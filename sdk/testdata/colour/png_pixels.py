"""Prints the samples of an 8-bit PNG, one per line, pixel by pixel and channel by channel.

Usage: png_pixels.py PATH raw|srgb
  raw   each sample as code / 255
  srgb  colour samples decoded by IEC 61966-2-1 (alpha as code / 255)

The file is read with zlib and its rows unfiltered here, so that the image library under test
takes no part in what is expected of it.
"""
import struct
import sys
import zlib

import numpy as np

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type: samples per pixel
ALPHA = {4: 1, 6: 3}  # colour type: alpha sample


def chunks(data):
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return b"".join(rows)


def main():
    path, mode = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    width = height = colour = 0
    compressed = b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in CHANNELS, "8-bit grey or RGB(A) only"
        elif kind == b"IDAT":
            compressed += body
    bpp = CHANNELS[colour]
    codes = np.frombuffer(unfilter(zlib.decompress(compressed), width, height, bpp), np.uint8)
    samples = codes.astype(np.float64).reshape(-1, bpp) / 255
    if mode == "srgb":
        colour_samples = [c for c in range(bpp) if c != ALPHA.get(colour)]
        c = samples[:, colour_samples]
        samples[:, colour_samples] = np.where(c <= 0.04045, c / 12.92,
                                              ((c + 0.055) / 1.055) ** 2.4)
    for value in samples.ravel():
        print(repr(float(value)))


if __name__ == "__main__":
    main()
