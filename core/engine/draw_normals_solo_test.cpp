// Debug drawing switched on from the environment: read once for the process, it puts the debug
// cylinder in its surface slot and has every transform rebuilt.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/shapes/cylinder_surface.h"
#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa::testing {
namespace {

using F = UpdateFlag;

TEST_F(GeometrySceneFixture, DrawNormalsIsReadOnceAndDrawsTheDebugCylinder) {
    ::setenv("VESSA_DRAW_NORMALS", "1", 1);
    EXPECT_TRUE(drawNormalsEnabled());
    EXPECT_TRUE(debugDrawEnabled());
    ::setenv("VESSA_DRAW_NORMALS", "0", 1);
    EXPECT_TRUE(drawNormalsEnabled());
    EXPECT_TRUE(debugDrawEnabled());

    vessa_sdk::Node group = under(world, "xform", "group");
    group.setDirty(false);
    world.setDirty(false);
    UpdateFlags flags{F::Geometry};
    logOf([&] { scene->update(&flags, false); });
    EXPECT_TRUE(flags.has(F::Materials));
    EXPECT_TRUE(group.dirty(false));
    EXPECT_TRUE(world.dirty(false));

    ASSERT_GE(scene->surfaces.size(), Scene::kReservedSurfaces);
    auto* cylinder = dynamic_cast<CylinderSurface*>(scene->surfaces[1]);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->index, 1);
    EXPECT_FLOAT_EQ(cylinder->radius, 0.03f);
    EXPECT_FLOAT_EQ(cylinder->height, 1.0f);
    // About the z axis, half the height either side.
    const math::Aabbf& box = cylinder->Surface::bounds;
    EXPECT_FLOAT_EQ(box.max.x, 0.03f);
    EXPECT_FLOAT_EQ(box.max.z, 0.5f);
    EXPECT_FLOAT_EQ(box.min.z, -0.5f);

    // A later pass keeps the same cylinder.
    flags = UpdateFlags{F::Geometry};
    logOf([&] { scene->update(&flags, false); });
    EXPECT_EQ(scene->surfaces[1], cylinder);
}

}  // namespace
}  // namespace qm::vessa::testing
