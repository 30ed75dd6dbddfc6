#pragma once

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "sdk/colour/image_io.h"

// The conversions of the colour nodes that work in a colour space other than the render's: a
// pair of processors between a named space and "linear", applied to one pixel at a time.
namespace qm::vessa_sdk::nodes {

// The processors from `space` to "linear" and back; both null for an empty name or "linear"
// (ignoring case), and each null when nothing converts that way.
void processorsForSpace(const String& space, impl::ColorProcessorHandle& toLinear,
                        impl::ColorProcessorHandle& fromLinear);

// Converts (r, g, b) in place as one pixel of three floats; without a processor nothing changes.
// Per shading sample: no allocation or lock; the floating-point environment is held around the
// processor, which may be the image library's.
void convertPixel(const impl::ColorProcessor* processor, math::Vec3d& colour);

}  // namespace qm::vessa_sdk::nodes
