"""Checks the capacities a pointer list reached while growing by single appends.

Usage: ptr_vector_growth.py FILE, FILE holding little-endian uint64 pairs (count, capacity) for
every append that grew the list. The model: the smallest power of two of bytes holding the new
element, at least 16; a growth of more than 4 MiB becomes the old size rounded down to 4 MiB plus
4 MiB, or plus 6 MiB when that would add less than 2 MiB.
"""
import struct
import sys

STEP = 4 << 20
HALF_STEP = 2 << 20


def grown_bytes(need, old):
    size = max(16, 1 << (need - 1).bit_length())
    if size - old > STEP:
        size = old // STEP * STEP + STEP
        if size - old < HALF_STEP:
            size += HALF_STEP
    return size


def main():
    data = open(sys.argv[1], "rb").read()
    rows = list(struct.iter_unpack("<QQ", data))
    capacity = 0
    expected = []
    last = rows[-1][0] if rows else 0
    for count in range(1, last + 1):
        if count > capacity:
            capacity = grown_bytes(count * 8, capacity * 8) // 8
            expected.append((count, capacity))
    if rows != expected:
        for got, want in zip(rows, expected):
            if got != want:
                print(f"append {want[0]}: capacity {got[1]}, model {want[1]}")
                break
        print(f"{len(rows)} growths, model {len(expected)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
