/*
 * Blends one layer colour over the current colour for a given mode code. blendLayer passes each of
 * the three components to channel, which picks the formula by mode; overlay alone goes to a helper
 * working on whole colours. Nothing is stored between calls, and the layer's weight is left to the
 * caller.
 */
#include "nodes/textures/layer_blend.h"

#include <algorithm>
#include <cmath>

#include "nodes/framework/blend_modes.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The order gives the codes: counting from Add = 0, Ignore is 10 and VividLight 25, so a mode
// inserted or moved renumbers those after it.
enum Mode : int32 {
    Add,
    Average,
    ColorBurn,
    ColorDodge,
    Darken,
    Difference,
    Exclusion,
    Glow,
    HardLight,
    HardMix,
    Ignore,
    Lighten,
    LinearBurn,
    LinearDodge,
    LinearLight,
    Multiply,
    Negation,
    Normal,
    Overlay,
    Phoenix,
    PinLight,
    Reflect,
    Screen,
    SoftLight,
    Subtract,
    VividLight,
};
// Pins only two codes; swapping two other modes still compiles but blends with the wrong formula.
static_assert(Ignore == kIgnoreBlendMode && VividLight + 1 == kUnknownBlendMode);

double channel(int32 mode, double a, double b) {
    switch (mode) {
        case Add:
        case LinearDodge:
            return std::min(1.0, a + b);
        case Average:
            return (a + b) * 0.5;
        case ColorBurn:
            // The exact test avoids 0/0 when a is 1 and b is 0. For a = 0.75, b = 0.5 the result
            // is 1 - 0.25 / 0.5 = 0.5.
            return b == 0.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - a) / b);
        case ColorDodge:
            return b == 1.0 ? 1.0 : std::min(1.0, a / (1.0 - b));
        case Darken:
            return std::min(a, b);
        case Difference:
            return std::abs(a - b);
        case Exclusion:
            return a + b - 2.0 * a * b;
        case Glow:
            return a == 1.0 ? 1.0 : std::min(1.0, b * b / (1.0 - a));
        case HardLight:
            return b < 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b);
        case HardMix:
            return blendVividLight(a, b) >= 0.5 ? 1.0 : 0.0;
        case Lighten:
            return std::max(a, b);
        case LinearBurn:
        case Subtract:
            return std::max(0.0, a + b - 1.0);
        case LinearLight:
            return blendLinearLight(a, b);
        case Multiply:
            return a * b;
        case Negation:
            return 1.0 - std::abs(1.0 - a - b);
        case Normal:
            return b;
        case Phoenix:
            return std::min(a, b) - std::max(a, b) + 1.0;
        case PinLight:
            return b < 0.5 ? std::min(a, 2.0 * b) : std::max(a, 2.0 * b - 1.0);
        case Reflect:
            return b == 1.0 ? 1.0 : std::min(1.0, a * a / (1.0 - b));
        case Screen:
            return 1.0 - (1.0 - a) * (1.0 - b);
        case SoftLight:
            return blendSoftLight(a, b);
        case VividLight:
            return blendVividLight(a, b);
        default:
            return a;
    }
}

}  // namespace

math::Vec3d blendLayer(int32 mode, const math::Vec3d& a, const math::Vec3d& b) {
    math::Vec3d out;
    // Must come before the per-channel call: channel has no Overlay case, so its default would
    // return a unchanged.
    if (mode == Overlay) return blendOverlay(out, a, b);
    return math::Vec3d(channel(mode, a.x, b.x), channel(mode, a.y, b.y), channel(mode, a.z, b.z));
}

}  // namespace qm::vessa_sdk::nodes
