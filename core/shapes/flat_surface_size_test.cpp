// The size setters of flat surfaces mark them for a rebuild only when the size changes.
#include <gtest/gtest.h>

#include "core/shapes/disk_surface.h"
#include "core/shapes/quad_surface.h"

namespace qm::vessa {
namespace {

// x and y are half extents: the box must be centred on the origin with no thickness in z, compared
// exactly.
void expectBox(const math::Aabbf& box, float x, float y) {
    EXPECT_EQ(box.min.x, -x);
    EXPECT_EQ(box.min.y, -y);
    EXPECT_EQ(box.min.z, 0);
    EXPECT_EQ(box.max.x, x);
    EXPECT_EQ(box.max.y, y);
    EXPECT_EQ(box.max.z, 0);
}

TEST(FlatSurfaceSize, DiskIsDirtyOnlyForANewRadius) {
    DiskSurface disk;
    disk.setRadius(2);
    expectBox(disk.bounds, 2, 2);
    // Cleared by hand, so that the next check sees only what setting the same radius again does.
    disk.dirty = false;
    disk.setRadius(2);
    EXPECT_FALSE(disk.dirty);
    disk.setRadius(3);
    EXPECT_TRUE(disk.dirty);
    expectBox(disk.bounds, 3, 3);
}

TEST(FlatSurfaceSize, QuadIsDirtyWhenEitherSideChanges) {
    const struct {
        float width, height;
        bool dirty;
    } cases[] = {{4, 2, false}, {5, 2, true}, {4, 3, true}, {1, 1, true}};
    for (const auto& c : cases) {
        QuadSurface quad;
        // Each case resizes a new 4 x 2 quad, so no case depends on the one before.
        quad.setSize(4, 2);
        quad.dirty = false;
        quad.setSize(c.width, c.height);
        EXPECT_EQ(quad.dirty, c.dirty) << c.width << " x " << c.height;
        EXPECT_EQ(quad.width, c.width);
        // The sides are full lengths: 5 x 2 must give a box reaching 2.5 and 1.
        expectBox(quad.bounds, c.width / 2, c.height / 2);
    }
}

}  // namespace
}  // namespace qm::vessa
