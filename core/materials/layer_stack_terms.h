// The small rules a layered hit of the developer solver's material decides by: how smooth an
// interface looks to a path, how likely a path crosses the slab without scattering, and how a
// choice between reflecting and entering is made likely.
#pragma once

#include "core/materials/bsdf_msa.h"
#include "core/materials/layer_slab.h"

namespace qm::vessa {

class RandomManager;

// The eight pairs of uniform numbers a visible-normal retry tries in order at one interface.
struct RandomBlock {
    float2 pairs[8];
};

// Pair 0 from the sampler's sequence (a 2-D sample), the rest as fillRandomBlock gives them.
void drawRandomBlock(RandomBlock& block, RandomManager& sampler);
// Pair 0 as given; pairs 1 to 7 plain random pairs, which stand outside the sequence.
void fillRandomBlock(RandomBlock& block, const float2& first, RandomManager& sampler);

// The smoothness a path sees at an interface record: -1 when its two indices agree within 1e-6
// at the hero wavelength (no interface; callers keep 1 for it), else 1 - its larger roughness
// scaled down for a weak index contrast. Indices that are not numbers count as no interface.
float interfaceSmoothness(const BsdfRecord& record);

// The chance that a path along a direction of cosine z (not made absolute) crosses the slab
// without scattering, with the length it travels, min(thickness / z, the path cap); 1 when the
// slab does not scatter. A length or chance that is not a number is 0.
float layerPathLength(float& length, const SlabAtHit& slab, bool scatters, float z);

// The mean of eight values, and v x= by wavelength by wavelength.
inline float spectrumMean(const float (&v)[8]) {
    float sum = 0;
    for (float x : v) sum += x;
    return sum / 8;
}
inline void multiplySpectrum(float (&v)[8], const float (&by)[8]) {
    for (int j = 0; j < 8; ++j) v[j] *= by[j];
}

// Whether all eight values are numbers: an entry with any other stands for no light.
inline bool allFinite(const float (&v)[8]) {
    float sum = 0;
    for (float x : v) sum += x * 0;
    return sum == 0;
}

// A hit whose decisions cannot be made gives no contribution and no continuation.
inline void invalidateHit(ShadingState& state) {
    state.spectral = nullptr;
}

// An interface's paired draw as a layer hit's sample record (its direction is in the shading
// frame already); a straight crossing keeps smoothness -1, any other draw 1 - the record's larger
// roughness.
void toLayerSample(BsdfSampleOld::Entry& out, const BsdfDrawPair& draw, const BsdfRecord& record,
                   ShadingState& state);

// Appends a layered hit's entry of smoothness `smoothness` (kept in the entry's tag), when both
// densities count and every number is one; otherwise the entry stands for nothing the sampling
// could draw.
void appendLayerEntry(MaterialEvaluateOld& list, ShadingState& state, double forward,
                      double reverse, const float (&value)[8], const float (&weight)[8],
                      float smoothness);

// The slab's attenuation along a path of `length`, uncapped; a vanishing length passes all.
void slabAttenuation(float (&out)[8], const SlabAtHit& slab, double length);

// The reflectance at `cosine` from a record's view side into a lobe's scalar index at all eight
// wavelengths, with neither extinction nor film.
void scalarFresnel(float (&out)[8], const BsdfRecord& record, float index, float cosine);

}  // namespace qm::vessa
