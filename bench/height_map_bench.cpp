// The height maps of grid surfaces at 1024 x 1024 samples, each beside the part it is built on,
// in one run:
// - spectral noise beside its two radix-2 transforms alone (the white noise, the weight and the
//   magnitudes should add little);
// - a mesh's grid built from a map beside the height-field builder alone (the mesh only takes
//   the arrays over and boxes them).
#include <benchmark/benchmark.h>

#include "core/image/fft.h"
#include "core/image/height_map.h"
#include "core/shapes/height_field.h"
#include "core/shapes/mesh.h"

namespace height_map_bench {
namespace {

using qm::uint32;
using qm::vessa::Complex;
using qm::vessa::FftDirection;
using qm::vessa::HeightMap;
using qm::vessa::Vector2d;

constexpr uint32 kSide = 1024;

void BM_SpectralNoise(benchmark::State& state) {
    HeightMap map;
    for (auto _ : state) {
        if (!map.generateSpectralNoise(kSide, kSide, 120087, 0, 0.01f, 64, 1.5f))
            state.SkipWithError("noise refused");
        benchmark::DoNotOptimize(map.heights.data);
    }
}
BENCHMARK(BM_SpectralNoise)->UseRealTime()->Unit(benchmark::kMillisecond);

// The forward and the inverse transform: together they give the samples back, so every
// iteration starts from the same noise.
void BM_SpectralNoiseTransformsAlone(benchmark::State& state) {
    Vector2d<Complex> samples;
    samples.resize({kSide, kSide});
    qm::vessa::spectral_noise::fillWhiteNoise(samples, 120087);
    for (auto _ : state) {
        if (!qm::vessa::fft2dRadix2(samples, FftDirection::Forward) ||
            !qm::vessa::fft2dRadix2(samples, FftDirection::Inverse))
            state.SkipWithError("transform refused");
        benchmark::DoNotOptimize(samples.data);
    }
}
BENCHMARK(BM_SpectralNoiseTransformsAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

const HeightMap& sheet() {
    static const HeightMap map = [] {
        HeightMap made;
        made.generateSpectralNoise(kSide, kSide, 120087, 0, 0.01f, 64, 1.5f);
        return made;
    }();
    return map;
}

void BM_GridSurfaceBuild(benchmark::State& state) {
    const HeightMap& map = sheet();
    qm::vessa::Mesh mesh;
    for (auto _ : state) {
        if (!mesh.buildGrid(map)) state.SkipWithError("no grid");
        benchmark::DoNotOptimize(mesh.points.data());
    }
}
BENCHMARK(BM_GridSurfaceBuild)->UseRealTime()->Unit(benchmark::kMillisecond);

// Into new arrays each time, as the mesh's build makes them (and frees the grid before).
void BM_HeightFieldBuilderAlone(benchmark::State& state) {
    const HeightMap& map = sheet();
    for (auto _ : state) {
        qm::vessa::Vector<qm::vessa::float3> points, normals;
        qm::vessa::Vector<qm::vessa::float4> tangents;
        qm::vessa::Vector<qm::vessa::float2> uvs;
        qm::vessa::Vector<qm::math::Vec3u> triangles;
        if (!qm::vessa::Geometry::buildHeightFieldMesh(points, normals, tangents, uvs, triangles,
                                                       map, false))
            state.SkipWithError("no grid");
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_HeightFieldBuilderAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace height_map_bench
