#pragma once

#include "core/solvers/korvel/sensor_noise.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {
class ColorGradient;
}

namespace qm::vessa::korvel::cpu::guiding {

// The colour of a false-colour gradient of n stops at v: between stops i and i + 1 for
// (n - 1) v = i + t, the last stop from 1 on, the first for v of 0 or less or not a number;
// black for a gradient without stops.
math::Vec3f gradientAt(const ColorGradient& gradient, float v);

// The debug views of the sample counts. (The tracker's own views, of its levels and of a Gini
// image, are SensorNoise's members, made here too.)
struct Viewport {
    // The largest sample count of the image (0 for an empty one).
    static uint32 ComputeMaxTotalSamples(RegionPool& pool, const Vector2d<uint32>& sampleCounts);
    // The gradient at (count / maxSamples)^(1/2.2) of every pixel into `out`; a maxSamples of
    // 0 is first taken from the image, and an image without samples shows the first stop. False,
    // logged, when `out` has another size than the counts.
    static bool GenerateTotalSamplesImage(RegionPool& pool, Vector2d<math::Vec3f>& out,
                                          const Vector2d<uint32>& sampleCounts,
                                          const ColorGradient& gradient, uint32 maxSamples);
};

// Whether a diagnostic image matches its source's size; logs the view's name when not.
bool sameSizeForView(const char* view, math::Vec2u out, math::Vec2u source);

}  // namespace qm::vessa::korvel::cpu::guiding
