#include "core/sampling/standard_random_manager.h"

#include <gtest/gtest.h>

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
    const math::Vec2d d2 = m.random2Double();
    EXPECT_EQ(d2.y, r.uniformDouble());
    EXPECT_EQ(d2.x, r.uniformDouble());
    const math::Vec3d d3 = m.random3Double();
    EXPECT_EQ(d3.z, r.uniformDouble());
    EXPECT_EQ(d3.y, r.uniformDouble());
    EXPECT_EQ(d3.x, r.uniformDouble());
    const math::Vec3f f3 = m.random3Float();
    EXPECT_EQ(f3.z, r.uniformFloat());
    EXPECT_EQ(f3.y, r.uniformFloat());
    EXPECT_EQ(f3.x, r.uniformFloat());
    const math::Vec4f f4 = m.random4Float();
    EXPECT_EQ(f4.w, r.uniformFloat());
    EXPECT_EQ(f4.z, r.uniformFloat());
    EXPECT_EQ(f4.y, r.uniformFloat());
    EXPECT_EQ(f4.x, r.uniformFloat());
    EXPECT_EQ(m.uniformInt(0), 0u);
    resetAssertions();
    EXPECT_EQ(m.nextUInt(), r.uniformUInt()) << "a bound of 0 draws nothing";
    EXPECT_EQ(m.uniformInt(1), 0u);
    r.uniformUInt();
    EXPECT_EQ(m.generator().state, r.state);
}

}  // namespace
}  // namespace qm::vessa
