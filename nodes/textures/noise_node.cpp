// The "noise" node: fractal Brownian motion of 3D simplex noise at the pattern point, the
// weighted mean of its octaves mapped by an amplitude, an offset and a range. The value comes
// unclamped through the node's own outputs and clamped to [0, 1] as a grey through the standard
// ones.
#include <algorithm>
#include <cmath>

#include "core/sampling/simplex_noise.h"
#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/pattern_point.h"
#include "nodes/textures/texture3d_prepare.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Octaves beyond this add nothing a float can hold: the frequency has left the noise's range or
// the weights have gone below its precision. Any larger count, which a scene may set, costs what
// this one costs instead of stalling every shading point.
constexpr uint64 kMostOctaves = 16;

// The frequency of a scale of 0.
constexpr double kZeroScaleFrequency = 1e21;

struct Octaves {
    double frequency;
    uint64 count;
    double amplitude;
    double lacunarity;
    double persistence;
};

// The weighted mean of the octaves at (x, y, z), in single precision; 0 without octaves or
// amplitude.
float fractalSum(float x, float y, float z, const Octaves& octaves) {
    if (octaves.count == 0 || octaves.amplitude == 0.0) return 0.0f;
    const uint64 count = std::min(octaves.count, kMostOctaves);
    auto frequency = float(octaves.frequency);
    auto weight = float(octaves.amplitude);
    const auto lacunarity = float(octaves.lacunarity);
    const auto persistence = float(octaves.persistence);
    float sum = 0.0f;
    float total = 0.0f;
    for (uint64 octave = 0; octave < count; ++octave) {
        sum += vessa::simplexNoise3d(x * frequency, y * frequency, z * frequency) * weight;
        total += weight;
        frequency *= lacunarity;
        weight *= persistence;
    }
    return total != 0.0f ? sum / total : 0.0f;
}

// The unclamped value V = (2 offset - 1 + S amplitude) 2 range. A NaN amplitude counts as 0 in
// both places it enters. A NaN point needs no care: the noise gives 0 there, as at the origin.
double noiseValue(const NoiseInfo& record, EvalCtx& ctx) {
    const double scale = record.scale.current(&ctx);
    Octaves octaves{0.0, record.octaves.current(&ctx), record.amplitude.current(&ctx),
                    record.lacunarity.current(&ctx), record.persistence.current(&ctx)};
    const double range = record.range.current(&ctx);
    const double offset = record.offset.current(&ctx);
    if (std::isnan(octaves.amplitude)) octaves.amplitude = 0.0;
    octaves.frequency = scale != 0.0 ? 5.0 / scale : kZeroScaleFrequency;
    const math::Vec3 p = patternPoint(record, ctx);
    const double sum = fractalSum(float(p.x), float(p.y), float(p.z), octaves);
    return (2.0 * offset - 1.0 + sum * octaves.amplitude) * (2.0 * range);
}

}  // namespace

// Per shading sample: no allocation, lock or log.
bool evaluate(const NoiseInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outValue) return answer(out, noiseValue(record, ctx));
    if (output == &record.outVector || output == &record.outVectorInv) {
        const double v = noiseValue(record, ctx);
        const double component = output == &record.outVector ? v : 1.0 - v;
        return answer(out, math::Vec3(component, component, component));
    }
    return answerTextureOutput(record, output, out, [&] {
        const double c = std::clamp(noiseValue(record, ctx), 0.0, 1.0);
        return math::Rgba(c, c, c, c);
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(noise, qm::vessa_sdk::nodes::NoiseInfo)
