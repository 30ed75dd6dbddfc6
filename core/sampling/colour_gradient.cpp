/*
 * Turns four sRGB-encoded tables into linear ramps and hands them out by accessor or by name. One
 * shared object holds all four; the first accessor call or matching name builds it, and later
 * calls return the same addresses. The order of kMaps binds the names to the fixed indices in the
 * accessors, so the two must change together.
 */
#include "core/sampling/colour_gradient.h"

#include <cmath>

#include "corelib/log.h"
#include "corelib/string.h"

namespace qm::vessa {

namespace {

// The constants are 1 / 12.92, 1 / 1.055 and 0.055 / 1.055, which turns the curve's divisions into
// multiplications.
float srgbToLinear(float x) {
    return x <= 0.04045f ? x * 0.0773993805f : std::pow(x * 0.947867334f + 0.0521327034f, 2.4f);
}

struct FalseColorMap {
    const char* name;
    const float (*table)[3];
};

// The maps in the order of the gradients below.
constexpr FalseColorMap kMaps[] = {
    {"magma", kMagmaMap}, {"inferno", kInfernoMap}, {"turbo", kTurboMap}, {"viridis", kViridisMap}};
constexpr int kMapCount = int(std::size(kMaps));

// Below entry 10 a map is too dark to tell from the background; entry 0 keeps its own colour.
constexpr int kFlatUpTo = 10;

ColorGradient makeGradient(const float (*table)[3]) {
    math::Vec3f colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {table[i][0], table[i][1], table[i][2]};
    ColorGradient gradient(colors, true);
    // The colours are empty if their memory could not be had, and the size check then keeps the
    // loop from writing out of bounds.
    if (gradient.colors.size() == 256)
        for (int i = 1; i < kFlatUpTo; ++i) gradient.colors[i] = gradient.colors[kFlatUpTo];
    return gradient;
}

struct Gradients {
    // A further map needs its own call here: ColorGradient has no default constructor, so a list
    // shorter than kMapCount does not compile.
    ColorGradient all[kMapCount] = {makeGradient(kMaps[0].table), makeGradient(kMaps[1].table),
                                    makeGradient(kMaps[2].table), makeGradient(kMaps[3].table)};
};

const Gradients& gradients() {
    static const Gradients* const instance = new Gradients();
    return *instance;
}

}  // namespace

ColorGradient::ColorGradient(std::span<const math::Vec3f> source, bool linearise) {
    if (!colors.create(source.size())) {
        logError("ColorGradient: no memory for %zu colours", source.size());
        return;
    }
    for (size_t i = 0; i < source.size(); ++i) {
        const math::Vec3f c = source[i];
        colors[i] =
            linearise ? math::Vec3f(srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z)) : c;
    }
}

const ColorGradient& gradientMagma() {
    return gradients().all[0];
}
const ColorGradient& gradientInferno() {
    return gradients().all[1];
}
const ColorGradient& gradientTurbo() {
    return gradients().all[2];
}
const ColorGradient& gradientViridis() {
    return gradients().all[3];
}

const ColorGradient* falseColorGradient(const String& name) {
    for (int i = 0; i < kMapCount; ++i)
        if (name == kMaps[i].name) return &gradients().all[i];
    return nullptr;
}

}  // namespace qm::vessa
