"""Oracle of the 2x-to-1x reduction: recomputes each reduced region with numpy as a direct 4 x 4
convolution of the sub-pixel image, coordinates clamped to the region's sub-pixels, and exits
non-zero on the first pixel more than 1e-5 (relative to max(1, |reference|)) away, or on a
pixel outside the region that is not 0.

reductions FILE  records of uint32 limit, uint32 width, height (pixels), begin x, begin y,
                 size x, size y; float32 kernel[16]; float32 sub-pixels[2h][2w][3];
                 float32 pixels[h][w][3]
"""
import struct
import sys

import numpy as np

TOLERANCE = 1e-5


def reduce(kernel, sub, begin, size, limit):
    k = kernel.reshape(4, 4).astype(np.float64)
    s = sub.astype(np.float64)
    if limit:
        s = np.minimum(s, 1.0)
    x0, y0 = 2 * begin[0], 2 * begin[1]
    x1, y1 = 2 * (begin[0] + size[0]) - 1, 2 * (begin[1] + size[1]) - 1
    out = np.zeros((size[1], size[0], 3))
    for y in range(size[1]):
        for x in range(size[0]):
            px, py = begin[0] + x, begin[1] + y
            for n in range(4):
                row = min(max(2 * py - 1 + n, y0), y1)
                for m in range(4):
                    col = min(max(2 * px - 1 + m, x0), x1)
                    out[y, x] += k[n, m] * s[row, col]
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "reductions":
        print("usage: downsample_oracle.py reductions FILE")
        return 2
    data = open(sys.argv[2], "rb").read()
    offset, records = 0, 0
    while offset < len(data):
        limit, w, h, bx, by, sx, sy = struct.unpack_from("<7I", data, offset)
        offset += 28
        kernel = np.frombuffer(data, np.float32, 16, offset)
        offset += 64
        sub = np.frombuffer(data, np.float32, 4 * w * h * 3, offset).reshape(2 * h, 2 * w, 3)
        offset += 4 * w * h * 12
        pixels = np.frombuffer(data, np.float32, w * h * 3, offset).reshape(h, w, 3)
        offset += w * h * 12
        expected = reduce(kernel, sub, (bx, by), (sx, sy), limit)
        got = pixels[by:by + sy, bx:bx + sx].astype(np.float64)
        error = np.abs(got - expected) / np.maximum(1.0, np.abs(expected))
        if error.max() > TOLERANCE:
            y, x, c = np.unravel_index(np.argmax(error), error.shape)
            print(f"record {records}: pixel ({bx + x}, {by + y}) channel {c} is {got[y, x, c]}, "
                  f"expected {expected[y, x, c]}")
            return 1
        outside = pixels.copy()
        outside[by:by + sy, bx:bx + sx] = 0
        if np.any(outside != 0):
            print(f"record {records}: a pixel outside the region was written")
            return 1
        records += 1
    if records == 0:
        print("no records")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
