#!/usr/bin/python3
"""Writes the sky model's coefficient table from the published spectral datasets of the 2012
clear-sky model and its 2013 solar-radiance extension (release 1.4a, 3-clause BSD).

The input has one line per dataset and wavelength channel, `KIND WAVELENGTH COUNT VALUE...`. The
script checks it: 44 lines; the kinds sky_config (1080 values), sky_radiance (120),
solar_radiance (1800) and limb_darkening (6), each at the 11 channels 320, 360, ..., 720 nm;
COUNT equal to the number of values on every line; 33,066 values in all, every one finite. It
then writes the values as little-endian doubles in the input's line order behind a header of
twelve little-endian 32-bit words (48 bytes, so the doubles stay aligned):

    "VSKY" (the bytes), format 1, channel count 11, first channel 320, channel step 40,
    the four counts 1080 120 1800 6, the line count 44, the value count 33066, 0

and prints the first and last value of each line as the C++ test holds them.

Usage: sky_model_table.py spectral_coefficients.txt OUTPUT.bin
  e.g. sky_model_table.py ../shared/data/hosek-wilkie/spectral_coefficients.txt \\
           core/lights/data/sky_model_table.bin
"""
import math
import struct
import sys

from source_text import double_text

COUNTS = {"sky_config": 1080, "sky_radiance": 120, "solar_radiance": 1800, "limb_darkening": 6}
CHANNELS = list(range(320, 721, 40))
LINES = len(COUNTS) * len(CHANNELS)
TOTAL = len(CHANNELS) * sum(COUNTS.values())


def read_lines(path):
    """The (kind, wavelength, values) of every line, checked; exits naming the first fault."""
    rows = []
    with open(path, encoding="ascii") as source:
        for number, line in enumerate(source, 1):
            fields = line.split()
            if len(fields) < 3:
                sys.exit(f"{path}:{number}: fewer than three fields")
            kind, wavelength, count = fields[0], int(fields[1]), int(fields[2])
            values = [float(v) for v in fields[3:]]
            if kind not in COUNTS:
                sys.exit(f"{path}:{number}: unknown kind {kind}")
            if wavelength not in CHANNELS:
                sys.exit(f"{path}:{number}: wavelength {wavelength} is no channel")
            if count != len(values) or count != COUNTS[kind]:
                sys.exit(f"{path}:{number}: {kind} has {len(values)} values, says {count}, "
                         f"needs {COUNTS[kind]}")
            if not all(math.isfinite(v) for v in values):
                sys.exit(f"{path}:{number}: a value is not finite")
            rows.append((kind, wavelength, values))
    if len(rows) != LINES:
        sys.exit(f"{path}: {len(rows)} lines, needs {LINES}")
    seen = sorted((kind, wavelength) for kind, wavelength, _ in rows)
    if seen != sorted((kind, w) for kind in COUNTS for w in CHANNELS):
        sys.exit(f"{path}: not every kind at every channel exactly once")
    if sum(len(values) for _, _, values in rows) != TOTAL:
        sys.exit(f"{path}: the values do not add up to {TOTAL}")
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = read_lines(sys.argv[1])
    header = b"VSKY" + struct.pack("<11I", 1, len(CHANNELS), CHANNELS[0], CHANNELS[1] - CHANNELS[0],
                                   *COUNTS.values(), LINES, TOTAL, 0)
    with open(sys.argv[2], "wb") as out:
        out.write(header)
        for _, _, values in rows:
            out.write(struct.pack(f"<{len(values)}d", *values))
    for kind, wavelength, values in rows:
        print(f'{{"{kind}", {wavelength}, {double_text(values[0])}, {double_text(values[-1])}}},')


if __name__ == "__main__":
    main()
