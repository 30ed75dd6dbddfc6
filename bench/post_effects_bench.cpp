// The post effects beside the bare work they are built on, in one run, on 3 threads:
// - bloom of three 1920 x 1080 planes (mask, three FFT convolutions on the kernel's 8192^2
//   canvas, the glare added) beside three plain convolveFft calls with the same kernel
//   spectrum on the same planes; target: bloom within 1.5 x its twin;
// - the diffraction kernels of a 50 mm lens at f/8 on a 36 x 24 mm sensor for a 960 x 540
//   image (the 8192^2 aperture map rasterised, its spectrum, the 32-wavelength kernels and their
//   spectra) beside the forward transforms that build does, alone: the map's at 8192^2 and the
//   three kernels' canvases; target: the build within 1.5 x its transforms.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/camera_bench_support.h"
#include "core/image/fft.h"
#include "core/image/image_gen_state.h"
#include "core/image/tonemapping.h"
#include "corelib/log.h"

namespace post_effects_bench {
namespace {

using qm::uint32;
using qm::vessa::ImageFloat;
using qm::vessa::ImageGenState;

constexpr uint32 kThreads = 3;

void quietLog() {
    static const bool quiet = [] {
        static int context = 0;
        qm::subscribeLog(&context, [](void*, qm::LogType, const char*) {});
        qm::flushStartupMessages();
        return true;
    }();
    benchmark::DoNotOptimize(quiet);
}

// Dim noise with a few bright lights, as a night scene gives bloom.
struct Planes {
    ImageFloat planes[3];
    explicit Planes(qm::math::Vec2u size) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> dim(0, 0.5f);
        for (ImageFloat& plane : planes) {
            plane.create(size);
            for (qm::uint64 i = 0; i < plane.elementCount(); ++i) plane.data[i] = dim(random);
            for (uint32 k = 0; k < 64; ++k) plane.at(k * 29 % size.x, k * 17 % size.y) = 50;
        }
    }
    void restore(ImageFloat (&target)[3]) const {
        for (int i = 0; i < 3; ++i) target[i].assign(planes[i]);
    }
};

const qm::math::Vec2u k1080p{1920, 1080};

// The state holds no scene: bloom reads the definitions' amounts ("uniform" 0.5).
ImageGenState& bloomState() {
    static ImageGenState* state = [] {
        auto* made = new ImageGenState;
        made->initBloom(k1080p, kThreads);
        made->bloomInitialised = true;
        made->bloomReady = true;
        return made;
    }();
    return *state;
}

void BM_Bloom1080p(benchmark::State& state) {
    quietLog();
    const Planes source(k1080p);
    ImageFloat planes[3];
    qm::vessa::Reinhard toneMapper;
    ImageGenState& bloom = bloomState();
    if (bloom.bloomKernels.kernels[1].spectrum.isEmpty())
        return state.SkipWithError("no bloom kernel");
    for (auto _ : state) {
        state.PauseTiming();
        source.restore(planes);
        state.ResumeTiming();
        bloom.applyBloom(planes[0], planes[1], planes[2], nullptr, toneMapper, kThreads, 0, 1);
        benchmark::DoNotOptimize(planes[1].data);
    }
}
BENCHMARK(BM_Bloom1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BloomTwinConvolutions1080p(benchmark::State& state) {
    quietLog();
    const Planes source(k1080p);
    const qm::vessa::FilterKernel& kernel = bloomState().bloomKernels.kernels[1];
    const qm::math::Vec2u shift{kernel.image.width / 2, kernel.image.height / 2};
    ImageFloat out;
    out.create(k1080p);
    for (auto _ : state)
        for (const ImageFloat& plane : source.planes) {
            if (!qm::vessa::convolveFft(out, kernel.spectrum, plane, shift, kThreads))
                return state.SkipWithError("convolution refused");
            benchmark::DoNotOptimize(out.data);
        }
}
BENCHMARK(BM_BloomTwinConvolutions1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 mm at f/8 on a 36 x 24 mm sensor, for a 960 x 540 image.
struct F8Camera : bench_support::CameraScene {
    F8Camera() {
        camera.input("exposureMode") = "manual";
        camera.input("resolution") = qm::math::Vec2d(960, 540);
        lens.input("steps")[0].input("fStop") = 8.0;
        lens.input("steps")[0].input("focalLen") = 50.0;
        lens.input("aperture").input("diffraction") = "atEnd";
        sensor.input("size") = qm::math::Vec2d(36, 24);
    }
};

void BM_DiffractionKernelsF8(benchmark::State& state) {
    quietLog();
    const F8Camera camera;
    ImageGenState diffraction;
    diffraction.setScene(camera.sdk);
    for (auto _ : state) {
        if (!diffraction.initDiffraction(nullptr, kThreads, 0, 1))
            return state.SkipWithError("no kernels");
        benchmark::DoNotOptimize(diffraction.diffractionKernels.kernels[1].image.data);
    }
}
BENCHMARK(BM_DiffractionKernelsF8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiffractionKernelsF8Transforms(benchmark::State& state) {
    quietLog();
    const F8Camera camera;
    ImageGenState diffraction;
    diffraction.setScene(camera.sdk);
    if (!diffraction.initDiffraction(nullptr, kThreads, 0, 1))
        return state.SkipWithError("no kernels");
    ImageFloat map;
    map.createZero({8192, 8192});
    qm::vessa::Vector2d<qm::vessa::Complex> spectrum;
    for (auto _ : state) {
        if (!map.toSpectrumPadded(spectrum, {8192, 8192}, kThreads))
            return state.SkipWithError("transform refused");
        spectrum.free();
        for (qm::vessa::FilterKernel& kernel : diffraction.diffractionKernels.kernels) {
            const qm::math::Vec2u size = kernel.spectrum.size();
            if (!kernel.transform(size, kThreads)) return state.SkipWithError("transform refused");
        }
    }
}
BENCHMARK(BM_DiffractionKernelsF8Transforms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace post_effects_bench
