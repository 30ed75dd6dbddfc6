#!/usr/bin/python3
"""Writes the built-in materials' optical constants as C++ source: for each of 37 materials its
refractive-index curve n and, for 25 of them, its extinction curve k, as (wavelength nm, value)
pairs, from the database entries in optical_constants/ (one <material>.yml each; see its README).

How an entry becomes curves:
  tabulated nk   each row "µm n k" gives an n pair and a k pair at µm * 1000 nm, in file order
                 (the same double the library's text reader computes for that row);
  tabulated k    each row "µm k" gives a k pair;
  formula N      n on 101 wavelengths between the entry's wavelength_range a..b µm: even steps,
                 or a constant ratio for quartz, salt and sapphire; each wavelength rounded to 4
                 significant digits in nm before the formula sees it, each n rounded to 11 decimal
                 places. An entry with a formula takes n from it and k from its table alone.
Doubles are written with 17 significant digits.

Before writing, and with --check on an existing table, the script checks the curves against the
required table (REQUIRED below: counts, first and last wavelengths, totals 5112 and 3686 pairs),
every curve strictly increasing in wavelength with n > 0 and k >= 0, and the published rows of
TELLING, and exits non-zero naming the first fault.

Usage: optical_constants.py OUTPUT.cpp
       optical_constants.py --check TABLE.cpp
  e.g. optical_constants.py nodes/spectral/optical_constants_table.cpp
"""
import math
import pathlib
import re
import sys

import yaml

from source_text import checked_table_main, write_source

FOLDER = pathlib.Path(__file__).resolve().parent / "optical_constants"
RATIO_GRIDS = {"quartz", "salt", "sapphire"}
SAMPLES = 101

# name: (n count, first nm, last nm), (k count, first nm, last nm) or None; in the order of the
# complexIor node's type values.
REQUIRED = {
    "aluminum": ((200, 61.992, 247970), (200, 61.992, 247970)),
    "brass": ((611, 210, 55555.6), (611, 210, 55555.6)),
    "copper": ((200, 206.64, 12398), (200, 206.64, 12398)),
    "gold": ((200, 247.97, 6199.2), (200, 247.97, 6199.2)),
    "iron": ((49, 188, 1937), (49, 188, 1937)),
    "lead": ((72, 450, 12000), (72, 450, 12000)),
    "mercury": ((76, 63.58, 6199.21), (76, 63.58, 6199.21)),
    "platinum": ((200, 247.97, 12398), (200, 247.97, 12398)),
    "silver": ((200, 247.97, 12398), (200, 247.97, 12398)),
    "titanium": ((49, 188, 1937), (49, 188, 1937)),
    "bk7": ((101, 300, 2500), (25, 300, 2500)),
    "baf10": ((101, 350, 2500), (21, 350, 2500)),
    "soda_lime_green": ((101, 320, 4600), (105, 320, 4600)),
    "soda_lime_clear": ((101, 310, 4600), (106, 310, 4600)),
    "soda_lime_grey": ((101, 320, 4600), (105, 320, 4600)),
    "soda_lime_bronze": ((101, 320, 4600), (105, 320, 4600)),
    "water": ((169, 200, 200000), (169, 200, 200000)),
    "acetone": ((101, 476.5, 830), None),
    "benzene": ((101, 450, 1551), None),
    "cellulose": ((101, 436.8, 1052), None),
    "styreneAcrylic": ((101, 436.8, 1052), None),
    "cycloOlefinA": ((101, 436.8, 1052), None),
    "pmma": ((101, 436.8, 1052), None),
    "polycarbonate": ((101, 436.8, 1052), None),
    "polystyrene": ((101, 436.8, 1052), None),
    "pvp": ((101, 375, 1000), (26, 375, 1000)),
    "cycloOlefinB": ((101, 436.8, 1052), None),
    "diamond": ((176, 35.424054, 10000), (176, 35.424054, 10000)),
    "germanium": ((46, 206.6, 826.6), (46, 206.6, 826.6)),
    "ice": ((486, 44.3, 2000000000), (486, 44.3, 2000000000)),
    "quartz": ((101, 210, 6700), None),
    "salt": ((101, 200, 30000), None),
    "sapphire": ((101, 200, 5000), None),
    "silicon": ((129, 263.8, 826.6), (129, 263.8, 826.6)),
    "acetylene": ((13, 435.8, 10000), (13, 435.8, 10000)),
    "diesel": ((304, 260, 55555.6), (304, 260, 55555.6)),
    "propane": ((13, 435.8, 10000), (13, 435.8, 10000)),
}
TOTALS = (5112, 3686)

# (name, "n" or "k", index of the pair, nm, value), the published rows that must come out exactly.
TELLING = [
    ("gold", "n", 0, 247.97, 1.4943), ("gold", "n", 1, 252.01, 1.5158),
    ("gold", "n", -1, 6199.2, 5.1922), ("gold", "k", 0, 247.97, 1.9575),
    ("gold", "k", -1, 6199.2, 38.728),
    ("bk7", "n", 0, 300, 1.55277026357), ("bk7", "n", 1, 322, 1.54586992892),
    ("bk7", "n", -1, 2500, 1.48601770957), ("bk7", "k", 0, 300, 2.8607e-06),
    ("bk7", "k", -1, 2500, 8.13e-06),
    ("water", "n", 0, 200, 1.396), ("water", "n", -1, 200000, 2.13),
    ("water", "k", 0, 200, 1.1e-07), ("water", "k", -1, 200000, 0.504),
    ("diamond", "k", -30, 213.76584, 0.002904905), ("diamond", "k", -29, 221.400335, 0.0),
    ("ice", "n", -1, 2000000000, 1.7861), ("ice", "k", -1, 2000000000, 0.0006596),
    ("soda_lime_green", "n", 0, 320, 1.55136690065),
    ("soda_lime_green", "n", -1, 4600, 1.44613120008),
]


def four_digits(nm):
    return float(f"{nm:.4g}")


def formula_n(kind, c, micrometres):
    """n of database formula `kind` with coefficients `c` at a wavelength in µm."""
    square = micrometres * micrometres
    pairs = list(zip(c[1::2], c[2::2]))
    if kind == 1:
        return (1 + c[0] + sum(b * square / (square - d * d) for b, d in pairs)) ** 0.5
    if kind == 2:
        return (1 + c[0] + sum(b * square / (square - d) for b, d in pairs)) ** 0.5
    if kind == 3:
        return (c[0] + sum(b * micrometres**e for b, e in pairs)) ** 0.5
    if kind == 5:
        return c[0] + sum(b * micrometres**e for b, e in pairs)
    sys.exit(f"formula {kind} is not one of 1, 2, 3, 5")


def formula_curve(name, entry):
    kind = int(entry["type"].split()[1])
    coefficients = [float(v) for v in str(entry["coefficients"]).split()]
    a, b = (float(v) * 1000 for v in str(entry["wavelength_range"]).split())
    if name in RATIO_GRIDS:
        grid = [a * (b / a) ** (i / 100) for i in range(SAMPLES)]
    else:
        grid = [a + (b - a) * i / 100 for i in range(SAMPLES)]
    nms = [four_digits(nm) for nm in grid]
    return [(nm, round(formula_n(kind, coefficients, nm / 1000), 11)) for nm in nms]


def rows(entry):
    return [[float(part) for part in line.split()] for line in entry["data"].splitlines()
            if line.strip()]


def curves_of(name):
    """The material's n and k pairs from its database entry: n from its formula when it has one,
    else from its "tabulated nk" rows; k from its table's last column."""
    document = yaml.safe_load((FOLDER / f"{name}.yml").read_text(encoding="utf-8"))
    n, tabulated_n, k = [], [], []
    for entry in document["DATA"]:
        kind = entry["type"]
        if kind.startswith("formula"):
            n = formula_curve(name, entry)
        elif kind in ("tabulated nk", "tabulated k"):
            table = rows(entry)
            k = [(row[0] * 1000, row[-1]) for row in table]
            if kind == "tabulated nk":
                tabulated_n = [(row[0] * 1000, row[1]) for row in table]
        else:
            sys.exit(f"{name}: no rule for an entry of type {kind}")
    return n or tabulated_n, k


def build():
    return {name: curves_of(name) for name in REQUIRED}


def same_nm(got, required):
    """A wavelength computed as µm * 1000 may lie an ulp or so off the decimal nm it stands for."""
    return math.isclose(got, required, rel_tol=1e-15, abs_tol=0)


def check(table):
    """Exits naming the first fault of `table` (name -> (n pairs, k pairs))."""
    if list(table) != list(REQUIRED):
        sys.exit("the materials are not the 37 required ones in their order")
    for name, curves in table.items():
        for letter, curve, required in zip("nk", curves, REQUIRED[name]):
            shape = (len(curve), curve[0][0], curve[-1][0]) if curve else None
            if (shape is None) != (required is None) or shape and not (
                    shape[0] == required[0] and same_nm(shape[1], required[1])
                    and same_nm(shape[2], required[2])):
                sys.exit(f"{name} {letter}: {shape} pairs and range, needs {required}")
            if any(b[0] <= a[0] for a, b in zip(curve, curve[1:])):
                sys.exit(f"{name} {letter}: the wavelengths do not strictly increase")
            if any(v <= 0 if letter == "n" else v < 0 for _, v in curve):
                sys.exit(f"{name} {letter}: a value out of range")
    totals = tuple(sum(len(curves[i]) for curves in table.values()) for i in (0, 1))
    if totals != TOTALS:
        sys.exit(f"{totals} pairs in all, needs {TOTALS}")
    for name, letter, index, nm, value in TELLING:
        got = table[name]["nk".index(letter)][index]
        if not same_nm(got[0], nm) or got[1] != value:
            sys.exit(f"{name} {letter}: pair {index} is {got}, needs {(nm, value)}")
    diamond_k = table["diamond"][1]
    if any(v != 0 for _, v in diamond_k[-29:]):
        sys.exit("diamond k: not zero at its last 29 wavelengths")
    soda = [table[f"soda_lime_{tint}"] for tint in ("green", "grey", "bronze")]
    if soda[0][0] != soda[1][0] or soda[0][0] != soda[2][0]:
        sys.exit("the green, grey and bronze soda-lime glasses differ in n")
    if len({tuple(glass[1]) for glass in soda}) != 3:
        sys.exit("two of the green, grey and bronze soda-lime glasses share a k curve")


def number_text(value):
    text = f"{value:.17g}"
    return text if "e" in text or "." in text else text + ".0"


def array_name(name, letter):
    return "k" + "".join(part[0].upper() + part[1:] for part in name.split("_")) + letter.upper()


def curve_lines(name, letter, curve):
    texts = [f"{{{number_text(nm)}, {number_text(v)}}}" for nm, v in curve]
    lines = [f"const math::Vec2d {array_name(name, letter)}[{len(curve)}] = {{"]
    lines += ["    " + ", ".join(texts[i:i + 2]) + "," for i in range(0, len(texts), 2)]
    return lines + ["};", ""]


def body_lines(table):
    """One array per distinct curve (the tinted soda-lime glasses share their n), then the two
    lists of materials pointing at them."""
    lines, arrays = [], {}
    for name, curves in table.items():
        for letter, curve in zip("nk", curves):
            if curve and tuple(curve) not in arrays:
                arrays[tuple(curve)] = array_name(name, letter)
                lines += curve_lines(name, letter, curve)
    for letter, title in (("n", "RefractiveIndex"), ("k", "Extinction")):
        held = [(name, curves["nk".index(letter)]) for name, curves in table.items()
                if curves["nk".index(letter)]]
        lines.append(f"const OpticalConstantCurve k{title}Curves[{len(held)}] = {{")
        lines += [f'    {{"{name}", {arrays[tuple(curve)]}, {len(curve)}}},'
                  for name, curve in held]
        lines += ["};", ""]
    return lines[:-1]


def read_table(path):
    """The name -> (n pairs, k pairs) of a written table."""
    text = open(path, encoding="ascii").read()
    arrays = {}
    for array, body in re.findall(r"^const math::Vec2d (\w+)\[\d+\] = \{\n(.*?)^\};", text,
                                  re.M | re.S):
        arrays[array] = [(float(a), float(b))
                         for a, b in re.findall(r"\{([^,{}]+), ([^,{}]+)\}", body)]
    table = {}
    for letter, title in (("n", "RefractiveIndex"), ("k", "Extinction")):
        listed = re.search(rf"k{title}Curves\[\d+\] = \{{\n(.*?)^\}};", text, re.M | re.S)
        for name, array, count in re.findall(r'\{"(\w+)", (\w+), (\d+)\}',
                                             listed.group(1) if listed else ""):
            curve = arrays.get(array, [])
            if len(curve) != int(count):
                sys.exit(f"{name} {letter}: {len(curve)} pairs listed as {count}")
            table.setdefault(name, ([], []))["nk".index(letter)].extend(curve)
    return table


def write(path, table):
    write_source(path,
                 ["Generated by tools/tables/optical_constants.py from the database entries in",
                  "tools/tables/optical_constants/ (public domain); do not edit."],
                 "nodes/spectral/optical_constants_table.h", body_lines(table),
                 namespace="qm::vessa_sdk::nodes")


def main():
    checked_table_main(__doc__, build, check, read_table, write)


if __name__ == "__main__":
    main()
