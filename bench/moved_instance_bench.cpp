// One moved instance among 10^5, beside the kernel's own update of one instance in the same run:
// - through the engine's road for a move alone: the scene update's transform-only road told which
//   xform moved, then the space partition the engine core builds and waits for (no render-world
//   build follows a move alone); once inside the world and once at its edge, where the world's
//   measures change and every placement that depends on them follows;
// - the twin: a top-level scene of 10^5 instances of the same mesh scene, one
//   rtcSetGeometryTransform, rtcCommitGeometry and rtcCommitScene.
// Both top-level scenes are made with the kernel's default build settings, as the engine's is
// after the render-world build released the first one. The road's first move after the instance
// list changed also files the instances by node, once; the partition is waited for in 20 us
// polls (the engine core polls every 10 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/world/bsdf_tables.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace moved_instance_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

constexpr uint64 kInstances = 100000;
constexpr uint64 kColumns = 316;

// Where instance i stands: a grid in the z = 0 plane, cubes of side 2 three units apart.
math::Mat4d gridRows(uint64 i, double shift = 0) {
    return math::Mat4d::translation(3.0 * double(i % kColumns) + shift, 3.0 * double(i / kColumns),
                                    0);
}

void setRows(vessa_sdk::Node xform, const math::Mat4d& rows) {
    vessa_sdk::Input steps = xform["steps"];
    if (steps.inputCount() == 0) steps.appendElement();
    steps[uint64(0)]["xform"].setMat4(rows);
}

bool waitForPartition(const SpacePartition& partition) {
    while (partition.isBuilding()) std::this_thread::sleep_for(std::chrono::microseconds(20));
    return partition.flags & SpacePartition::kCommitted;
}

// One cube mesh placed by kInstances xforms under the world, translated into the engine scene,
// its render world built and its space partition committed.
struct GridWorld {
    std::vector<float3> corners;
    std::vector<math::Vec4u> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    ScopedBsdfTableBuilder tables{[] { return true; }};
    vessa_sdk::Scene sdk;
    std::vector<vessa_sdk::Node> xforms;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    bool ready = false;

    GridWorld() {
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node world = sdk.world(true);
        vessa_sdk::Node mesh = sdk.createNode("mesh", "cube");
        mesh["polygons"].setBuffer(
            BufRef{faces.data(), DataType::Vec4u, faces.size(), 0, 0, false});
        vessa_sdk::Input steps = mesh["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        steps[uint64(0)]["points"].setBuffer(
            BufRef{corners.data(), DataType::Pos3f, corners.size(), 0, 0, false});
        for (uint64 i = 0; i < kInstances; ++i) {
            vessa_sdk::Node xform = sdk.createNode("xform", ("x" + std::to_string(i)).c_str());
            xform.parentTo(world);
            mesh.parentTo(xform);
            setRows(xform, gridRows(i));
            xforms.push_back(xform);
        }
        scene->sdkScene = sdk;
        scene->fullRebuild = false;
        scene->embreeDevice = rtcNewDevice(nullptr);
        vessa_sdk::NodeVector updated, invalid;
        bool success = true;
        Surface* surface = scene->surfaceFor(mesh, updated, success);
        Material* material = nullptr;
        const vessa_sdk::PathVector paths = world.pathsTo(mesh);
        scene->updateSurface(paths[0], invalid, updated, material, success);
        for (const vessa_sdk::Path& path : paths) {
            Instance* instance = scene->createInstance(path, path.hash(), surface,
                                                       math::Mat4d::transpose(path.transform()),
                                                       nullptr, {}, false, false);
            instance->flags |= 0x100;  // visible
        }
        bool structureChanged = false;
        ready = scene->buildRenderWorld(UpdateFlags{UpdateFlag::Geometry}, &structureChanged);
        scene->spacePartition.build(*scene);
        ready = waitForPartition(scene->spacePartition) && ready;
    }
};

GridWorld& gridWorld() {
    static GridWorld* built = new GridWorld;  // set up once for every benchmark here
    return *built;
}

// Moves instance `moved` back and forth by `shift` along x, through the road.
void moveThroughTheRoad(benchmark::State& state, uint64 moved, double shift) {
    GridWorld& grid = gridWorld();
    if (!grid.ready) return state.SkipWithError("the grid world was not built");
    Scene& scene = *grid.scene;
    const vessa_sdk::NodeVector named{grid.xforms[moved]};
    bool away = false;
    for (auto _ : state) {
        state.PauseTiming();
        away = !away;
        setRows(grid.xforms[moved], gridRows(moved, away ? shift : 0));
        state.ResumeTiming();
        UpdateFlags flags{UpdateFlag::Transforms};
        if (!scene.update(&flags, false, named) || !flags.isExactly({UpdateFlag::Transforms}))
            return state.SkipWithError("the move left the transform-only road");
        scene.spacePartition.build(scene);
        if (!waitForPartition(scene.spacePartition))
            return state.SkipWithError("the partition did not commit");
    }
    setRows(grid.xforms[moved], gridRows(moved));
}

void OneMovedInstanceInsideTheWorld(benchmark::State& state) {
    moveThroughTheRoad(state, kInstances / 2 + kColumns / 2, 0.5);
}
BENCHMARK(OneMovedInstanceInsideTheWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

void OneMovedInstanceAtTheWorldsEdge(benchmark::State& state) {
    moveThroughTheRoad(state, kColumns - 1, 5);
}
BENCHMARK(OneMovedInstanceAtTheWorldsEdge)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twin: the kernel alone, on a top-level scene of the same instances of the same mesh scene.
void OneMovedInstanceInTheKernel(benchmark::State& state) {
    GridWorld& grid = gridWorld();
    if (!grid.ready) return state.SkipWithError("the grid world was not built");
    const Scene& scene = *grid.scene;
    RTCScene topLevel = rtcNewScene(scene.embreeDevice);
    std::vector<RTCGeometry> geometries;
    const auto columns = [](const math::Mat4d& rows, float* out) {
        for (int k = 0; k < 16; ++k) out[k] = float(rows.m[k]);  // rows' transpose, column-major
    };
    float placed[16];
    for (uint64 i = 0; i < kInstances; ++i) {
        RTCGeometry geometry = rtcNewGeometry(scene.embreeDevice, RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(
            geometry, scene.instances[Scene::kReservedInstances + i]->surface->embreeScene);
        rtcSetGeometryTimeStepCount(geometry, 1);
        columns(gridRows(i), placed);
        rtcSetGeometryTransform(geometry, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, placed);
        rtcCommitGeometry(geometry);
        rtcAttachGeometryByID(topLevel, geometry, uint32(i));
        geometries.push_back(geometry);
    }
    rtcCommitScene(topLevel);
    const uint64 moved = kInstances / 2 + kColumns / 2;
    bool away = false;
    for (auto _ : state) {
        away = !away;
        columns(gridRows(moved, away ? 0.5 : 0), placed);
        rtcSetGeometryTransform(geometries[moved], 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, placed);
        rtcCommitGeometry(geometries[moved]);
        rtcCommitScene(topLevel);
    }
    for (RTCGeometry geometry : geometries) rtcReleaseGeometry(geometry);
    rtcReleaseScene(topLevel);
}
BENCHMARK(OneMovedInstanceInTheKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace moved_instance_bench
