#pragma once

#include <span>

#include "corelib/math_vectors.h"
#include "corelib/vessa_vector.h"

namespace qm {
class String;
}

namespace qm::vessa {

// A colour ramp of float triples, entry 0 first.
class ColorGradient {
public:
    // Copies the triples; with `linearise` every component is decoded from the sRGB transfer
    // curve (IEC 61966-2-1) to linear. A gradient whose memory cannot be had is empty (logged).
    ColorGradient(std::span<const math::Vec3f> colors, bool linearise);

    Vector<math::Vec3f> colors;
};

// The published false-colour maps, sRGB-encoded (generated from python3-matplotlib).
extern const float kMagmaMap[256][3];
extern const float kInfernoMap[256][3];
extern const float kViridisMap[256][3];
extern const float kTurboMap[256][3];

// The four false-colour gradients of diagnostic displays, linear, with entries 1 to 9 flattened
// to entry 10 so that the darkest colour (entry 0) stands apart. Built together on first use and
// never destroyed.
const ColorGradient& gradientMagma();
const ColorGradient& gradientInferno();
const ColorGradient& gradientTurbo();
const ColorGradient& gradientViridis();

// The gradient a "falseColor" value selects ("magma", "inferno", "turbo", "viridis"); null for
// any other value.
const ColorGradient* falseColorGradient(const String& name);

}  // namespace qm::vessa
