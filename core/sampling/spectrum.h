#pragma once

#include <span>

#include "corelib/math_vectors.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// A spectrum sampled at arbitrary wavelengths (nm, ascending), as scene spectrum buffers give it.
// Construction and fromPairs return false, with the spectrum empty, when memory runs out.
struct TabulatedSpectrum {
    Vector<double> values;
    Vector<double> wavelengths;

    TabulatedSpectrum() = default;
    TabulatedSpectrum(const float* values, const float* wavelengths, uint32 count);

    // Pairs of (wavelength, value): x is the wavelength, y the value.
    bool fromPairs(std::span<const math::Vec2d> pairs);
    // n wavelengths evenly spaced from a to b (one gives a), values 0.
    bool initRange(uint32 n, double a, double b);

    // CIE XYZ under the 1964 observer, by the trapezoid rule over the tabulated points. A pair of
    // points with a NaN or infinite wavelength adds nothing.
    math::Vec3f toXyz() const;

    uint64 size() const { return values.size(); }

private:
    bool allocate(uint64 count);
};

// A spectrum of `count` values evenly spaced from min to max nm (sample i at
// min + (max - min) * i / (count - 1)).
struct RegularSpectrum {
    Vector<double> values;
    uint32 count = 0;
    double min = 0;
    double max = 0;

    // Values 0; false, with the spectrum empty, when memory runs out.
    bool init(uint32 count, double min, double max);
    bool assign(const RegularSpectrum& other);
    void fill(double value);

    // The wavelength of sample i in nm; min for a one-sample spectrum.
    float wavelength(uint32 i) const;
    // (max - min) times the mean value; 0 without samples.
    double integral() const;
    // Photometric luminance in cd/m2-like units: 683 times the integral of the spectrum against a
    // Gaussian fit of the photopic luminous efficiency, summed in single precision; 0 without
    // samples.
    float luminance() const;

    // out = the tabulated spectrum at n wavelengths from min to max: linear between tabulated
    // points, the end values beyond them, 0 for an empty table. False when memory runs out.
    static bool resample(RegularSpectrum& out, uint32 n, double min, double max,
                         const TabulatedSpectrum& in);
};

// The table entries of the 8 wavelengths of a spectral path sample.
struct SpectralSample {
    uint32 wavelengthIndex[8] = {};

    // out[k] = table[wavelengthIndex[k]]; every index must lie in the table.
    void gather(math::Vec3f (&out)[8], const math::Vec3f* table) const {
        for (int k = 0; k < 8; ++k) out[k] = table[wavelengthIndex[k]];
    }
};

}  // namespace qm::vessa
