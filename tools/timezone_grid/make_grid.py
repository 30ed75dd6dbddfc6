#!/usr/bin/python3
"""Builds time_zone_grid.zlib, the time-zone grid of the location and solar nodes.

Run by hand after `npm ci` in this folder (neither the build nor CI runs it):

    /usr/bin/python3 tools/timezone_grid/make_grid.py

The grid has 4500 rows of 3298 one-byte cells. Row r covers the longitudes from
-168.08443 + r / 12.5 degrees on, 1/12.5 degree wide (rows past 180 wrap around); cell c of a
row covers a band of latitude in the Miller projection, cell 0 at the south pole and 1649 at
the equator. The zone at each cell's centre comes from the boundary lookup pinned in
package.json (its data is derived from OpenStreetMap and licensed under the ODbL); open sea
gives the Etc/GMT zones. Each cell stores 126 + 8 x the zone's standard offset in hours, which
Debian's tzdata gives through zoneinfo. The result is checked against cities.csv.
"""
import csv
import datetime
import math
import os
import subprocess
import sys
import tempfile
import zlib
import zoneinfo

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS, CELLS = 4500, 3298


def standard_offset(zone):
    """Hours east of UTC outside daylight-saving time: utcoffset - dst in January and July."""
    tz = zoneinfo.ZoneInfo(zone)
    offsets = set()
    for month in (1, 7):
        moment = datetime.datetime(2025, month, 15, 12, tzinfo=tz)
        offsets.add((moment.utcoffset() - moment.dst()).total_seconds() / 3600)
    if len(offsets) > 1:
        print(f"warning: {zone} has standard offsets {sorted(offsets)}; the smaller is kept",
              file=sys.stderr)
    return min(offsets)


def cell_of(latitude, longitude):
    """The grid index of a place, as the library's lookup computes it."""
    longitude = (longitude - -168.08443) % 360 + -168.08443
    c = int(1649.0000000000002 + 894.8679236497411 *
            math.log(math.tan(latitude * 0.006981317007977318 + 0.7853981633974483)))
    r = int((longitude + 168.08443) * 12.5)
    return min(max(c, 0), CELLS - 1) + CELLS * r


def main():
    with tempfile.TemporaryDirectory() as folder:
        cells_file = os.path.join(folder, "cells.bin")
        subprocess.run(["node", os.path.join(HERE, "cells.js"), cells_file], check=True,
                       cwd=HERE)
        data = open(cells_file, "rb").read()
    head, _, cells = data.partition(b"\n\n")
    names = head.decode().split("\n")
    values = []
    for name in names:
        offset = standard_offset(name)
        if not -12 <= offset <= 14 or offset * 8 != int(offset * 8):
            sys.exit(f"{name}: offset {offset} does not fit the grid")
        values.append(126 + int(offset * 8))
    indices = memoryview(cells).cast("H")
    assert len(indices) == ROWS * CELLS
    grid = bytes(values[i] for i in indices)

    failures = 0
    with open(os.path.join(HERE, "cities.csv"), newline="") as table:
        for city in csv.DictReader(table):
            found = (grid[cell_of(float(city["latitude"]), float(city["longitude"]))] - 126) / 8
            wanted = standard_offset(city["zone"])
            if found != wanted:
                print(f"{city['name']}: grid {found}, {city['zone']} {wanted}", file=sys.stderr)
                failures += 1
    if failures:
        sys.exit(f"{failures} cities disagree with their zones")

    output = os.path.join(HERE, "time_zone_grid.zlib")
    with open(output, "wb") as out:
        out.write(zlib.compress(grid, 9))
    print(f"{output}: {len(names)} zones, {os.path.getsize(output)} bytes")


if __name__ == "__main__":
    main()
