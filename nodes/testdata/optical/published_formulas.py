"""Evaluates the published dispersion formulas of the built-in glasses, liquids, plastics and
crystals with numpy: reads lines "<material> <wavelength nm>" from the file named first and prints
"<material> <nm> <n>" for each, n to 17 significant digits. Usage: published_formulas.py FILE"""
import sys

import numpy as np


def sellmeier(b, c):
    """n^2 = 1 + sum B_i l^2 / (l^2 - C_i), l in micrometres."""
    b, c = np.array(b), np.array(c)
    return lambda um: np.sqrt(1 + np.sum(b * um**2 / (um**2 - c)))


def sellmeier_poles(b, poles):
    """n^2 = 1 + sum B_i l^2 / (l^2 - L_i^2): the resonance wavelengths given themselves."""
    return sellmeier(b, np.square(poles))


def power_series(terms, squared):
    """n (or n^2) = A + sum B_i l^p_i."""
    constant, pairs = terms[0], np.array(terms[1:]).reshape(-1, 2)
    series = lambda um: constant + np.sum(pairs[:, 0] * um ** pairs[:, 1])
    return (lambda um: np.sqrt(series(um))) if squared else series


SODA_LIME = power_series([1.5130, -0.003169, 2, 0.003962, -2], False)
# One-term Sellmeier fits of the polymers: (B, C).
POLYMERS = {"cellulose": (1.124, 0.011087), "styreneAcrylic": (1.3912, 0.018282),
            "cycloOlefinA": (1.235, 0.01174), "pmma": (1.1819, 0.011313),
            "polycarbonate": (1.4182, 0.021304), "polystyrene": (1.4435, 0.020216),
            "cycloOlefinB": (1.2969, 0.011721)}
FORMULAS = {
    "bk7": sellmeier([1.03961212, 0.231792344, 1.01046945],
                     [0.00600069867, 0.0200179144, 103.560653]),
    "baf10": sellmeier([1.5851495, 0.143559385, 1.08521269],
                       [0.00926681282, 0.0424489805, 105.613573]),
    "soda_lime_green": SODA_LIME,
    "soda_lime_clear": SODA_LIME,
    "soda_lime_grey": SODA_LIME,
    "soda_lime_bronze": SODA_LIME,
    "quartz": sellmeier_poles([0.6961663, 0.4079426, 0.8974794], [0.0684043, 0.1162414, 9.896161]),
    "sapphire": sellmeier_poles([1.4313493, 0.65054713, 5.3414021],
                                [0.0726631, 0.1193242, 18.028251]),
    "acetone": power_series([1.34979, 0.00306, -2, 0.00006, -4], False),
    "pvp": power_series([1.5151, 0.00279, -2, 5.0756e-4, -4], False),
    "benzene": power_series([2.170184597, 0.00059399, 2, 0.02303464, -2, -0.000499485, -4,
                             0.000178796, -6], True),
    **{name: sellmeier([b], [c]) for name, (b, c) in POLYMERS.items()},
}
# Rock salt's fit has a constant term besides the one: n^2 = 1.00055 + sum B_i l^2 / (l^2 - L_i^2).
SALT_POLES = sellmeier_poles([0.19800, 0.48398, 0.38696, 0.25998, 0.08796, 3.17064, 0.30038],
                             [0.050, 0.100, 0.128, 0.158, 40.50, 60.98, 120.34])
FORMULAS["salt"] = lambda um: np.sqrt(SALT_POLES(um) ** 2 + 0.00055)

for line in open(sys.argv[1], encoding="ascii"):
    material, nm = line.split()
    if material in FORMULAS:
        print(material, nm, "%.17g" % FORMULAS[material](np.float64(nm) / 1000))
