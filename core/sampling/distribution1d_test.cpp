/*
 * Checks the tables that build and buildFromDoubles make, and the bins and densities that sample
 * reads from them. The small tests use lists whose tables can be worked out by hand: padding, zero
 * weights, degenerate lists and draws outside [0, 1). Their tables hold at most 8 entries, so
 * sample finds the bin by its linear run alone. The strided search is reached by the random lists,
 * which go to a binary file that a Python script judges.
 */
#include "core/sampling/distribution1d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

// Callers name T because {1, 0, 1} alone would deduce int, and the build methods take only float
// or double vectors. The list's order becomes the bin order.
template <class T>
Vector<T> weightsOf(std::initializer_list<T> list) {
    Vector<T> weights;
    EXPECT_TRUE(weights.create(list.size()));
    uint64 i = 0;
    for (T w : list) weights[i++] = w;
    return weights;
}

TEST(Distribution1d, FiveEqualWeightsPadToEightAndSampleByTheirEnds) {
    Distribution1d d;
    EXPECT_FLOAT_EQ(float(d.build(weightsOf<float>({1, 1, 1, 1, 1}))), 1.0f);
    ASSERT_EQ(d.cdf.size(), 8u);
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(d.cdf[i], expected[i]);
    EXPECT_LT(d.sampleLimit, 1.0f);
    // One float step up from the limit lands on the last entry, so no float lies between them.
    EXPECT_EQ(std::nextafter(d.sampleLimit, 2.0f), d.cdf[7]);

    uint32 index = 99;
    // t is about 0.5: it passes 0.2 and 0.4 and stops at 0.6, which is bin 2. The density is 8 *
    // (0.6 - 0.4) = 1.6, scaled by the table size of 8 and not by the 5 weights.
    EXPECT_NEAR(d.sample(index, 0.5), 1.6, 1e-6);
    EXPECT_EQ(index, 2u);
    d.sample(index, 0.0);
    EXPECT_EQ(index, 0u);
    d.sample(index, 0.999999);
    EXPECT_EQ(index, 4u);  // never a padding entry
}

TEST(Distribution1d, ZeroWeightIsNeverChosen) {
    // Both precisions give the table 0.5, 0.5, 1, 1. Bin 1 has no width, and entry 3 is padding.
    for (const bool doubles : {false, true}) {
        Distribution1d d;
        if (doubles)
            d.buildFromDoubles(weightsOf<double>({1, 0, 1}));
        else
            d.build(weightsOf<float>({1, 0, 1}));
        for (int k = 0; k < 1000; ++k) {
            uint32 index = 0;
            d.sample(index, k / 1000.0);
            EXPECT_NE(index, 1u) << k;
            EXPECT_LT(index, 3u);
        }
        // Exactly at the end of the first bin the zero bin is skipped.
        uint32 index = 0;
        // Dividing by the limit cancels the scaling in sample, so t is 0.5 itself. The search
        // moves on while t >= entry, which passes both 0.5 entries and stops at bin 2.
        d.sample(index, 0.5 / double(d.sampleLimit));
        EXPECT_EQ(index, 2u);
    }
}

// A degenerate list leaves a table of zeros; sampling it must not search past the end.
TEST(Distribution1d, DegenerateOrEmptyTablesSampleBinZeroWithZero) {
    // The sixth table is never built, so it covers a default-constructed distribution with an
    // empty cdf.
    Distribution1d tables[6];
    EXPECT_EQ(tables[0].build(weightsOf<float>({0, 0, 0})), 0.0);
    // The sum is NaN, which fails the >= 1e-64 comparison just as a sum that is too small or
    // negative does.
    EXPECT_EQ(tables[1].build(weightsOf<float>({1, NAN})), 0.0);
    EXPECT_EQ(tables[2].build(weightsOf<float>({-1, -2})), 0.0);
    EXPECT_EQ(tables[3].build(Vector<float>()), 0.0);
    EXPECT_EQ(tables[4].buildFromDoubles(weightsOf<double>({1e-70, 0})), 0.0);  // sum below 1e-64
    for (const Distribution1d& d : tables) {
        for (double u : {0.0, 0.5, 0.999}) {
            // Starting from 7 shows that sample itself writes the 0, even when it returns early.
            uint32 index = 7;
            EXPECT_EQ(d.sample(index, u), 0.0) << &d - tables;
            EXPECT_EQ(index, 0u) << &d - tables;
        }
    }
}

TEST(Distribution1d, OutOfRangeDrawsStayInTheTable) {
    Distribution1d d;
    d.build(weightsOf<float>({1, 2, 3}));
    // The table is 1/6, 1/2, 1, 1. A draw of 2 or NaN fails t < last and is set to the limit,
    // giving bin 2; -1 gives a negative t, which stops at bin 0.
    for (double u : {1.0, 2.0, 1e300, -1.0, double(NAN), double(INFINITY)}) {
        uint32 index = 0;
        const double p = d.sample(index, u);
        EXPECT_LT(index, 3u) << u;
        EXPECT_GT(p, 0.0) << u;
    }
}

// Random lists of 1 to 1,000 weights (a quarter of them 0), in both precisions: the table is the
// normalised running sum and every draw picks numpy.searchsorted(table, t, side='right').
TEST(Distribution1d, SamplesMatchNumpySearchsortedOnRandomLists) {
    TempFolder folder;
    BinaryWriter out(folder / "distributions.bin");
    PcgRng rng(3);
    for (int list = 0; list < 400; ++list) {
        // Up to 1,000 weights give tables of up to 1,024 entries, where the search strides by 128,
        // 16 and 2 before its linear run.
        const uint32 n = 1 + rng.uniformUInt(1000);
        const bool doubles = list % 2 == 1;
        Vector<float> wf;
        Vector<double> wd;
        ASSERT_TRUE(wf.create(n) && wd.create(n));
        for (uint32 i = 0; i < n; ++i) {
            const double w = rng.uniformUInt(4) == 0 ? 0.0 : rng.uniformDouble() * 10;
            wf[i] = float(w);
            wd[i] = w;
        }
        Distribution1d d;
        const double last = doubles ? d.buildFromDoubles(wd) : d.build(wf);
        // Exact equality holds because build returns the stored float widened to double, not the
        // running double sum.
        EXPECT_EQ(last, d.cdf[d.cdf.size() - 1]);
        constexpr uint32 kDraws = 64;
        // The script reads fields by position: precision flag, count, weights, table size, table,
        // limit, number of draws, then u, index and density for each draw. A change to this order
        // must be made in the script too.
        out.put(uint32(doubles)).put(n);
        if (doubles)
            out.put(wd.data(), n);
        else
            out.put(wf.data(), n);
        out.put(uint32(d.cdf.size())).put(d.cdf.data(), d.cdf.size()).put(d.sampleLimit);
        out.put(kDraws);
        for (uint32 k = 0; k < kDraws; ++k) {
            // The first two draws are fixed at the ends of the range, which random draws would
            // rarely reach.
            const double u = k == 0 ? 0.0 : k == 1 ? 0.9999999999 : rng.uniformDouble();
            uint32 index = 0;
            const double p = d.sample(index, u);
            out.put(u).put(index).put(p);
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "distribution_oracle.py",
                        "distribution " + (folder / "distributions.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa
