// The media the camera sits in, found on the real ray-tracing kernel: spheres placed in an engine
// scene, some of them volumetric.
#include "core/solvers/korvel/camera_media.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine/engine_scene.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/placed_world_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/testing/space_partition_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa::korvel::cpu {
namespace {

struct Fog final : testing::MaterialDouble {
    Fog() : MaterialDouble(MaterialClass::Volumetric) {}
    bool isVolumetric() const override { return true; }
};

struct CameraMedia : ::testing::Test {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Fog fog;
    testing::MaterialDouble solid{MaterialClass::Lambert};

    void SetUp() override {
        scene->embreeDevice = rtcNewDevice("threads=1");
        scene->spacePartition.create(scene->embreeDevice);
    }
    void TearDown() override {
        scene->spacePartition.waitForIdle();
        scene.reset();
    }
    // A sphere of `radius` about `centre` made of `material`.
    const Instance* addSphere(const float3& centre, double radius, Material* material) {
        return testing::placeSphere(*scene, centre, radius, material);
    }
    std::vector<const Instance*> probe(const float3& origin, bool& finished) {
        std::vector<const Instance*> media{nullptr};
        finished = findCameraMedia(*scene, origin, {1, 0, 0}, media);
        return media;
    }
};

TEST_F(CameraMedia, OnlyTheVolumesTheCameraIsInAreListed) {
    const Instance* outer = addSphere({0, 0, 0}, 10, &fog);
    const Instance* inner = addSphere({0, 0, 0}, 2, &fog);
    addSphere({0, 0, 0}, 5, &solid);      // inside a solid: not a medium
    addSphere({30, 0, 0}, 2, &fog);       // ahead, entered and left
    addSphere({-30, 0, 0}, 2, &fog);      // behind
    scene->spacePartition.build(*scene);  // the probe waits for it
    bool finished = false;
    EXPECT_EQ(probe({0, 0, 0}, finished), (std::vector<const Instance*>{inner, outer}));
    EXPECT_TRUE(finished);
    EXPECT_EQ(probe({3, 0, 0}, finished), (std::vector<const Instance*>{outer}));
    EXPECT_TRUE(probe({50, 0, 0}, finished).empty());
    EXPECT_TRUE(finished);
}

// More surfaces along the ray than the probe crosses: it stops instead of going on and on.
TEST_F(CameraMedia, CrossingsStopAtTheCap) {
    for (int i = 0; i < kMaxCameraMediaCrossings + 8; ++i) addSphere({0, 0, 0}, 1 + 0.01 * i, &fog);
    scene->spacePartition.build(*scene);
    bool finished = true;
    const std::vector<const Instance*> media = probe({0, 0, 0}, finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(media.size(), size_t(kMaxCameraMediaCrossings));
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
