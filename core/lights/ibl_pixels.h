#pragma once

#include <cfloat>
#include <cmath>

#include "corelib/math_vectors.h"
#include "corelib/types.h"
#include "sdk/colour/image_texture.h"

namespace qm::vessa {

// A texel value as light: NaN, infinite and negative values count as 0, so that one bad pixel of
// an outside file can neither own the importance map nor reach a path.
inline float lightValue(float v) {
    return v >= 0 && v <= FLT_MAX ? v : 0.0f;
}

// An 8-bit sRGB code as linear light.
inline float srgbByteToLinear(uint8 code) {
    const float a = float(code) / 255.0f;
    return a > 0.04045f ? std::pow((a + 0.055f) / 1.055f, 2.4f) : a / 12.92f;
}

// The linear RGB of the pixel at element `index` (row-major), by the image's storage kind;
// black for a kind the dome does not read.
inline math::Vec3f imagePixel(const ImageTexture& image, uint64 index) {
    switch (image.format) {
        case ImageTextureFormat::Float: {
            const float v = lightValue(image.floats()[index]);
            return math::Vec3f(v, v, v);
        }
        case ImageTextureFormat::Rgb8: {
            const uint8* p = image.bytes.data() + index * 3;
            return math::Vec3f(srgbByteToLinear(p[0]), srgbByteToLinear(p[1]),
                               srgbByteToLinear(p[2]));
        }
        case ImageTextureFormat::Rgbf:
        case ImageTextureFormat::Rgbaf: {
            const uint32 stride = image.format == ImageTextureFormat::Rgbf ? 3 : 4;
            const float* p = image.floats() + index * stride;
            return math::Vec3f(lightValue(p[0]), lightValue(p[1]), lightValue(p[2]));
        }
        default:
            return math::Vec3f(0, 0, 0);
    }
}

// Whether any stored value of a float image is NaN, infinite or negative.
bool hasInvalidPixels(const ImageTexture& image);

}  // namespace qm::vessa
