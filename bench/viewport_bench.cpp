// The viewport's pick of a pixel through the public engine, over a million-triangle grid the
// engine's own render world holds, beside one bare query of the space partition along the same
// pixel rays: the engine's lock, the camera's ray and the handle wrapping are what it adds.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/testing/engine_world_test_support.h"
#include "core/testing/mesh_node_test_support.h"
#include "sdk/api/engine.h"
#include "sdk/api/input_handle.h"

namespace viewport_bench {
namespace {

using namespace qm;
using qm::vessa::float3;

constexpr uint32 kCells = 708;  // 2 * 708^2 = 1,002,528 triangles
constexpr int kWidth = 64, kHeight = 48;

// A camera two units before the grid [-1, 1]^2 at z = 0, rendered interactively by an engine
// with the engine's own render world.
struct PickScene {
    // Members are destroyed in reverse order of declaration, so the engine goes first, before the
    // point and index arrays, the host scene and the doubles it was set up with. Keep the engine
    // below them.
    vessa::testing::EngineWorldDoubles doubles;
    vessa_sdk::Scene host;
    std::vector<math::Vec4u> quads;
    std::vector<float3> points;
    vessa_sdk::Engine engine;
    // True only when loading, starting and the wait for the solver all succeeded. Both benchmarks
    // check it before they touch the engine.
    bool ready = false;

    PickScene() {
        host.loadDefs("load-core-nodes-only");
        vessa_sdk::Node world = host.world(true);
        vessa_sdk::Node cameraXform = host.createNode("xform", "cameraXform");
        cameraXform.parentTo(world);
        vessa_sdk::Input steps = cameraXform.input("steps");
        // The steps array may come empty, and the next line writes to element 0, so one is
        // appended when there is none. The grid's steps are treated the same way below.
        if (steps.inputCount() == 0) steps.appendElement();
        steps.input(uint64(0)).input("xform").setMat4(math::Mat4d::translation(0, 0, -2));
        vessa_sdk::Node camera = host.createNode("camera", "camera");
        camera.parentTo(cameraXform);
        camera.input("lens") = host.createNode("thinLens", "lens");
        camera.input("resolution") = math::Vec2d(kWidth, kHeight);
        vessa_sdk::Node sensor = host.createNode("sensor", "sensor");
        sensor.input("size") = math::Vec2d(36, 24);
        camera.input("sensor") = sensor;
        vessa_sdk::Node settings = host.settings(true);
        settings.input("camera") = camera;
        settings.input("beautyPass") = host.createNode("beautyPass", "beauty");
        const uint32 n = kCells + 1;
        // Points go row by row, so point (i, j) has index i * n + j, with n = 709 points for 708
        // cells. Column j = 0 lies at x = -1, j = 354 at 0 and j = 708 at 1.
        for (uint32 i = 0; i < n; ++i)
            for (uint32 j = 0; j < n; ++j)
                points.emplace_back(2.0f * float(j) / kCells - 1, 2.0f * float(i) / kCells - 1, 0);
        for (uint32 i = 0; i < kCells; ++i)
            for (uint32 j = 0; j < kCells; ++j) {
                const uint32 a = i * n + j;
                // The corners go round the cell, not across it: the first cell gives 0, 1, 710,
                // 709.
                quads.emplace_back(a, a + 1, a + n + 1, a + n);
            }
        vessa_sdk::Node grid = host.createNode("mesh", "grid");
        grid.parentTo(world);
        vessa::testing::MeshNodeScene::view(grid.input("polygons"), quads, DataType::Vec4u);
        vessa_sdk::Input gridSteps = grid.input("steps");
        if (gridSteps.inputCount() == 0) gridSteps.appendElement();
        vessa::testing::MeshNodeScene::view(gridSteps.input(uint64(0)).input("points"), points,
                                            DataType::Pos3f);
        engine.enableInteractiveMode();
        // The count of starts is read before the engine starts, so that startedAfter can tell this
        // start from earlier ones. The chain stops at the first failure: a scene that does not
        // load is neither started nor waited for.
        const uint64 starts = doubles.solverStarts();
        ready = engine.loadScene(host) && engine.start() && doubles.startedAfter(starts);
    }
    ~PickScene() { engine.stop(true, true); }
};

PickScene& scene() {
    // Built on the first call and shared by both benchmarks, so the grid is made once and outside
    // their timed loops. The object is never deleted, so nothing is torn down while statics are
    // destroyed at exit.
    static PickScene* made = new PickScene;
    return *made;
}

void BM_PickCameraDistance(benchmark::State& state) {
    PickScene& s = scene();
    if (!s.ready) return state.SkipWithError("the engine did not start");
    int pixel = 0, hits = 0;
    for (auto _ : state) {
        // Walks the image row by row and starts again after 64 * 48 = 3072 picks: pixel 100 is x =
        // 36, y = 1, and pixel 3072 is (0, 0) again.
        const float t = s.engine.pickCameraDistance(pixel % kWidth, pixel / kWidth % kHeight);
        hits += t > 0;
        ++pixel;
    }
    // The share of picks that returned a positive distance, between 0 and 1, shown beside the
    // time.
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_PickCameraDistance);

void BM_BarePartitionQuery(benchmark::State& state) {
    PickScene& s = scene();
    if (!s.ready) return state.SkipWithError("the engine did not start");
    // The rays are made before the timed loop, in the same row order as the picks, so the loop
    // times the query without the making of its ray. A pixel for which the engine gives no ray is
    // left out.
    std::vector<vessa::Ray> rays;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            math::Vec3f o, d;
            if (!s.engine.generateRay(o, d, x, y)) continue;
            rays.push_back({vessa::double3(o.x, o.y, o.z), vessa::double3(d.x, d.y, d.z)});
        }
    const vessa::SpacePartition& partition = s.doubles.scene().spacePartition;
    uint64 k = 0;
    for (auto _ : state) {
        // A fresh hit for each query, with t set far away again, so that the distance found for
        // one ray does not carry over to the next.
        vessa::RayHit hit;
        hit.t = 1.0e24;
        partition.intersect(hit, rays[k++ % rays.size()], 0.0f, false);
        benchmark::DoNotOptimize(hit.t);
    }
}
BENCHMARK(BM_BarePartitionQuery);

}  // namespace
}  // namespace viewport_bench
