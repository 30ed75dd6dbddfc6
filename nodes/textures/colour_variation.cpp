/*
 * Derives an instance's colour from a seeded draw by shifting hue and value in HSV.
 */
#include "nodes/textures/colour_variation.h"

#include <algorithm>

#include "corelib/math_hsv.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa_sdk::nodes {

math::Rgba variedColour(const math::Rgba& colour, double variation, uint64 instanceHash) {
    const double s = PcgRng(instanceHash).uniformDouble() * 0.8 + 0.1;
    const math::Hsvd hsv = math::toHsv(colour);
    // With s = 0.9 and variation 0.5 the hue turns by 72 degrees; one wrap suffices for turns up
    // to 360.
    double hue = (s - 0.5) * variation * 360.0 + hsv.h;
    if (hue < 0.0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;
    // For value 0.4 the room is 0.6 going up and 0.4 going down.
    const double room = variation >= 0.0 ? 1.0 - hsv.v : hsv.v;
    const double value = std::clamp(hsv.v + s * variation * (1.0 - hsv.s) * room, 0.0, 1.0);
    math::Rgba varied = math::toRgba(math::Hsvd(hue, hsv.s, value));
    varied.a = colour.a;
    return varied;
}

}  // namespace qm::vessa_sdk::nodes
