/*
 * Turns two scene buffers of (wavelength, value) pairs into spectra and lookup tables on the
 * renderer's grid. PairReader hides the buffer's type and layout, finitePairs drops the unusable
 * pairs, and set() resamples what is left and tabulates the result. set() and assign() both begin
 * with clear() and end either complete or cleared, so n.count alone tells whether there is data.
 */
#include "core/materials/optics/complex_ior_spectra.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "corelib/log.h"

namespace qm::vessa {

namespace {

// The finite pairs of a buffer as a tabulated spectrum; false when memory runs out.
bool finitePairs(TabulatedSpectrum& out, const PairReader& pairs) {
    // Counting first lets both arrays be created at their final size; the second pass must apply
    // the same test, or `next` would not end at `kept`.
    uint64 kept = 0;
    for (uint64 i = 0; i < pairs.size(); ++i) {
        const math::Vec2d pair = pairs[i];
        if (isTableValue(pair.x) && isTableValue(pair.y)) ++kept;
    }
    if (!out.values.create(kept) || !out.wavelengths.create(kept)) return false;
    uint64 next = 0;
    for (uint64 i = 0; i < pairs.size(); ++i) {
        const math::Vec2d pair = pairs[i];
        if (!isTableValue(pair.x) || !isTableValue(pair.y)) continue;
        out.wavelengths[next] = pair.x;
        out.values[next] = pair.y;
        ++next;
    }
    return true;
}

}  // namespace

PairReader::PairReader(const BufRef& buffer) : m_buffer(buffer) {
    // Otherwise the count stays 0, so a loop up to size() never reaches operator[], which does not
    // check its index.
    if (buffer.type == DataType::Vec2d && !buffer.validationError()) m_count = buffer.count;
}

math::Vec2d PairReader::operator[](uint64 i) const {
    double pair[2];
    std::memcpy(pair, m_buffer.element(i), sizeof pair);
    return {pair[0], pair[1]};
}

bool isTableValue(double value) {
    // NaN fails the comparison, and so does a finite double such as 1e300 that a float cannot
    // hold.
    return std::fabs(value) <= FLT_MAX;
}

void ComplexIorSpectra::clear() {
    n.values.release();
    k.values.release();
    n.count = k.count = 0;
    n.min = n.max = k.min = k.max = 0;
    for (uint32 i = 0; i < kSpectralBins; ++i) nTable[i] = kTable[i] = 0;
}

bool ComplexIorSpectra::set(const BufRef& nPairs, const BufRef& kPairs) {
    clear();
    TabulatedSpectrum nTabulated, kTabulated;
    if (!finitePairs(nTabulated, PairReader(nPairs)) ||
        !finitePairs(kTabulated, PairReader(kPairs))) {
        logError("ComplexIorSpectra: no memory for the index tables");
        return false;
    }
    uint64 inside = 0;
    for (uint64 i = 0; i < nTabulated.size(); ++i)
        if (nTabulated.wavelengths[i] >= kSpectralFirstNm &&
            nTabulated.wavelengths[i] <= kSpectralLastNm)
            ++inside;
    // Nothing has been stored since clear(), so no second one is needed. Only n has this minimum;
    // k may have fewer pairs or none.
    if (inside < 4) return false;
    if (!RegularSpectrum::resample(n, kSpectralBins, kSpectralFirstNm, kSpectralLastNm,
                                   nTabulated) ||
        !RegularSpectrum::resample(k, kSpectralBins, kSpectralFirstNm, kSpectralLastNm,
                                   kTabulated)) {
        // n may already be filled when k fails.
        clear();
        return false;
    }
    tabulateSpectrum256(nTable, n);
    tabulateSpectrum256(kTable, k);
    return true;
}

bool ComplexIorSpectra::assign(const ComplexIorSpectra& other) {
    // `other` has to be a different object: this would empty it before the copy.
    clear();
    if (other.empty()) return true;
    if (!n.assign(other.n) || !k.assign(other.k)) {
        clear();
        return false;
    }
    std::memcpy(nTable, other.nTable, sizeof nTable);
    std::memcpy(kTable, other.kTable, sizeof kTable);
    return true;
}

}  // namespace qm::vessa
