// The trace and miss stages on one warp of hand-made rays each, over an engine scene of spheres
// on the real ray-tracing kernel with the analytic ground and clip planes beside it.
#include "core/solvers/korvel/stage_trace.h"

#include "core/solvers/korvel/stage_hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/shapes/ground_surface.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/testing/korvel_stage_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::FlatDome;
using testing::StageWorld;

constexpr uint32 kNone = RTC_INVALID_GEOMETRY_ID;

// The kernel traces on the calling thread alone in the thread-checker leg.
struct KorvelStagesConcurrency : StageWorld {
    KorvelStagesConcurrency() { deviceConfig = "threads=1"; }
};

// One warp of rays, each sorted by what it met: ground against geometry, the ground's slope
// limit, clip planes for camera and reflected rays, and a miss inside a scattering medium.
TEST_F(StageWorld, TraceSortsAWarpByOutcome) {
    addGround(5);
    addSphere({0, 0, 11});   // instance 10: front face at 10 along +z
    addSphere({20, 0, 1});   // instance 11: met along +x at 19
    addSphere({0, 20, -3});  // instance 12: behind the clip plane y < 15 keeps nothing of
    ASSERT_TRUE(buildNow());
    addClipPlane({0, 15, 0}, {0, -1, 0}, true);
    struct Case {
        const char* name;
        float3 origin, direction;
        uint8 vertex;
        uint32 queue;
        uint32 instance;  // kNone: none
        uint32 primitive;
        float t;
    };
    const Case cases[] = {
        {"ground at 5 before the sphere at 10", {0, 0, 0}, {0, 0, 1}, 1, kHitQueue, 0, 0, 5},
        {"parallel to the ground: the sphere", {0, 0, 1}, {1, 0, 0}, 1, kHitQueue, 11, 0, 19},
        {"just off parallel: the sphere", {0, 0, 1}, {1, 0, 5e-7f}, 1, kHitQueue, 11, 0, 19},
        {"ground behind the origin: a miss", {0, 0, 0}, {0, 0, -1}, 2, kMissQueue, kNone, kNone, 0},
        {"camera ray: the camera-only plane cuts",
         {0, 0, -3},
         {0, 1, 0},
         1,
         kHitQueue,
         12,
         kNone,
         19},
        {"reflected ray: the camera-only plane does not cut",
         {0, 0, -3},
         {0, 1, 0},
         2,
         kHitQueue,
         12,
         0,
         19},
    };
    uint16 slot = 0;
    for (const Case& c : cases) queuePath(slot++, c.origin, c.direction, c.vertex);
    // A miss inside a scattering medium still goes to the hit stage.
    PathRecord& fog = queuePath(slot++, {0, 0, 0}, {-1, 0, 0}, 2);
    fog.media.entries[fog.media.current].flags |= MediumRecord::kHasScattering;
    // Fewer than a warp waits unless the loop flushes.
    EXPECT_FALSE(stageTrace(solver, thread, false));
    ASSERT_TRUE(stageTrace(solver, thread, true));
    EXPECT_EQ(thread.paths.queue(kTraceQueue).size(), 0u);

    const std::vector<uint16> hits = slotsOf(kHitQueue), misses = slotsOf(kMissQueue);
    for (uint16 s = 0; s < std::size(cases); ++s) {
        const Case& c = cases[s];
        const RTCRayHit& q = thread.paths.record(s).rayHit;
        const std::vector<uint16>& in = c.queue == kHitQueue ? hits : misses;
        EXPECT_NE(std::find(in.begin(), in.end(), s), in.end()) << c.name;
        if (c.queue != kHitQueue) continue;
        EXPECT_EQ(q.hit.instID[0], c.instance) << c.name;
        EXPECT_EQ(q.hit.primID, c.primitive) << c.name;
        EXPECT_NEAR(q.ray.tfar, c.t, 1e-4) << c.name;
    }
    EXPECT_EQ(thread.paths.record(0).rayHit.hit.geomID, 0u);
    EXPECT_EQ(thread.paths.record(0).rayHit.hit.u, 0.0f);
    EXPECT_EQ(hits.back(), std::size(cases));
    EXPECT_EQ(hits.size() + misses.size(), std::size(cases) + 1);
}

// A full warp goes without flushing; more than a warp leaves the rest queued behind it.
TEST_F(StageWorld, TraceTakesOneWarpAtATime) {
    ASSERT_TRUE(buildNow());
    for (uint16 s = 0; s < 20; ++s) queuePath(s, {0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(stageTrace(solver, thread, false));
    EXPECT_EQ(thread.paths.queue(kTraceQueue).size(), 4u);
    EXPECT_EQ(thread.paths.queue(kMissQueue).size(), 16u);
    EXPECT_FALSE(stageTrace(solver, thread, false));
    // An uncommitted world traces nothing: every ray misses.
    partition.flags = 0;
    addGround(-1);
    queuePath(30, {0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(stageTrace(solver, thread, true));
    EXPECT_EQ(thread.paths.queue(kMissQueue).size(), 21u);
}

// The miss stage's light: radiance x pending weight x throughput through the colour rows; the
// background counter for camera rays; no MIS and no clamp without an environment light or a map
// cell; nothing from an absorbing medium or from an answer that is not a number.
TEST_F(StageWorld, MissAddsTheEnvironment) {
    ASSERT_TRUE(solver.backgroundHits.createZero({4, 4}));
    LightRecord environment;
    environment.lightIndex = 0;
    struct Case {
        const char* name;
        uint8 vertex;
        float radiance;
        bool environmentLight;
        uint32 cell;
        bool absorbing;
        float expectedY;  // per unit radiance: 8 wavelengths x row 2 x throughput 0.5
        float background;
    };
    const Case cases[] = {
        {"camera ray: no MIS even with a light and a cell", 1, 3, true, 7, false, 3 * 8, 1},
        {"late path, no light: neither MIS nor clamp", 6, 1e6f, false, 7, false, 1e6f * 8, 0},
        {"second bounce, light but no cell: unweighted", 2, 2, true, Environment::kNoCell, false,
         2 * 8, 0},
        {"absorbing medium: nothing", 2, 5, false, 7, true, 0, 0},
        {"not a number: nothing", 2, std::numeric_limits<float>::quiet_NaN(), false, 7, false, 0,
         0},
    };
    for (const Case& c : cases) {
        thread.paths.clearQueues();
        solver.environmentLight = c.environmentLight ? &environment : nullptr;
        solver.backgroundHits.fill(0);
        dome.value = c.radiance;
        dome.cell = c.cell;
        PathRecord& r = queuePath(3, {0, 0, 0}, {0, 0, 1}, c.vertex, kMissQueue);
        r.subPixelX = 5;
        r.subPixelY = 3;
        for (float& t : r.throughput) t = 0.5f;
        if (c.absorbing) r.media.entries[r.media.current].flags |= MediumRecord::kHasExtinction;
        // A lobe of middle smoothness, which the caustic clamp would cut.
        r.scatter.smoothness = 0.5f;
        pixels[3] = {};
        ASSERT_TRUE(stageMiss(solver, thread, true)) << c.name;
        EXPECT_EQ(slotsOf(kFreeQueue), std::vector<uint16>{3}) << c.name;
        EXPECT_FLOAT_EQ(r.xyz.y, c.expectedY) << c.name;
        EXPECT_FLOAT_EQ(r.xyz.x, c.expectedY / 2) << c.name;
        EXPECT_FLOAT_EQ(pixels[3].z, c.expectedY / 4) << c.name;
        EXPECT_EQ(solver.backgroundHits.data[1 * 4 + 2], c.background) << c.name;
        EXPECT_EQ(solver.backgroundHits.sum(), c.background) << c.name;
    }
}

// Late paths that reached the sampled environment share its light with light sampling by the
// power heuristic of the two densities (the BSDF's per unit scene scale squared, times the
// continuation probability); their light goes to the environment's Live Lights group too.
TEST_F(StageWorld, MissWeighsAgainstEnvironmentSampling) {
    *scene->lights.sampledLights.push_back() = LightRecord();
    scene->lights.sampledLights[0].lightIndex = 0;
    solver.environmentLight = &scene->lights.sampledLights[0];
    solver.sceneScale = 2;
    solver.causticClamp = 1e30f;
    dome.cell = 4;
    dome.liveLightGroup = 0;
    ASSERT_TRUE(solver.lightGroups.create(1));
    ASSERT_TRUE(solver.lightGroups[0].luminance.createZero({4, 4}));
    ASSERT_TRUE(solver.lightGroups[0].xyz.resize({2, 2}));
    const float j = 2.0f / 4 * 0.5f;  // the BSDF's density 2 at scale 2, continuation 0.5
    struct Case {
        const char* name;
        uint8 materialFlags;  // the sides the previous vertex scattered on
        float density;        // the dome's
        float weight;
    };
    const Case cases[] = {
        {"the only light, density 0.3", 1, 0.3f, j * j / (j * j + 0.09f)},
        {"back side only, density 2", 2, 2, j * j / (j * j + 4)},
        {"no side could have drawn it: BSDF alone, weight 1", 0, 0.3f, 1},
        {"density 0: BSDF sampling alone, weight 1", 1, 0, 1},
        {"a direction the dome does not sample: unweighted", 1, -1, 1},
        {"a density that is not a number: nothing", 1, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        thread.paths.clearQueues();
        dome.density = c.density;
        solver.lightGroups[0].luminance.fill(0);
        solver.lightGroups[0].xyz.data[1 * 2 + 1] = {};
        PathRecord& r = queuePath(0, {0, 0, 0}, {0, 0, 1}, 3, kMissQueue);
        r.subPixelX = 3;
        r.subPixelY = 2;
        r.previous.pdf = 2.0f;
        r.continuation = 0.5f;
        r.previousMaterialFlags = c.materialFlags;
        ASSERT_TRUE(stageMiss(solver, thread, true)) << c.name;
        EXPECT_NEAR(r.xyz.y, 16 * c.weight, 1e-5) << c.name;
        EXPECT_NEAR(solver.lightGroups[0].luminance.data[2 * 4 + 3], 16 * c.weight, 1e-5) << c.name;
        EXPECT_NEAR(solver.lightGroups[0].xyz.data[1 * 2 + 1].x, 8 * c.weight, 1e-5) << c.name;
    }
}

// Eight render threads trace, pass and end paths over one world at once, each on its own pool and
// its own pixels of the shared background counter and sample images.
TEST_F(KorvelStagesConcurrency, RenderThreadsTraceOneWorld) {
    addGround(-2);
    addSphere({0, 0, 5});
    ASSERT_TRUE(buildNow());
    constexpr uint32 kThreads = 8, kRounds = 20;
    ASSERT_TRUE(solver.backgroundHits.createZero({kThreads * 16, 1}));
    std::vector<std::unique_ptr<Thread>> threads;
    std::vector<std::vector<math::Vec3f>> sampled(kThreads, std::vector<math::Vec3f>(32));
    std::vector<std::vector<float>> sampledWeights(kThreads, std::vector<float>(32));
    for (uint32 t = 0; t < kThreads; ++t) {
        threads.push_back(std::make_unique<Thread>());
        ASSERT_TRUE(threads.back()->paths.create());
        korvelResetPathSlots(threads.back()->paths.records(), nullptr);
        threads.back()->solver = &solver;
    }
    auto run = [&](uint32 t) {
        Thread& own = *threads[t];
        for (uint32 round = 0; round < kRounds; ++round) {
            for (uint16 s = 0; s < 32; ++s) {
                PathRecord& r = own.paths.record(s);
                // Even slots look up at the sphere, odd ones sideways into the dome.
                startClosestHitQuery(r.rayHit, {0, 0, 0},
                                     s % 2 ? float3(1, 0, 0.5f) : float3(0, 0, 1), 1e24f);
                r.vertex = 1;
                r.flags = 0;
                r.wavelengths = &wavelengths;
                r.scatter.direction = float3(1, 0, 0.5f);
                r.scatter.smoothness = 1;
                for (uint32 k = 0; k < 8; ++k) r.scatter.weights[k] = r.throughput[k] = 1;
                r.xyz = {};
                r.subPixelX = uint16(2 * (t * 16 + s / 2));
                r.subPixelY = 0;
                r.outputPixel = &sampled[t][s];
                r.outputWeight = &sampledWeights[t][s];
                r.media.startOutside();
                own.paths.queue(kTraceQueue).push(s);
            }
            // The sphere is hidden from camera rays: the hit stage sends them on past it, so
            // every path ends in the dome.
            while (stageTrace(solver, own, true) || stageMiss(solver, own, true) ||
                   stageHit(solver, own, true)) {
            }
            EXPECT_EQ(own.paths.queue(kFreeQueue).size(), 32u);
            own.paths.clearQueues();
        }
    };
    std::vector<std::thread> running;
    for (uint32 t = 0; t < kThreads; ++t) running.emplace_back(run, t);
    for (std::thread& r : running) r.join();
    for (uint32 t = 0; t < kThreads; ++t)
        for (uint32 s = 0; s < 32; ++s) {
            EXPECT_FLOAT_EQ(sampled[t][s].y, kRounds * 16.0f) << t << " " << s;
            EXPECT_EQ(solver.backgroundHits.data[t * 16 + s / 2], 2.0f * kRounds) << t << " " << s;
        }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
