#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"

// The colours that the temperature and rgbXform nodes compute from their inputs.
namespace qm::vessa_sdk::nodes {

// The display colour of a black body at `kelvin`, from a fit in 8-bit steps: white at 6500 K,
// red 1 below it, blue 1 above it; alpha 1.
math::Rgba& temperatureToRgba(math::Rgba& out, uint16 kelvin);

// 255 from 254.4 up, 0 for 0 and below (and NaN), otherwise x rounded half up.
uint8 clampToByte(double x);

// The colour matrix of hue (a turn about the grey axis by pi hue), saturation (around the
// luminance of the weights: the image library's when `imageWeights`, else Rec. 709's), contrast
// and brightness; row i is input channel i's share of each output channel, row 3 the offset. All
// four 0 give the identity.
math::Mat4& rgbXformMatrix(math::Mat4& out, double hue, double saturation, double contrast,
                           double brightness, bool imageWeights);

}  // namespace qm::vessa_sdk::nodes
