// The main solver's camera stage: a warp of 16 pixel samples handed out, placed in their pixels
// and started as camera paths on a pinhole camera, beside the 16 bare camera rays of the same
// warp (what the hand-out and the path set-up add to the camera's own work). The trace stage: a
// warp of rays at a million-triangle field sorted into the hit and miss queues, beside bare batch
// queries of the same rays.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/camera/camera_thin_lens.h"
#include "core/engine/engine_scene.h"
#include "core/engine/space_partition.h"
#include "core/sampling/digit_tables.h"
#include "core/shapes/mesh.h"
#include "core/solvers/korvel/halton_mapping.h"
#include "core/solvers/korvel/primary_stage.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_trace.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/placed_world_test_support.h"

namespace qm::vessa::korvel_stages_bench {
namespace {

using korvel::cpu::StageInputs;

constexpr math::Vec2u kSize{256, 256};
constexpr uint32 kPixels = kSize.x * kSize.y;

struct PinholeCamera {
    CameraThinLens camera;
    PinholeCamera() {
        LensSettings settings;
        settings.transform = math::Mat4::translation(0, 0, -1);
        settings.pinhole = true;
        testing::setFilm(camera.sensor(), 0.036f, 0.024f, kSize.x, kSize.y);
        camera.setUp(settings, Projection::perspective);
    }
};

// A production visit of every pixel, eight samples each, that never reaches its target.
struct Stage {
    PinholeCamera pinhole;
    std::unique_ptr<HaltonTables> halton = std::make_unique<HaltonTables>();
    std::vector<WavelengthSet> sets = std::vector<WavelengthSet>(WavelengthSets::kCount);
    Vector2d<uint32> counts;
    Vector2d<math::Vec3f> xyz;
    std::vector<float> luminance = std::vector<float>(4 * kPixels);
    std::vector<uint32> list = std::vector<uint32>(kPixels);
    std::vector<uint8> classes = std::vector<uint8>(kPixels);
    std::vector<uint8> tags = std::vector<uint8>(StageInputs::kTagTableSize);
    std::vector<uint16> tagOffsets = std::vector<uint16>(kPixels);
    StageInputs inputs;
    korvel::cpu::Thread thread;

    Stage() {
        korvel::cpu::setHaltonMapping(*halton, kSize.x, kSize.y);
        buildDigitPermutations(halton->digits, kDigitPermutationSeed);
        counts.resize(kSize);
        xyz.resize(kSize);
        for (uint32 i = 0; i < kPixels; ++i) {
            counts.data[i] = 0;
            list[i] = i;
            tagOffsets[i] = uint16(i);
        }
        for (uint32 i = 0; i < tags.size(); ++i) tags[i] = uint8(i % 8);
        inputs.camera = &pinhole.camera;
        inputs.cameraForward = pinhole.camera.direction();
        inputs.resolution = kSize;
        inputs.phase.phase = 2;
        inputs.targetSamples = 1u << 30;
        inputs.sampleCounts = &counts;
        inputs.pixelList = list.data();
        inputs.pixelListLength = kPixels;
        inputs.noiseClasses = classes.data();
        inputs.wavelengthSets = sets.data();
        inputs.halton = halton.get();
        inputs.tagTable = tags.data();
        inputs.tagOffsets = tagOffsets.data();
        for (float*& image : inputs.luminance) image = luminance.data();
        inputs.luminanceStride = 2 * kSize.x;
        inputs.xyz = &xyz;
        thread.paths.create();
        korvel::cpu::korvelResetPathSlots(thread.paths.records(), halton.get());
        thread.primary.reset(kSize.x);
    }
};

void StagePrimaryWarp(benchmark::State& state) {
    Stage stage;
    korvel::cpu::PathPool& paths = stage.thread.paths;
    for (auto _ : state) {
        if (korvel::cpu::stagePrimary(stage.inputs, stage.thread)) {
            stage.inputs.workCursor = 0;
            continue;
        }
        // The traced paths end at once: their slots are free again.
        korvel::cpu::StageQueue trace = paths.queue(1);
        for (uint32 i = 0; i < trace.size(); ++i) paths.queue(0).push(trace.at(i));
        trace.commit(trace.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StagePrimaryWarp);

void SixteenCameraRays(benchmark::State& state) {
    PinholeCamera pinhole;
    std::vector<WavelengthSet> sets(1);
    float weights[8];
    float3 origin, direction;
    uint32 i = 0;
    for (auto _ : state) {
        for (uint32 e = 0; e < 16; ++e, ++i) {
            const float2 raster(float(i / 8 % kSize.x) + 0.5f, float(i / 8 / kSize.x % kSize.y));
            const float2 lens(float(i * 2654435761u >> 8) * 0x1p-24f, 0.5f);
            benchmark::DoNotOptimize(pinhole.camera.generateRayFloat(
                origin, direction, weights, sets[0].wavelength, raster, lens, i % 8));
            benchmark::DoNotOptimize(direction);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SixteenCameraRays);

// ---- The trace stage on a million triangles, beside bare batch queries of the same rays ----

// A solver over the field and a render thread whose paths each take one of the field's rays:
// both benchmarks copy the same 16 rays into the same records before they trace them.
struct FieldTrace {
    korvel::cpu::Solver solver{false, vessa_sdk::Node(), vessa_sdk::Node()};
    korvel::cpu::Thread thread;
    WavelengthSet set{};
    std::vector<RTCRayHit> rays = testing::raysAtWavyField(1 << 12);
    uint32 next = 0;

    FieldTrace() {
        solver.world = &testing::wavyFieldScene();
        thread.paths.create();
        korvel::cpu::korvelResetPathSlots(thread.paths.records(), nullptr);
        for (uint32 s = 0; s < korvel::cpu::PathPool::kSlots; ++s) {
            korvel::cpu::PathRecord& r = thread.paths.record(s);
            r.vertex = 2;
            r.wavelengths = &set;
            r.media.startOutside();
        }
    }
    bool committed() const {
        return solver.world->spacePartition.flags & SpacePartition::kCommitted;
    }
    // The next 16 rays into slots 0 to 15.
    void load() {
        for (uint16 s = 0; s < korvel::cpu::PathPool::kWarp; ++s, ++next)
            thread.paths.record(s).rayHit = rays[next % rays.size()];
    }
};

void StageTraceMillionTriangles(benchmark::State& state) {
    FieldTrace trace;
    if (!trace.committed()) return state.SkipWithError("the build did not commit");
    korvel::cpu::PathPool& paths = trace.thread.paths;
    for (auto _ : state) {
        paths.clearQueues();
        trace.load();
        for (uint16 s = 0; s < korvel::cpu::PathPool::kWarp; ++s) paths.queue(1).push(s);
        korvel::cpu::stageTrace(trace.solver, trace.thread, false);
    }
    state.SetItemsProcessed(state.iterations() * korvel::cpu::PathPool::kWarp);
}
BENCHMARK(StageTraceMillionTriangles);

void BareBatchMillionTriangles(benchmark::State& state) {
    FieldTrace trace;
    if (!trace.committed()) return state.SkipWithError("the build did not commit");
    RTCRayHit* records[korvel::cpu::PathPool::kWarp];
    for (uint16 s = 0; s < korvel::cpu::PathPool::kWarp; ++s)
        records[s] = &trace.thread.paths.record(s).rayHit;
    const IntersectArguments arguments;
    const RTCScene scene = trace.solver.world->spacePartition.scene;
    for (auto _ : state) {
        trace.load();
        intersectBatch(scene, &arguments, records, korvel::cpu::PathPool::kWarp);
        benchmark::DoNotOptimize(records[0]->hit.geomID);
    }
    state.SetItemsProcessed(state.iterations() * korvel::cpu::PathPool::kWarp);
}
BENCHMARK(BareBatchMillionTriangles);

}  // namespace
}  // namespace qm::vessa::korvel_stages_bench
