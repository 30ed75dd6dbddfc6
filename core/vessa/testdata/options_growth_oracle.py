"""Checks the capacities of a solver option array against a model of the engine's byte rule.

Input: u64 record size, u64 append count, then the capacity in records after each append.
"""
import struct
import sys

MIB = 1 << 20


def grown(old_bytes, needed):
    if needed <= 16:
        return 16
    power = 1
    while power < needed:
        power <<= 1
    new = power if needed < power * 3 // 4 else 2 * power
    if new - old_bytes > 4 * MIB:
        new = old_bytes // (4 * MIB) * (4 * MIB) + 4 * MIB
        if new - old_bytes < 2 * MIB:
            new += 2 * MIB
    return new


def main():
    data = open(sys.argv[1], "rb").read()
    size, count = struct.unpack_from("<QQ", data)
    seen = struct.unpack_from("<%dQ" % count, data, 16)
    capacity = 0
    for appended in range(count):
        if appended == capacity:
            capacity = -(-grown(capacity * size, (appended + 1) * size) // size)
        if seen[appended] != capacity:
            print("append %d: capacity %d, model %d" % (appended + 1, seen[appended], capacity))
            return 1
    return 0


sys.exit(main())
