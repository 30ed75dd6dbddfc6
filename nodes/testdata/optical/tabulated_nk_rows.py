"""Prints the rows of every "tabulated nk" entry of the optical-constant files in a folder, read
with a YAML parser: one line per row, "<file stem> <wavelength in nm> <n> <k>", the numbers in
their shortest exact form. Usage: tabulated_nk_rows.py FOLDER"""
import pathlib
import sys

import yaml

for path in sorted(pathlib.Path(sys.argv[1]).glob("*.yml")):
    document = yaml.safe_load(path.read_text(encoding="utf-8"))
    for entry in document.get("DATA", []):
        if entry.get("type") != "tabulated nk":
            continue
        for row in entry["data"].splitlines():
            numbers = [float(part) for part in row.split()]
            if len(numbers) == 3:
                print(path.stem, repr(numbers[0] * 1000), repr(numbers[1]), repr(numbers[2]))
