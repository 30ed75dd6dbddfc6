"""A port of the public-domain 3-D simplex noise reference (2005, "Simplex noise demystified"):
skew to the simplex grid, the cell's corner order, a radius of sqrt(0.6), an r^4 falloff and a
final scale of 32. The positions are rounded to float32 at the steps where the engine computes in
float (the skew, the unskew and each corner's offset, with the float constants 1/3 and 1/6), so
that the comparison measures the noise, not the rounding of far positions. It uses the 256-entry permutation published with Ken Perlin's improved noise,
and picks each corner's gradient from the low four bits of its hash as improved noise does (the
first twelve of those sixteen are the reference's twelve edge gradients). Computed in double and
compared with the engine's float values (records of x, y, z, value as float32); other oracles
import noise() from it."""
import math
import sys

import numpy as np

P = [151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69,
     142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219,
     203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
     74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230,
     220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76,
     132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173,
     186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
     59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163,
     70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232,
     178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
     241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204,
     176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141,
     128, 195, 78, 66, 215, 61, 156, 180]
if sorted(P) != list(range(256)):
    sys.exit("the permutation is not one")
PERM = P + P
F3, G3 = np.float32(0.33333334), np.float32(0.16666667)
f32 = np.float32


def grad(h, x, y, z):
    h &= 15
    u = x if h < 8 else y
    v = y if h < 4 else (x if h in (12, 14) else z)
    return (-u if h & 1 else u) + (-v if h & 2 else v)


def noise(xin, yin, zin):
    s = (xin + yin + zin) * F3
    i, j, k = math.floor(xin + s), math.floor(yin + s), math.floor(zin + s)
    t = f32(i + j + k) * G3
    x0, y0, z0 = xin - (f32(i) - t), yin - (f32(j) - t), zin - (f32(k) - t)
    if x0 >= y0:
        if y0 >= z0:
            o1, o2 = (1, 0, 0), (1, 1, 0)
        elif x0 >= z0:
            o1, o2 = (1, 0, 0), (1, 0, 1)
        else:
            o1, o2 = (0, 0, 1), (1, 0, 1)
    else:
        if y0 < z0:
            o1, o2 = (0, 0, 1), (0, 1, 1)
        elif x0 < z0:
            o1, o2 = (0, 1, 0), (0, 1, 1)
        else:
            o1, o2 = (0, 1, 0), (1, 1, 0)
    corners = [((0, 0, 0), f32(0)), (o1, G3), (o2, 2 * G3), ((1, 1, 1), f32(0.5))]
    ii, jj, kk = i & 255, j & 255, k & 255
    n = 0.0
    for (a, b, c), g in corners:
        x, y, z = (float(x0 - f32(a) + g), float(y0 - f32(b) + g), float(z0 - f32(c) + g))
        r = 0.6 - x * x - y * y - z * z
        if r >= 0:
            h = PERM[ii + a + PERM[jj + b + PERM[kk + c]]]
            n += r ** 4 * grad(h, x, y, z)
    return 32.0 * n


if __name__ == "__main__":
    data = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 4)
    worst = max(abs(noise(x, y, z) - float(v)) for x, y, z, v in data)
    if worst > 1e-5:
        sys.exit(f"largest difference {worst}")
