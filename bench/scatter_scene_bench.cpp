// A production-sized scene of scattered instances: the world holds groups of transforms, each
// transform placing one of a few small meshes. Built through the public handles, written in the
// text and the binary form and read back, each step timed on its own (wall clock, one core).
// peak_MiB is the process's peak resident size when the step ends. The smoke run builds the
// 10^3 scene only.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdk/testing/scatter_scene_test_support.h"
#include "sdk/values/block_pool.h"
#include "sdk/values/page_memory.h"

namespace scatter_scene_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using vessa_sdk::testing::scatterScene;

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string scenePath(const char* extension) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/vessa-scatter-bench-" +
           std::to_string(::getpid()) + extension;
}

void report(benchmark::State& state, const Scene& scene) {
    state.counters["nodes"] = double(scene.nodeCount());
    state.counters["peak_MiB"] = peakMiB();
}

void BM_ScatterSceneBuild(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene = scatterScene(state.range(0));
        state.PauseTiming();
        report(state, scene);
        scene = Scene();
        state.ResumeTiming();
    }
}

// Writing, then reading into a fresh scene of the built-in types, in the form of `extension`.
void writeAndRead(benchmark::State& state, const char* extension, bool reading) {
    const std::string path = scenePath(extension);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = scatterScene(state.range(0));
        if (reading) {
            if (!scene.write(path.c_str())) state.SkipWithError("write failed");
            scene = vessa_sdk::testing::coreNodesScene();
        }
        state.ResumeTiming();
        const bool done = reading ? !scene.read(path.c_str()).isNull() : scene.write(path.c_str());
        state.PauseTiming();
        if (!done) state.SkipWithError(reading ? "read failed" : "write failed");
        report(state, scene);
        scene = Scene();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}

void BM_ScatterSceneWriteText(benchmark::State& state) {
    writeAndRead(state, ".vsa", false);
}
void BM_ScatterSceneReadText(benchmark::State& state) {
    writeAndRead(state, ".vsa", true);
}
void BM_ScatterSceneWriteBinary(benchmark::State& state) {
    writeAndRead(state, ".vsx", false);
}
void BM_ScatterSceneReadBinary(benchmark::State& state) {
    writeAndRead(state, ".vsx", true);
}

// Heap bytes held after the scene is built, beside those held after it is written in either
// form: a write only reads the scene, so it must leave the scene's size as it was.
void BM_ScatterSceneBytesAfterWrites(benchmark::State& state) {
    // The scene's nodes and inputs come from pools beside the heap, its name table's large
    // arrays from pages, and the allocator maps its own large blocks apart from its heap.
    const auto heapBytes = [] {
        const auto heap = mallinfo2();
        return double(heap.uordblks + heap.hblkhd + vessa_sdk::impl::pooledBytesInUse() +
                      vessa_sdk::impl::PageBlock::bytesHeld());
    };
    const std::string text = scenePath(".vsa"), binary = scenePath(".vsx");
    for (auto _ : state) {
        const double before = heapBytes();
        Scene scene = scatterScene(state.range(0));
        state.counters["bytes_built"] = heapBytes() - before;
        if (!scene.write(text.c_str()) || !scene.write(binary.c_str()))
            state.SkipWithError("write failed");
        state.counters["bytes_written"] = heapBytes() - before;
    }
    std::remove(text.c_str());
    std::remove(binary.c_str());
}
BENCHMARK(BM_ScatterSceneBytesAfterWrites)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void scatterSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(BM_ScatterSceneBuild)->Apply(scatterSizes);
BENCHMARK(BM_ScatterSceneWriteText)->Apply(scatterSizes);
BENCHMARK(BM_ScatterSceneReadText)->Apply(scatterSizes);
BENCHMARK(BM_ScatterSceneWriteBinary)->Apply(scatterSizes);
BENCHMARK(BM_ScatterSceneReadBinary)->Apply(scatterSizes);

}  // namespace
}  // namespace scatter_scene_bench
