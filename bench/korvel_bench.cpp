// The main solver's per-pixel and per-vertex work beside its twins, in one run:
// - one update of the sensor-noise tracker over a 1920 x 1080 alive list (every pixel sampled,
//   noisy, so that no pixel parks and every update does the same work) beside one pass over the
//   same pixels on the same pool that does only the display mapping the noise is measured in:
//   the three colours of a pixel tone-mapped, limited to the RGB cube and taken to CAM16-UCS;
// - Russian roulette's survival probability beside the plain maximum of the throughputs,
//   floored and capped as the roulette ends, over the same throughputs;
// - one iteration of 8 render threads, woken and waited for through waitForWork with a job that
//   does nothing, beside oneTBB's parallel_for over 8 empty tasks on as many threads
//   (BM_TbbParallelForEmptyTasks of threads_bench.cpp, in the same program);
// - the preparation of a 1920 x 1080 render after one of another resolution (images, tables,
//   preview levels, cell grid, sample image) beside filling the level map alone;
// - the medium stack's classification and crossing at each hit of a path that enters fog, a
//   glass within it, and leaves both (a standard glass and a volumetric fog of a real scene),
//   beside copying the stack record once per hit, the least a path slot's media cost to move;
// - one iteration of the main loop without a refresh (the iteration counter cleared, 8 render
//   threads woken and waited for with stages that do nothing, the owner's requests looked at,
//   the phase stepped) beside the same oneTBB twin;
// - the merge of the eight 2x batch luminance images of a 1920 x 1080 render into the combined
//   luminance beside a plain sum of the same images on the same pool, both in bands of rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/engine/path_instances.h"
#include "core/materials/material_std.h"
#include "core/materials/material_volumetric.h"
#include "core/sampling/colour_appearance.h"
#include "core/sampling/colour_spaces.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/medium_stack.h"
#include "core/solvers/korvel/sensor_noise.h"
#include "core/solvers/korvel/solver.h"
#include "core/world/instance.h"
#include "sdk/api/scene_handle.h"

namespace korvel_bench {
namespace {

using qm::uint32;
using qm::uint64;
using qm::math::Vec3f;
using qm::vessa::ImageFloat;
using qm::vessa::ImageFloat3;
using qm::vessa::Vector2d;
using qm::vessa::korvel::cpu::Solver;
using qm::vessa::korvel::cpu::guiding::RegionPool;
using qm::vessa::korvel::cpu::guiding::SensorNoise;

constexpr uint32 kWidth = 1920, kHeight = 1080;

// A tone mapper of the usual cost: the luminance compressed, the chromaticity kept.
struct Compress {
    Vec3f operator()(const Vec3f& xyz) const { return xyz * (1.0f / (1.0f + xyz.y)); }
};

// A 1080p render after a few iterations: random colours, eight batch images with random
// luminances, 8 samples in every pixel.
struct Render {
    ImageFloat3 colour;
    ImageFloat batches[8];
    Vector2d<uint32> counts;
    qm::vessa::Vector<uint32> alive;

    Render() {
        std::mt19937 random(1080);
        std::uniform_real_distribution<float> value(0.02f, 0.9f);
        colour.resize({kWidth, kHeight});
        counts.resize({kWidth, kHeight});
        for (uint64 i = 0; i < colour.elementCount(); ++i) {
            colour.data[i] = Vec3f(value(random), value(random), value(random));
            counts.data[i] = 8;
        }
        for (ImageFloat& batch : batches) {
            batch.create({kWidth * 2, kHeight * 2});
            for (uint64 i = 0; i < batch.elementCount(); ++i) batch.data[i] = value(random);
        }
        alive.create(uint64(kWidth) * kHeight);
        for (uint32 p = 0; p < kWidth * kHeight; ++p) alive[p] = p;
    }
};

const Render& render() {
    static const Render made;
    return made;
}

RegionPool& pool() {
    static RegionPool workers;
    static const bool started = workers.start();
    (void)started;
    return workers;
}

void BM_SensorNoiseUpdate1080p(benchmark::State& state) {
    const Render& r = render();
    SensorNoise noise;
    if (!noise.reset({kWidth, kHeight}, {0, 0}, {kWidth, kHeight})) state.SkipWithError("reset");
    noise.levelThreshold = 0;  // every pixel noisy: none parks, each update alike
    noise.maxSamples = 1u << 30;
    qm::vessa::Vector<uint32> alive;
    alive.create(r.alive.size());
    std::copy(r.alive.begin(), r.alive.end(), alive.begin());
    for (auto _ : state) {
        if (!noise.update(pool(), alive, r.colour, r.batches, r.counts, Compress(), 1.0f))
            state.SkipWithError("update failed");
        benchmark::DoNotOptimize(noise.meanNoise);
    }
    if (alive.size() != r.alive.size()) state.SkipWithError("pixels were parked");
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_SensorNoiseUpdate1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

Vec3f displayedUcs(const Vec3f& xyz) {
    const Vec3f rgb = qm::vessa::xyzToRgb(Compress()(xyz));
    const Vec3f shown(std::clamp(rgb.x, 0.0f, 1.0f), std::clamp(rgb.y, 0.0f, 1.0f),
                      std::clamp(rgb.z, 0.0f, 1.0f));
    return qm::vessa::ciecam02Forward(qm::vessa::rgbToXyz(shown), nullptr);
}

void BM_DisplayMappingOnly1080p(benchmark::State& state) {
    const Render& r = render();
    std::vector<float> sink(r.alive.size());
    for (auto _ : state) {
        pool().runRange(uint32(r.alive.size()), [&](qm::vessa::ThreadRegion& worker) {
            worker.forEachItem([&](uint32 entry) {
                const Vec3f& xyz = r.colour.data[r.alive[entry]];
                const Vec3f low = displayedUcs(xyz * 0.8f);
                const Vec3f middle = displayedUcs(xyz);
                const Vec3f high = displayedUcs(xyz * 1.2f);
                sink[entry] = low.x + middle.y + high.z;
            });
        });
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DisplayMappingOnly1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr uint32 kVertices = 4096;

// Throughputs below 1 (the roulette's working range) with hints on both sides of 0.73.
struct Vertices {
    float throughput[kVertices][8];
    float hint[kVertices];
    qm::uint8 depth[kVertices];

    Vertices() {
        std::mt19937 random(8);
        std::uniform_real_distribution<float> value(0.0f, 0.99f);
        for (uint32 i = 0; i < kVertices; ++i) {
            for (float& t : throughput[i]) t = value(random);
            hint[i] = value(random);
            depth[i] = qm::uint8(4 + i % 12);
        }
    }
};

const Vertices& vertices() {
    static const Vertices made;
    return made;
}

void BM_SurvivalProbability(benchmark::State& state) {
    const Vertices& v = vertices();
    for (auto _ : state) {
        float sum = 0;
        for (uint32 i = 0; i < kVertices; ++i)
            sum += Solver::survivalProbability(v.throughput[i], v.hint[i], 1.0f, v.depth[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SurvivalProbability);

void BM_PlainThroughputMaximum(benchmark::State& state) {
    const Vertices& v = vertices();
    for (auto _ : state) {
        float sum = 0;
        for (uint32 i = 0; i < kVertices; ++i) {
            const float m = *std::max_element(v.throughput[i], v.throughput[i] + 8);
            sum += std::min(std::max(m, 0.49f), 0.99f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainThroughputMaximum);

// A solver of a scene's beauty pass, not owned: the preparation reads nothing of an owner.
struct PassSolver {
    qm::vessa_sdk::Scene scene;
    std::unique_ptr<Solver> solver;

    PassSolver() {
        scene.loadDefs(qm::String());
        solver =
            std::make_unique<Solver>(false, scene.settings(true), scene.createNode("beautyPass"));
    }
    static qm::vessa::korvel::cpu::FrameSetup frame(uint32 width, uint32 height, uint32 threads) {
        qm::vessa::korvel::cpu::FrameSetup f;
        f.resolution = f.regionSize = {width, height};
        f.threadCount = threads;
        return f;
    }
};

void BM_KorvelRenderThreadsWakeAndWait(benchmark::State& state) {
    PassSolver pass;
    Solver& solver = *pass.solver;
    if (!solver.prepare(PassSolver::frame(8, 8, 8))) state.SkipWithError("prepare");
    const auto job = [](qm::vessa::korvel::cpu::Thread& thread) {
        while (thread.waitForWork()) {
        }
    };
    solver.runIteration(job);
    for (auto _ : state)
        if (!solver.runIteration(job)) state.SkipWithError("iteration");
}
BENCHMARK(BM_KorvelRenderThreadsWakeAndWait)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_KorvelPrepare1080p(benchmark::State& state) {
    PassSolver pass;
    Solver& solver = *pass.solver;
    for (auto _ : state) {
        state.PauseTiming();
        const bool small = solver.prepare(PassSolver::frame(8, 8, 1));
        state.ResumeTiming();
        if (!small || !solver.prepare(PassSolver::frame(kWidth, kHeight, 1)))
            state.SkipWithError("prepare");
    }
}
BENCHMARK(BM_KorvelPrepare1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LevelMapFill1080p(benchmark::State& state) {
    Vector2d<qm::int32> map;
    for (auto _ : state) {
        state.PauseTiming();
        map.free();
        state.ResumeTiming();
        if (!map.resize({kWidth, kHeight})) state.SkipWithError("resize");
        std::fill_n(map.data, map.elementCount(), -1);
        benchmark::DoNotOptimize(map.data);
    }
}
BENCHMARK(BM_LevelMapFill1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

// A glass inside a fog volume, and the four hits of a path through both.
struct GlassInFog {
    static constexpr int kHits = 4;

    qm::vessa_sdk::Scene scene;
    std::unique_ptr<qm::vessa::MaterialStd> glass;
    std::unique_ptr<qm::vessa::MaterialVolumetric> fog;
    std::unique_ptr<qm::vessa::Instance> glassObject, fogObject;
    float glassIndices[8] = {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f};
    float fogIndices[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    qm::vessa::MediumHit hits[kHits];

    GlassInFog() {
        scene.loadDefs("load-core-nodes-only");
        qm::vessa_sdk::Node glassNode = scene.createNode("dielectric");
        glassNode.input("priority").setInt(0);
        glass = std::make_unique<qm::vessa::MaterialStd>(glassNode);
        fog =
            std::make_unique<qm::vessa::MaterialVolumetric>(scene.createNode("volumetricMaterial"));
        glass->prepare();
        fog->prepare();
        const auto place = [](qm::vessa::Material* material, uint32 index) {
            return std::make_unique<qm::vessa::Instance>(
                index, qm::vessa_sdk::Path(), 0, nullptr, qm::math::Mat4d::scale(1, 1, 1), material,
                qm::vessa::PartMaterialMap(), qm::vessa::readRenderFlags({}, 1, false));
        };
        fogObject = place(fog.get(), 0);
        glassObject = place(glass.get(), 1);
        const qm::vessa::Instance* order[kHits] = {fogObject.get(), glassObject.get(),
                                                   glassObject.get(), fogObject.get()};
        for (int k = 0; k < kHits; ++k) {
            hits[k].instance = order[k];
            hits[k].material = order[k]->material;
            hits[k].interfaceIndices = order[k] == glassObject.get() ? glassIndices : fogIndices;
        }
    }
};

void BM_MediumStackPerHit(benchmark::State& state) {
    GlassInFog path;
    qm::vessa::MediumStack media{};
    media.startOutside();
    float extinction[8] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    const qm::vessa::MediumSource source{extinction, extinction, 0, 3};
    for (auto _ : state) {
        for (qm::vessa::MediumHit hit : path.hits) {
            if (media.classifyHit(hit)) media.crossSurface(hit, source);
        }
        benchmark::DoNotOptimize(media.current);
    }
    if (media.current != 0) state.SkipWithError("the path did not end outside");
    state.SetItemsProcessed(state.iterations() * GlassInFog::kHits);
}
BENCHMARK(BM_MediumStackPerHit);

void BM_MediumStackCopyPerHit(benchmark::State& state) {
    qm::vessa::MediumStack from{}, to{};
    from.startOutside();
    benchmark::DoNotOptimize(&to);
    for (auto _ : state) {
        for (int k = 0; k < GlassInFog::kHits; ++k) {
            benchmark::DoNotOptimize(&from);
            to = from;
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * GlassInFog::kHits);
}
BENCHMARK(BM_MediumStackCopyPerHit);

// The least owner a render's loop reads: its request flags and image mutex.
class LoopOwner final : public qm::vessa::SolverOld {
public:
    explicit LoopOwner(qm::vessa_sdk::Node pass) : SolverOld(std::move(pass)) {}
    bool supportsVsi() const override { return false; }
    bool setOptionHook(const qm::vessa::SolverOption&) override { return false; }
    void setThreadCount(uint32 count) override { threadCount = count; }
    void start() override {}
};

void BM_KorvelLoopIterationEmptyStages(benchmark::State& state) {
    PassSolver pass;
    Solver& solver = *pass.solver;
    LoopOwner owner(solver.pass);
    solver.owner = &owner;
    if (!solver.prepare(PassSolver::frame(8, 8, 8))) state.SkipWithError("prepare");
    const auto job = [](qm::vessa::korvel::cpu::Thread& thread) {
        while (thread.waitForWork()) {
        }
    };
    solver.runIteration(job);
    solver.production.state = qm::vessa::korvel::cpu::ProductionState::kConverging;
    for (auto _ : state) {
        solver.iterationSamples = 0;
        if (!solver.runIteration(job)) state.SkipWithError("iteration");
        solver.serviceImageRequests();
        solver.production.step();
    }
}
BENCHMARK(BM_KorvelLoopIterationEmptyStages)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A prepared 1080p solver whose batches and sample counts hold a few iterations' worth.
struct MergedRender : PassSolver {
    MergedRender() {
        if (!solver->prepare(frame(kWidth, kHeight, 1))) return;
        std::mt19937 random(8);
        std::uniform_real_distribution<float> value(0.0f, 2.0f);
        for (ImageFloat& batch : solver->batchLuminance)
            for (uint64 i = 0; i < batch.elementCount(); ++i) batch.data[i] = value(random);
        std::fill_n(solver->sampleImage.sampleCounts.data,
                    solver->sampleImage.sampleCounts.elementCount(), 24u);
        ready = true;
    }
    bool ready = false;
};

void BM_KorvelMergeIlluminances1080p(benchmark::State& state) {
    MergedRender render;
    if (!render.ready) state.SkipWithError("prepare");
    Solver& solver = *render.solver;
    RegionPool& pool = solver.sampleImage.pool();
    for (auto _ : state) {
        solver.mergeIlluminances(pool);
        benchmark::DoNotOptimize(solver.combinedLuminance.data);
    }
}
BENCHMARK(BM_KorvelMergeIlluminances1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainBatchSum1080p(benchmark::State& state) {
    MergedRender render;
    if (!render.ready) state.SkipWithError("prepare");
    Solver& solver = *render.solver;
    RegionPool& pool = solver.sampleImage.pool();
    ImageFloat& out = solver.combinedLuminance;
    const ImageFloat* batches = solver.batchLuminance;
    for (auto _ : state) {
        pool.runRegion(0, 0, out.width, out.height, true, [&](qm::vessa::ThreadRegion& worker) {
            worker.forEachPixel([&](uint32 x, uint32 y) {
                const uint32 at = y * out.width + x;
                float sum = 0;
                for (int b = 0; b < 8; ++b) sum += batches[b].data[at];
                out.data[at] = sum;
            });
        });
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_PlainBatchSum1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel_bench
