#pragma once

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"

// The colour-blend modes of the colorBlend node's layers, and the per-channel kernels of the modes
// that are more than one line. Base a is the colour below, blend b the layer's.
namespace qm::vessa_sdk::nodes {

// The code of a blend-mode name, ignoring case: its position in the layer input's list (add 0 ..
// vividLight 25); kUnknownBlendMode for any other name.
constexpr int32 kUnknownBlendMode = 26;
int32 parseBlendMode(String name);

// b >= 0.5: min(1, a + 2 (b - 0.5)); otherwise max(0, a + 2 b - 1).
double blendLinearLight(double base, double blend);
// Per channel: a < 0.5 gives 2 a b, otherwise 1 - 2 (1 - a)(1 - b).
math::Vec3d& blendOverlay(math::Vec3d& out, const math::Vec3d& base, const math::Vec3d& blend);
// b >= 0.5: sqrt(a) (2 b - 1) + 2 a (1 - b); otherwise a² (1 - 2 b) + 2 a b.
double blendSoftLight(double base, double blend);
// Colour dodge by 2 (b - 0.5) above one half, colour burn by 2 b below; hardMix thresholds it.
double blendVividLight(double base, double blend);

}  // namespace qm::vessa_sdk::nodes
