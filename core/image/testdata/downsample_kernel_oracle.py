"""Oracle of the 2x-to-1x reduction kernel: rebuilds each kernel in double precision from its
published construction (a Gaussian of deviation (1 - x) 0.55 + x 0.3, x = sqrt(s / 100),
integrated over each tap's half-pixel interval by 16 x 16 sub-samples, normalised to sum 1)
and exits non-zero on the first weight more than 1e-6 away.

kernels FILE  records of float32 sharpness, float32 weights[16] (row-major, row = vertical tap)
"""
import math
import struct
import sys

TOLERANCE = 1e-6


def kernel(s):
    x = math.sqrt(s * 0.01)
    sigma = (1 - x) * 0.55 + x * 0.3

    def g(t):
        return math.exp(-t * t / (2 * sigma * sigma)) / (math.sqrt(2 * math.pi) * sigma)

    k = []
    for n in range(4):
        for m in range(4):
            total = 0.0
            for j in range(16):
                u = ((j + 0.5) / 16 + n - 2) / 2
                for i in range(16):
                    v = ((i + 0.5) / 16 + m - 2) / 2
                    total += g(u) * g(v)
            k.append(total / 256)
    norm = sum(k)
    return [w / norm for w in k]


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "kernels":
        print("usage: downsample_kernel_oracle.py kernels FILE")
        return 2
    data = open(sys.argv[2], "rb").read()
    record = struct.Struct("<17f")
    if len(data) == 0 or len(data) % record.size != 0:
        print("bad record file")
        return 1
    for offset in range(0, len(data), record.size):
        values = record.unpack_from(data, offset)
        s, weights = values[0], values[1:]
        expected = kernel(s)
        for i, (w, e) in enumerate(zip(weights, expected)):
            if abs(w - e) > TOLERANCE:
                print(f"sharpness {s}: weight {i} is {w}, expected {e}")
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
