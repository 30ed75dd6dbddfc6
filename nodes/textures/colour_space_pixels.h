#pragma once

#include "corelib/math_types.h"
#include "nodes/framework/colour_space_processors.h"
#include "sdk/colour/image_io.h"

// The conversions of the colour nodes that work in a colour space other than the render's: the
// pair of processors between a named space and "linear" (processorsForSpace), applied to one
// pixel at a time.
namespace qm::vessa_sdk::nodes {

// Converts (r, g, b) in place as one pixel of three floats; without a processor nothing changes.
// Per shading sample: no allocation or lock; the floating-point environment is held around the
// processor, which may be the image library's.
void convertPixel(const impl::ColorProcessor* processor, math::Vec3d& colour);

}  // namespace qm::vessa_sdk::nodes
