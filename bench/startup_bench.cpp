// Process start: a program that links the shared library beside one that links nothing, each
// spawned and waited for; and a program's first image read (which loads the image module) beside
// the same program started without reading.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/spawn_support.h"
#include "sdk/colour/image_io.h"

namespace startup_bench {
namespace {

// Wall time per start, and the child's own processor time (user and system) as a counter, which
// a loaded machine changes far less.
void runEach(benchmark::State& state, const std::string& program,
             const std::vector<std::string>& arguments = {}) {
    double cpu = 0;
    for (auto _ : state) {
        if (!bench_support::runProgram(program, arguments, cpu)) {
            state.SkipWithError(("failed to run " + program).c_str());
            return;
        }
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3 / double(state.iterations()));
}

void BM_StartProgramLinkingNothing(benchmark::State& state) {
    runEach(state, VESSA_BENCH_EMPTY_PROGRAM);
}
BENCHMARK(BM_StartProgramLinkingNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartProgramLinkingTheSdk(benchmark::State& state) {
    runEach(state, VESSA_BENCH_SDK_PROGRAM);
}
BENCHMARK(BM_StartProgramLinkingTheSdk)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 256 x 256 RGBA PNG, written once through the image module of this process into a folder of
// its own, removed at exit; `file` is empty when it cannot be written.
struct SampleImage {
    std::string folder = (std::filesystem::temp_directory_path() / "vessa-bench-XXXXXX").string();
    std::string file;

    SampleImage() {
        if (!mkdtemp(folder.data())) return;
        std::vector<unsigned char> pixels(256 * 256 * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
        const std::string path = folder + "/sample.png";
        const qm::vessa_sdk::impl::ImageIo* io = qm::vessa_sdk::impl::imageIo();
        std::string error;
        if (io && io->writeImage(
                      path.c_str(),
                      {pixels.data(), 256, 256, 4, qm::vessa_sdk::impl::PixelType::UInt8}, error))
            file = path;
    }
    ~SampleImage() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const std::string& samplePng() {
    static const SampleImage sample;
    return sample.file;
}

void BM_StartProgramOfTheObjects(benchmark::State& state) {
    runEach(state, VESSA_BENCH_IMAGE_READ_PROGRAM);
}
BENCHMARK(BM_StartProgramOfTheObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstImageReadInAFreshProcess(benchmark::State& state) {
    if (samplePng().empty()) {
        state.SkipWithError("no image module to write the sample with");
        return;
    }
    runEach(state, VESSA_BENCH_IMAGE_READ_PROGRAM, {samplePng()});
}
BENCHMARK(BM_FirstImageReadInAFreshProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace startup_bench
