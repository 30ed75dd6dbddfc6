// The lobe at one hit: the roughness the connected inputs give there, the record the BSDF
// evaluates and samples with, and the coating's transmittance by angle.
#include <algorithm>
#include <cmath>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/microfacet_ggx.h"
#include "core/materials/shading_records.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

namespace {

// v limited to [lo, hi]; NaN gives lo.
float limited(float v, float lo, float hi) {
    return v > lo ? std::min(v, hi) : lo;
}

// The connected input evaluated as a scalar in ctx; NaN reads as 0.
float scalarAt(PathEvalCtx& ctx, const vessa_sdk::Input& input) {
    ctx.setInput(input);
    ctx.setForScalar(true);
    ctx.setForNormal(false);
    const float value = ctx.evalFloat();
    return std::isnan(value) ? 0.0f : value;
}

// A roughness component x raised by the path's floor a: lifted to a for small floors; above 0.1
// raised toward a smoothly, and above 0.5 pulled toward 1 as well, so that paths that have
// already scattered diffusely see no sharp highlight.
float floored(float x, float a) {
    if (a <= 0.1f) return std::max(x, a);
    if (a > 0.5f) {
        const float e = (2 * a - 1) * (2 * a - 1);
        if (x >= a) {
            const float raised = (1 - e) * x + e;
            return raised > 0.99f ? 1 : raised;
        }
        return x >= 0.5f ? (1 - e) * a + e : a;
    }
    x = std::max(x, 0.1f);
    const float e = (2 * a) * (2 * a);
    return x < a ? (1 - e) * x + e * a : x;
}

}  // namespace

float MicrofacetGGX::roughnessAt(float2& out, PathEvalCtx& ctx) const {
    out = roughness;
    if (roughnessIsConstant) return rotation;
    if (m_roughnessConnected) {
        const float v = limited(scalarAt(ctx, roughnessInput), 0.001f, 1);
        out = {v, v};
    }
    float g;
    if (m_anisotropyConnected) {
        g = limited(scalarAt(ctx, anisotropyInput), 0, 1);
        if (g == 0) return rotation;
    } else {
        if (anisotropy == 0) return rotation;
        g = anisotropy;
    }
    // A stored pair of an unconnected roughness already holds the constant anisotropy.
    if (m_anisotropyConnected || m_roughnessConnected) {
        const float c = std::sqrt(std::sqrt(1 - 0.9f * g));
        out = {limited(c * out.x, 0.001f, 1), limited(out.y / c, 0.001f, 1)};
        if (!m_rotationConnected) return rotation;
    }
    const float turns = scalarAt(ctx, rotationInput);
    return std::isfinite(turns) ? turns * 6.2831855f : 0;
}

void MicrofacetGGX::colourAt(math::Vec3f& rgb, PathEvalCtx* ctx) const {
    rgb = m_colour;
    if (!m_colourConnected || !ctx) return;
    ctx->setInput(colourInput);
    ctx->setForScalar(false);
    ctx->setForNormal(false);
    const math::Rgbf evaluated = ctx->evalRgb();
    rgb = math::Vec3f(evaluated.r, evaluated.g, evaluated.b);
}

void MicrofacetGGX::indexAtBins(float (&n)[8], float (&k)[8], const WavelengthSet& set) const {
    for (int j = 0; j < 8; ++j) {
        const uint32 bin = set.bin[j];
        n[j] = tabulatedIor.nTable[bin];
        k[j] = tabulatedIor.kTable[bin];
    }
}

void MicrofacetGGX::setupRecord(MicrofacetRecord& record, const float (&etaView)[8],
                                const float* etaFar, uint8 heroIndex) const {
    const ShadingState& state = *record.state;
    const WavelengthSet& set = *state.spectral;
    const float floor = state.roughnessFloor;
    const bool tabulated = !tabulatedIor.empty();
    float2 pair;
    float turn = 0;
    record.lambertian = false;
    if (!transmissive && floor >= 1) {
        // A path that allows no gloss: a rough lobe, or a plain diffuse one.
        record.smoothness = 0.01f;
        pair = {1, 1};
        if (state.lobeBlend <= 0 && !tabulated) {
            record.lambertian = true;
            record.etaView = etaView;
            record.etaFar = etaView;
            record.kSpectrum = nullptr;
            record.rotation = 0;
            record.roughness = pair;
            record.filmThickness = 0;
            record.filmIor = filmIor;
            record.heroIndex = heroIndex;
            math::Vec3f rgb;
            colourAt(rgb, state.ctx);
            reflectanceFromRgb(record.colour, rgb, set);
            std::fill(std::begin(record.colour2), std::end(record.colour2), 0.0f);
            return;
        }
    } else {
        if (state.ctx) {
            turn = roughnessAt(pair, *state.ctx);
        } else {
            pair = roughness;
            turn = rotation;
        }
        record.smoothness = 1 - 0.99f * std::max(pair.x, pair.y);
        pair = {floored(pair.x, floor), floored(pair.y, floor)};
    }

    // The film; coating curves stand for it when the lobe has them.
    if (ercCurves.empty()) {
        record.filmThickness = filmThickness;
        if (m_filmThicknessConnected && state.ctx) {
            state.ctx->setInput(filmThicknessInput);
            state.ctx->setForScalar(true);
            state.ctx->setForNormal(false);
            const float t = state.ctx->evalReal01();
            record.filmThickness = (1 - t) * filmMin + t * filmMax;
        }
    } else {
        record.filmThickness = 0;
    }
    record.filmIor = filmIor;
    record.roughness = pair;
    record.heroIndex = heroIndex;
    record.rotation = turn;
    record.etaView = etaView;

    if (transmissive) {
        if (tabulated) {
            indexAtBins(record.colour, record.colour2, set);
        } else {
            const bool spread = dispersive && abbe < 100;
            for (int j = 0; j < 8; ++j) record.colour[j] = iorN[spread ? set.bin[j] : 0];
            std::fill(std::begin(record.colour2), std::end(record.colour2), 0.0f);
        }
        if (record.colour[0] < 0) std::copy(std::begin(etaView), std::end(etaView), record.colour);
        record.kSpectrum = nullptr;
        record.etaFar = etaFar ? etaFar : record.colour;
        return;
    }
    if (tabulated) {
        indexAtBins(record.colour, record.colour2, set);
    } else if (m_colourConnected && state.ctx) {
        math::Vec3f rgb;
        colourAt(rgb, state.ctx);
        set.complexIorFromRgb(record.colour, record.colour2, rgb);
    } else {
        for (int j = 0; j < 8; ++j) {
            record.colour[j] = iorN[set.bin[j]];
            record.colour2[j] = iorK[set.bin[j]];
        }
    }
    record.etaFar = record.colour;
    record.kSpectrum = record.colour2;
}

bool MicrofacetGGX::curveAt(float (&out)[8], const CurveTable& curves, const uint32 (&bins)[8],
                            float x) const {
    const uint32 n = curveCount;
    if (curves.empty() || n == 0) return false;
    const float cosine = x < 1 ? std::max(x, 0.0f) : 1.0f;  // NaN reads as normal incidence
    const float position = std::acos(cosine) * 0.6366198f * float(n - 1);
    const uint32 e = std::min(uint32(position), n - 1);
    const float f = position - float(e);
    const CurveBlock& here = curves[e];
    const CurveBlock& next = curves[e + 1 < n ? e + 1 : e];
    for (int j = 0; j < 8; ++j) {
        const uint32 b = bins[j];
        out[j] = e + 1 < n ? (1 - f) * here.values[b] + f * next.values[b] : here.values[b];
    }
    return true;
}

bool MicrofacetGGX::transmittanceAt(float (&out)[8], const uint32 (&bins)[8], float x) const {
    return curveAt(out, tcCurves, bins, x);
}

}  // namespace qm::vessa
