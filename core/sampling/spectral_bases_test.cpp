#include "core/sampling/spectral_bases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sampling/cie_observer.h"
#include "core/sampling/colour_spaces.h"
#include "corelib/soft_assertions.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// The rows both bases were fitted through: bin, then emission R, G, B and reflectance R, G, B.
struct TellingRow {
    uint32 bin;
    float emission[3];
    float reflectance[3];
};
const TellingRow kTellingRows[] = {
    {0, {0.0555466f, 6.9999e-12f, 1.23499f}, {0.33195f, 0.333405f, 0.334645f}},
    {32, {0.0487323f, 1.22e-14f, 1.21026f}, {0.0200268f, 0.0403807f, 0.939592f}},
    {64, {3.75e-14f, 0.128553f, 0.729861f}, {0.0129804f, 0.0425456f, 0.944474f}},
    {96, {8.3e-15f, 1.0501f, 0.0436882f}, {0.00728371f, 0.974887f, 0.017829f}},
    {112, {7e-15f, 1.21555f, 1.17e-14f}, {0.00556115f, 0.987572f, 0.00686704f}},
    {128, {7.7e-15f, 1.03839f, 1.39e-14f}, {0.00804616f, 0.986884f, 0.00506985f}},
    {160, {0.514072f, 0.218132f, 6.2e-14f}, {0.942593f, 0.0527164f, 0.00469113f}},
    {192, {1.03902f, 3.82e-14f, 0.0229092f}, {0.959436f, 0.0329224f, 0.00764142f}},
    {224, {1.11298f, 3.767e-13f, 0.0315325f}, {0.673226f, 0.244507f, 0.0822667f}},
    {255, {1.11617f, 4.9713e-12f, 0.0319297f}, {0.355777f, 0.341274f, 0.302949f}},
};

float binWavelength(uint32 k) {
    return kSpectralFirstNm + (kSpectralLastNm - kSpectralFirstNm) * float(k) / 255.0f;
}

// colord-data's D65 (5 nm from 300 nm), linear between its rows, at the bins.
std::vector<double> d65AtBins() {
    std::ifstream in("/usr/share/colord/illuminant/CIE-D65.sp");
    std::string line;
    while (std::getline(in, line) && line != "BEGIN_DATA") {
    }
    std::getline(in, line);
    std::istringstream fields(line);
    std::vector<double> rows;
    for (double v; fields >> v;) rows.push_back(v);
    std::vector<double> out;
    for (uint32 k = 0; k < kSpectralBins; ++k) {
        const double position = (binWavelength(k) - 300.0) / 5.0;
        const size_t i = size_t(position);
        const double f = position - double(i);
        out.push_back(i + 1 < rows.size() ? rows[i] * (1 - f) + rows[i + 1] * f : 0.0);
    }
    return out;
}

// The linear sRGB of each curve of a basis under a weighting of the bins (Y of a flat 1 is 1).
std::vector<math::Vec3f> primaries(const float (&basis)[3][kSpectralBins],
                                   const std::vector<double>& weight) {
    math::Vec3f cmf[kSpectralBins];
    cieColorMatchingTable(cmf);
    double norm = 0;
    for (uint32 k = 0; k < kSpectralBins; ++k) norm += weight[k] * cmf[k].y;
    std::vector<math::Vec3f> out;
    for (const auto& curve : basis) {
        double x = 0, y = 0, z = 0;
        for (uint32 k = 0; k < kSpectralBins; ++k) {
            x += curve[k] * weight[k] * cmf[k].x;
            y += curve[k] * weight[k] * cmf[k].y;
            z += curve[k] * weight[k] * cmf[k].z;
        }
        out.push_back(xyzToRgb({float(x / norm), float(y / norm), float(z / norm)}));
    }
    return out;
}

void expectUnitPrimaries(const std::vector<math::Vec3f>& rgb, const char* basis) {
    for (int c = 0; c < 3; ++c) {
        const float expected[3] = {c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f,
                                   c == 2 ? 1.0f : 0.0f};
        EXPECT_NEAR(rgb[c].x, expected[0], 0.02) << basis << " curve " << c;
        EXPECT_NEAR(rgb[c].y, expected[1], 0.02) << basis << " curve " << c;
        EXPECT_NEAR(rgb[c].z, expected[2], 0.02) << basis << " curve " << c;
    }
}

TEST(SpectralBases, ReflectanceCurvesLieInsideTheUnitAndSumToOne) {
    for (uint32 k = 0; k < kSpectralBins; ++k) {
        double sum = 0;
        for (const auto& curve : reflectanceBasis) {
            ASSERT_GT(curve[k], 0.0f) << k;
            ASSERT_LT(curve[k], 1.0f) << k;
            sum += curve[k];
        }
        ASSERT_NEAR(sum, 1.0, 1e-6) << k;
    }
}

TEST(SpectralBases, EmissionCurvesAreNonNegativeWithABoundedWhite) {
    for (uint32 k = 0; k < kSpectralBins; ++k) {
        const float white = emissionBasis[0][k] + emissionBasis[1][k] + emissionBasis[2][k];
        for (const auto& curve : emissionBasis) ASSERT_GE(curve[k], 0.0f) << k;
        ASSERT_GE(white, 0.714f) << k;
        ASSERT_LE(white, 1.291f) << k;
    }
}

TEST(SpectralBases, BothPassThroughTheTellingRows) {
    for (const TellingRow& row : kTellingRows)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(emissionBasis[c][row.bin], row.emission[c], 1e-3) << row.bin;
            EXPECT_NEAR(reflectanceBasis[c][row.bin], row.reflectance[c], 1e-3) << row.bin;
        }
}

// Each curve's colour comes back as its unit primary: reflectances under D65, emission under
// equal energy, both through the engine's observer and the sRGB matrix.
TEST(SpectralBases, CurvesAreTheirPrimariesAgain) {
    expectUnitPrimaries(primaries(reflectanceBasis, d65AtBins()), "reflectance");
    expectUnitPrimaries(primaries(emissionBasis, std::vector<double>(kSpectralBins, 1.0)),
                        "emission");
}

TEST(SpectralBases, ReflectancesOfColoursAreClampedPerBin) {
    struct Case {
        math::Vec3f rgb;
        float everyBin;  // NAN: not the same in every bin
    };
    const Case cases[] = {
        {{2, 2, 2}, 1},
        {{-1, 0, 0}, 0},
        {{0, 0, 0}, 0},
        {{1, 1, 1}, 1},
        // A component that is not a number, or infinite, counts as 0.
        {{NAN, 0, 0}, 0},
        {{NAN, NAN, NAN}, 0},
        {{INFINITY, -INFINITY, 0}, 0},
        {{NAN, 0.5f, 0.5f}, NAN},
    };
    for (const Case& c : cases) {
        float out[kSpectralBins];
        rgbToReflectance256(out, c.rgb);
        for (uint32 k = 0; k < kSpectralBins; ++k) {
            ASSERT_FALSE(std::isnan(out[k])) << c.rgb.x << " " << k;
            if (std::isnan(c.everyBin))
                ASSERT_NEAR(out[k], 0.5f * (reflectanceBasis[1][k] + reflectanceBasis[2][k]),
                            1e-7f);
            else
                ASSERT_NEAR(out[k], c.everyBin, 1e-6f) << c.rgb.x << " " << k;
        }
    }
}

TEST(SpectralBases, SpectraOfWhiteAndTheirCount) {
    RegularSpectrum s;
    ASSERT_TRUE(s.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
    Spectrum64::fromRgbReflectance(s, {1, 1, 1});
    for (uint32 k = 0; k < kSpectralBins; ++k) ASSERT_NEAR(s.values[k], 1.0, 1e-6) << k;
    Spectrum64::fromRgb(s, {1, 1, 1});
    for (uint32 k = 0; k < kSpectralBins; ++k) {
        const float white = emissionBasis[0][k] + emissionBasis[1][k] + emissionBasis[2][k];
        ASSERT_EQ(s.values[k], double(std::fmin(white, 1.0f))) << k;
    }
    EXPECT_EQ(s.values[0], 1.0);

    // Another count is an internal error: the spectrum keeps its values.
    RegularSpectrum short3;
    ASSERT_TRUE(short3.init(3, 380, 725));
    resetAssertions();
    for (int i = 0; i < 3; ++i) Spectrum64::fromRgb(short3, {1, 1, 1});
    const std::string log = testing::consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); });
    EXPECT_NE(log.find("256 samples"), std::string::npos) << log;
    resetAssertions();
    EXPECT_EQ(short3.values[0], 0.0);
}

// The index found for a reflectance gives that reflectance back at normal incidence.
TEST(SpectralBases, ComplexIndexReproducesTheReflectance) {
    float r[kSpectralBins], n[kSpectralBins], k[kSpectralBins];
    for (uint32 i = 0; i < kSpectralBins; ++i) r[i] = 0.999f * float(i) / 255.0f;
    complexIorFromReflectance(n, k, r);
    for (uint32 i = 0; i < kSpectralBins; ++i) {
        const double nn = n[i], kk = k[i];
        const double back = ((nn - 1) * (nn - 1) + kk * kk) / ((nn + 1) * (nn + 1) + kk * kk);
        ASSERT_NEAR(back, r[i], 1e-5) << i;
    }
    EXPECT_FLOAT_EQ(n[0], 1.0f);
    EXPECT_EQ(k[0], 0.0f);

    // A reflectance of 1 is taken as 0.999; below 0 and NaN as 0.
    float edges[kSpectralBins] = {1.0f, 0.999f, -0.5f, NAN, 0.0f};
    complexIorFromReflectance(n, k, edges);
    EXPECT_EQ(n[0], n[1]);
    EXPECT_EQ(k[0], k[1]);
    for (int i : {2, 3}) {
        EXPECT_EQ(n[i], n[4]) << i;
        EXPECT_EQ(k[i], k[4]) << i;
    }
}

// The artist's conductor mapping gives back the reflectance at normal incidence it was given,
// and the published inverse, g = (n_max - n) / (n_max - n_min) with the indices of g = 0 and 1,
// gives back the edge tint.
TEST(ConductorIndex, ReproducesReflectanceAndEdgeTint) {
    for (int i = 0; i <= 99; ++i)
        for (int t = 0; t <= 10; ++t) {
            const double r = i / 100.0, g = t / 10.0;
            double n, k;
            conductorIndexOf(r, g, n, k);
            const double back = ((n - 1) * (n - 1) + k * k) / ((n + 1) * (n + 1) + k * k);
            EXPECT_NEAR(back, r, 1e-5) << r << " " << g;
            const double root = std::sqrt(r);
            const double nMin = (1 - r) / (1 + r), nMax = (1 + root) / (1 - root);
            if (r > 0) EXPECT_NEAR((nMax - n) / (nMax - nMin), g, 1e-9) << r << " " << g;
        }
}

}  // namespace
}  // namespace qm::vessa
