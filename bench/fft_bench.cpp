// The 2-D forward transforms beside FFTW's single-precision plans (FFTW_ESTIMATE, one thread),
// in place on 1024^2 and 4096^2 images, in one run:
// - fft2d forward (complex) on one worker, and on one worker per processor, beside FFTW's
//   complex-to-complex plan;
// - fft2dForward (real input, the full spectrum) on one worker beside FFTW's real-to-complex
//   plan (which gives only the non-redundant half).
// Each iteration starts from the same texels (restored outside the timing): repeated forward
// transforms would shrink them into denormals.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>

#include "core/image/fft.h"

namespace fft_bench {
namespace {

using qm::uint32;
using qm::vessa::Complex;
using qm::vessa::Vector2d;

Vector2d<Complex> noise(uint32 side) {
    std::mt19937 random(side);
    std::uniform_real_distribution<float> value(-1, 1);
    Vector2d<Complex> image;
    image.resize({side, side});
    for (qm::uint64 i = 0; i < image.elementCount(); ++i)
        image.data[i] = {value(random), value(random)};
    return image;
}

void restore(void* target, const Vector2d<Complex>& source) {
    std::memcpy(target, source.data, source.elementCount() * sizeof(Complex));
}

// Ours; threads 0 is one per processor.
template <bool realInput>
void BM_Fft2dForward(benchmark::State& state) {
    const uint32 side = uint32(state.range(0)), threads = uint32(state.range(1));
    const Vector2d<Complex> source = noise(side);
    Vector2d<Complex> image = noise(side);
    for (auto _ : state) {
        state.PauseTiming();
        restore(image.data, source);
        state.ResumeTiming();
        const bool done = realInput
                              ? qm::vessa::fft2dForward(image, threads)
                              : qm::vessa::fft2d(image, qm::vessa::FftDirection::Forward, threads);
        if (!done) state.SkipWithError("transform refused");
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK_TEMPLATE(BM_Fft2dForward, false)
    ->ArgNames({"side", "threads"})
    ->Args({1024, 1})
    ->Args({4096, 1})
    ->Args({1024, 0})
    ->Args({4096, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Fft2dForward, true)
    ->ArgNames({"side", "threads"})
    ->Args({1024, 1})
    ->Args({4096, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// FFTW on one thread, in place like ours.
void BM_FftwComplexForward(benchmark::State& state) {
    const int side = int(state.range(0));
    const Vector2d<Complex> source = noise(uint32(side));
    auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * side * side));
    const fftwf_plan plan = fftwf_plan_dft_2d(side, side, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        state.PauseTiming();
        restore(data, source);
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}
BENCHMARK(BM_FftwComplexForward)
    ->ArgName("side")
    ->Arg(1024)
    ->Arg(4096)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The real-input plan writes its half spectrum over the padded rows of its input.
void BM_FftwRealForward(benchmark::State& state) {
    const int side = int(state.range(0)), padded = 2 * (side / 2 + 1);
    const Vector2d<Complex> source = noise(uint32(side));
    auto* data = static_cast<float*>(fftwf_malloc(sizeof(float) * padded * side));
    const fftwf_plan plan = fftwf_plan_dft_r2c_2d(
        side, side, data, reinterpret_cast<fftwf_complex*>(data), FFTW_ESTIMATE);
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) data[x + y * padded] = source.data[x + y * side].re;
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}
BENCHMARK(BM_FftwRealForward)
    ->ArgName("side")
    ->Arg(1024)
    ->Arg(4096)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fft_bench
