#pragma once

#include "core/image/complex.h"
#include "core/image/image_float.h"
#include "core/vector2d.h"

namespace qm::vessa {

// A convolution kernel in the spatial domain and the forward spectrum of its zero-padded copy,
// which convolveFft multiplies with an image's spectrum.
struct FilterKernel {
    ImageFloat image;
    Vector2d<Complex> spectrum;

    // image = a copy of `source`, normalised to a sum of 1 (in float) when asked.
    bool setImage(const ImageFloat& source, bool normalize);
    // spectrum = the image at the top-left of a zero canvas of `size`, transformed forward on
    // `threads` threads; false when the size is smaller than the image or refused by the
    // transform.
    bool transform(math::Vec2u size, uint32 threads);
};

}  // namespace qm::vessa
