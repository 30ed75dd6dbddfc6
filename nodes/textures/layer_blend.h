#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::nodes {

// The code of "ignore": a layer of this mode takes no part in the composite.
constexpr int32 kIgnoreBlendMode = 10;

// The colour that blend mode `mode` (a code of parseBlendMode) makes of the current colour `a`
// and a layer's colour `b`, per channel, before the layer's weight mixes it in. Ignore and the
// unknown code leave `a`. Divisions by zero in the dodge and burn families are avoided by exact
// tests where they matter, but an infinite or NaN colour may still raise floating-point
// exceptions: callers hold the environment.
math::Vec3d blendLayer(int32 mode, const math::Vec3d& a, const math::Vec3d& b);

}  // namespace qm::vessa_sdk::nodes
