/*
 * Gives a float image its block and texels; copying goes through assign, whose self-check must
 * come before create, because create releases the old block and an image assigned to itself would
 * lose its texels.
 */
#include "core/image/image_float.h"

#include <algorithm>
#include <cstring>

namespace qm::vessa {

ImageFloat::ImageFloat(const ImageFloat& other) : Vector2d<float>() {
    assign(other);
}

bool ImageFloat::create(math::Vec2u size) {
    return resize(size);
}

bool ImageFloat::createZero(math::Vec2u size) {
    if (!create(size)) return false;
    fill(0);
    return true;
}

void ImageFloat::fill(float value) {
    std::fill_n(data, elementCount(), value);
}

bool ImageFloat::assign(const ImageFloat& source) {
    if (&source == this) return true;
    if (!create(source.size())) return false;
    if (!source.isEmpty()) std::memcpy(data, source.data, elementCount() * sizeof(float));
    return true;
}

}  // namespace qm::vessa
