#!/usr/bin/python3
"""The separable blend modes of W3C Compositing and Blending Level 1, section 9.1: for each mode
and each backdrop Cb and source Cs of a 9 by 9 grid, one line "mode Cb Cs B(Cb, Cs)"."""

GRID = [0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0]


def multiply(cb, cs):
    return cb * cs


def screen(cb, cs):
    return cb + cs - cb * cs


def hard_light(cb, cs):
    if cs <= 0.5:
        return multiply(cb, 2 * cs)
    return screen(cb, 2 * cs - 1)


def overlay(cb, cs):
    return hard_light(cs, cb)


MODES = {
    "multiply": multiply,
    "screen": screen,
    "overlay": overlay,
    "darken": min,
    "lighten": max,
    "difference": lambda cb, cs: abs(cb - cs),
    "exclusion": lambda cb, cs: cb + cs - 2 * cb * cs,
    "hardLight": hard_light,
}

for name, mode in MODES.items():
    for cb in GRID:
        for cs in GRID:
            print(name, repr(cb), repr(cs), repr(mode(cb, cs)))
