/*
 * Turns blend-mode names into codes by their position in a table, and computes the modes that need
 * a branch, without any shared state. Each kernel changes formula at one half: overlay looks at
 * the base for this, the others at the blend.
 */
#include "nodes/framework/blend_modes.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa_sdk::nodes {

namespace {

// In code order.
constexpr const char* kBlendModeNames[kUnknownBlendMode] = {
    "add",         "average",   "colorBurn", "colorDodge", "darken",    "difference", "exclusion",
    "glow",        "hardLight", "hardMix",   "ignore",     "lighten",   "linearBurn", "linearDodge",
    "linearLight", "multiply",  "negation",  "normal",     "overlay",   "phoenix",    "pinLight",
    "reflect",     "screen",    "softLight", "subtract",   "vividLight"};

double overlay(double a, double b) {
    return a < 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b);
}

}  // namespace

int32 parseBlendMode(String name) {
    // The constant both sizes the table and ends the scan, so a new mode needs a name and a higher
    // constant together.
    for (int32 code = 0; code < kUnknownBlendMode; ++code) {
        if (String::compareNoCase(name.buf(), kBlendModeNames[code]) == 0) return code;
    }
    return kUnknownBlendMode;
}

double blendLinearLight(double base, double blend) {
    if (blend >= 0.5) return std::min(1.0, base + 2.0 * (blend - 0.5));
    return std::max(0.0, base + 2.0 * blend - 1.0);
}

math::Vec3d& blendOverlay(math::Vec3d& out, const math::Vec3d& base, const math::Vec3d& blend) {
    // All three channels are computed before the assignment, so `out` may be the same object as
    // `base` or `blend`.
    out = math::Vec3d(overlay(base.x, blend.x), overlay(base.y, blend.y), overlay(base.z, blend.z));
    return out;
}

double blendSoftLight(double base, double blend) {
    // At blend 0.5 both formulas reduce to the base, so the switch leaves no step.
    if (blend >= 0.5) return std::sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend);
    return base * base * (1.0 - 2.0 * blend) + 2.0 * base * blend;
}

double blendVividLight(double base, double blend) {
    if (blend >= 0.5) {
        const double dodge = 2.0 * (blend - 0.5);
        // Base 0.3 with blend 0.75 gives dodge 0.5 and 0.3 / 0.5 = 0.6; a dodge of 1 is answered
        // before it can divide by zero.
        return dodge == 1.0 ? 1.0 : std::min(1.0, base / (1.0 - dodge));
    }
    return 2.0 * blend == 0.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - base) * 0.5 / blend);
}

}  // namespace qm::vessa_sdk::nodes
