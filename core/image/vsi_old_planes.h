#pragma once

#include "core/image/image_float.h"

namespace qm::vessa::vsi_old {

// The three effect planes (X, Y, Z), at pixel or at sub-pixel resolution.
struct EffectPlanes {
    ImageFloat *x = nullptr, *y = nullptr, *z = nullptr;
    bool subPixels = false;
    bool present() const { return x && y && z && !x->isEmpty(); }
};

}  // namespace qm::vessa::vsi_old
