#include "core/sampling/standard_random_manager.h"

#include <gtest/gtest.h>

#include "core/testing/random_manager_test_support.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa {
namespace {

// Without sample dimensions the sample operations are the plain ones of the same shape: two
// managers from one stream stay in step whichever of the pair each is asked.
TEST(StandardRandomManager, SampleOperationsAreThePlainOnes) {
    StandardRandomManager a, b;
    for (int i = 0; i < 100; ++i) {
        const math::Vec2d sample = a.sample2D(), plain = b.random2Double();
        ASSERT_EQ(sample.x, plain.x);
        ASSERT_EQ(sample.y, plain.y);
        ASSERT_EQ(a.sample1D(), b.randomDouble());
        ASSERT_EQ(a.sample1DFloat(), b.randomFloat());
        const math::Vec2f sampleFloat = a.sample2DFloat(), plainFloat = b.random2Float();
        ASSERT_EQ(sampleFloat.x, plainFloat.x);
        ASSERT_EQ(sampleFloat.y, plainFloat.y);
    }
}

// The tuples are composed from the one-value draws, the first draw in the last component.
TEST(StandardRandomManager, TuplesFillFromTheLastComponent) {
    const PcgStream stream{0x94A4FA4E892363ULL, 0xE40738BBULL};
    StandardRandomManager m(stream);
    PcgRng r = stream.start();
    testing::expectTuplesFillFromTheLast(m, r);
    EXPECT_EQ(m.uniformInt(0), 0u);
    resetAssertions();
    EXPECT_EQ(m.nextUInt(), r.uniformUInt()) << "a bound of 0 draws nothing";
    EXPECT_EQ(m.uniformInt(1), 0u);
    r.uniformUInt();
    EXPECT_EQ(m.rng.state, r.state);
}

}  // namespace
}  // namespace qm::vessa
