// Float and complex images of random texels for the image and transform tests, and the run of
// the folder's Python oracle.
#pragma once

#include <cstring>
#include <random>
#include <string>

#include "core/image/complex.h"
#include "core/image/image_float.h"
#include "core/testing/oracle_test_support.h"
#include "core/vector2d.h"

namespace qm::vessa::testing {

// Uniform texels in [low, high) from a fixed seed.
inline ImageFloat randomImage(math::Vec2u size, uint32 seed, float low = -1, float high = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(low, high);
    ImageFloat image;
    image.create(size);
    for (uint64 i = 0; i < image.elementCount(); ++i) image.data[i] = value(random);
    return image;
}

// 3 + 0.5 x - 0.25 y, and an image of it at the texel positions.
inline float ramp(float x, float y) {
    return 3 + 0.5f * x - 0.25f * y;
}
inline ImageFloat rampImage(math::Vec2u size) {
    ImageFloat image;
    image.create(size);
    for (uint32 y = 0; y < size.y; ++y)
        for (uint32 x = 0; x < size.x; ++x) image.at(x, y) = ramp(float(x), float(y));
    return image;
}

inline Vector2d<Complex> randomComplexImage(math::Vec2u size, uint32 seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    Vector2d<Complex> image;
    image.resize(size);
    for (uint64 i = 0; i < image.elementCount(); ++i)
        image.data[i] = {value(random), value(random)};
    return image;
}

inline Vector2d<Complex> copyOf(const Vector2d<Complex>& image) {
    Vector2d<Complex> copy;
    copy.resize(image.size());
    if (!image.isEmpty())
        std::memcpy(static_cast<void*>(copy.data), image.data,
                    image.elementCount() * sizeof(Complex));
    return copy;
}

// Same size and the same bits in every texel.
template <class T>
bool sameTexels(const Vector2d<T>& a, const Vector2d<T>& b) {
    return a.width == b.width && a.height == b.height &&
           (a.isEmpty() || std::memcmp(a.data, b.data, a.elementCount() * sizeof(T)) == 0);
}

// The exit status of core/image/testdata/image_oracle.py in `mode` over `file`.
inline int imageOracle(const std::string& mode, const std::string& file) {
    return qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "image_oracle.py", mode + " " + file);
}

}  // namespace qm::vessa::testing
