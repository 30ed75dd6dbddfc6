// What a path vertex pays a material: a Lambert's set-up, one sampled continuation and one light
// direction evaluated, beside a bare cosine-weighted hemisphere draw with its cos / pi for a
// second direction (the arithmetic any diffuse lobe pays; the target is within 3x); and the same
// three operations on a blend of three Lambert leaves, beside one Lambert (within 4x). And the
// optics every glossy lobe pays per vertex, each beside its scalar twin: the eight-wavelength
// Fresnel forms beside the textbook formula run once per wavelength (no slower; a film within 3x
// of the plain interface), the vector exponential beside eight std::exp (at least 2x faster),
// and the single-precision visible-normal draw beside the double one (no slower). The
// multiple-scattering lookups per call, each beside a plain read of a 256 x 256 float table at
// the same indices (within 2x). The tables' build by the library's builder, beside inflating the
// same raw blocks alone (within 1.5x: the decode is the cost; under 250 ms). The microfacet BSDF's
// set-up, evaluation and sampling per call for a rough conductor, a rough dielectric and a filmed
// conductor, beside a plain single-scattering GGX evaluation and visible-normal draw of the same
// eight wavelengths written here (the conductor within 2x, the others within 3x). The standard
// material's layered hit (set-up, the slab's pre-pass, one continuation, one light direction)
// for a coated conductor and a scattering sheet, beside the same hit of the uncoated conductor,
// whose cost is the microfacet BSDF's alone (within 3x); and the developer solver's layered hit
// (set-up, the hit's decisions, one continuation, one light direction) of the coated conductor
// and the sheet, beside the same hit of the uncoated conductor, its substrate alone (within 4x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/materials/bsdf_msa.h"
#include "core/materials/material_composition.h"
#include "core/materials/material_lambert.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_std.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_lookups.h"
#include "core/materials/ms_table_builder.h"
#include "core/materials/ms_tables.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/ggx.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/testing/ms_tables_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "sdk/api/scene_handle.h"

namespace materials_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

// Three Lambert leaves of different colours and an unordered blend of them at 30, 30 and 40 %.
struct Materials {
    vessa_sdk::Scene sdk;
    std::vector<std::unique_ptr<MaterialLambert>> leaves;
    MaterialComposition::MaterialMap map;
    std::unique_ptr<MaterialComposition> blend;

    Materials() {
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node mix = sdk.createNode("blendMaterial", "mix");
        mix.input("mixing").setString("unordered");
        const double opacities[] = {30, 30, 40};
        for (int i = 0; i < 3; ++i) {
            vessa_sdk::Node leaf = sdk.createNode("lambert");
            leaf.input("reflectance").setRgba(math::Rgba(0.2 + 0.3 * i, 0.5, 0.8 - 0.3 * i, 1));
            vessa_sdk::Input element = mix.input("materials").appendElement();
            element.input("material").set(leaf);
            element.input("opacity").setReal(opacities[i]);
            leaves.push_back(std::make_unique<MaterialLambert>(leaf));
            leaves.back()->prepare();
            map.set(leaf, leaves.back().get());
        }
        blend = std::make_unique<MaterialComposition>(mix);
        blend->update(mix, &map);
        blend->prepare();
    }
};

const Materials& materials() {
    static const Materials* made = new Materials;
    return *made;
}

const float3 kView = float3::normalized(float3(0.3f, -0.2f, 1));
const float3 kLight = float3::normalized(float3(-0.4f, 0.5f, 0.7f));

void hitOf(benchmark::State& state, const Material& material) {
    vessa::testing::HitBench hit(material);
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        hit.setUp(kView, random);
        material.scatterInterior(hit.state(), random, 0);
        BsdfSample out;
        material.sample(out, random, hit.state());
        MaterialEvaluate list;
        material.evaluate(list, hit.state(), kLight, hit.geometricNormal);
        benchmark::DoNotOptimize(out.pdf);
        benchmark::DoNotOptimize(list.entries[0].pdf);
    }
    state.SetItemsProcessed(state.iterations());
}

void LambertSetupSampleEvaluate(benchmark::State& state) {
    hitOf(state, *materials().leaves[0]);
}
BENCHMARK(LambertSetupSampleEvaluate);

void BareCosineHemisphereDraw(benchmark::State& state) {
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        const math::Vec2f u = random.sample2DFloat();
        const float cosTheta = std::sqrt(1 - u.x), sinTheta = std::sqrt(u.x);
        const float phi = 6.2831855f * u.y;
        const float3 direction(std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta);
        benchmark::DoNotOptimize(direction);
        benchmark::DoNotOptimize(cosTheta * 0.31830987f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareCosineHemisphereDraw);

void BlendOfThreeLambertsSetupSampleEvaluate(benchmark::State& state) {
    hitOf(state, *materials().blend);
}
BENCHMARK(BlendOfThreeLambertsSetupSampleEvaluate);

// ---- Interface optics ----

// Dispersed indices, so that no wavelength shares the first one's answer, and cosines that
// change every call.
struct OpticsInputs {
    float n1[8], n2[8], k2[8], wavelengths[8];
    float cosines[64];
    OpticsInputs() {
        for (int j = 0; j < 8; ++j) {
            n1[j] = 1;
            n2[j] = 1.45f + 0.01f * j;
            k2[j] = 2.5f + 0.2f * j;
            wavelengths[j] = 400 + 40.0f * j;
        }
        for (int i = 0; i < 64; ++i) cosines[i] = 0.02f + 0.98f * float(i) / 63;
    }
};
const OpticsInputs kOptics;

// The textbook reflectances of one wavelength, the scalar twins.
float scalarDielectric(float cosI, float n1, float n2) {
    const float ratio = n1 / n2;
    const float s = 1 - (1 - cosI * cosI) * ratio * ratio;
    if (s < 0) return 1;
    const float cosT = std::sqrt(s);
    const float rs = (n1 * cosI - n2 * cosT) / (n1 * cosI + n2 * cosT);
    const float rp = (n1 * cosT - n2 * cosI) / (n1 * cosT + n2 * cosI);
    return 0.5f * (rs * rs + rp * rp);
}
float scalarConductor(float cosI, float n, float k) {
    const float cos2 = cosI * cosI, sin2 = 1 - cos2;
    const float g = n * n - k * k - sin2;
    const float d = std::sqrt(4 * n * n * k * k + g * g);
    const float a = std::sqrt(std::max((d + g) / 2, 0.0f));
    const float rs = (d + cos2 - 2 * a * cosI) / (d + cos2 + 2 * a * cosI);
    const float rp = rs * (d * cos2 + sin2 * sin2 - 2 * a * sin2 * cosI) /
                     (d * cos2 + sin2 * sin2 + 2 * a * sin2 * cosI);
    return 0.5f * (rs + rp);
}

enum class FresnelForm { dielectric, conductor, film };

void SpectralFresnel(benchmark::State& state, FresnelForm form) {
    float R[8];
    uint32 i = 0;
    for (auto _ : state) {
        const float cosI = kOptics.cosines[i++ & 63];
        spectralFresnel(R, cosI, kOptics.n1, kOptics.n2, nullptr,
                        form == FresnelForm::dielectric ? nullptr : kOptics.k2, kOptics.wavelengths,
                        form == FresnelForm::film ? 320.0f : 0, 1.38f,
                        form == FresnelForm::conductor);
        benchmark::DoNotOptimize(R);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(SpectralFresnel, Dielectric, FresnelForm::dielectric);
BENCHMARK_CAPTURE(SpectralFresnel, Conductor, FresnelForm::conductor);
BENCHMARK_CAPTURE(SpectralFresnel, Film, FresnelForm::film);

void ScalarFresnelEightTimes(benchmark::State& state, FresnelForm form) {
    float R[8];
    uint32 i = 0;
    for (auto _ : state) {
        const float cosI = kOptics.cosines[i++ & 63];
        for (int j = 0; j < 8; ++j)
            R[j] = form == FresnelForm::dielectric
                       ? scalarDielectric(cosI, kOptics.n1[j], kOptics.n2[j])
                       : scalarConductor(cosI, kOptics.n2[j], kOptics.k2[j]);
        benchmark::DoNotOptimize(R);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(ScalarFresnelEightTimes, Dielectric, FresnelForm::dielectric);
BENCHMARK_CAPTURE(ScalarFresnelEightTimes, Conductor, FresnelForm::conductor);

void SpectralExpEight(benchmark::State& state) {
    float src[8] = {0.1f, 0.5f, 1, 2, 4, 8, 16, 32}, dst[8];
    uint32 i = 0;
    for (auto _ : state) {
        spectralExp(dst, src, kOptics.cosines[i++ & 63]);
        benchmark::DoNotOptimize(dst);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpectralExpEight);

void StdExpEightTimes(benchmark::State& state) {
    float src[8] = {0.1f, 0.5f, 1, 2, 4, 8, 16, 32}, dst[8];
    uint32 i = 0;
    for (auto _ : state) {
        const float t = kOptics.cosines[i++ & 63];
        for (int j = 0; j < 8; ++j) dst[j] = std::exp(-t * src[j]);
        benchmark::DoNotOptimize(dst);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StdExpEightTimes);

// Visible normals of an anisotropic lobe from a view that changes every draw.
void VisibleNormalFloat(benchmark::State& state) {
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        float3 m;
        ggx::sampleVisibleNormalFloat(m, kView, float2(0.3f, 0.6f), random.sample2DFloat());
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VisibleNormalFloat);

void VisibleNormalDouble(benchmark::State& state) {
    StandardRandomManager random = vessa::testing::seededRandom(7);
    const double3 view = wide(kView);
    for (auto _ : state) {
        double3 m;
        const math::Vec2f u = random.sample2DFloat();
        ggx::sampleVisibleNormal(m, view, float2(0.3f, 0.6f), math::Vec2d(u.x, u.y));
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VisibleNormalDouble);

// Roughness pairs and view cosines spread over the tables, so that reads miss the cache as a
// render's do; the same indices for the lookups and their plain twin.
struct LookupInputs {
    static constexpr int kCount = 4096;
    std::vector<float2> roughness;
    std::vector<float3> views;

    LookupInputs() {
        StandardRandomManager random = vessa::testing::seededRandom(11);
        for (int i = 0; i < kCount; ++i) {
            const math::Vec2f u = random.sample2DFloat();
            roughness.emplace_back(0.01f + 0.98f * u.x, 0.01f + 0.98f * u.x);
            const float c = 0.999f * u.y;
            views.emplace_back(std::sqrt(1 - c * c), 0.0f, c);
        }
    }
};

const LookupInputs& lookupInputs() {
    static const LookupInputs inputs = [] {
        vessa::testing::fixtureBlocks().decode();
        return LookupInputs();
    }();
    return inputs;
}

const float kWhite[8] = {1, 1, 1, 1, 1, 1, 1, 1};

void MsConductorLookup(benchmark::State& state) {
    const LookupInputs& in = lookupInputs();
    int i = 0;
    for (auto _ : state) {
        float value[8] = {};
        benchmark::DoNotOptimize(
            msConductor(value, kWhite, kLight, in.views[i], in.roughness[i], 1));
        benchmark::DoNotOptimize(value);
        i = (i + 1) % LookupInputs::kCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MsConductorLookup);

void MsDielectricLookup(benchmark::State& state) {
    const LookupInputs& in = lookupInputs();
    int i = 0;
    for (auto _ : state) {
        float value[8] = {};
        benchmark::DoNotOptimize(
            msDielectric(value, kLight, in.views[i], in.roughness[i], 1.5f, 1, 0, 2, true));
        benchmark::DoNotOptimize(value);
        i = (i + 1) % LookupInputs::kCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MsDielectricLookup);

void PlainTableRead(benchmark::State& state) {
    const LookupInputs& in = lookupInputs();
    const std::vector<float> table(65536, 0.5f);
    int i = 0;
    for (auto _ : state) {
        const int row = int(in.roughness[i].x * 256), column = int(in.views[i].z * 256);
        benchmark::DoNotOptimize(table[row * 256 + column]);
        i = (i + 1) % LookupInputs::kCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainTableRead);

// A fresh registration of the library's builder makes its next call build anew, as its first in
// a process does; the embedded blocks themselves are inflated once before.
void MsTableBuild(benchmark::State& state) {
    benchmark::DoNotOptimize(msConductorBlob().size() + msDielectricBlob().size());
    for (auto _ : state) {
        const ScopedBsdfTableBuilder fresh(msTableBuilder(&msConductorBlob, &msDielectricBlob));
        benchmark::DoNotOptimize(initBsdfData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MsTableBuild)->Unit(benchmark::kMillisecond);

void MsBlocksInflateAlone(benchmark::State& state) {
    const ds::Vector<unsigned char>& conductor = msConductorBlob();
    const ds::Vector<unsigned char>& dielectric = msDielectricBlob();
    for (auto _ : state) {
        uint64 offset = 0;
        benchmark::DoNotOptimize(unpackRawZlibBlock(conductor, offset, kMsEntries * 12).size());
        offset = 0;
        for (int k = 0; k < 2 * kIorSlices; ++k)
            benchmark::DoNotOptimize(unpackRawZlibBlock(dielectric, offset, kMsEntries * 4).size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MsBlocksInflateAlone)->Unit(benchmark::kMillisecond);

// A rough conductor, a rough dielectric and a conductor under a film, and a hit of each.
struct MicrofacetBsdfs {
    vessa_sdk::Scene sdk;
    BsdfMSA conductor, dielectric, filmed;
    ShadingState state;
    float eta[8] = {1, 1, 1, 1, 1, 1, 1, 1};

    MicrofacetBsdfs() {
        decodeMsTables(msConductorBlob(), msDielectricBlob());
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node metal = sdk.createNode("conductor", "metal");
        metal.input("roughness").setReal(40);
        metal.input("reflectance").setRgba(math::Rgba(0.9, 0.6, 0.3, 1));
        conductor.setupFromNode(metal, 3);
        vessa_sdk::Node glass = sdk.createNode("dielectric", "glass");
        glass.input("roughness").setReal(40);
        dielectric.setupFromNode(glass, 3);
        vessa_sdk::Node film = sdk.createNode("thinFilm", "film");
        film.input("thickness").setReal(300);
        metal.input("thinFilm").setNode(film);
        filmed.setupFromNode(metal, 3);
        state.spectral = &vessa::testing::builtWavelengthSets()[0];
    }
};

MicrofacetBsdfs& microfacetBsdfs() {
    static MicrofacetBsdfs* made = new MicrofacetBsdfs;
    return *made;
}

// With `paired`, the evaluation and draw with both densities in double precision, beside the
// single-precision forms of the same lobes in the same run.
void MicrofacetBsdfSetupEvaluateSample(benchmark::State& state, BsdfMSA MicrofacetBsdfs::*which,
                                       bool paired) {
    MicrofacetBsdfs& bsdfs = microfacetBsdfs();
    const BsdfMSA& bsdf = bsdfs.*which;
    StandardRandomManager random = vessa::testing::seededRandom(7);
    alignas(16) unsigned char storage[BsdfMSA::kRecordSize];
    const BsdfRecord& record = *reinterpret_cast<const BsdfRecord*>(storage);
    const double3 light = wide(kLight), view = wide(kView);
    for (auto _ : state) {
        bsdf.setup(storage, bsdfs.state, bsdfs.eta, nullptr, 0, false);
        float fresnel[8];
        if (paired) {
            BsdfValuePair value;
            bsdf.evaluatePair(value, light, view, record);
            BsdfDrawPair draw;
            bsdf.samplePair(draw, fresnel, random, record, view);
            benchmark::DoNotOptimize(value.pdf);
            benchmark::DoNotOptimize(draw.pdf);
            continue;
        }
        BsdfValue value;
        bsdf.evaluate(value, kLight, kView, record);
        BsdfDraw draw;
        bsdf.sample(draw, fresnel, random, record, kView);
        benchmark::DoNotOptimize(value.pdf);
        benchmark::DoNotOptimize(draw.pdf);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(MicrofacetBsdfSetupEvaluateSample, RoughConductor, &MicrofacetBsdfs::conductor,
                  false);
BENCHMARK_CAPTURE(MicrofacetBsdfSetupEvaluateSample, RoughDielectric, &MicrofacetBsdfs::dielectric,
                  false);
BENCHMARK_CAPTURE(MicrofacetBsdfSetupEvaluateSample, FilmedConductor, &MicrofacetBsdfs::filmed,
                  false);
BENCHMARK_CAPTURE(MicrofacetBsdfSetupEvaluateSample, RoughConductorPaired,
                  &MicrofacetBsdfs::conductor, true);
BENCHMARK_CAPTURE(MicrofacetBsdfSetupEvaluateSample, RoughDielectricPaired,
                  &MicrofacetBsdfs::dielectric, true);

// The twin: the conductor's Fresnel (under a film of `film` nm, 0: none), GGX value and density
// at the light's half vector, then a visible normal drawn for the view with its mirror's Fresnel,
// value and density.
void PlainGgxEvaluateSample(benchmark::State& state, float film) {
    MicrofacetBsdfs& bsdfs = microfacetBsdfs();
    alignas(16) unsigned char storage[BsdfMSA::kRecordSize];
    bsdfs.conductor.setup(storage, bsdfs.state, bsdfs.eta, nullptr, 0, false);
    const MicrofacetRecord lobe = reinterpret_cast<const BsdfRecord*>(storage)->lobe;
    const float* wavelengths = bsdfs.state.spectral->wavelength;
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        float F[8], weight[8] = {};
        const float3 h = float3::normalized(kLight + kView);
        spectralFresnel(F, float3::dot(kView, h), bsdfs.eta, lobe.colour, nullptr, lobe.colour2,
                        wavelengths, film, 1.33f, true);
        benchmark::DoNotOptimize(ggx::reflectionTerms(weight, F, kLight, kView, h, lobe.roughness));
        const math::Vec2f u = random.sample2DFloat();
        float3 m;
        ggx::sampleVisibleNormalFloat(m, kView, lobe.roughness, float2(u.x, u.y));
        const float d = float3::dot(kView, m);
        const float3 mirror = m * (2 * d) - kView;
        spectralFresnel(F, d, bsdfs.eta, lobe.colour, nullptr, lobe.colour2, wavelengths, film,
                        1.33f, true);
        benchmark::DoNotOptimize(ggx::reflectionTerms(weight, F, mirror, kView, m, lobe.roughness));
        benchmark::DoNotOptimize(weight);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(PlainGgxEvaluateSample, Bare, 0.0f);
BENCHMARK_CAPTURE(PlainGgxEvaluateSample, Filmed, 300.0f);

// A conductor under a rough coat, a sheet whose slab scatters, and the bare conductor, as the
// material class M renders them.
template <class M>
struct CoatedMaterials {
    vessa_sdk::Scene sdk;
    std::unique_ptr<M> coated, sheet, bare;

    CoatedMaterials() {
        decodeMsTables(msConductorBlob(), msDielectricBlob());
        sdk.loadDefs("load-core-nodes-only");
        const auto conductor = [&] {
            vessa_sdk::Node metal = sdk.createNode("conductor");
            metal.input("roughness").setReal(40);
            metal.input("reflectance").setRgba(math::Rgba(0.9, 0.6, 0.3, 1));
            return metal;
        };
        vessa_sdk::Node metal = conductor();
        vessa_sdk::Node coat = sdk.createNode("layer");
        coat.input("roughness").setReal(30);
        coat.input("transmittance").setRgba(math::Rgba(0.8, 0.7, 0.6, 1));
        metal.input("layer").set(coat);
        vessa_sdk::Node glass = sdk.createNode("sheet");
        glass.input("roughness").setReal(30);
        vessa_sdk::Node scattering = sdk.createNode("scattering");
        scattering.input("albedo").setReal(0.5);
        glass.input("scattering").set(scattering);
        coated = made(metal);
        sheet = made(glass);
        bare = made(conductor());
    }
    static std::unique_ptr<M> made(const vessa_sdk::Node& node) {
        auto out = std::make_unique<M>(node);
        out->prepare();
        return out;
    }
};
using StandardMaterials = CoatedMaterials<MaterialStd>;
using DeveloperMaterials = CoatedMaterials<MaterialLayer>;

const StandardMaterials& standardMaterials() {
    static const StandardMaterials* made = new StandardMaterials;
    return *made;
}

void StdHitSetupInteriorSampleEvaluate(benchmark::State& state,
                                       std::unique_ptr<MaterialStd> StandardMaterials::*which) {
    hitOf(state, *(standardMaterials().*which));
}
BENCHMARK_CAPTURE(StdHitSetupInteriorSampleEvaluate, UncoatedConductor, &StandardMaterials::bare);
BENCHMARK_CAPTURE(StdHitSetupInteriorSampleEvaluate, CoatedConductor, &StandardMaterials::coated);
BENCHMARK_CAPTURE(StdHitSetupInteriorSampleEvaluate, ScatteringSheet, &StandardMaterials::sheet);

const DeveloperMaterials& developerMaterials() {
    static const DeveloperMaterials* made = new DeveloperMaterials;
    return *made;
}

// The developer solver's vertex: set-up, the hit's decisions, one continuation and one light
// direction, in double precision.
void DevHitSetupDecideSampleEvaluate(benchmark::State& state,
                                     std::unique_ptr<MaterialLayer> DeveloperMaterials::*which) {
    const MaterialLayer& material = *(developerMaterials().*which);
    vessa::testing::HitBench hit(material);
    StandardRandomManager random = vessa::testing::seededRandom(7);
    const double3 light = wide(kLight);
    for (auto _ : state) {
        hit.setUp(kView, random);
        BsdfSampleOld list;
        list.sampler = &random;
        list.random[0] = random.sample1D();
        list.random[1] = random.sample1D();
        material.scatterInteriorOld(list, hit.state(), 0);
        material.sampleOld(list, hit.state());
        MaterialEvaluateOld evaluated;
        material.evaluateOld(evaluated, light, wide(hit.geometricNormal), hit.state());
        benchmark::DoNotOptimize(list.entry.forwardPdf);
        benchmark::DoNotOptimize(evaluated.entries[0].forwardPdf);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(DevHitSetupDecideSampleEvaluate, UncoatedConductor, &DeveloperMaterials::bare);
BENCHMARK_CAPTURE(DevHitSetupDecideSampleEvaluate, CoatedConductor, &DeveloperMaterials::coated);
BENCHMARK_CAPTURE(DevHitSetupDecideSampleEvaluate, ScatteringSheet, &DeveloperMaterials::sheet);

}  // namespace
}  // namespace materials_bench
