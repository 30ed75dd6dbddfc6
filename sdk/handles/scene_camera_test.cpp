// The resolution and region a camera renders, interactive renders scaled by the settings.
#include <gtest/gtest.h>

#include <limits>

#include "sdk/api/vessa.h"

namespace qm::vessa_sdk {
namespace {

class CameraResolution : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
        m_camera = m_scene.createNode("camera", "cam");
        m_settings = m_scene.settings(true);
        ASSERT_TRUE(m_camera && m_settings);
    }
    void withRegion(math::Vec2d offset, math::Vec2d size) {
        Node region = m_scene.createNode("region", "r");
        region.input("offset") = offset;
        region.input("size") = size;
        m_camera.input("region") = region;
    }

    Scene m_scene;
    Node m_camera, m_settings;
};

TEST_F(CameraResolution, IsScaledForInteractiveRendersOnly) {
    const struct {
        math::Vec2d resolution;
        double iprScale;
        bool interactive;
        math::Vec2u expected;
    } rows[] = {
        {{500, 500}, 100, false, {500, 500}}, {{500, 500}, 50, false, {500, 500}},
        {{500, 500}, 50, true, {250, 250}},   {{500, 500}, 5, true, {50, 50}},
        {{501, 333}, 50, true, {251, 167}},   {{1920, 1080}, 100, true, {1920, 1080}},
    };
    for (const auto& row : rows) {
        m_camera.input("resolution") = row.resolution;
        m_settings.input("iprScale") = row.iprScale;
        EXPECT_EQ(Scene::resolution(m_camera, row.interactive, false), row.expected)
            << row.resolution.x << " at " << row.iprScale << "%";
    }
}

// Stored scenes may hold resolutions below the editor's minimum.
TEST_F(CameraResolution, HasAtLeast32PixelsASide) {
    m_camera.input("resolution").impl()->setVec2(math::Vec2d(10, 10));
    EXPECT_EQ(Scene::resolution(m_camera, false, true), math::Vec2u(32, 32));
}

TEST_F(CameraResolution, MissingScaleCountsAsFullSize) {
    m_camera.input("resolution") = math::Vec2d(400, 200);
    ASSERT_TRUE(m_settings.removeInput("iprScale"));
    EXPECT_EQ(Scene::resolution(m_camera, true, false), math::Vec2u(400, 200));
}

TEST_F(CameraResolution, OrphanCameraHasNone) {
    EXPECT_EQ(Scene::resolution(Node(), true, false), math::Vec2u(0, 0));
    const math::RegionT<int> region = Scene::region(Node(), true, false, true);
    EXPECT_EQ(region.size, math::Vec2i(0, 0));
    EXPECT_EQ(region.offset, math::Vec2i(0, 0));
}

TEST_F(CameraResolution, RegionIsScaledAndOptionallyClipped) {
    const math::RegionT<int> none = Scene::region(m_camera, false, false, true);
    EXPECT_EQ(none.size, math::Vec2i(0, 0));
    EXPECT_EQ(none.offset, math::Vec2i(0, 0));

    m_camera.input("resolution") = math::Vec2d(500, 500);
    m_settings.input("iprScale") = 50.0;
    withRegion({100, 50}, {300, 300});
    const math::RegionT<int> interactive = Scene::region(m_camera, true, false, true);
    EXPECT_EQ(interactive.offset, math::Vec2i(50, 25));
    EXPECT_EQ(interactive.size, math::Vec2i(150, 150));
    const math::RegionT<int> clipped = Scene::region(m_camera, false, false, true);
    EXPECT_EQ(clipped.offset, math::Vec2i(100, 50));
    EXPECT_EQ(clipped.size, math::Vec2i(300, 300));

    m_scene.findNode("r").input("offset").impl()->setVec2(math::Vec2d(-20, 450));
    m_scene.findNode("r").input("size").impl()->setVec2(math::Vec2d(-5, 100));
    const math::RegionT<int> free = Scene::region(m_camera, false, false, false);
    EXPECT_EQ(free.offset, math::Vec2i(-20, 450)) << "a negative offset stays";
    EXPECT_EQ(free.size, math::Vec2i(0, 100)) << "a negative size becomes 0";
}

TEST_F(CameraResolution, HugeAndNaNValuesSaturate) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    m_camera.input("resolution").impl()->setVec2(math::Vec2d(kNaN, 1e300));
    EXPECT_EQ(Scene::resolution(m_camera, false, false), math::Vec2u(32, 2147483647u));
    withRegion({kNaN, 1e300}, {1e300, kNaN});
    const math::RegionT<int> free = Scene::region(m_camera, false, false, false);
    EXPECT_EQ(free.offset, math::Vec2i(0, 2147483647));
    EXPECT_EQ(free.size, math::Vec2i(2147483647, 0));
}

}  // namespace
}  // namespace qm::vessa_sdk
