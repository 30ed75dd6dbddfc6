"""Reads the coefficient grids of every material document (*.xml) in a folder with
xml.etree.ElementTree and prints, per grid, what the renderer's reader must make of it:

    grid <file> <grid name> <valid> <five present flags> <rows> <columns> <error text>
    pair <wavelength in nm> <coefficient>      (float.hex, one line per pair, in order)

Usage: tabulated_grids.py FOLDER"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

GRIDS = (
    "tabulated_external_reflection_coefficient",
    "tabulated_internal_reflection_coefficient",
    "tabulated_transmission_coefficient",
)
NUMBER_CHARACTERS = re.compile(r"[0-9+\-.AEFINaefin]+")


def cleaned_text(element):
    """The element's text: tabs as blanks, carriage returns as line feeds, doubled line feeds
    halved in one pass, the ends trimmed; None when the element or its text is missing."""
    if element is None or element.text is None:
        return None
    text = element.text.replace("\t", " ").replace("\r", "\n").replace("\n\n", "\n")
    return text.strip(" \t\r\n")


def number(text):
    if text is None or not NUMBER_CHARACTERS.fullmatch(text):
        return None
    try:
        return float(text)
    except ValueError:
        return None


def count(text):
    value = number(text)
    if value is None or not text.isdigit():
        return None
    return int(text)


def read_grid(element):
    grid = {"start": 0.0, "end": 0.0, "rows": 0, "columns": 0, "pairs": [], "error": ""}
    present = {}
    for key, name, read in (("start", "start_wavelength", number),
                            ("end", "end_wavelength", number),
                            ("rows", "num_rows", count),
                            ("columns", "num_columns", count)):
        value = read(cleaned_text(element.find(name)))
        present[key] = value is not None
        if value is not None:
            grid[key] = value
    values = cleaned_text(element.find("values"))
    present["values"] = values is not None
    grid["present"] = present
    grid["valid"] = False
    if values is None:
        return grid
    rows = [row for row in values.split("\n") if row]
    if not rows:
        grid["error"] = "invalid <values> data."
        return grid
    if present["rows"] and grid["rows"] != len(rows):
        grid["error"] = ("Mismatch between num_rows and <values> data: expected %d, found %d"
                         % (grid["rows"], len(rows)))
        return grid
    grid["rows"] = len(rows)
    if len(rows) < 2:
        grid["error"] = "need at least 2 rows <values> data."
        return grid
    parts = [[part for part in row.split(" ") if part] for row in rows]
    if not present["columns"]:
        grid["columns"] = len(parts[0])
    for i, row in enumerate(parts):
        if len(row) != grid["columns"]:
            form = ("Mismatch between num_columns and <values> data at row %d: expected %d, found %d"
                    if present["columns"] else
                    "Mismatch in column counts for <values> data at row %d: expected %d, found %d")
            grid["error"] = form % (i, grid["columns"], len(row))
            return grid
    start = grid["start"] * 1e9
    end = grid["end"] * 1e9
    for i, row in enumerate(parts):
        t = i / (len(parts) - 1)
        wavelength = start * (1 - t) + end * t
        for j, part in enumerate(row):
            value = number(part)
            if value is None:
                grid["error"] = "Unable to parse <values> element %d,%d: %s" % (j, i, part)
                return grid
            grid["pairs"].append((wavelength, value))
    grid["valid"] = True
    return grid


for path in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
    specular = ElementTree.parse(path).getroot().find("material/specular")
    for name in GRIDS:
        grid = read_grid(specular.find(name))
        flags = "".join("1" if grid["present"][key] else "0"
                        for key in ("start", "end", "rows", "columns", "values"))
        print("grid", path.name, name, int(grid["valid"]), flags, grid["rows"], grid["columns"],
              grid["error"])
        for wavelength, value in grid["pairs"]:
            print("pair", wavelength.hex(), value.hex())
