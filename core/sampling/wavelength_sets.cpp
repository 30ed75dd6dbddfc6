/*
 * Prepares sets of 8 wavelengths together with the colour-matching, reflectance and emission
 * values at their bins, so that RGB colours can be turned into 8 spectral values by weighted sums.
 * The colour-matching table has to be filled before build reads it, and the conversions need a set
 * that build has filled.
 */
#include "core/sampling/wavelength_sets.h"

#include <algorithm>
#include <span>

#include "core/sampling/bit_reversal.h"
#include "core/sampling/cie_observer.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/spectrum.h"
#include "corelib/log.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa {

void emissionFromRgb(float (&out)[8], const math::Vec3f& rgb, const WavelengthSet& set) {
    const float r = finiteOrZero(rgb.x), g = finiteOrZero(rgb.y), b = finiteOrZero(rgb.z);
    for (int j = 0; j < 8; ++j) {
        const float v = r * set.emitR[j] + g * set.emitG[j] + b * set.emitB[j];
        // Negative sums and NaN both fail the comparison and become 0, whereas std::max(v, 0.0f)
        // would let a NaN through.
        out[j] = v > 0 ? v : 0.0f;
    }
}

void WavelengthSet::complexIorFromRgb(float (&n)[8], float (&k)[8], const math::Vec3f& rgb) const {
    float reflectance[8];
    reflectanceFromRgb(reflectance, rgb, *this);
    for (int j = 0; j < 8; ++j) {
        double index, extinction;
        // The cap keeps the reflectance passed on below 1, even for a colour that reflects fully
        // at this wavelength.
        conductorIndexOf(std::min(double(reflectance[j]), 0.999), reflWhite[j], index, extinction);
        n[j] = float(index);
        k[j] = float(extinction);
    }
}

SpectralTable::SpectralTable(int mode) {
    if (mode != kCie1964) {
        recordAssertion("false");
        return;
    }
    if (!cmf.create(kSpectralBins)) {
        logError("SpectralTable: no memory for the colour-matching table");
        return;
    }
    cieColorMatchingTable(std::span<math::Vec3f>(cmf.data(), kSpectralBins));
}

namespace {

void fillSet(WavelengthSet& set, uint32 index, const Vector<math::Vec3f>& cmf, uint32 seed) {
    // Reversing the bits spreads consecutive indices over the range: with seed 0, indices 0, 1 and
    // 2 give the fractions 0.5, 0.25 and 0.75. The seed only shifts the index, so equal sums give
    // equal sets.
    const uint32 reversed = reverseBits32(index + seed + 1);
    const float f0 = float(double(reversed) * 0x1p-32) * 0.125f;
    SpectralSample sample;
    for (int j = 0; j < 8; ++j) {
        // Each wavelength lies in its own eighth of the range, all at the same offset. An f0 of
        // 0.0625 puts the first at 401.5625 nm and the others at steps of 43.125 nm.
        const float f = f0 + float(j) * 0.125f;
        set.wavelength[j] = (1 - f) * kSpectralFirstNm + f * kSpectralLastNm;
        // The factor is just under 256 because rounding to float can bring f to 1, which must
        // still give bin 255 and not an index past the table.
        set.bin[j] = uint32(f * 255.99985f);
        sample.wavelengthIndex[j] = set.bin[j];
    }
    math::Vec3f matching[8];
    sample.gather(matching, cmf.data());
    for (int j = 0; j < 8; ++j) {
        const uint32 k = set.bin[j];
        set.cmfX[j] = matching[j].x;
        set.cmfY[j] = matching[j].y;
        set.cmfZ[j] = matching[j].z;
        set.reflR[j] = reflectanceBasis[0][k];
        set.reflG[j] = reflectanceBasis[1][k];
        set.reflB[j] = reflectanceBasis[2][k];
        set.reflWhite[j] = std::clamp(set.reflR[j] + set.reflG[j] + set.reflB[j], 0.0f, 1.0f);
        set.emitR[j] = emissionBasis[0][k];
        set.emitG[j] = emissionBasis[1][k];
        set.emitB[j] = emissionBasis[2][k];
        set.emitWhite[j] = std::max(set.emitR[j] + set.emitG[j] + set.emitB[j], 0.0f);
    }
}

}  // namespace

bool WavelengthSets::build(const Vector<math::Vec3f>& cmf, uint32 seed) {
    if (cmf.size() < kSpectralBins) {
        // Sets from an earlier successful build are dropped too, so none outlive a failed one. The
        // size check also guards the unchecked table reads in fillSet.
        m_sets.release();
        logError("WavelengthSets: the colour-matching table holds %llu entries, not %u",
                 (unsigned long long)cmf.size(), kSpectralBins);
        return false;
    }
    if (!m_sets.create(kCount)) {
        logError("WavelengthSets: no memory for %u wavelength sets", kCount);
        return false;
    }
    for (uint32 i = 0; i < kCount; ++i) fillSet(m_sets[i], i, cmf, seed);
    return true;
}

}  // namespace qm::vessa
