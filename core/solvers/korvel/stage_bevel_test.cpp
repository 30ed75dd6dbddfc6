// The rounded-edge stage on hits the trace and hit stages found in a scene of spheres.
#include "core/solvers/korvel/stage_bevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/solvers/korvel/stage_hit.h"
#include "core/solvers/korvel/stage_trace.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/korvel_stage_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::kAllRays;

struct BevelWorld : testing::StageWorld {
    testing::MaterialDouble rounded{MaterialClass::Lambert};
    std::vector<ShadingState> states = std::vector<ShadingState>(PathPool::kSlots);

    void SetUp() override {
        StageWorld::SetUp();
        thread.paths.shadingStates = states.data();
        thread.paths.shadingStride = sizeof(ShadingState);
        rounded.bevelSamples = 32;
        rounded.bevelRadius = 0.3f;
    }
    void sphere(const float3& centre) {
        testing::placeSphere(*scene, centre, 1, &rounded)->flags = kAllRays;
    }
    // Camera rays down the z axis onto the spheres at (x, 0), through the hit stage and every
    // visit of the rounded-edge stage: how many visits it took.
    uint32 shadeFrom(const std::vector<float>& xs) {
        uint16 slot = 0;
        for (const float x : xs) queuePath(slot++, {x, 0, 5}, {0, 0, -1});
        while (stageTrace(solver, thread, true)) {
        }
        EXPECT_TRUE(stageHit(solver, thread, true));
        EXPECT_EQ(thread.paths.queue(kBevelQueue).size(), xs.size());
        uint32 visits = 0;
        while (stageBevel(solver, thread, true)) ++visits;
        EXPECT_EQ(thread.paths.queue(kShadeQueue).size(), xs.size());
        return visits;
    }
};

// Near the crease where two overlapping spheres meet, the shading normal leans toward the other
// sphere's surface: the same probes (each slot's random numbers depend on the slot alone) bend
// it further toward -x, where that surface's normals point, than on the sphere alone.
TEST_F(BevelWorld, ACreaseBendsTheShadingNormal) {
    sphere({0, 0, 0});
    ASSERT_TRUE(buildNow());
    EXPECT_EQ(shadeFrom({0.7f}), 32u);
    const float3 alone = states[0].frame.normal;
    const float3 own = thread.paths.record(0).point.normal;
    EXPECT_NEAR(own.x, 0.7f, 1e-4);

    sphere({1.5f, 0, 0});
    partition.releaseTopLevel(*scene);  // a new instance came
    ASSERT_TRUE(buildNow());
    thread.paths.clearQueues();
    korvelResetPathSlots(thread.paths.records(), nullptr);
    EXPECT_EQ(shadeFrom({0.7f}), 32u);
    const float3 crease = states[0].frame.normal;
    EXPECT_LT(crease.x, alone.x - 0.05f);
    EXPECT_NEAR(float3::length(crease), 1, 1e-5);
    EXPECT_GT(float3::dot(crease, own), 1e-6f);
}

// A hit whose probes meet no rounded surface has no normal sum to turn to: the frame stays.
TEST_F(BevelWorld, NoNormalSumLeavesTheFrame) {
    sphere({0, 0, 0});
    ASSERT_TRUE(buildNow());
    testing::MaterialDouble plain{MaterialClass::Lambert};
    queuePath(0, {0.2f, 0, 5}, {0, 0, -1});
    while (stageTrace(solver, thread, true)) {
    }
    ASSERT_TRUE(stageHit(solver, thread, true));
    const Frame before = states[0].frame;
    // The surface's own parts do not round: every probe hit adds nothing.
    scene->instances[10]->material = &plain;
    while (stageBevel(solver, thread, true)) {
    }
    EXPECT_EQ(states[0].frame.normal.x, before.normal.x);
    EXPECT_EQ(states[0].frame.normal.z, before.normal.z);
    EXPECT_EQ(states[0].frame.tangent.y, before.tangent.y);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
