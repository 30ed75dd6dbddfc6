#include "core/sampling/spectral_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm::vessa {
namespace {

RegularSpectrum ramp(uint32 count, double min, double max) {
    RegularSpectrum s;
    EXPECT_TRUE(s.init(count, min, max));
    for (uint32 i = 0; i < count; ++i) s.values[i] = s.wavelength(i);
    return s;
}

TEST(SpectralGrid, TabulationInterpolatesAndHoldsTheEnds) {
    struct Case {
        const char* name;
        RegularSpectrum spectrum;
        uint32 bin;
        double expected;
        double tolerance;
    };
    const float bin100 = float(100) * 0.003921569f;
    const float nm100 = (1 - bin100) * 380 + bin100 * 725;
    Case cases[] = {
        // A ramp of the wavelength gives the wavelength back wherever it reaches.
        {"grid", ramp(256, 380, 725), 100, nm100, 1e-3},
        {"coarse", ramp(8, 380, 725), 100, nm100, 1e-3},
        {"wider", ramp(50, 300, 800), 0, 380, 1e-3},
        {"wider", ramp(50, 300, 800), 255, 725, 1e-3},
        // Outside its range a spectrum holds its end values.
        {"narrow below", ramp(11, 500, 600), 0, 500, 0},
        {"narrow above", ramp(11, 500, 600), 255, 600, 0},
        {"one sample", ramp(1, 500, 500), 255, 500, 0},
        {"one sample", ramp(1, 500, 600), 100, 500, 0},
        {"empty", RegularSpectrum(), 100, 0, 0},
    };
    for (const Case& c : cases) {
        float out[kSpectralBins];
        tabulateSpectrum256(out, c.spectrum);
        EXPECT_NEAR(out[c.bin], c.expected, c.tolerance) << c.name << " " << c.bin;
        for (float v : out) ASSERT_FALSE(std::isnan(v)) << c.name;
    }
}

// A range of NaN, or of no width, falls on the end samples instead of interpolating.
TEST(SpectralGrid, DegenerateRangesGiveEndSamples) {
    RegularSpectrum s = ramp(4, 380, 725);
    s.min = NAN;
    float out[kSpectralBins];
    tabulateSpectrum256(out, s);
    for (float v : out) ASSERT_EQ(v, float(s.values[0]));
    s.min = s.max = 550;
    tabulateSpectrum256(out, s);
    EXPECT_EQ(out[0], float(s.values[0]));
    EXPECT_EQ(out[255], float(s.values[3]));
}

}  // namespace
}  // namespace qm::vessa
