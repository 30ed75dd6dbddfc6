/*
 * Checks both spectrum forms on small tables whose results can be worked out by hand, and the
 * luminance against an external script. Tables are mostly built through the pairs helper, so
 * fromPairs is exercised along with the function under test. Degenerate inputs, such as no points,
 * one point, nearly equal or non-finite wavelengths, are tested next to the ordinary ones.
 */
#include "core/sampling/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

// Points are (wavelength, value). A failed allocation is reported as a test failure, but the empty
// spectrum is still returned.
TabulatedSpectrum pairs(std::vector<math::Vec2d> points) {
    TabulatedSpectrum spectrum;
    EXPECT_TRUE(spectrum.fromPairs(points));
    return spectrum;
}

TEST(RegularSpectrum, ResampleInterpolatesAndHoldsTheEnds) {
    const TabulatedSpectrum in = pairs({{400, 1}, {500, 3}, {600, 2}});
    RegularSpectrum out;
    ASSERT_TRUE(RegularSpectrum::resample(out, 9, 300, 700, in));
    // The samples are 50 nm apart. Those at 300, 350 and 400 hold the first value, 450 and 550
    // fall midway between points and give 2 and 2.5, and 600 to 700 hold the last.
    const double expected[] = {1, 1, 1, 2, 3, 2.5, 2, 2, 2};
    for (uint32 i = 0; i < 9; ++i) EXPECT_NEAR(out.values[i], expected[i], 1e-6) << i;
}

// Wavelengths closer together than a float can tell apart must not extrapolate.
TEST(RegularSpectrum, ResampleBetweenNearlyEqualWavelengthsStaysBetweenTheirValues) {
    // The sample lies at the float 500 + 2^-15, between the two points; the first point's
    // wavelength rounds to the float 500, so in float the weight comes out near 2.
    const double lambda = 500 + std::ldexp(1.0, -15);
    const TabulatedSpectrum in = pairs({{500.00001525, 1}, {500.0000305176, 3}, {600, 3}});
    RegularSpectrum out;
    // One sample with equal limits sits exactly at lambda. An unclamped weight of 2 would give 1 +
    // 2 * (3 - 1) = 5, while the clamp to 1 gives 3.
    ASSERT_TRUE(RegularSpectrum::resample(out, 1, lambda, lambda, in));
    EXPECT_GE(out.values[0], 1.0);
    EXPECT_LE(out.values[0], 3.0);
}

TEST(RegularSpectrum, OnePointHoldsEverywhereAndNoPointGivesZero) {
    RegularSpectrum out;
    // The samples at 380 and 480 lie below the only point and those at 580, 680 and 780 above it,
    // so both end branches are covered.
    ASSERT_TRUE(RegularSpectrum::resample(out, 5, 380, 780, pairs({{550, 0.7}})));
    for (double v : out.values) EXPECT_EQ(v, 0.7);
    ASSERT_TRUE(RegularSpectrum::resample(out, 5, 380, 780, TabulatedSpectrum()));
    for (double v : out.values) EXPECT_EQ(v, 0.0);
}

TEST(RegularSpectrum, WavelengthsIntegralAndEmptySpectra) {
    RegularSpectrum s;
    ASSERT_TRUE(s.init(5, 400, 800));
    EXPECT_EQ(s.wavelength(0), 400.0f);
    EXPECT_EQ(s.wavelength(4), 800.0f);
    s.fill(2);
    EXPECT_DOUBLE_EQ(s.integral(), 800.0);
    RegularSpectrum copy;
    ASSERT_TRUE(copy.assign(s));
    EXPECT_EQ(copy.count, 5u);
    EXPECT_EQ(copy.values[3], 2.0);

    RegularSpectrum one;
    // The upper limit of 700 has no influence on the position of a single sample.
    ASSERT_TRUE(one.init(1, 555, 700));
    EXPECT_EQ(one.wavelength(0), 555.0f);
    // A spectrum without samples reads nothing.
    RegularSpectrum none;
    ASSERT_TRUE(none.init(0, 400, 700));
    EXPECT_EQ(none.integral(), 0.0);
    EXPECT_EQ(none.luminance(), 0.0f);
}

TEST(RegularSpectrum, LuminanceMatchesNumpyInSinglePrecision) {
    TempFolder folder;
    BinaryWriter out(folder / "luminance.bin");
    PcgRng rng(4);
    for (int k = 0; k < 200; ++k) {
        RegularSpectrum s;
        // Adding 1 leaves out the empty spectrum, which has no samples to compare and is tested
        // above.
        const uint32 count = 1 + rng.uniformUInt(500);
        const double lo = 350 + rng.uniformDouble() * 100, hi = lo + rng.uniformDouble() * 500;
        ASSERT_TRUE(s.init(count, lo, hi));
        for (double& v : s.values) v = rng.uniformDouble() * 3;
        // The count precedes the samples so that a reader knows how many follow, and the luminance
        // under test ends the record. The script has to read the fields in this order.
        out.put(count).put(lo).put(hi).put(s.values.data(), count).put(s.luminance());
    }
    // The file is closed before the script reads it, and a failed write stops the test here.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "spectrum_oracle.py",
                        "luminance " + (folder / "luminance.bin")),
              0);
}

// Scene buffers can hold anything: a point without a finite wavelength adds nothing to XYZ.
TEST(TabulatedSpectrum, PointsWithoutFiniteWavelengthAddNothing) {
    // The bad point is appended last, so it only adds an interval that must be skipped, and the
    // sums can be compared exactly. The check that y is positive keeps the comparison from passing
    // on zeros alone.
    const math::Vec3f clean = pairs({{500, 1}, {510, 2}}).toXyz();
    EXPECT_GT(clean.y, 0.0f);
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        const math::Vec3f xyz = pairs({{500, 1}, {510, 2}, {bad, 5}}).toXyz();
        EXPECT_EQ(xyz.x, clean.x) << bad;
        EXPECT_EQ(xyz.y, clean.y) << bad;
        EXPECT_EQ(xyz.z, clean.z) << bad;
    }
    EXPECT_EQ(TabulatedSpectrum().toXyz().y, 0.0f);
}

TEST(TabulatedSpectrum, ConstructedFromFloatArraysAndRanges) {
    const float values[] = {1, 2}, wavelengths[] = {450, 650};
    // The constructor takes the values first, the reverse of the order within a pair.
    const TabulatedSpectrum s(values, wavelengths, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.wavelengths[1], 650.0);
    TabulatedSpectrum range;
    ASSERT_TRUE(range.initRange(3, 400, 700));
    EXPECT_EQ(range.wavelengths[1], 550.0);
    EXPECT_EQ(range.values[2], 0.0);
}

TEST(SpectralSample, GathersTheEightEntries) {
    math::Vec3f table[16];
    for (int i = 0; i < 16; ++i) table[i] = {float(i), float(2 * i), float(3 * i)};
    // The indices are unsorted, repeat 3 and include both ends of the table, so the output must
    // follow the order of the sample.
    const SpectralSample sample{{15, 0, 3, 3, 7, 8, 1, 2}};
    math::Vec3f out[8];
    sample.gather(out, table);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k].z, float(3 * sample.wavelengthIndex[k]));
}

}  // namespace
}  // namespace qm::vessa
