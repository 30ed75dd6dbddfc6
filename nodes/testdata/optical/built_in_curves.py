"""Prints the built-in n and k curves that the folder README's rules make of the database entries
in a folder, read with a YAML parser: one line per pair, "<file stem> <n|k> <nm> <value>", the
numbers in their shortest exact form. Usage: built_in_curves.py FOLDER"""
import pathlib
import sys

import yaml

CONSTANT_RATIO = ("quartz", "salt", "sapphire")


def refractive_index(formula, c, um):
    terms = [(c[i], c[i + 1]) for i in range(1, len(c) - 1, 2)]
    if formula == "formula 1":
        return (1 + c[0] + sum(b * um**2 / (um**2 - d**2) for b, d in terms)) ** 0.5
    if formula == "formula 2":
        return (1 + c[0] + sum(b * um**2 / (um**2 - d) for b, d in terms)) ** 0.5
    if formula == "formula 3":
        return (c[0] + sum(b * um**e for b, e in terms)) ** 0.5
    return c[0] + sum(b * um**e for b, e in terms)


for path in sorted(pathlib.Path(sys.argv[1]).glob("*.yml")):
    entries = yaml.safe_load(path.read_text(encoding="utf-8"))["DATA"]
    n, k = [], []
    for entry in entries:
        if "data" in entry:
            table = [[float(x) for x in line.split()] for line in entry["data"].splitlines()]
            k = [(row[0] * 1000, row[-1]) for row in table if row]
            if entry["type"] == "tabulated nk" and not n:
                n = [(row[0] * 1000, row[1]) for row in table if row]
    formulas = [entry for entry in entries if entry["type"].startswith("formula")]
    if formulas:
        first, last = (float(x) * 1000 for x in str(formulas[0]["wavelength_range"]).split())
        c = [float(x) for x in str(formulas[0]["coefficients"]).split()]
        steps = [first * (last / first) ** (i / 100) if path.stem in CONSTANT_RATIO
                 else first + (last - first) * i / 100 for i in range(101)]
        nms = [float("%.4g" % nm) for nm in steps]
        n = [(nm, round(refractive_index(formulas[0]["type"], c, nm / 1000), 11)) for nm in nms]
    for letter, curve in (("n", n), ("k", k)):
        for nm, value in curve:
            print(path.stem, letter, repr(nm), repr(value))
