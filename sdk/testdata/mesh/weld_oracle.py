#!/usr/bin/python3
"""Checks a weld against numpy's unique: the welded vertices are exactly the distinct vertices of
the input, and every polygon names the same positions as before.

Usage: weld_oracle.py FOLDER   -- FOLDER holds before.f32 and after.f32 (float32 rows, one per
vertex: position, normal, UVs, tangents; the row width in width.txt) and before.u32 and after.u32
(the polygons' vertex indices). Prints "ok", or what differs.
"""
import sys

import numpy as np


def main():
    folder = sys.argv[1]
    width = int(open(f"{folder}/width.txt").read())
    before = np.fromfile(f"{folder}/before.f32", dtype=np.float32).reshape(-1, width)
    after = np.fromfile(f"{folder}/after.f32", dtype=np.float32).reshape(-1, width)
    polygons_before = np.fromfile(f"{folder}/before.u32", dtype=np.uint32)
    polygons_after = np.fromfile(f"{folder}/after.u32", dtype=np.uint32)
    distinct = np.unique(before, axis=0)
    if len(after) != len(distinct):
        print(f"{len(after)} vertices after the weld, numpy finds {len(distinct)} distinct")
        return 1
    if not np.array_equal(np.unique(after, axis=0), distinct):
        print("the welded vertices are not the distinct input vertices")
        return 1
    if not np.array_equal(before[polygons_before, :3], after[polygons_after, :3]):
        print("a polygon names other positions after the weld")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
