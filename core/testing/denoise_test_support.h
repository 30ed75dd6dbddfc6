// A noisy render made up for the denoiser's tests and benchmarks: two albedo regions, a fold
// in the normals, shading that ramps across the image, and Monte-Carlo-like noise (each pixel the
// clean value times the mean of `samples` exponential draws).
#pragma once

#include <cstring>
#include <random>

#include "core/image/image_float3.h"
#include "corelib/math_vectors.h"

namespace qm::vessa::testing {

struct DenoiseScene {
    ImageFloat3 clean;
    ImageFloat3 color;
    ImageFloat3 albedo;
    ImageFloat3 normal;
};

inline DenoiseScene denoiseScene(math::Vec2u size, uint32 seed, float peak = 1,
                                 float samples = 16) {
    DenoiseScene s;
    s.clean.resize(size);
    s.color.resize(size);
    s.albedo.resize(size);
    s.normal.resize(size);
    std::mt19937 random(seed);
    std::gamma_distribution<float> mean(samples, 1 / samples);
    for (uint32 y = 0; y < size.y; ++y)
        for (uint32 x = 0; x < size.x; ++x) {
            const math::Vec3f a =
                x < size.x / 2 ? math::Vec3f(0.8f, 0.3f, 0.2f) : math::Vec3f(0.15f, 0.2f, 0.6f);
            const bool fold = y < size.y * 0.35f;
            const math::Vec3f n = fold ? math::Vec3f(0, 0.8f, 0.6f) : math::Vec3f(0, 0, 1);
            const float lit = fold ? 0.12f : 0.866f;
            const float shading = lit * (0.35f + 0.65f * float(x) / float(size.x)) * peak;
            const math::Vec3f c = a * shading;
            s.clean.at(x, y) = c;
            s.color.at(x, y) = c * mean(random);
            s.albedo.at(x, y) = a;
            s.normal.at(x, y) = n;
        }
    return s;
}

inline ImageFloat3 copyOf(const ImageFloat3& image) {
    ImageFloat3 copy;
    copy.resize(image.size());
    if (!image.isEmpty())
        std::memcpy(static_cast<void*>(copy.data), image.data,
                    image.elementCount() * sizeof *image.data);
    return copy;
}

inline bool sameBytes(const ImageFloat3& a, const ImageFloat3& b) {
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data, b.data, a.elementCount() * sizeof *a.data) == 0);
}

}  // namespace qm::vessa::testing
