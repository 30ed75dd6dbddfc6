/*
 * Checks the wavelength sets against numbers worked out by hand, against the tables their columns
 * are read from, and the RGB conversions against a plain scalar sum. Tests that only read the sets
 * share one table, made with seed 0 by builtSets on its first call; those that rebuild or must
 * fail make their own. Both conversion tests go through expectSumsOfTheCurves, which takes the
 * conversion as a callable along with the three curves it should follow. The conductor test works
 * backwards, from n and k to a reflectance.
 */
#include "core/sampling/wavelength_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/sampling/cie_observer.h"
#include "core/sampling/spectral_bases.h"
#include "corelib/soft_assertions.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// Built on the first call and never freed, so the tests share one block of 8192 sets and no
// destructor runs at exit. A failed build is reported as a test failure, but the object is
// returned all the same.
const WavelengthSets& builtSets() {
    static const WavelengthSets* const sets = [] {
        auto* built = new WavelengthSets();
        const SpectralTable table(SpectralTable::kCie1964);
        EXPECT_TRUE(built->build(table.cmf, 0));
        return built;
    }();
    return *sets;
}

TEST(WavelengthSets, FirstSetsFollowTheBaseTwoSequence) {
    // Set 0 is shifted by half an eighth: 380 + 345 / 16 = 401.5625 nm, and its neighbours follow
    // 345 / 8 = 43.125 nm apart.
    const WavelengthSet& first = builtSets()[0];
    // A sixteenth of 256 bins is 16, so on an equal split the first wavelength falls on the border
    // between two bins. The lower one is expected, 15, and then 32 bins more for each step.
    const uint32 bins[8] = {15, 47, 79, 111, 143, 175, 207, 239};
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(first.wavelength[j], 401.5625f + 43.125f * float(j)) << j;
        EXPECT_EQ(first.bin[j], bins[j]) << j;
    }
    // Set 1 reverses 2 (0.25) and set 2 reverses 3 (0.75): offsets 1/32 and 3/32 of an eighth.
    EXPECT_FLOAT_EQ(builtSets()[1].wavelength[0], 380 + 345 * 0.03125f);
    EXPECT_FLOAT_EQ(builtSets()[2].wavelength[0], 380 + 345 * 0.09375f);
    // All eight wavelengths shift together, so the first and last stay seven eighths of the range
    // apart whatever the offset.
    EXPECT_FLOAT_EQ(builtSets()[1].wavelength[7] - builtSets()[1].wavelength[0], 345 * 0.875f);
}

TEST(WavelengthSets, EveryWavelengthLiesInItsEighthBelowTheEnd) {
    const WavelengthSets& sets = builtSets();
    uint32 highestBin = 0;
    for (uint32 i = 0; i < WavelengthSets::kCount; ++i) {
        const WavelengthSet& set = sets[i];
        for (int j = 0; j < 8; ++j) {
            const float eighth = 345.0f / 8;
            ASSERT_GE(set.wavelength[j], 380 + eighth * float(j)) << i << " " << j;
            // The slack allows for rounding at the upper border of an eighth. In the last eighth
            // it would also let 725 itself through, which the next check excludes.
            ASSERT_LT(set.wavelength[j], 380 + eighth * float(j + 1) + 1e-3f) << i << " " << j;
            ASSERT_LT(set.wavelength[j], 725.0f);
            ASSERT_LE(set.bin[j], 255u);
            highestBin = std::max(highestBin, set.bin[j]);
        }
    }
    // A mapping that stopped at bin 254 would pass the range check above, yet never read the
    // table's last entry.
    EXPECT_EQ(highestBin, 255u);
}

// Every column is the table it names, read at the set's bins.
TEST(WavelengthSets, ColumnsAreTheTablesAtTheBins) {
    math::Vec3f cmf[kSpectralBins];
    cieColorMatchingTable(cmf);
    for (uint32 i : {0u, 1u, 4095u, 8191u}) {
        const WavelengthSet& set = builtSets()[i];
        for (int j = 0; j < 8; ++j) {
            const uint32 k = set.bin[j];
            EXPECT_EQ(set.cmfX[j], cmf[k].x);
            EXPECT_EQ(set.cmfY[j], cmf[k].y);
            EXPECT_EQ(set.cmfZ[j], cmf[k].z);
            EXPECT_EQ(set.reflR[j], reflectanceBasis[0][k]);
            EXPECT_EQ(set.reflB[j], reflectanceBasis[2][k]);
            EXPECT_EQ(set.emitG[j], emissionBasis[1][k]);
            EXPECT_FLOAT_EQ(set.reflWhite[j], 1.0f);
            // Three rounded bases may add up to a hair over 1, which the near-equality accepts;
            // this holds the clamp to its upper limit.
            EXPECT_LE(set.reflWhite[j], 1.0f);
            EXPECT_EQ(set.emitWhite[j], set.emitR[j] + set.emitG[j] + set.emitB[j]);
        }
    }
}

TEST(WavelengthSets, SetsLieInOneBlockOfThirtyTwoByteAlignment) {
    EXPECT_EQ(alignof(WavelengthSet), 32u);
    // reflectanceFromRgb reads these arrays with aligned loads, which may fault when the address
    // is not a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(builtSets().data()) % 32, 0u);
    // A rebuild reuses the block.
    WavelengthSets sets;
    const SpectralTable table(SpectralTable::kCie1964);
    ASSERT_TRUE(sets.build(table.cmf, 0));
    const WavelengthSet* block = sets.data();
    ASSERT_TRUE(sets.build(table.cmf, 7));
    EXPECT_EQ(sets.data(), block);
    // The seed moves the starting point along the sequence, so set 0 under seed 7 is set 7 under
    // seed 0.
    EXPECT_EQ(sets[0].wavelength[0], builtSets()[7].wavelength[0]);
}

TEST(WavelengthSets, AShortTableBuildsNothing) {
    Vector<math::Vec3f> shortTable;
    ASSERT_TRUE(shortTable.create(255));
    WavelengthSets sets;
    bool built = true;
    const std::string log = testing::consoleOutputOf([&] { built = sets.build(shortTable, 0); });
    EXPECT_FALSE(built);
    EXPECT_TRUE(sets.empty());
    EXPECT_NE(log.find("[ERROR]"), std::string::npos) << log;
}

TEST(SpectralTable, OnlyTheCieModeFillsTheTable) {
    const SpectralTable cie(SpectralTable::kCie1964);
    ASSERT_EQ(cie.cmf.size(), kSpectralBins);
    math::Vec3f cmf[kSpectralBins];
    cieColorMatchingTable(cmf);
    EXPECT_EQ(cie.cmf[100].y, cmf[100].y);
    EXPECT_EQ(cie.rangeMin, 380.0f);
    EXPECT_EQ(cie.rangeMax, 725.0f);

    resetAssertions();
    for (int mode : {0, 1, 3}) EXPECT_TRUE(SpectralTable(mode).cmf.empty()) << mode;
    const std::string log = testing::consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); });
    EXPECT_NE(log.find("false"), std::string::npos) << log;
    resetAssertions();
}

// `convert` at the set's wavelengths against the colour as it counts it (bad components as 0)
// through the three curves, each sum clamped below at 0 and, when `atMostOne`, above at 1.
template <class Convert>
void expectSumsOfTheCurves(Convert&& convert, const float (&r)[8], const float (&g)[8],
                           const float (&b)[8], bool atMostOne) {
    struct Case {
        math::Vec3f rgb;
        math::Vec3f counted;  // the colour as the sum reads it
    };
    // Finite components outside [0, 1] enter the sum unchanged, since only the result is clamped.
    // A NaN or infinite one drops out without spoiling the others: {NAN, 1, 0} must give the green
    // curve alone.
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}},
        {{2, 0.5f, -1}, {2, 0.5f, -1}},
        {{0, 0, -1}, {0, 0, -1}},
        {{0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
        {{NAN, 1, 0}, {0, 1, 0}},
        {{INFINITY, 1, 0}, {0, 1, 0}},
        {{-INFINITY, NAN, INFINITY}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        float out[8];
        convert(out, c.rgb);
        for (int j = 0; j < 8; ++j) {
            // Added in the order red, green, blue like the conversions, because float sums depend
            // on the order and the comparison below is exact.
            const float sum = c.counted.x * r[j] + c.counted.y * g[j] + c.counted.z * b[j];
            const float expected = atMostOne ? std::clamp(sum, 0.0f, 1.0f) : std::fmax(sum, 0.0f);
            ASSERT_EQ(out[j], expected) << c.rgb.x << " " << j;
        }
    }
}

TEST(EmissionFromRgb, SumsTheCurvesAndCountsBadValuesAsZero) {
    const WavelengthSet& set = builtSets()[3];
    expectSumsOfTheCurves(
        [&](float(&out)[8], const math::Vec3f& rgb) { emissionFromRgb(out, rgb, set); }, set.emitR,
        set.emitG, set.emitB, false);
}

TEST(ReflectanceFromRgb, ClampsEachWavelengthAfterTheSum) {
    const WavelengthSet& set = builtSets()[5];
    expectSumsOfTheCurves(
        [&](float(&out)[8], const math::Vec3f& rgb) { reflectanceFromRgb(out, rgb, set); },
        set.reflR, set.reflG, set.reflB, true);
    // Clamping the colour first would lose the negative green: the two differ somewhere.
    float after[8], before[8];
    // Where the bases are 0.8, 0.2 and 0, this gives 1.6 - 0.2 = 1.4, clamped to 1, while the
    // colour clamped beforehand gives 0.8.
    reflectanceFromRgb(after, {2, -1, 0.5f}, set);
    reflectanceFromRgb(before, {1, 0, 0.5f}, set);
    EXPECT_FALSE(std::equal(std::begin(after), std::end(after), std::begin(before)));
}

// A conductor colour's index at each wavelength reflects the colour's reflectance there (at most
// 0.999) at normal incidence.
TEST(WavelengthSets, ComplexIorFromRgbReflectsTheColour) {
    for (const math::Vec3f& rgb : {math::Vec3f(0.95f, 0.64f, 0.54f), math::Vec3f(1, 1, 1),
                                   math::Vec3f(0, 0, 0), math::Vec3f(0.2f, 0.9f, 0.4f)})
        for (uint32 s : {0u, 7u, 100u}) {
            const WavelengthSet& set = builtSets()[s];
            float n[8], k[8], reflectance[8];
            set.complexIorFromRgb(n, k, rgb);
            reflectanceFromRgb(reflectance, rgb, set);
            for (int j = 0; j < 8; ++j) {
                // The Fresnel reflectance at normal incidence, ((n - 1)^2 + k^2) / ((n + 1)^2 +
                // k^2). White is the case that meets the 0.999 limit, and black should come back
                // as about 0, which needs n near 1 and k near 0.
                const double back = ((n[j] - 1.0) * (n[j] - 1) + double(k[j]) * k[j]) /
                                    ((n[j] + 1.0) * (n[j] + 1) + double(k[j]) * k[j]);
                EXPECT_NEAR(back, std::min(reflectance[j], 0.999f), 2e-4) << rgb.x << " " << j;
            }
        }
}

}  // namespace
}  // namespace qm::vessa
