// The tone mappers beside a plain copy, in one run: each operator mapping every pixel of a 4K XYZ
// image (3840 x 2160) row by row on one worker per processor, shared as the image workers share
// the sensor's operator, beside the same workers copying the same pixels. The copy is what a pass
// over the image costs at the least; the figure is each operator's time over the copy's.
//
// The post-effect state bound to a camera with a 16-blade straight aperture and four lens
// filters, as an interactive refresh binds it on every edit, beside reading the same inputs
// through the node handles alone; the figure is the binding's time over the plain reads'.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "bench/camera_bench_support.h"
#include "core/image/image_gen_state.h"
#include "core/image/tonemapper_set.h"
#include "corelib/thread_region_pool.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace tonemap_bench {
namespace {

using qm::uint32;
using qm::vessa::float3;
using qm::vessa::OwnedTonemapperSet;
using qm::vessa::ThreadRegion;
using qm::vessa::ThreadRegionPoolT;
using qm::vessa::TonemapperSet;
using qm::vessa::Tonemapping;

constexpr uint32 kWidth = 3840, kHeight = 2160;

// Scene light over six stops, black to highlights, in XYZ.
const std::vector<float3>& scene4k() {
    static const std::vector<float3> image = [] {
        std::vector<float3> pixels(size_t(kWidth) * kHeight);
        std::mt19937 random(4096);
        std::uniform_real_distribution<float> stops(-4, 2), tint(0.7f, 1.3f);
        for (float3& p : pixels) {
            const float y = std::exp2(stops(random));
            p = float3(y * 0.95f * tint(random), y, y * 1.09f * tint(random));
        }
        return pixels;
    }();
    return image;
}

ThreadRegionPoolT<ThreadRegion>& pool() {
    static ThreadRegionPoolT<ThreadRegion>* workers = [] {
        auto* made = new ThreadRegionPoolT<ThreadRegion>;
        made->start();
        return made;
    }();
    return *workers;
}

// Every row of the image through `work(row)`, rows shared among all workers.
template <class Work>
void overRows(benchmark::State& state, Work&& work) {
    for (auto _ : state) {
        if (!pool().runRange(kHeight, [&](ThreadRegion& worker) { worker.forEachItem(work); }))
            state.SkipWithError("the pool did not run");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
    state.SetBytesProcessed(state.iterations() * qm::int64(kWidth) * kHeight * 2 * sizeof(float3));
}

void BM_CopyPixels4k(benchmark::State& state) {
    const std::vector<float3>& source = scene4k();
    std::vector<float3> out(source.size());
    overRows(state, [&](uint32 row) {
        const float3* in = source.data() + size_t(row) * kWidth;
        float3* to = out.data() + size_t(row) * kWidth;
        for (uint32 x = 0; x < kWidth; ++x) to[x] = in[x];
    });
}
BENCHMARK(BM_CopyPixels4k)->UseRealTime()->Unit(benchmark::kMillisecond);

// The sensor's set, each operator configured as a tonemapping node of its type configures it
// with the definitions' defaults, and a second set with the exponents other than 1 that take
// the general power; the camera response with curves of its own (this build holds none) and
// without.
struct Operators {
    OwnedTonemapperSet defaults = qm::vessa::makeTonemapperSet();
    OwnedTonemapperSet powers = qm::vessa::makeTonemapperSet();
    std::vector<float> curve = std::vector<float>(qm::vessa::CameraResponseFunctions::kSamples);

    Operators() {
        for (size_t i = 0; i < curve.size(); ++i) curve[i] = std::sqrt(float(i) / 1023);
        for (TonemapperSet* s : {defaults.get(), powers.get()}) {
            const bool power = s == powers.get();
            s->falseColor.set(1, power ? 2.2f : 1);
            s->filmicHable.set(0.15f, 0.5f, 0.1f, 0.2f, 0.02f, 0.3f, 11.2f, 1);
            qm::String error;
            s->visionTone.setup(5, power ? 2.5f : 2, 1, error);
            s->cameraResponse.exposureBias = 1;
            s->cameraResponse.burn = 0.75f;
        }
        defaults->cameraResponse.setCurveTables(curve.data(), curve.data(), curve.data());
    }
};

struct Case {
    const char* label;
    const Tonemapping* (*pick)(const Operators&);
};
const Case kCases[] = {
    {"Reinhard", [](const Operators& o) -> const Tonemapping* { return &o.defaults->reinhard; }},
    {"FalseColor",
     [](const Operators& o) -> const Tonemapping* { return &o.defaults->falseColor; }},
    {"FalseColor gamma 2.2",
     [](const Operators& o) -> const Tonemapping* { return &o.powers->falseColor; }},
    {"Aces2", [](const Operators& o) -> const Tonemapping* { return &o.defaults->aces; }},
    {"FilmicHable",
     [](const Operators& o) -> const Tonemapping* { return &o.defaults->filmicHable; }},
    {"VisionTone",
     [](const Operators& o) -> const Tonemapping* { return &o.defaults->visionTone; }},
    {"VisionTone contrast 2.5",
     [](const Operators& o) -> const Tonemapping* { return &o.powers->visionTone; }},
    {"CameraResponse with curves",
     [](const Operators& o) -> const Tonemapping* { return &o.defaults->cameraResponse; }},
    {"CameraResponse without curves",
     [](const Operators& o) -> const Tonemapping* { return &o.powers->cameraResponse; }},
};

void BM_Tonemap4k(benchmark::State& state) {
    static const Operators operators;
    const Case& c = kCases[state.range(0)];
    const Tonemapping& op = *c.pick(operators);
    state.SetLabel(c.label);
    const std::vector<float3>& source = scene4k();
    std::vector<float3> out(source.size());
    overRows(state, [&](uint32 row) {
        const size_t first = size_t(row) * kWidth;
        op.applyRow(out.data() + first, source.data() + first, kWidth);
    });
}
BENCHMARK(BM_Tonemap4k)
    ->DenseRange(0, int(std::size(kCases)) - 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A camera with its lens and sensor, the lens with a 16-blade straight aperture and four ND
// filters, the sensor with bloom.
struct FilteredCamera : bench_support::CameraScene {
    FilteredCamera() {
        using qm::vessa_sdk::Node;
        lens.input("aperture").input("shape") = "straight";
        lens.input("aperture").input("blades") = qm::uint64(16);
        lens.input("aperture").input("diffraction") = "atEnd";
        for (double ndNumber : {0.5, 0.25, 0.125, 0.8}) {
            const Node filter = sdk.createNode("ndFilter");
            filter.input("ndNumber") = ndNumber;
            lens.input("filters").appendElement() = filter;
        }
        sensor.input("bloom").input("apply") = "atEnd";
    }
};

FilteredCamera& filteredCamera() {
    static FilteredCamera* made = new FilteredCamera;
    return *made;
}

void BM_ImageGenStateSetScene(benchmark::State& state) {
    qm::vessa::ImageGenState gen;
    for (auto _ : state) {
        gen.setScene(filteredCamera().sdk);
        benchmark::DoNotOptimize(gen.ndTransmission());
    }
    if (gen.apertureOutline().size() != 16 || !gen.anyEffectOn())
        state.SkipWithError("the camera was not read");
}
BENCHMARK(BM_ImageGenStateSetScene);

// The inputs setScene reads, each once, through the node handles.
void BM_CameraInputsPlainReads(benchmark::State& state) {
    using qm::vessa_sdk::Input;
    using qm::vessa_sdk::Node;
    for (auto _ : state) {
        const Node camera = filteredCamera().sdk.camera();
        const Node lens = camera["lens"].asNode();
        const Node sensor = camera["sensor"].asNode();
        const Input aperture = lens["aperture"];
        const Input step = lens["steps"][0];
        const Input bloom = sensor["bloom"];
        double sum = camera["ev"].asReal() + camera["shutter"].asReal() + step["fStop"].asReal() +
                     step["focalLen"].asReal() + aperture["rotation"].asReal() +
                     double(aperture["blades"].asUInt()) + bloom["uniform"].asReal() +
                     bloom["vertical"].asReal();
        sum += double(camera["exposureMode"].asString().len() + aperture["shape"].asString().len() +
                      aperture["diffraction"].asString().len() + bloom["apply"].asString().len());
        const Input filters = lens["filters"];
        for (qm::uint64 i = 0; i < filters.inputCount(); ++i) {
            const Node filter = filters[i].asNode();
            if (filter.type() == "ndFilter") sum *= filter["ndNumber"].asReal();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CameraInputsPlainReads);

}  // namespace
}  // namespace tonemap_bench
