#pragma once

#include <algorithm>

#include "core/sampling/gaussian.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

// What sensor noise and film grain share: the generator of a pixel and the mix of an effect's
// luminance change with its colour change.
namespace qm::vessa::pixel_noise {

// The generator of pixel `index` (x + y * width) for a job seeded `seed`: initial state 0 and
// stream seed * 2^26 + index.
inline Rng generator(uint32 seed, uint64 index) {
    return Rng((uint64(seed) << 26) + index, 0);
}

// The effect turned `base` into `changed`. Its luminance change dY (Rec. 709 weights) moves all
// three channels alike; `chromaticity` k mixes in the changed channels:
// c = (1 - k) clamp(base + dY, 0, 1) + k changed.
inline math::Vec3f mixLuminanceChange(const math::Vec3f& base, const math::Vec3f& changed,
                                      float chromaticity) {
    const float dY = 0.2126f * (changed.x - base.x) + 0.7152f * (changed.y - base.y) +
                     0.0722f * (changed.z - base.z);
    const float k = chromaticity;
    auto channel = [&](float b, float c) {
        return (1 - k) * std::clamp(b + dY, 0.0f, 1.0f) + k * c;
    };
    return {channel(base.x, changed.x), channel(base.y, changed.y), channel(base.z, changed.z)};
}

}  // namespace qm::vessa::pixel_noise
