"""Oracle of the colour-line filter: recomputes every filtered sub-pixel in double precision with
numpy, straight from the filter's definition, and exits non-zero on the first sub-pixel of a
region more than 1e-4 (relative to max(1, |reference|)) away, or on a sub-pixel outside the
region that changed. A sub-pixel whose neighbour choice sits within a hair of a threshold (the
line distance, the extremes' order, their span) may go either way in single precision: it is
left out, and more than 2 % left out fails.

filtered FILE  records of uint32 width, height, begin x, begin y, size x, size y;
               float32 unclamped[h][w][3], clamped[h][w][3], filtered[h][w][3], where the
               filtered image held -7 everywhere before the filter ran
"""
import struct
import sys

import numpy as np

TOLERANCE = 1e-4
LINE_DISTANCE = 7.65
FALLOFF = 2.55
MARGIN = 1e-5


def energy(n):
    """Gradient energy of a 3 x 3 x 3 neighbourhood."""
    w = np.array([1.0, 2.0, 1.0])
    rows = np.einsum("j,jic->ic", w, n)  # each column weighted by row: L, M', R
    cols = np.einsum("i,jic->jc", w, n)  # each row weighted by column: T, M, B
    top, middle, bottom = cols
    left, centre, right = rows
    vertical = np.abs(middle - bottom) + np.abs(top - middle)
    horizontal = np.abs(centre - right) + np.abs(left - centre)
    return (np.sum(vertical ** 2) + np.sum(horizontal ** 2)) / 16.0


def filtered(u, c):
    """(value, clear): the filtered sub-pixel of neighbourhoods u and c, and whether no choice
    sat near a threshold."""
    p = u.reshape(9, 3)
    q = c.reshape(9, 3)
    total = p.sum(axis=0)
    mean = total / 9.0
    length = np.sqrt(np.sum(total ** 2) / 81.0)
    axis = (np.full(3, 1.0 / 3) if length <= 1e-16 else mean / length) + 1e-4
    d = p - mean
    for _ in range(3):
        axis = d.T @ (d @ axis) + 1e-4
        axis = axis / np.linalg.norm(axis)
    clear = True
    darkest, brightest, t_dark, t_bright = 4, 4, 1.0, -1.0
    for i in range(9):
        if i == 4:
            continue
        offset = p[i] - p[4]
        t = offset @ axis
        r = np.sum((offset - t * axis) ** 2)
        if abs(r - LINE_DISTANCE) < MARGIN * LINE_DISTANCE:
            clear = False
        if not r < LINE_DISTANCE:
            continue
        if abs(t - t_dark) < MARGIN or abs(t - t_bright) < MARGIN:
            clear = False
        if t < t_dark:
            t_dark, darkest = t, i
        if t > t_bright:
            t_bright, brightest = t, i
    if abs(t_dark) < MARGIN or abs(t_bright) < MARGIN or abs(abs(t_dark - t_bright) - 1e-4) < MARGIN:
        clear = False
    on_line, tau = 0.0, 0.0
    if t_dark <= 0 and t_bright >= 0 and abs(t_dark - t_bright) > 1e-4:
        span = p[brightest] - p[darkest]
        tau = ((p[4] - p[darkest]) @ span) / (span @ span)
        delta = p[4] - (p[darkest] + tau * span)
        on_line = np.exp(-(delta @ delta) / FALLOFF)
    product = energy(c) * energy(u)
    weight = (1.0 - np.exp(-(product ** 2) / FALLOFF)) * on_line
    value = weight * (q[darkest] * (1 - tau) + q[brightest] * tau) + (1 - weight) * q[4]
    return value, clear


def check(record, w, h, begin, size, u, c, o):
    x0, y0 = begin
    sx, sy = size
    unclear = 0
    for y in range(h):
        for x in range(w):
            inside = x0 <= x < x0 + sx and y0 <= y < y0 + sy
            got = o[y, x].astype(np.float64)
            if not inside:
                if np.any(got != -7.0):
                    print(f"record {record}: ({x}, {y}) outside the region changed to {got}")
                    return 1
                continue
            if x in (x0, x0 + sx - 1) or y in (y0, y0 + sy - 1):
                expected, clear = c[y, x].astype(np.float64), True
            else:
                expected, clear = filtered(u[y - 1:y + 2, x - 1:x + 2].astype(np.float64),
                                           c[y - 1:y + 2, x - 1:x + 2].astype(np.float64))
            if not clear:
                unclear += 1
                continue
            error = np.abs(got - expected) / np.maximum(1.0, np.abs(expected))
            if error.max() > TOLERANCE:
                print(f"record {record}: ({x}, {y}) is {got}, expected {expected}")
                return 1
    if unclear > 0.02 * sx * sy:
        print(f"record {record}: {unclear} of {sx * sy} sub-pixels sat near a threshold")
        return 1
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "filtered":
        print("usage: colour_line_filter_oracle.py filtered FILE")
        return 2
    data = open(sys.argv[2], "rb").read()
    offset, record = 0, 0
    while offset < len(data):
        w, h, bx, by, sx, sy = struct.unpack_from("<6I", data, offset)
        offset += 24
        images = []
        for _ in range(3):
            images.append(np.frombuffer(data, np.float32, w * h * 3, offset).reshape(h, w, 3))
            offset += w * h * 12
        status = check(record, w, h, (bx, by), (sx, sy), *images)
        if status:
            return status
        record += 1
    if record == 0:
        print("no records")
        return 1
    print(f"{record} records match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
