/*
 * Bounds sensor-noise and film-grain values and puts one of the two effects on an image. Node
 * values go through the same two setters as direct callers, so both meet the same limits, and the
 * setters fill the settings that apply reads. An image gets either grain or noise in one call,
 * never both.
 */
#include "core/image/noise_and_grain.h"

#include <algorithm>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

namespace {

// Into [0, high]; NaN and negative values give 0.
float sanitized(double value, float high) {
    // The comparison is false for NaN, which therefore takes the 0 branch. Infinity gives high.
    return value > 0 ? float(std::min(value, double(high))) : 0.0f;
}

// The ranges of the node inputs.
constexpr float kMaxWeight = 4;
constexpr float kMaxChromaticity = 1;
constexpr float kMaxAverageRadius = 8;
constexpr float kMaxDeviation = 16;
// Node values to the grain's pixels and relative deviation.
constexpr float kRadiusPerAverageRadius = 0.125f;
constexpr float kDeviationPerNodeDeviation = 0.25f;

}  // namespace

void NoiseAndGrain::setSensorNoise(bool enable, const String& type, float weight,
                                   float chromaticity) {
    // Cleared first, so a disabled call, a zero weight or an unmatched type ends with the noise
    // off.
    m_noise.mode = 0;
    const float w = sanitized(weight, kMaxWeight);
    if (enable && w > 0) {
        if (type == "gaussian") {
            m_noise.mode = 1;
            m_noise.gaussianLevel = w * 0.0625f;
        } else if (type == "poisson") {
            m_noise.mode = 2;
            m_noise.poissonLevel = w * 0.1875f;
        }
        m_noise.chromaticity = sanitized(chromaticity, kMaxChromaticity);
    }
}

void NoiseAndGrain::setFilmGrain(bool enable, float radius, float deviation, float chromaticity) {
    if (!enable) {
        // Only the radius is cleared, since that is what apply tests; deviation and chromaticity
        // keep their old values.
        m_grain.radius = 0;
        return;
    }
    // The limits are the node ranges after conversion: a radius of at most 8 * 0.125 = 1 pixel and
    // a deviation of at most 16 * 0.25 = 4.
    m_grain.radius = sanitized(radius, kMaxAverageRadius * kRadiusPerAverageRadius);
    m_grain.deviation = sanitized(deviation, kMaxDeviation * kDeviationPerNodeDeviation);
    m_grain.chromaticity = sanitized(chromaticity, kMaxChromaticity);
}

void NoiseAndGrain::setFromNode(const vessa_sdk::Node& node) {
    // Reset before the node is looked at, so an empty node or another type leaves no earlier
    // effect on.
    setSensorNoise(false, String(), 0, 0);
    setFilmGrain(false, 0, 0, 0);
    if (!node) return;
    if (node.isTypeOf("sensorNoise")) {
        setSensorNoise(true, node["type"].asString(), float(node["weight"].asReal()),
                       float(node["chromaticity"].asReal()));
    } else if (node.isTypeOf("filmGrain")) {
        setFilmGrain(true, float(node["averageRadius"].asReal() * kRadiusPerAverageRadius),
                     float(node["deviation"].asReal() * kDeviationPerNodeDeviation),
                     float(node["chromaticity"].asReal()));
    }
}

bool NoiseAndGrain::apply(ImageFloat3& pixels, uint32 threads) {
    if (!(m_grain.radius > 0) && m_noise.mode == 0) return true;
    // The effect reads this copy while it writes the pixels.
    ImageFloat3 copy;
    if (!copy.resize(pixels.size())) return false;
    if (!pixels.isEmpty()) std::copy_n(pixels.data, pixels.elementCount(), copy.data);
    if (m_grain.radius > 0) return m_filmGrain.render(pixels, copy, 0, threads, m_grain);
    ImageNoise noise;
    return noise.apply(pixels, copy, 0, m_noise);
}

}  // namespace qm::vessa
