"""Fractal sums of 3-D simplex noise, recomputed with the port of the simplex reference kept with
the sampling tests: octaves of noise at frequencies that grow by the lacunarity, weighted by
weights that shrink by the persistence, their weighted mean mapped by amplitude, offset and range.
The frequencies, weights and scaled positions are rounded to float32 where the engine computes
in float. The file holds seven doubles (scale, octaves, amplitude, lacunarity, persistence, range,
offset), then records of x, y, z (float32 values as doubles) and the engine's value."""
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "core/sampling/testdata"))
from simplex_oracle import noise  # noqa: E402

f32 = np.float32
raw = np.fromfile(sys.argv[1], dtype="<f8")
scale, octaves, amplitude, lacunarity, persistence, value_range, offset = raw[:7]
records = raw[7:].reshape(-1, 4)


def fractal(x, y, z):
    frequency, weight = f32(5.0 / scale), f32(amplitude)
    total = mean = 0.0
    for _ in range(int(octaves)):
        mean += noise(f32(x) * frequency, f32(y) * frequency, f32(z) * frequency) * float(weight)
        total += float(weight)
        frequency, weight = f32(frequency * f32(lacunarity)), f32(weight * f32(persistence))
    return mean / total


worst = 0.0
for x, y, z, value in records:
    expected = (2 * offset - 1 + fractal(x, y, z) * amplitude) * (2 * value_range)
    worst = max(worst, abs(expected - value))
print(f"{len(records)} points, largest difference {worst}")
if worst > 1e-6:
    sys.exit(1)
