// One moved instance among 10^5, beside the kernel's own update of one instance in the same run:
// - through the engine's road for a move alone: the scene update's transform-only road told which
//   xform moved, then the space partition the engine core builds and waits for (no render-world
//   build follows a move alone); once inside the world and once at its edge, where the world's
//   measures change and every placement that depends on them follows;
// - as a host moves it: the host sets the xform's matrix while the public engine renders the
//   scene interactively through its own render world (the solver a double), and the edit goes
//   through change tracking, the merge (whose classification raises the geometry flag beside the
//   transforms flag), the world's update and the engine core's start, to the solver's next start
//   after the partition committed;
// - the twin: a top-level scene of 10^5 instances of the same mesh scene, one
//   rtcSetGeometryTransform, rtcCommitGeometry and rtcCommitScene; once with the kernel's default
//   build settings and once with the engine's own (high quality, robust), which its top-level
//   scene always has.
// The road's first move after the instance list changed also files the instances by node, once;
// the partition is waited for in 20 us polls, and the engine core waits for its end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/testing/engine_world_test_support.h"
#include "core/world/bsdf_tables.h"
#include "corelib/log.h"
#include "sdk/api/engine.h"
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

// A cube of side 2 about the origin, which the grid's meshes view.
struct Cube {
    std::vector<float3> corners;
    std::vector<math::Vec4u> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

    Cube() {
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
    }
    // One mesh of the cube placed by kInstances xforms under the scene's world; they join
    // `xforms`.
    vessa_sdk::Node placeGrid(vessa_sdk::Scene sdk, std::vector<vessa_sdk::Node>& xforms) {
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
        return mesh;
    }
};

// The grid translated into the engine scene, its render world built and its space partition
// committed.
struct GridWorld {
    Cube cube;
    ScopedBsdfTableBuilder tables{[] { return true; }};
    vessa_sdk::Scene sdk;
    std::vector<vessa_sdk::Node> xforms;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    bool ready = false;

    GridWorld() {
        sdk.loadDefs("load-core-nodes-only");
        const vessa_sdk::Node world = sdk.world(true);
        const vessa_sdk::Node mesh = cube.placeGrid(sdk, xforms);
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

// ---- The host's move ----

void quiet(void*, LogType, const char*) {}

// The same grid in a host's scene that the public engine renders interactively, through the
// engine's own render world, with doubles of the materials, environments, film and solver.
struct HostGrid {
    Cube cube;
    vessa::testing::EngineWorldDoubles doubles;
    vessa_sdk::Scene host;
    std::vector<vessa_sdk::Node> xforms;
    vessa_sdk::Engine engine;
    bool ready = false;
    bool away = false;

    HostGrid() {
        static int context = 0;
        subscribeLog(&context, &quiet);
        flushStartupMessages();
        host.loadDefs("load-core-nodes-only");
        vessa_sdk::Node settings = host.settings(true);
        vessa_sdk::Node world = host.world(true);
        vessa_sdk::Node cameraXform = host.createNode("xform", "cameraXform");
        cameraXform.parentTo(world);
        setRows(cameraXform, math::Mat4d::translation(0, 0, -50));
        vessa_sdk::Node camera = host.createNode("camera", "camera");
        camera.parentTo(cameraXform);
        camera.input("lens") = host.createNode("thinLens", "lens");
        vessa_sdk::Node sensor = host.createNode("sensor", "sensor");
        sensor.input("size") = math::Vec2d(36, 24);
        camera.input("sensor") = sensor;
        camera.input("resolution") = math::Vec2d(64, 48);
        settings.input("camera") = camera;
        settings.input("beautyPass") = host.createNode("beautyPass", "beauty");
        cube.placeGrid(host, xforms);
        engine.enableInteractiveMode();
        const uint64 starts = doubles.solverStarts();
        ready = engine.loadScene(host) && engine.start() && doubles.startedAfter(starts);
    }
    ~HostGrid() { engine.stop(true, true); }
};

// The host sets the matrix of the xform above one instance, as a drag does: timed from the set to
// the solver's next start, which follows the merge, the world's update and the committed space
// partition. The first move of a render also builds the engine's record of the scene's paths
// and the world's index of instances by node, once.
void OneXformMovedByTheHost(benchmark::State& state) {
    static HostGrid* grid = new HostGrid;  // set up once, kept for the process
    if (!grid->ready) return state.SkipWithError("the host's grid did not render");
    const uint64 moved = kInstances / 2 + kColumns / 2;
    for (auto _ : state) {
        // A value set again is no edit: the move goes back and forth across runs too.
        const bool away = grid->away = !grid->away;
        const uint64 starts = grid->doubles.solverStarts();
        setRows(grid->xforms[moved], gridRows(moved, away ? 0.5 : 0));
        if (!grid->doubles.startedAfter(starts))
            return state.SkipWithError("the render did not start again");
    }
}
BENCHMARK(OneXformMovedByTheHost)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twin: the kernel alone, on a top-level scene of the same instances of the same mesh scene,
// with the kernel's default build settings or with the engine's (high quality, robust).
void moveInTheKernel(benchmark::State& state, bool asTheEngineBuilds) {
    GridWorld& grid = gridWorld();
    if (!grid.ready) return state.SkipWithError("the grid world was not built");
    const Scene& scene = *grid.scene;
    RTCScene topLevel = rtcNewScene(scene.embreeDevice);
    if (asTheEngineBuilds) {
        rtcSetSceneBuildQuality(topLevel, RTC_BUILD_QUALITY_HIGH);
        rtcSetSceneFlags(topLevel, RTC_SCENE_FLAG_ROBUST);
    }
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
void OneMovedInstanceInTheKernel(benchmark::State& state) {
    moveInTheKernel(state, false);
}
BENCHMARK(OneMovedInstanceInTheKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
void OneMovedInstanceInTheKernelAsTheEngineBuilds(benchmark::State& state) {
    moveInTheKernel(state, true);
}
BENCHMARK(OneMovedInstanceInTheKernelAsTheEngineBuilds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace moved_instance_bench
