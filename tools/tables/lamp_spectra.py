#!/usr/bin/python3
"""Writes the built-in studio lamp spectra as C++ source: 70 synthetic spectra, one per lamp kind
and setting, each 101 pairs (wavelength nm, value) at 380, 384, .. 780 nm, made from published
illuminant shapes. The names are written apart from the pairs, in the same order.

Base shape by kind:
  Tungsten..       Planck's law at the lamp's colour temperature: 3200 K for the Fresnels, the
                   named temperature for the aspherics, less 40 K per lamp index step (L1, L2, ..).
  Hmi..            the CIE D55 illuminant.
  Fluor4x40W..     CIE F8; FluorBank_5500K.. CIE F7; FluorBank_3200K.. CIE F12.
                   (The CIE tables are Debian colord-data's illuminant/CIE-*.sp, linear between
                   their 5 nm rows.)
  Led..            a blue pump Gaussian at 450 nm plus a phosphor Gaussian, wider and redder at
                   3200 K than at 6500 K.
Each base is scaled to peak 1, then given its level: the family's amplitude times the factors of
its settings (Spot 1, Flood 0.6; Max 1, Min 0.55; NoEggcrate 1, Eggcrate 0.7; 2ft 0.5 x 4ft;
50PC 0.5 x 100PC). The amplitudes are deliberately not round, so no spectrum peaks at 1.

A few presets must hit given values exactly (TELLING below): their base is multiplied by
exp(c(lambda)), c piecewise linear through knots at the given wavelengths (flat beyond the outer
knots) and solved so that the values come out exactly. LedCompact_3200K_50PC's smallest value, at
396 nm, needs the curve to rise again toward 380 nm, so it has a knot there too, 1.2 times higher.

Before writing, and with --check on an existing table, the script checks the table and exits
non-zero on the first fault: every preset's wavelengths the grid (with --check); 70 names, distinct ignoring case and in ascending byte order; every
value positive and finite; every given value met within 1e-10 relative; every given largest value
the preset's maximum at its wavelength; 1.27391664875e-06 the smallest value of all presets; every
other preset's maximum strictly between 0.0003905223 and 4.1944019052; no two spectra equal (the
largest relative difference of every pair above 1e-3).

Usage: lamp_spectra.py OUTPUT.cpp
       lamp_spectra.py --check TABLE.cpp
  e.g. lamp_spectra.py nodes/spectral/lamp_spectra_table.cpp
"""
import itertools
import re
import sys

import numpy as np

from source_text import checked_table_main, double_text, write_source

GRID = np.arange(380.0, 781.0, 4.0)
ILLUMINANTS = "/usr/share/colord/illuminant/CIE-{}.sp"

# Planck's law per metre of wavelength, the constants of the temperature node.
FIRST_RADIATION = 5.955214861985942e-17
SECOND_RADIATION = 0.014387768775039337

# The published values: preset -> {nm: value}, and the preset's largest value with its nm.
TELLING = {
    "HmiCompact125W_Spot": ({380: 0.0336644892, 480: 0.0343088959, 580: 0.0457692448,
                             680: 0.0240556473, 780: 0.0176247025}, (548, 0.0513822219)),
    "LedFresnelLarge_3200K_Spot": ({380: 0.0001241922, 480: 0.0131413492, 580: 0.0446396398,
                                    680: 0.0170987241, 780: 0.0013803892}, (632, 0.0774816711)),
    "FluorBank_5500K_4ft_NoEggcrate": ({380: 0.0111627711, 480: 2.118075094, 580: 1.8732615623,
                                        680: 1.0142205908, 780: 0.1324392475}, (436, 4.1944019052)),
    "TungstenAspheric_L1_3200K_Spot": ({380: 0.0025865496, 480: 0.0093034618, 580: 0.0174491577,
                                        680: 0.0238835465, 780: 0.0274094581}, (780, 0.0274094581)),
    "LedCompact_3200K_50PC": ({396: 1.27391664875e-06}, (608, 0.0003905223)),
}
SMALLEST = ("LedCompact_3200K_50PC", 396, 1.27391664875e-06)
EXTRA_KNOTS = {"LedCompact_3200K_50PC": {380: 1.2 * SMALLEST[2]}}
LOWEST_PEAK, HIGHEST_PEAK = TELLING["LedCompact_3200K_50PC"][1][1], 4.1944019052
RELATIVE = 1e-10


def names():
    """The 70 names in ascending byte order."""
    found = []
    for watts, lamps in ((650, 4), (1000, 2), (2000, 2)):
        found += [f"TungstenFresnel{watts}W_L{l}_{b}" for l in range(1, lamps + 1)
                  for b in ("Flood", "Spot")]
    found += [f"TungstenAspheric_L{l}_{k}K_{b}" for l in (1, 2, 3) for k in (3200, 3400)
              for b in ("Flood", "Spot")]
    found += [f"HmiCompact{w}W_{b}" for w in (125, 1200) for b in ("Flood", "Spot")]
    found += [f"HmiCompact2500W_{b}_{s}" for b in ("Flood", "Spot") for s in ("Max", "Min")]
    found += [f"HmiFresnel1200W_{b}" for b in ("Flood", "Spot")]
    found += [f"HmiFresnel575W_{b}_{s}" for b in ("Flood", "Spot") for s in ("Max", "Min")]
    found += [f"HmiReflector2500W_{d}Deg_{s}" for d in (18, 52) for s in ("Max", "Min")]
    found += [f"LedFresnel{size}_{k}K_Spot" for size in ("Small", "Large") for k in (3200, 6500)]
    found += [f"LedCompact_{k}K_{p}PC" for k in (3200, 6500) for p in (100, 50)]
    found += [f"Fluor4x40W_L{l}_{w}W_{e}" for l in (1, 2) for w in (35, 55)
              for e in ("Eggcrate", "NoEggcrate")]
    found += [f"FluorBank_{k}K_{f}ft_{e}" for k in (5500, 3200) for f in (2, 4)
              for e in ("Eggcrate", "NoEggcrate")]
    return sorted(found, key=lambda name: name.encode("ascii"))


def illuminant(code):
    """CIE illuminant `code` on the grid, linear between the file's 5 nm rows."""
    lines = open(ILLUMINANTS.format(code), encoding="ascii").read().splitlines()
    start = float(next(l.split()[1] for l in lines if l.startswith("SPECTRAL_START_NM")))
    begin = lines.index("BEGIN_DATA")
    values = np.array([float(v) for v in lines[begin + 1].split()])
    return np.interp(GRID, start + 5.0 * np.arange(len(values)), values)


def planck(kelvin):
    metres = GRID * 1e-9
    return FIRST_RADIATION / (metres**5 * (np.exp(SECOND_RADIATION / (metres * kelvin)) - 1.0))


def gaussian(centre, width):
    return np.exp(-0.5 * ((GRID - centre) / width) ** 2)


def led(kelvin):
    if kelvin == 3200:
        return 0.3 * gaussian(450.0, 20.0) + gaussian(605.0, 80.0)
    return 0.9 * gaussian(450.0, 20.0) + gaussian(560.0, 70.0)


def lamp_index(name):
    return int(re.search(r"_L(\d)_", name).group(1))


def colour_temperature(name):
    """The temperature of a tungsten lamp; the same rule the tests use."""
    named = re.search(r"_(\d{4})K_", name)
    return (int(named.group(1)) if named else 3200) - 40 * (lamp_index(name) - 1)


def base_and_amplitude(name):
    """The preset's shape and the level of its brightest setting."""
    watts = re.search(r"(\d+)W", name)
    watts = float(watts.group(1)) if watts else 0.0
    if name.startswith("TungstenFresnel"):
        return planck(colour_temperature(name)), 3.07e-5 * watts
    if name.startswith("TungstenAspheric"):
        return planck(colour_temperature(name)), 0.0263
    if name.startswith("Hmi"):
        beam = {"Compact": 1.0, "Fresnel": 0.86, "Reflector2500W_18": 1.31, "Reflector2500W_52": 0.93}
        kind = next(k for k in beam if name.startswith("Hmi" + k))
        return illuminant("D55"), 4.13e-4 * watts * beam[kind]
    if name.startswith("Fluor4x40W"):
        per_watt = re.search(r"_(\d+)W_", name).group(1)
        return illuminant("F8"), 0.0197 * float(per_watt) * 0.83 ** (lamp_index(name) - 1)
    if name.startswith("FluorBank_5500K"):
        return illuminant("F7"), 3.93
    if name.startswith("FluorBank_3200K"):
        return illuminant("F12"), 3.17
    kelvin = int(re.search(r"_(\d{4})K", name).group(1))
    amplitude = {"LedFresnelSmall": 0.0417, "LedFresnelLarge": 0.0738, "LedCompact": 0.000823}
    warmth = 1.0 if kelvin == 3200 else 1.09
    return led(kelvin), amplitude[name.split("_")[0]] * warmth


def settings_factor(name):
    factor = 1.0
    for setting, scale in (("_Flood", 0.6), ("_Min", 0.55), ("_Eggcrate", 0.7), ("_2ft", 0.5),
                           ("_50PC", 0.5)):
        if setting in name:
            factor *= scale
    return factor


def fitted(base, knots):
    """base * exp(c), c linear between the knots (nm: value) and flat beyond them, so that the
    result takes every knot's value exactly."""
    at = sorted(knots)
    index = [int(np.flatnonzero(GRID == nm)[0]) for nm in at]
    logs = [np.log(knots[nm]) - np.log(base[i]) for nm, i in zip(at, index)]
    result = base * np.exp(np.interp(GRID, at, logs))
    for nm, i in zip(at, index):
        result[i] = knots[nm]  # exactly the given double, not exp(log) of it
    return result


def build():
    table = {}
    for name in names():
        base, amplitude = base_and_amplitude(name)
        if name in TELLING:
            values, (peak_nm, peak) = TELLING[name]
            knots = {**values, peak_nm: peak, **EXTRA_KNOTS.get(name, {})}
            table[name] = fitted(base, knots)
        else:
            table[name] = base / base.max() * amplitude * settings_factor(name)
    return table


def check(table):
    """Exits naming the first fault of `table` (name -> 101 values)."""
    listed = list(table)
    if listed != names() or len(listed) != 70:
        sys.exit("the names are not the 70 presets in ascending byte order")
    if len({name.lower() for name in listed}) != len(listed):
        sys.exit("two names differ only in case")
    for name, values in table.items():
        if len(values) != len(GRID) or not np.all(np.isfinite(values)) or not np.all(values > 0):
            sys.exit(f"{name}: not 101 positive finite values")
    for name, (values, (peak_nm, peak)) in TELLING.items():
        got = table[name]
        for nm, value in list(values.items()) + [(peak_nm, peak)]:
            at = got[int(np.flatnonzero(GRID == nm)[0])]
            if abs(at - value) > RELATIVE * value:
                sys.exit(f"{name}: {at!r} at {nm} nm, needs {value!r}")
        if GRID[int(np.argmax(got))] != peak_nm or got.max() > peak * (1 + RELATIVE):
            sys.exit(f"{name}: largest value {got.max()!r} at {GRID[np.argmax(got)]} nm, "
                     f"needs {peak!r} at {peak_nm} nm")
    smallest_name, smallest_nm, smallest = SMALLEST
    lowest = min(table.items(), key=lambda item: item[1].min())
    if lowest[0] != smallest_name or GRID[int(np.argmin(lowest[1]))] != smallest_nm:
        sys.exit(f"the smallest value of all is {lowest[1].min()!r} of {lowest[0]}")
    for name, values in table.items():
        if name not in TELLING and not LOWEST_PEAK < values.max() < HIGHEST_PEAK:
            sys.exit(f"{name}: largest value {values.max()!r} outside the presets' range")
    for (a, first), (b, second) in itertools.combinations(table.items(), 2):
        if np.max(np.abs(first - second) / np.maximum(first, second)) <= 1e-3:
            sys.exit(f"{a} and {b} are the same spectrum")


def read_table(path):
    """The name -> values of a written table, its names paired with its rows in order; exits
    when a row's wavelengths are not the grid."""
    text = open(path, encoding="ascii").read()
    names_list = re.findall(r'^    "(\w+)",$', text, re.M)
    rows = re.findall(r"^    \{  // \w+\n((?:        .*\n)*)    \},$", text, re.M)
    table = {}
    for name, body in zip(names_list, rows):
        pairs = np.array([[float(nm), float(v)] for nm, v in re.findall(r"\{([^,{}]+), ([^,{}]+)\}", body)])
        if len(pairs) != len(GRID) or not np.array_equal(pairs[:, 0], GRID):
            sys.exit(f"{name}: the wavelengths are not 380, 384, .. 780 nm")
        table[name] = pairs[:, 1]
    return table


def body_lines(table):
    lines = [f"const std::string_view kLampSpectrumNames[{len(table)}] = {{"]
    lines += [f'    "{name}",' for name in table]
    lines += ["};", "", f"const math::Vec2d kLampSpectrumPairs[{len(table)}][{len(GRID)}] = {{"]
    for name, values in table.items():
        texts = [f"{{{double_text(nm)}, {double_text(v)}}}" for nm, v in zip(GRID, values)]
        lines.append(f"    {{  // {name}")
        lines += ["        " + ", ".join(texts[i:i + 3]) + "," for i in range(0, len(texts), 3)]
        lines.append("    },")
    return lines + ["};"]


def write(path, table):
    write_source(path,
                 ["Generated by tools/tables/lamp_spectra.py from colord-data's CIE D55, F7, F8",
                  "and F12 and Planck's law; do not edit. Synthetic spectra: values at 380 + 4 i nm."],
                 "nodes/spectral/lamp_spectra_table.h", body_lines(table),
                 namespace="qm::vessa_sdk::nodes")


def main():
    checked_table_main(__doc__, build, check, read_table, write)


if __name__ == "__main__":
    main()
