#pragma once

#include <xmmintrin.h>

#include "core/sampling/spectral_bases.h"
#include "core/sampling/spectral_grid.h"
#include "corelib/math_vectors.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// The eight wavelengths of one path with everything a colour needs at them, so that turning an
// RGB colour into eight spectral values, or eight values into XYZ, costs three multiply-adds per
// wavelength without a table lookup. Every array is one 32-byte vector.
struct alignas(32) WavelengthSet {
    float wavelength[8];  // nm
    uint32 bin[8];        // the spectral-grid bin of each wavelength
    float reflR[8], reflG[8], reflB[8];
    float reflWhite[8];  // reflR + reflG + reflB, clamped to [0, 1]
    float emitR[8], emitG[8], emitB[8];
    float emitWhite[8];  // emitR + emitG + emitB, at least 0
    float cmfX[8], cmfY[8], cmfZ[8];

    // The complex index n + ik at each wavelength of a conductor of colour rgb: the colour's
    // reflectance through the set's bases (at most 0.999) with the set's reflectance white as
    // the edge tint.
    void complexIorFromRgb(float (&n)[8], float (&k)[8], const math::Vec3f& rgb) const;
};
static_assert(sizeof(WavelengthSet) == 416);

// The emitted values of a colour at the set's wavelengths: max(0, r emitR + g emitG + b emitB),
// the terms summed in that order; a NaN sum, and a NaN or infinite component, count as 0.
void emissionFromRgb(float (&out)[8], const math::Vec3f& rgb, const WavelengthSet& set);

// The reflectance of a colour at the set's wavelengths: r reflR + g reflG + b reflB, each clamped
// to [0, 1] after the sum (so a colour outside [0, 1] still gives a reflectance inside it); a NaN
// or infinite component counts as 0. Every diffuse hit pays it, so it is inline and takes four
// wavelengths at a time, clamped with the processor's max and min (a written clamp keeps its
// comparisons, a fifth of a material's set-up); a sum that overflows to NaN comes out as 0, since
// max gives its second operand when the first is NaN.
inline void reflectanceFromRgb(float (&out)[8], const math::Vec3f& rgb, const WavelengthSet& set) {
    const __m128 r = _mm_set1_ps(finiteOrZero(rgb.x)), g = _mm_set1_ps(finiteOrZero(rgb.y)),
                 b = _mm_set1_ps(finiteOrZero(rgb.z));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (int j = 0; j < 8; j += 4) {
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(&set.reflR[j]), r),
                                               _mm_mul_ps(_mm_load_ps(&set.reflG[j]), g)),
                                    _mm_mul_ps(_mm_load_ps(&set.reflB[j]), b));
        _mm_storeu_ps(&out[j], _mm_min_ps(_mm_max_ps(v, zero), one));
    }
}

// The colour-matching functions on the spectral grid (the CIE 1964 observer for mode 2), from
// which a renderer builds its wavelength sets.
struct SpectralTable {
    static constexpr int kCie1964 = 2;

    // Any other mode is an internal error: it records the soft assertion "false" and leaves the
    // table empty. Running out of memory is logged and leaves it empty too.
    explicit SpectralTable(int mode);

    Vector<math::Vec3f> cmf;
    float rangeMin = kSpectralFirstNm;
    float rangeMax = kSpectralLastNm;
};

// The 8192 wavelength sets a path picks from by a 13-bit index. Each holds one wavelength in
// every eighth of the grid's range, all eight shifted by the same offset, and the offsets of
// consecutive sets follow the base-2 van der Corput sequence.
class WavelengthSets {
public:
    static constexpr uint32 kCount = 8192;

    // Fills the sets from a colour-matching table of the spectral grid's 256 entries. False,
    // with one error line and no sets, when the block can't be had or the table is short; a
    // render must not start then.
    bool build(const Vector<math::Vec3f>& cmf, uint32 seed);

    bool empty() const { return m_sets.empty(); }
    const WavelengthSet& operator[](uint32 i) const { return m_sets[i]; }
    const WavelengthSet* data() const { return m_sets.data(); }

private:
    Vector<WavelengthSet> m_sets;
};

}  // namespace qm::vessa
