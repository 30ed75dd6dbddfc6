// A tabulated complex index of refraction n + i k, as scene buffers of (wavelength in nm, value)
// pairs give it, on the renderer's spectral grid.
#pragma once

#include "core/sampling/spectral_grid.h"
#include "core/sampling/spectrum.h"
#include "corelib/buf_ref.h"
#include "corelib/math_vectors.h"

namespace qm::vessa {

// The pairs of a buffer of Vec2d elements, read element by element (any stride, no alignment
// assumed); a buffer of another type, or one that fails BufRef's checks, holds none.
class PairReader {
public:
    explicit PairReader(const BufRef& buffer);
    uint64 size() const { return m_count; }
    math::Vec2d operator[](uint64 i) const;

private:
    BufRef m_buffer;
    uint64 m_count = 0;
};

// A value a single-precision table can hold: finite, and finite as a float.
bool isTableValue(double value);

struct ComplexIorSpectra {
    RegularSpectrum n;  // 256 samples over 380-725 nm, or none
    RegularSpectrum k;
    float nTable[kSpectralBins] = {};  // the spectra on the spectral grid
    float kTable[kSpectralBins] = {};

    // Tabulates both buffers of (wavelength, value) pairs; an empty or missing k table gives
    // k = 0. A pair whose wavelength or value is not a finite table value is skipped. False, with
    // everything cleared, when fewer than four pairs of the n table lie within 380-725 nm, or
    // when memory runs out.
    bool set(const BufRef& nPairs, const BufRef& kPairs);
    // A copy of `other` (an empty one empties this); false, cleared, when memory runs out.
    bool assign(const ComplexIorSpectra& other);
    // No samples, ranges 0 to 0, tables 0.
    void clear();
    bool empty() const { return n.count == 0; }
};

}  // namespace qm::vessa
