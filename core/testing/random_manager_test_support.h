// Checks shared by the tests of the random managers.
#pragma once

#include <gtest/gtest.h>

#include "core/sampling/random_manager.h"
#include "corelib/pcg_rng.h"

namespace qm::testing {

// Every plain tuple operation of `manager`, through the interface, takes its first draw into
// its last component; `reference` is a copy of the manager's generator and follows it.
inline void expectTuplesFillFromTheLast(vessa::RandomManager& manager, PcgRng& reference) {
    const math::Vec2f f2 = manager.random2Float();
    EXPECT_EQ(f2.y, reference.uniformFloat());
    EXPECT_EQ(f2.x, reference.uniformFloat());
    const math::Vec3f f3 = manager.random3Float();
    EXPECT_EQ(f3.z, reference.uniformFloat());
    EXPECT_EQ(f3.y, reference.uniformFloat());
    EXPECT_EQ(f3.x, reference.uniformFloat());
    const math::Vec4f f4 = manager.random4Float();
    EXPECT_EQ(f4.w, reference.uniformFloat());
    EXPECT_EQ(f4.z, reference.uniformFloat());
    EXPECT_EQ(f4.y, reference.uniformFloat());
    EXPECT_EQ(f4.x, reference.uniformFloat());

    const math::Vec2d d2 = manager.random2Double();
    EXPECT_EQ(d2.y, reference.uniformDouble());
    EXPECT_EQ(d2.x, reference.uniformDouble());
    // random3Double gives (third draw, second draw, first draw).
    const double first = reference.uniformDouble(), second = reference.uniformDouble(),
                 third = reference.uniformDouble();
    const math::Vec3d d3 = manager.random3Double();
    EXPECT_EQ(d3.x, third);
    EXPECT_EQ(d3.y, second);
    EXPECT_EQ(d3.z, first);
    const math::Vec4d d4 = manager.random4Double();
    EXPECT_EQ(d4.w, reference.uniformDouble());
    EXPECT_EQ(d4.z, reference.uniformDouble());
    EXPECT_EQ(d4.y, reference.uniformDouble());
    EXPECT_EQ(d4.x, reference.uniformDouble());
}

}  // namespace qm::testing
