/*
 * Checks the quadratic solver in both precisions and the column-major float4x4. Each has a test
 * with small values worked out by hand and one that writes random inputs and results to a file for
 * a Python script to compare with numpy. The float and double solvers share one template and
 * differ in type and threshold, so the same inputs are run through both.
 */
#include "core/sampling/quadratic.h"

#include <gtest/gtest.h>

#include "core/sampling/float4x4.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

TEST(SolveQuadratic, CountsAndOrdersRootsAsDocumented) {
    // first and second are compared only up to count; beyond that they are fillers.
    struct Case {
        float c0, c1, c2;
        int count;
        float first, second;
    };
    const Case cases[] = {
        {-1, 0, 1, 2, 1, -1},     // t^2 - 1: the larger root first when c2 > 0
        {2, 4, 0, 1, -0.5f, 0},   // a line
        {1, 0, 1e-30f, 0, 0, 0},  // c2 below the threshold and no slope
        {1, 0, 1, 0, 0, 0},       // t^2 + 1: no real root
        {1, -2, 1, 2, 1, 1},      // a double root
    };
    for (const Case& c : cases) {
        float roots[2] = {};
        double rootsD[2] = {};
        EXPECT_EQ(math::solveQuadratic(roots, c.c0, c.c1, c.c2), c.count) << c.c0 << " " << c.c1;
        // The third case gives 0 in both precisions by different routes. In float, 1e-30 is below
        // 1e-24 and the slope is 0, so nothing is left to solve. In double it counts as a
        // quadratic whose discriminant, about -4e-30, is negative.
        EXPECT_EQ(math::solveQuadraticD(rootsD, c.c0, c.c1, c.c2), c.count);
        if (c.count >= 1) {
            EXPECT_FLOAT_EQ(roots[0], c.first);
            EXPECT_DOUBLE_EQ(rootsD[0], c.first);
        }
        if (c.count == 2) {
            EXPECT_FLOAT_EQ(roots[1], c.second);
            EXPECT_DOUBLE_EQ(rootsD[1], c.second);
        }
    }
    // The double threshold is far smaller: 1e-30 is a genuine leading coefficient there.
    double rootsD[2];
    // The discriminant is 4e-60 and its root 2e-30; times 0.5 / 1e-30 this gives the roots 1 and
    // -1.
    EXPECT_EQ(math::solveQuadraticD(rootsD, -1e-30, 0, 1e-30), 2);
}

// 10^5 random triples in both precisions against numpy.roots.
TEST(SolveQuadratic, MatchesNumpyRootsOnRandomTriples) {
    TempFolder folder;
    BinaryWriter out(folder / "roots.bin");
    PcgRng rng(7);
    for (int i = 0; i < 100000; ++i) {
        double c[3];
        for (double& v : c) v = rng.uniformDouble() * 2 - 1;
        // Zeroed so that slots the solver leaves unwritten reach the file as 0 and not as
        // indeterminate values.
        float rf[2] = {0, 0};
        double rd[2] = {0, 0};
        const int nf = math::solveQuadratic(rf, float(c[0]), float(c[1]), float(c[2]));
        const int nd = math::solveQuadraticD(rd, c[0], c[1], c[2]);
        // The coefficients are stored as doubles, while the float solver saw them rounded. Each
        // precision has its own count, since rounding can change the sign of a discriminant near
        // 0.
        out.put(c, 3).put(int32_t(nf)).put(rf, 2).put(int32_t(nd)).put(rd, 2);
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "quadratic_oracle.py", folder / "roots.bin"), 0);
}

TEST(Float4x4, IdentityZeroAssignAndColumns) {
    float4x4 m;
    // Each braced group is a column, so the values run through memory in order.
    m.fromColumns({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], float(i + 1));  // c1 at indices 4 to 7
    float4x4 identity;
    identity.identity();
    const float4x4 product = identity * m;
    // Comparing bytes is valid here: the products and sums are small whole numbers, which floats
    // hold exactly.
    EXPECT_EQ(std::memcmp(product.m, m.m, sizeof(m.m)), 0);
    float4x4 copy;
    copy.assign(m);
    EXPECT_EQ(std::memcmp(copy.m, m.m, sizeof(m.m)), 0);
    copy.zero();
    for (float v : copy.m) EXPECT_EQ(v, 0.0f);
}

TEST(Float4x4, ProductsMatchNumpyColumnMajor) {
    TempFolder folder;
    BinaryWriter out(folder / "matrices.bin");
    PcgRng rng(11);
    for (int i = 0; i < 1000; ++i) {
        float4x4 a, b;
        // Random entries make a and b unsymmetric in practice, so swapped operands or a row-by-row
        // layout would change the product.
        for (float& v : a.m) v = rng.uniformFloat() * 4 - 2;
        for (float& v : b.m) v = rng.uniformFloat() * 4 - 2;
        const float4x4 p = a * b;
        out.put(a.m, 16).put(b.m, 16).put(p.m, 16);
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "matrix_oracle.py", folder / "matrices.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa
