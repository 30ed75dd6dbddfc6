#include "core/sampling/cdf_tree8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

Vector<double> filled(double value) {
    Vector<double> weights;
    EXPECT_TRUE(weights.create(CdfTree8::kBins));
    for (double& w : weights) w = value;
    return weights;
}

TEST(CdfTree8, AllOnesGiveTheBinOfUAndWeightOne) {
    CdfTree8 tree;
    EXPECT_EQ(tree.build(filled(1)), 1.0f);
    EXPECT_EQ(tree.total, 2097152.0f);
    ASSERT_EQ(tree.tree.size(), CdfTree8::kTreeKeys);
    // The keys of each level are the ends of its equal spans.
    EXPECT_EQ(tree.tree[0], 262144.0f);
    EXPECT_EQ(tree.tree[8], 32768.0f);
    EXPECT_EQ(tree.tree[37448], 8.0f);
    PcgRng rng(5);
    for (int k = 0; k < 10000; ++k) {
        const float u = k == 0 ? 0.0f : k == 1 ? 0.99999994f : rng.uniformFloat();
        uint32 index = 0;
        EXPECT_EQ(tree.sample(index, u), 1.0f);
        EXPECT_EQ(index, uint32(std::floor(double(u) * 2097152))) << u;
    }
}

// Black images give no total; a scale of 2^21 / 0 would make every sample NaN.
TEST(CdfTree8, WithoutPositiveTotalBuildGivesZeroAndSampleBinZero) {
    struct Case {
        const char* name;
        Vector<double> weights;
    };
    Vector<double> nan = filled(0);
    nan[17] = NAN;
    Case cases[] = {{"black", filled(0)},
                    {"negative", filled(-1)},
                    {"nan", std::move(nan)},
                    {"wrong size", Vector<double>()}};
    for (Case& c : cases) {
        CdfTree8 tree;
        EXPECT_EQ(tree.build(c.weights), 0.0f) << c.name;
        for (float u : {0.0f, 0.5f}) {
            uint32 index = 3;
            EXPECT_EQ(tree.sample(index, u), 0.0f) << c.name;
            EXPECT_EQ(index, 0u) << c.name;
        }
    }
}

// Negative and NaN weights would answer negative or NaN densities for their bins: they count as 0,
// and one warning says how many there were.
TEST(CdfTree8, NegativeAndNanWeightsCountAsZeroWithOneWarning) {
    Vector<double> weights = filled(1);
    uint32 unusable = 0;
    for (uint32 i = 0; i < CdfTree8::kBins; i += 3) {
        weights[i] = i % 2 ? NAN : -0.5;
        ++unusable;
    }
    CdfTree8 tree;
    float scale = 0;
    const std::string log = qm::testing::consoleOutputOf([&] { scale = tree.build(weights); });
    const float usable = float(CdfTree8::kBins - unusable);
    EXPECT_EQ(tree.total, usable);
    EXPECT_FLOAT_EQ(scale, float(CdfTree8::kBins) / usable);
    const std::string warning = std::to_string(unusable) + " negative or NaN weights counted as 0";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find("CdfTree8"), log.rfind("CdfTree8")) << log;
    PcgRng rng(3);
    for (int k = 0; k < 10000; ++k) {
        uint32 index = 0;
        const float density = tree.sample(index, rng.uniformFloat());
        ASSERT_EQ(density, scale) << index;
        ASSERT_NE(index % 3, 0u) << index;
    }
}

// Zeros and weights of 1e-30 among ones: a tiny weight still gets a bin of positive width, a zero
// weight never, and every draw lands where numpy.searchsorted(table, u * total, 'right') says.
TEST(CdfTree8, SamplesMatchNumpySearchsortedWithZerosAndTinyWeights) {
    TempFolder folder;
    BinaryWriter out(folder / "tree.bin");
    PcgRng rng(9);
    for (int round = 0; round < 2; ++round) {
        Vector<double> weights = filled(1);
        for (uint32 i = 0; i < CdfTree8::kBins; ++i) {
            const uint32 pick = rng.uniformUInt(8);
            if (pick == 0) weights[i] = 0;
            if (pick == 1) weights[i] = 1e-30;
            if (round == 1 && i >= CdfTree8::kBins / 2) weights[i] = 0;  // a black half
        }
        CdfTree8 tree;
        ASSERT_GT(tree.build(weights), 0.0f);
        for (uint32 i = 0; i < CdfTree8::kBins; ++i) {
            const float width = tree.cdf[i] - (i ? tree.cdf[i - 1] : 0.0f);
            ASSERT_EQ(width > 0, weights[i] != 0) << i;
        }
        constexpr uint32 kDraws = 20000;
        out.put(tree.cdf.data(), tree.cdf.size()).put(tree.total).put(tree.scale).put(kDraws);
        for (uint32 k = 0; k < kDraws; ++k) {
            const float u = k == 0 ? 0.0f : rng.uniformFloat();
            uint32 index = 0;
            const float p = tree.sample(index, u);
            ASSERT_NE(weights[index], 0.0) << u;
            out.put(u).put(index).put(p);
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "distribution_oracle.py",
                        "tree " + (folder / "tree.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa
