// A render thread's path stages over an engine scene placed by hand on the real ray-tracing
// kernel: a solver without settings, one thread's pool, a dome in every environment slot and a
// wavelength set of flat colour rows, so that a test queues hand-made paths and reads where
// they went and what they brought.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/shapes/ground_surface.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/testing/placed_world_test_support.h"

namespace qm::vessa::testing {

using korvel::cpu::PathPool;
using korvel::cpu::PathRecord;
using korvel::cpu::Solver;
using korvel::cpu::StageQueue;
using korvel::cpu::Thread;

// The instance flags that show an instance to every ray type.
inline constexpr uint32 kAllRays = 0x4 | 0x8 | 0x10 | 0x20;

// A dome of one radiance that names a fixed map cell and answers a fixed density for it.
struct FlatDome final : Environment {
    bool isProcedural() const override { return true; }
    uint32 radiance(float (&out)[8], const WavelengthSet&, const float3&) const override {
        for (float& v : out) v = value;
        return cell;
    }
    float directionPdf(uint32) const override { return density; }
    float value = 1;
    uint32 cell = kNoCell;
    float density = -1;
};

struct StageWorld : ::testing::Test {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    SpacePartition& partition = scene->spacePartition;
    Solver solver{false, vessa_sdk::Node(), vessa_sdk::Node()};
    Thread thread;
    WavelengthSet wavelengths{};
    FlatDome dome;  // every slot's environment
    // Where each path's sample goes.
    math::Vec3f pixels[PathPool::kSlots];
    float weights[PathPool::kSlots] = {};
    Vector2d<half3> albedoSums, normalSums;
    const char* deviceConfig = nullptr;

    void SetUp() override {
        scene->embreeDevice = rtcNewDevice(deviceConfig);
        partition.create(scene->embreeDevice);
        ASSERT_TRUE(thread.paths.create());
        korvel::cpu::korvelResetPathSlots(thread.paths.records(), nullptr);
        thread.solver = &solver;
        solver.world = scene.get();
        solver.stages.phase.phase = 1;
        ASSERT_TRUE(albedoSums.resize({256, 8}));
        ASSERT_TRUE(normalSums.resize({256, 8}));
        solver.stages.albedoSums = &albedoSums;
        solver.stages.normalSums = &normalSums;
        for (uint32 k = 0; k < 8; ++k) {
            wavelengths.cmfX[k] = 1;
            wavelengths.cmfY[k] = 2;
            wavelengths.cmfZ[k] = 0.5f;
        }
        for (Environment*& slot : scene->environmentState.environments) slot = &dome;
    }
    void TearDown() override {
        for (Environment*& slot : scene->environmentState.environments) slot = nullptr;
        partition.waitForIdle();
    }

    Instance* addSphere(const float3& centre) { return testing::placeSphere(*scene, centre); }
    void addGround(float height) {
        auto* ground = new GroundSurface;
        ground->height = height;
        scene->surfaces[0] = ground;
        scene->instances[0] = new Instance(0, vessa_sdk::Path(), 0, ground,
                                           placement(1, 1, 1, 0, 0, 0), nullptr, {}, 0);
        partition.groundSurface = ground;
        partition.groundInstance = scene->instances[0];
    }
    void addClipPlane(const float3& point, const float3& normal, bool cameraOnly) {
        *scene->clipPlaneRecords.records.push_back() =
            ClipPlaneRecord{uint8(cameraOnly ? 1 : 0), point, normal};
        partition.clipPlanes = &scene->clipPlaneRecords;
    }
    bool buildNow() {
        partition.build(*scene);
        return testing::waitForBuild(partition) && (partition.flags & SpacePartition::kCommitted);
    }

    // A path in slot `slot` on the ray, with vertex index `vertex`, queued for tracing.
    PathRecord& queuePath(uint16 slot, const float3& origin, const float3& direction,
                          uint8 vertex = 1, uint32 queue = korvel::cpu::kTraceQueue) {
        PathRecord& r = thread.paths.record(slot);
        startClosestHitQuery(r.rayHit, origin, direction, 1e24f);
        r.vertex = vertex;
        r.flags = vertex == 1 ? 0 : 1;
        r.wavelengths = &wavelengths;
        r.scatter.direction = direction;
        r.scatter.smoothness = 1;
        for (uint32 k = 0; k < 8; ++k) r.scatter.weights[k] = r.throughput[k] = 1;
        r.pathSmoothness = -1;
        r.xyz = {};
        r.outputPixel = &pixels[slot];
        r.outputWeight = &weights[slot];
        r.media.startOutside();
        thread.paths.queue(queue).push(slot);
        return r;
    }
    // The slots a queue holds, in order.
    std::vector<uint16> slotsOf(uint32 queue) {
        StageQueue q = thread.paths.queue(queue);
        std::vector<uint16> slots;
        for (uint32 i = 0; i < q.size(); ++i) slots.push_back(q.at(i));
        return slots;
    }
};

}  // namespace qm::vessa::testing
