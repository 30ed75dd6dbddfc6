#include "core/sampling/korvel_random_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/testing/random_manager_test_support.h"
#include "corelib/soft_assertions.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using Manager = KorvelRandomManager<256>;

const HaltonTables& sharedTables() {
    static const auto* const t = [] {
        auto* built = new HaltonTables();
        buildDigitPermutations(built->digits, kDigitPermutationSeed);
        return built;
    }();
    return *t;
}

Manager attached(uint64 sampleIndex, uint32 dimension = 0) {
    Manager m;
    m.tables = &sharedTables();
    m.sampleIndex = sampleIndex;
    m.dimension = dimension;
    return m;
}

double expectedInverse(uint32 d, uint64 i) {
    return scrambledRadicalInverse(&sharedTables().digits, d, i);
}

TEST(KorvelRandomManager, StartsFromTheSharedStreamWithoutTables) {
    Manager m;
    EXPECT_EQ(m.rng.state, kRandomManagerStream.state);
    EXPECT_EQ(m.rng.inc, kRandomManagerStream.increment);
    EXPECT_EQ(m.sampleIndex, 0u);
    EXPECT_EQ(m.dimension, 0u);
    EXPECT_EQ(m.tables, nullptr);
    // Dimension 0 needs no tables.
    m.sampleIndex = 3;
    EXPECT_EQ(m.sample1D(), 0.75);
}

// Dimensions 0 to 255 come from the radical inverse, one per sample1D and two per sample2D (y
// the first, x the next); the generator is untouched until they run out.
TEST(KorvelRandomManager, SampleDimensionsFollowTheRadicalInverse) {
    const uint64 index = 12345;
    Manager m = attached(index);
    const PcgRng untouched = m.rng;
    EXPECT_EQ(m.sample1D(), expectedInverse(0, index));
    const math::Vec2d pair = m.sample2D();
    EXPECT_EQ(pair.y, expectedInverse(1, index));
    EXPECT_EQ(pair.x, expectedInverse(2, index));
    EXPECT_EQ(m.sample1DFloat(), float(expectedInverse(3, index)));
    const math::Vec2f pairFloat = m.sample2DFloat();
    EXPECT_EQ(pairFloat.y, float(expectedInverse(4, index)));
    EXPECT_EQ(pairFloat.x, float(expectedInverse(5, index)));
    EXPECT_EQ(m.dimension, 6u);
    for (uint32 d = 6; d < 256; ++d) ASSERT_EQ(m.sample1D(), expectedInverse(d, index)) << d;
    EXPECT_EQ(m.dimension, 256u);
    EXPECT_EQ(m.rng.state, untouched.state);

    // Past the table: PCG32, and the dimension stays at 256.
    PcgRng reference = untouched;
    EXPECT_EQ(m.sample1D(), reference.uniformDouble());
    EXPECT_EQ(m.sample1DFloat(), reference.uniformFloat());
    EXPECT_EQ(m.dimension, 256u);
}

TEST(KorvelRandomManager, PairAtTheLastDimensionTakesItsSecondValueFromTheGenerator) {
    for (bool singlePrecision : {false, true}) {
        Manager m = attached(777, 255);
        PcgRng reference = m.rng;
        if (singlePrecision) {
            const math::Vec2f v = m.sample2DFloat();
            EXPECT_EQ(v.y, float(expectedInverse(255, 777)));
            EXPECT_EQ(v.x, reference.uniformFloat());
            const math::Vec2f next = m.sample2DFloat();
            EXPECT_EQ(next.y, reference.uniformFloat());
            EXPECT_EQ(next.x, reference.uniformFloat());
        } else {
            const math::Vec2d v = m.sample2D();
            EXPECT_EQ(v.y, expectedInverse(255, 777));
            EXPECT_EQ(v.x, reference.uniformDouble());
            const math::Vec2d next = m.sample2D();
            EXPECT_EQ(next.y, reference.uniformDouble());
            EXPECT_EQ(next.x, reference.uniformDouble());
        }
        EXPECT_EQ(m.dimension, 256u);
        EXPECT_EQ(m.sample1D(), reference.uniformDouble());
    }
}

// A dimension set far past the table (as a caller could leave it) draws from the generator and
// never wraps back into the table.
TEST(KorvelRandomManager, DimensionsFarPastTheTableStayOnTheGenerator) {
    Manager m = attached(5, UINT32_MAX);
    PcgRng reference = m.rng;
    const math::Vec2d v = m.sample2D();
    EXPECT_EQ(v.y, reference.uniformDouble());
    EXPECT_EQ(v.x, reference.uniformDouble());
    EXPECT_EQ(m.dimension, UINT32_MAX);
}

// Plain values never touch the dimension; tuples take the first draw in their last component.
TEST(KorvelRandomManager, PlainValuesFillTuplesFromTheLast) {
    Manager m = attached(9, 4);
    PcgRng r = m.rng;
    EXPECT_EQ(m.randomFloat(), r.uniformFloat());
    EXPECT_EQ(m.randomDouble(), r.uniformDouble());
    EXPECT_EQ(m.nextUInt(), r.uniformUInt());

    testing::expectTuplesFillFromTheLast(m, r);
    EXPECT_EQ(m.dimension, 4u);
}

// Through the interface the same values come out as from the manager itself.
TEST(KorvelRandomManager, InterfaceCallsReachTheSameSequence) {
    Manager a = attached(42, 100), b = attached(42, 100);
    RandomManager& viaInterface = b;
    EXPECT_EQ(a.sample2D().x, viaInterface.sample2D().x);
    EXPECT_EQ(a.random3Double().z, viaInterface.random3Double().z);
    EXPECT_EQ(a.random4Float().x, viaInterface.random4Float().x);
    EXPECT_EQ(a.uniformInt(10), viaInterface.uniformInt(10));
}

TEST(KorvelRandomManager, UniformIntRejectsTheShortRunAndCountsZeroAsAnError) {
    Manager m = attached(0);
    PcgRng r = m.rng;
    // A bound of 1 takes one draw and gives 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.uniformInt(1), 0u);
        r.uniformUInt();
        EXPECT_EQ(m.rng.state, r.state);
    }
    // A bound just above 2^31 rejects almost half the outputs; the manager follows the
    // generator's rule output for output.
    const uint32 bound = 0x80000001u;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(m.uniformInt(bound), r.uniformUInt(bound));

    resetAssertions();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.uniformInt(0), 0u);
    EXPECT_EQ(m.rng.state, r.state) << "a bound of 0 draws nothing";
    const std::string log = testing::consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); });
    EXPECT_NE(log.find("uniformInt(0)"), std::string::npos) << log;
    resetAssertions();
}

}  // namespace
}  // namespace qm::vessa
