/*
 * Draws and evaluates a cosine lobe of density cos / pi above the surface, copying the caller's
 * weights unchanged; sampling yields a direction in local coordinates, whereas evaluation measures
 * wi, of any nonzero length, against state.frame.normal.
 */
#include "core/materials/cosine_lobe.h"

#include <algorithm>
#include <cmath>

#include "core/sampling/random_manager.h"
#include "core/world/material.h"

namespace qm::vessa {

void sampleCosine(BsdfSample& out, RandomManager& sampler, ShadingState& state,
                  const float (&weights)[8]) {
    const math::Vec2f u = sampler.sample2DFloat();
    const float cosTheta = std::sqrt(1 - u.x);
    // A u.x of 1 lands on the horizon; only the pdf is written then.
    if (!(cosTheta >= 1e-6f)) {
        out.pdf = 0;
        return;
    }
    const float sinTheta = std::sqrt(u.x);
    const float phi = kTwoPi * u.y;
    out.direction = float3(std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta);
    out.pdf = cosTheta * kInversePi;
    std::copy(std::begin(weights), std::end(weights), out.weights);
    out.continuation = nullptr;
    out.smoothness = 0;
    out.lobe = 255;
    out.state = &state;
}

void evaluateCosine(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                    const float3& geometricNormal, uint8 sides, const float (&weights)[8]) {
    if (!(std::fabs(state.woLocal.z) >= 1e-6f)) return;
    const float length = float3::length(wi);
    const float c = float3::dot(state.frame.normal, wi) / length;
    // Once c has passed the first test it is positive, so the product only rejects directions
    // below the geometric surface.
    if (!(c >= 1e-6f) || !(sides & Material::kFrontScatters) ||
        float3::dot(geometricNormal, wi) * c < 0)
        return;
    const float pdf = c * kInversePi;
    // Stricter than the test on c: a pdf of 1e-6 needs a c of about 3.14e-6.
    if (!(pdf >= 1e-6f)) return;
    MaterialEvaluate::Entry* entry = list.append();
    if (!entry) return;
    entry->pdf = pdf;
    std::copy(std::begin(weights), std::end(weights), entry->weights);
    entry->state = &state;
    entry->smoothness = 0;
}

}  // namespace qm::vessa
