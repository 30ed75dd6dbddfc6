#pragma once

#include "corelib/math_colors.h"

namespace qm::vessa_sdk::nodes {

// The scattering medium of a urethane finish, from its colour and translucence t: the colour's
// hue and saturation, with the value raised toward 1 as t lets light in, and the medium's
// anisotropy, from backward (-0.49) at t = 0 to forward at t = 1.
struct UrethaneMedium {
    math::Rgbad color;
    double anisotropy;
};
UrethaneMedium urethaneMedium(const math::Rgbad& color, double translucence);

}  // namespace qm::vessa_sdk::nodes
