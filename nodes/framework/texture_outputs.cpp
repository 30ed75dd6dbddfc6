/*
 * Matches an output record to one of a texture's sixteen standard outputs and computes that
 * output's value from a colour. textureOutputIndex searches a table of member pointers, and the
 * position it finds doubles as the enum value by which writeTextureOutput picks the formula. The
 * enum and the table must therefore keep the same order; the compile-time check compares only
 * their lengths.
 */
#include "nodes/framework/texture_outputs.h"

#include <algorithm>

namespace qm::vessa_sdk::nodes {

namespace {

// The standard outputs in record order.
enum class Standard {
    Color,
    ColorInv,
    Alpha,
    AlphaInv,
    Average,
    AverageInv,
    Min,
    Max,
    R,
    G,
    B,
    A,
    RInv,
    GInv,
    BInv,
    AInv,
    Count
};

constexpr OutputInfo TextureInfo::*kStandardOutputs[] = {
    &TextureInfo::outColor,    &TextureInfo::outColorInv, &TextureInfo::outAlpha,
    &TextureInfo::outAlphaInv, &TextureInfo::outAverage,  &TextureInfo::outAverageInv,
    &TextureInfo::outMin,      &TextureInfo::outMax,      &TextureInfo::outR,
    &TextureInfo::outG,        &TextureInfo::outB,        &TextureInfo::outA,
    &TextureInfo::outRInv,     &TextureInfo::outGInv,     &TextureInfo::outBInv,
    &TextureInfo::outAInv,
};
static_assert(std::size(kStandardOutputs) == std::size_t(Standard::Count));

// The averages' factor as stored results have it, rather than a division by 3.
constexpr double kThird = 0.3333333333333333;

double realOutput(Standard which, const math::Rgba& c) {
    switch (which) {
        case Standard::Alpha:
        case Standard::A:
            return c.a;
        case Standard::AlphaInv:
        case Standard::AInv:
            return 1.0 - c.a;
        case Standard::Average:
            return (c.r + c.g + c.b) * kThird;
        case Standard::AverageInv:
            return ((1.0 - c.r) + (1.0 - c.g) + (1.0 - c.b)) * kThird;
        case Standard::Min:
            return std::min({c.r, c.g, c.b});
        case Standard::Max:
            return std::max({c.r, c.g, c.b});
        case Standard::R:
            return c.r;
        case Standard::G:
            return c.g;
        case Standard::B:
            return c.b;
        case Standard::RInv:
            return 1.0 - c.r;
        case Standard::GInv:
            return 1.0 - c.g;
        case Standard::BInv:
            return 1.0 - c.b;
        // The two colour outputs are written whole by writeTextureOutput and do not come through
        // here.
        default:
            return 0.0;
    }
}

}  // namespace

int textureOutputIndex(const TextureInfo& record, const OutputInfo* output) {
    if (!output) return -1;
    for (int index = 0; index < int(Standard::Count); ++index) {
        // Compares addresses, not names: an output called outColor in another record does not
        // match.
        if (&(record.*kStandardOutputs[index]) == output) return index;
    }
    return -1;
}

// Needs an index from 0 to 15 and a non-null out with room for four doubles at index 0 or 1 and
// one double otherwise. Neither is checked here; answerTextureOutput tests for a negative index
// and a null out before calling.
void writeTextureOutput(int index, const math::Rgba& colour, void* out) {
    const auto which = Standard(index);
    if (which == Standard::Color) {
        *static_cast<math::Rgba*>(out) = colour;
    } else if (which == Standard::ColorInv) {
        *static_cast<math::Rgba*>(out) =
            math::Rgba(1.0 - colour.r, 1.0 - colour.g, 1.0 - colour.b, 1.0 - colour.a);
    } else {
        *static_cast<double*>(out) = realOutput(which, colour);
    }
}

}  // namespace qm::vessa_sdk::nodes
