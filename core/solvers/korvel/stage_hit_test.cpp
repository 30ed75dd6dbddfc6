// The hit stage on hits the trace stage found in a scene of spheres: what counts for which ray,
// the materials, the medium crossed, and rays that end inside a scattering medium.
#include "core/solvers/korvel/stage_hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/solvers/korvel/stage_trace.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/korvel_stage_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::MaterialDouble;

using testing::kAllRays;

struct HitWorld : testing::StageWorld {
    MaterialDouble lambert{MaterialClass::Lambert};
    std::vector<ShadingState> states = std::vector<ShadingState>(PathPool::kSlots);

    void SetUp() override {
        StageWorld::SetUp();
        thread.paths.shadingStates = states.data();
        thread.paths.shadingStride = sizeof(ShadingState);
        scene->shadowMaterial = std::make_unique<MaterialDouble>(MaterialClass::Shadow);
    }
    Instance* sphere(const float3& centre, uint32 flags) {
        Instance* placed = testing::placeSphere(*scene, centre, 1, &lambert);
        placed->flags = flags;
        return placed;
    }
    // Traces what is queued, then runs the hit stage on the hits.
    void traceAndHit() {
        while (stageTrace(solver, thread, true)) {
        }
        ASSERT_TRUE(stageHit(solver, thread, true));
    }
    bool queued(uint32 queue, uint16 slot) {
        const std::vector<uint16> slots = slotsOf(queue);
        return std::find(slots.begin(), slots.end(), slot) != slots.end();
    }
};

// Visibility by ray type, the shadow catcher's material for camera rays, and a surface passed
// with the ray moved just beyond it.
TEST_F(HitWorld, WhatASurfaceIsForEachRay) {
    sphere({0, 0, 5}, kAllRays);         // 10
    sphere({0, 5, 0}, 0x20);             // 11: seen by diffuse and glossy rays only
    sphere({5, 0, 0}, kAllRays | 0x80);  // 12: a shadow catcher
    ASSERT_TRUE(buildNow());
    queuePath(0, {0, 0, 0}, {0, 0, 1});
    queuePath(1, {0, 0, 0}, {0, 1, 0});
    queuePath(2, {0, 0, 0}, {0, 1, 0}, 2);
    queuePath(3, {0, 0, 0}, {1, 0, 0});
    traceAndHit();

    EXPECT_TRUE(queued(kShadeQueue, 0));
    const PathRecord& seen = thread.paths.record(0);
    EXPECT_EQ(seen.material, &lambert);
    EXPECT_NEAR(seen.point.position.z, 4, 1e-4);
    EXPECT_NEAR(seen.travelled, 4, 1e-4);
    EXPECT_NEAR(seen.point.normal.z, -1, 1e-4);
    EXPECT_EQ(states[0].flags & 2u, 2u);  // the front face
    EXPECT_EQ(states[0].ctx, &seen.evalCtx);

    // The camera passes the sphere it cannot see: the ray starts again just past its surface.
    EXPECT_TRUE(queued(kTraceQueue, 1));
    const RTCRay& passed = thread.paths.record(1).rayHit.ray;
    EXPECT_GT(passed.org_y, 4.0f);
    EXPECT_LT(passed.org_y, 4.001f);
    EXPECT_EQ(passed.tfar, 1e24f);
    EXPECT_EQ(thread.paths.record(1).rayHit.hit.geomID, kNoId);

    EXPECT_TRUE(queued(kShadeQueue, 2));
    EXPECT_EQ(thread.paths.record(2).material, &lambert);

    EXPECT_TRUE(queued(kShadeQueue, 3));
    EXPECT_EQ(thread.paths.record(3).material, scene->shadowMaterial.get());
}

// A hit naming an instance the world does not hold, and a miss outside any scattering medium,
// end their paths without reading anything.
TEST_F(HitWorld, UnusableHitsEndThePath) {
    PathRecord& stray = queuePath(0, {0, 0, 0}, {0, 0, 1}, 1, kHitQueue);
    stray.rayHit.hit.geomID = 0;
    stray.rayHit.hit.primID = 0;
    stray.rayHit.hit.instID[0] = 999;
    PathRecord& lost = queuePath(1, {0, 0, 0}, {0, 0, 1}, 1, kHitQueue);
    lost.rayHit.hit.geomID = kNoId;
    ASSERT_TRUE(stageHit(solver, thread, true));
    EXPECT_EQ(slotsOf(kFreeQueue), (std::vector<uint16>{0, 1}));
}

// The medium the ray crossed to its hit weighs the throughput by exp(-extinction x distance).
TEST_F(HitWorld, TheCrossedMediumAttenuates) {
    sphere({0, 0, 5}, kAllRays);
    ASSERT_TRUE(buildNow());
    PathRecord& r = queuePath(0, {0, 0, 0}, {0, 0, 1});
    MediumRecord& medium = r.media.entries[r.media.current];
    medium.flags |= MediumRecord::kHasExtinction;
    for (uint32 i = 0; i < 8; ++i) medium.extinction[i] = 0.1f * float(i + 1);
    traceAndHit();
    ASSERT_TRUE(queued(kShadeQueue, 0));
    for (uint32 i = 0; i < 8; ++i)
        EXPECT_NEAR(r.throughput[i], std::exp(-0.1 * (i + 1) * 4), 1e-5) << i;
}

// A ray that meets nothing inside a scattering medium scatters at the end of its free flight:
// throughput x T x pending weight / sum(T x channel weight x extinction), the point moved on.
TEST_F(HitWorld, AMissInsideFogScatters) {
    ASSERT_TRUE(buildNow());
    PathRecord& r = queuePath(0, {0, 0, 0}, {0, 0, 1}, 2);
    MediumRecord& medium = r.media.entries[r.media.current];
    medium.flags |= MediumRecord::kHasExtinction | MediumRecord::kHasScattering;
    for (uint32 i = 0; i < 8; ++i) {
        medium.extinction[i] = 0.5f;
        r.channelWeights[i] = 0.125f;
    }
    r.freeFlight = 2;
    r.rayHit.ray.tfar = 2;
    traceAndHit();
    ASSERT_TRUE(queued(kLightSelectionQueue, 0));
    // T = exp(-1) in every channel, a = T x 0.5: each throughput becomes 1 / 0.5.
    for (uint32 i = 0; i < 8; ++i) EXPECT_NEAR(r.throughput[i], 2.0f, 1e-5) << i;
    EXPECT_NEAR(r.point.position.z, 2, 1e-6);
    EXPECT_EQ(r.vertex, 3);
    EXPECT_EQ(r.flags & PathRecord::kRayTypeMask, 1);
    EXPECT_EQ(r.material, nullptr);
}

// A smooth path at a material with rounded edges goes to the rounded-edge probes with its sums
// cleared; a rough one goes straight to shading.
TEST_F(HitWorld, SmoothPathsGoToTheRoundedEdgeProbes) {
    lambert.bevelSamples = 2;
    sphere({0, 0, 5}, kAllRays);
    ASSERT_TRUE(buildNow());
    for (uint16 slot : {0, 1}) {
        PathRecord& r = queuePath(slot, {0, 0, 0}, {0, 0, 1}, 3);
        r.roundedEdge.tangentHits = 7;
        r.scatter.smoothness = slot == 0 ? 0.9f : 0.1f;
        r.pathSmoothness = slot == 0 ? 0.9f : 0.1f;
    }
    traceAndHit();
    ASSERT_TRUE(queued(kBevelQueue, 0));
    EXPECT_EQ(thread.paths.record(0).roundedEdge.batchesLeft, 2);
    EXPECT_EQ(thread.paths.record(0).roundedEdge.tangentHits, 0);
    // max(1 - 0.1^2, 0.5) x 0.9, the newest vertex taking part from the third on.
    EXPECT_NEAR(thread.paths.record(0).pathSmoothness, 0.891f, 1e-6);
    EXPECT_TRUE(queued(kShadeQueue, 1));
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
