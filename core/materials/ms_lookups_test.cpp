/*
 * Checks which table cell the conductor and dielectric lookups read and how they then change the
 * eight-channel values handed to them. The suite first decodes fixture blocks into the shared
 * tables, so the tests depend on that step having run. The inverse a lookup returns reveals the
 * entry it read, row x 256 + column, with the row from the roughness and the column from the
 * cosine. The expected values are then rebuilt from the fixture functions at that same entry.
 * Single lookups take one value and float directions, pair lookups two values and double
 * directions, and both write in place.
 */
#include "core/materials/ms_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/materials/ms_tables.h"
#include "core/testing/ms_tables_test_support.h"

namespace qm::vessa {
namespace {

using testing::fixtureE;
using testing::fixtureM1;
using testing::fixtureM2;
using testing::fixtureSlice;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The fixture's 1/E is 1 + index: the entry a lookup read.
int entryOf(float inverse) {
    // Rounding absorbs the float error of inverting E, which stays far below one half for indices
    // up to 65535. An inverse of 1, the answer when no entry is read, also maps to 0, so entry 0
    // cannot be told from no lookup.
    return int(std::lround(inverse - 1));
}

struct MsLookups : ::testing::Test {
    // Runs once, before the suite's first test; a failed decode is reported here rather than as
    // wrong entries later.
    static void SetUpTestSuite() { ASSERT_TRUE(testing::fixtureBlocks().decode()); }

    // The channels differ so that a weight tinted with the wrong channel shows up.
    const float colour[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The lookups overwrite their values, but googletest builds a new fixture object for each
    // test, so changes to these members do not leak into the next one.
    float value[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    float other[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

    // Unit direction of cosine c in the xz plane (c may be negative).
    static float3 at(float c) { return float3(std::sqrt(1 - c * c), 0, c); }
    static double3 atWide(double c) { return double3(std::sqrt(1 - c * c), 0, c); }
};

TEST_F(MsLookups, EffectiveRoughnessWeighsTowardTheLarger) {
    struct Case {
        float a, b, expected;
    };
    // The expected numbers fit the mean plus a quarter of the squared difference: 0.4 + 0.16 / 4 =
    // 0.44 in either order, and 0.5 + 1 / 4 = 0.75.
    for (const Case c : {Case{0.2f, 0.6f, 0.44f}, Case{0.6f, 0.2f, 0.44f}, Case{0.3f, 0.3f, 0.3f},
                         Case{0, 1, 0.75f}}) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + "," + ::testing::PrintToString(c.b));
        EXPECT_FLOAT_EQ(effectiveRoughness(float2(c.a, c.b)), c.expected);
    }
    // Equal roughnesses must come back bit for bit, which the four-ULP tolerance of
    // EXPECT_FLOAT_EQ above would not prove.
    EXPECT_EQ(effectiveRoughness(float2(0.3f, 0.3f)), 0.3f);
}

// A mirror-smooth lobe, or a dielectric between matched indices, reads no entry: 1, and the
// value only scaled by the lobe probability.
TEST_F(MsLookups, MirrorsAndMatchedIndicesTakeNoEntry) {
    // One smooth axis is enough, whichever it is. 0.0039 lies just under 1/256 = 0.00390625, the
    // roughness of table row 1.
    const float2 mirrors[] = {float2(0.0039f, 0.5f), float2(0.5f, 0.001f), float2(0, 0)};
    for (const float2 r : mirrors) {
        SCOPED_TRACE(r.x);
        float v[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
        float w[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(msConductor(v, colour, at(0.5f), at(0.5f), r, 1), 1);
        const float2 pair = msConductorPair(v, w, colour, atWide(0.5), atWide(0.7), r, true, true);
        EXPECT_EQ(pair.x, 1);
        EXPECT_EQ(pair.y, 1);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(v[k], 0.25f);
            EXPECT_EQ(w[k], 0.5f);
        }
        // The conductor calls above take no lobe probability and leave the values untouched; here
        // the factor 2 turns 0.25 into exactly 0.5.
        EXPECT_EQ(msDielectric(v, at(0.5f), at(0.5f), r, 1.5f, 1, 0, 2, true), 1);
        EXPECT_EQ(v[0], 0.5f);
    }
    // 0.990099 is about 1 / 1.01, so the same mismatch is tried from both sides of the interface.
    for (const float ratio : {1.005f, 0.995f, 1.01f, 0.990099f}) {
        SCOPED_TRACE(ratio);
        float v[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
        float w[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        const float2 r(0.5f, 0.5f);
        EXPECT_EQ(msDielectric(v, at(0.5f), at(0.5f), r, ratio, 1, 0, 2, true), 1);
        // v goes through its second factor of 2 here, while w meets its first: 0.25 x 2 x 2 and
        // 0.5 x 2 both end at 1.
        const float2 pair =
            msDielectricPair(v, w, atWide(0.5), atWide(0.7), r, ratio, 1, 0, 2, false, true);
        EXPECT_EQ(pair.x, 1);
        EXPECT_EQ(pair.y, 1);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(v[k], 1.0f);  // scaled twice
            EXPECT_EQ(w[k], 1.0f);
        }
    }
}

TEST_F(MsLookups, CosinesOfOneNegativeOrNaNReadTheLastColumn) {
    const float2 r(0.5f, 0.5f);  // row 128
    struct Case {
        float cosine;
        int column;
    };
    // A cosine c in range reads column c x 256, truncated: 0.999 gives 255.7, so 255, and 0.001
    // gives 0.256, so 0. A cosine of 1 would give 256 and is held at 255. A negative cosine goes
    // to 255 too, not to the column of its absolute value.
    for (const Case c : {Case{1.0f, 255}, Case{-0.3f, 255}, Case{kNaNf, 255}, Case{0.5f, 128},
                         Case{0.999f, 255}, Case{0.001f, 0}}) {
        SCOPED_TRACE(c.cosine);
        float3 view = at(0.5f);
        // Replacing z alone keeps x finite when the cosine is NaN. The direction is then no longer
        // of unit length, but the column is expected to follow z.
        view.z = c.cosine;
        // The values pile up changes over the cases, which does no harm because just the returned
        // inverse is checked.
        EXPECT_EQ(entryOf(msConductor(value, colour, at(0.5f), view, r, 0)), 128 * 256 + c.column);
        double3 wide = atWide(0.5);
        wide.z = c.cosine;
        EXPECT_EQ(entryOf(msConductorPair(value, other, colour, wide, wide, r, false, false).x),
                  128 * 256 + c.column);
    }
    // A NaN roughness reads the last row.
    EXPECT_EQ(entryOf(msConductor(value, colour, at(0.5f), at(0.5f), float2(kNaNf, kNaNf), 0)),
              255 * 256 + 128);
}

TEST_F(MsLookups, ConductorAddsTheWeightOfItsBlend) {
    const float2 r(0.25f, 0.25f);  // row 64
    // 0.8 x 256 = 204.8 truncates to column 204.
    const int i = 64 * 256 + 204;  // view cosine 0.8
    const float light = 0.6f;
    struct Case {
        float t, m;
    };
    // From t = 1 upward the weight is M1 times the light cosine 0.6, from 0 downward it is plain
    // M2, and t = 0.25 mixes the two linearly with no cosine on M1.
    for (const Case c :
         {Case{1, light * fixtureM1(i)}, Case{2, light * fixtureM1(i)}, Case{0, fixtureM2(i)},
          Case{-1, fixtureM2(i)}, Case{0.25f, 0.75f * fixtureM2(i) + 0.25f * fixtureM1(i)}}) {
        SCOPED_TRACE(c.t);
        float v[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
        EXPECT_EQ(entryOf(msConductor(v, colour, at(light), at(0.8f), r, c.t)), i);
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(v[k], 0.25f + c.m * colour[k], 1e-5f);
    }
}

TEST_F(MsLookups, ConductorPairFollowsItsTableAndSwap) {
    const float2 r(0.25f, 0.25f);
    const double cx = 0.3, cy = 0.8;
    const int ix = 64 * 256 + 76, iy = 64 * 256 + 204;
    struct Case {
        bool cosineTable, swap;
        double scaleA, addA, scaleB, addB;
    };
    const double ex = fixtureE(ix), ey = fixtureE(iy);
    const double m1x = fixtureM1(ix), m1y = fixtureM1(iy), m2x = fixtureM2(ix), m2y = fixtureM2(iy);
    // With swap, a is rescaled by the ratio of the two E and b just receives an addition; without
    // it the roles turn round. As E is 1 / (1 + index), ey / ex is 16461 / 16589, about 0.9923,
    // far enough from 1 for the tolerance to notice a missing or inverted ratio. The cosine
    // ratios, 0.375 and 2.67, stay below the cap of 16, which is tested separately below.
    const Case cases[] = {
        {true, true, ey / ex, m1x * cx, 1, m1y * cy},
        {true, false, 1, m1y * cx, ex / ey, m1x * cy},
        {false, true, ey / ex, std::min(cx / cy, 16.0) * m2x, 1, m2y},
        {false, false, 1, m2y, ex / ey, std::min(cy / cx, 16.0) * m2x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.cosineTable) + ::testing::PrintToString(c.swap));
        float a[8], b[8];
        std::copy(value, value + 8, a);
        std::copy(other, other + 8, b);
        // The result is crossed: x holds the inverse at the second direction's entry, y the one at
        // the first's.
        const float2 inverse =
            msConductorPair(a, b, colour, atWide(cx), atWide(cy), r, c.swap, c.cosineTable);
        EXPECT_EQ(entryOf(inverse.x), iy);
        EXPECT_EQ(entryOf(inverse.y), ix);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(a[k], 0.25 * c.scaleA + c.addA * colour[k], 1e-5 * (1 + a[k]));
            EXPECT_NEAR(b[k], 0.5 * c.scaleB + c.addB * colour[k], 1e-5 * (1 + b[k]));
        }
    }
    // At a light cosine of 0 the uncosined weight's ratio is held at 16.
    float a[8] = {}, b[8] = {};
    // Both values start at 0, so b[0] is the addition alone, and colour[0] = 1 leaves it untinted.
    // Cosine 0 reads column 0, hence entry 64 x 256.
    msConductorPair(a, b, colour, atWide(0), atWide(cy), r, false, false);
    EXPECT_NEAR(b[0], 16 * fixtureM2(64 * 256), 1e-4);
}

TEST_F(MsLookups, DielectricReadsTheSliceOfItsSide) {
    const float2 r(0.25f, 0.25f);
    const int i = 64 * 256 + 204;
    const int slice = iorSlice(1.5f);
    struct Case {
        float etaView, etaFar;
        int block;  // 2j: entering the higher index, 2j + 1: leaving it
    };
    // Both orders of 1 and 1.5 share one slice index; which side the view is on decides between
    // its even and odd block.
    for (const Case c : {Case{1.5f, 1, 2 * slice + 1}, Case{1, 1.5f, 2 * slice}}) {
        for (const bool multiScattering : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(c.etaView) +
                         ::testing::PrintToString(multiScattering));
            float v[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
            // The light lies below the surface, yet the slice's weight is added whole, without a
            // cosine factor. Turning multiple scattering off drops that addition but still returns
            // the inverse of E.
            EXPECT_EQ(entryOf(msDielectric(v, at(-0.5f), at(0.8f), r, c.etaView, c.etaFar, 0, 3,
                                           multiScattering)),
                      i);
            const float added = multiScattering ? fixtureSlice(c.block, i) : 0;
            for (float x : v) EXPECT_FLOAT_EQ(x, 0.75f + added);
        }
    }
    // A stored index only renormalises with the conductor's E, even at a mirror's roughness.
    for (const float2 rough : {r, float2(0.001f, 0.001f)}) {
        float v[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
        const int at0 = msIndex(effectiveRoughness(rough)) * 256 + 204;
        EXPECT_EQ(entryOf(msDielectric(v, at(-0.5f), at(0.8f), rough, 1.5f, 1, 1.3f, 3, true)),
                  at0);
        for (float x : v) EXPECT_FLOAT_EQ(x, 0.75f);
    }
}

TEST_F(MsLookups, DielectricPairTakesTheOtherTableForTheFarSide) {
    const float2 r(0.25f, 0.25f);
    const int row = 64 * 256, iy = row + 204, ix = row + 76;
    const int j = iorSlice(1.5f);
    const float scale = 2;
    struct Case {
        const char* name;
        double cosineX;
        float etaView, etaFar, storedIor;
        int blockY, blockX;
    };
    // With X below the surface, X sees the interface from the far side, so its block has the other
    // parity. In the last case the stored index 1 takes the place of etaFar: using 7 would mean
    // entering a higher index and an even block.
    const Case cases[] = {
        {"both above, leaving", 0.3, 1.5f, 1, 0, 2 * j + 1, 2 * j + 1},
        {"both above, entering", 0.3, 1, 1.5f, 0, 2 * j, 2 * j},
        {"X below, leaving", -0.3, 1.5f, 1, 0, 2 * j + 1, 2 * j},
        {"X below, entering", -0.3, 1, 1.5f, 0, 2 * j, 2 * j + 1},
        {"stored index above", 0.3, 1.5f, 7, 1, 2 * j + 1, 2 * j + 1},
    };
    for (const Case& c : cases) {
        for (const bool swap : {true, false}) {
            for (const bool ms : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + ::testing::PrintToString(swap) +
                             ::testing::PrintToString(ms));
                float a[8], b[8];
                std::copy(value, value + 8, a);
                std::copy(other, other + 8, b);
                const float2 inverse =
                    msDielectricPair(a, b, atWide(c.cosineX), atWide(0.8), r, c.etaView, c.etaFar,
                                     c.storedIor, scale, swap, ms);
                const double ey = fixtureE(iy), ex = fixtureE(ix);
                const double my = fixtureSlice(c.blockY, iy), mx = fixtureSlice(c.blockX, ix);
                EXPECT_EQ(entryOf(inverse.x), iy);
                EXPECT_EQ(entryOf(inverse.y), ix);
                // b's mean after scaling, 0.5 x 2 = 1, is what the addition is weighed against in
                // both branches. The value that gets no addition is multiplied by g instead, at
                // most 16: a weight of 0.1 would give (0.1 + 1) / 1 = 1.1.
                const double w = 0.5 * scale;
                double expectA, expectB;
                if (swap) {
                    const double g = ms ? std::min((mx + w) / w, 16.0) : 1;
                    expectA = 0.25 * (ey / ex) * scale * g;
                    expectB = 0.5 * scale + (ms ? mx : 0);
                } else {
                    const double g = ms ? std::min((my + w) / w, 16.0) : 1;
                    expectA = 0.25 * scale + (ms ? my : 0);
                    expectB = 0.5 * (ex / ey) * scale * g;
                }
                for (int k = 0; k < 8; ++k) {
                    EXPECT_NEAR(a[k], expectA, 1e-5 * expectA);
                    EXPECT_NEAR(b[k], expectB, 1e-5 * expectB);
                }
            }
        }
    }
}

TEST_F(MsLookups, DielectricPairWithoutEntryOnlyScales) {
    const float2 r(0.25f, 0.25f);
    struct Case {
        const char* name;
        double cosineX;
        float storedIor;
        float valueB;
    };
    // A stored index with X below; a valueB whose mean is too small to weigh an addition.
    for (const Case c :
         {Case{"stored index below", -0.3, 1.2f, 0.5f}, Case{"dark valueB", 0.3, 0, 1e-10f}}) {
        SCOPED_TRACE(c.name);
        float a[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
        float b[8];
        std::fill(b, b + 8, c.valueB);
        // Multiple scattering is on, yet neither the ratio of E nor an addition may appear. In the
        // dark case the gain would be divided by b's scaled mean, 2e-10.
        const float2 inverse = msDielectricPair(a, b, atWide(c.cosineX), atWide(0.8), r, 1.5f, 1,
                                                c.storedIor, 2, true, true);
        EXPECT_EQ(inverse.x, 1);
        EXPECT_EQ(inverse.y, 1);
        for (int k = 0; k < 8; ++k) {
            // Doubling a float is exact, so strict equality holds and even a tiny extra factor
            // would fail.
            EXPECT_EQ(a[k], 0.5f);
            EXPECT_EQ(b[k], 2 * c.valueB);
        }
    }
}

}  // namespace
}  // namespace qm::vessa
