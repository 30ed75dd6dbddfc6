// Arbitrary bytes read as a scene of the text format; the smart materials and the spectral nodes
// prepared; then, with the main solver on and off, every material node made through the engine
// scene's factory, refreshed and prepared as a render does, and every material shaded at a few
// fixed directions (set-up, samples in both precisions, light directions, shadows, opacity, albedo,
// the medium inside; for a light also its emitted rays, densities and radiance). Every colour dome
// and sky node is made into its environment, given a sun above and then below the horizon, prepared
// and asked for its radiance and its sun disk's. Any crash or sanitizer report is a bug; so is a
// NaN among the weights, densities, radiances, transmittances or media. Beside the built-in types
// the scene knows "fuzzSmart", a smart material whose generated node is the one its "target" names,
// so that inputs can lead smart materials in circles, and "fuzzSpd", a spectrum node whose curve is
// the buffer in its "pairs".
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/environment_makers.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/light_hit.h"
#include "core/materials/material_std.h"
#include "core/materials/medium_record.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/world/bsdf_tables.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/files/vsa_reader.h"

namespace render_material_fuzz {

QM_C_API bool fuzzSmartInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
QM_C_API bool fuzzSmartFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
QM_C_API bool fuzzSpdInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
QM_C_API bool fuzzSpdFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
// A spectrum node's curve is the buffer its "pairs" holds, its colour white.
QM_C_API bool fuzzSpdEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    if (!ctx || !ctx->output() || !out) return false;
    const qm::vessa_sdk::Node spd(ctx->output()->ownerNode());
    if (ctx->output()->bufferType() != qm::DataType::Vec2d) {
        *static_cast<qm::math::Rgba*>(out) = qm::math::Rgba(1, 1, 1, 1);
        return true;
    }
    if (!spd.hasInput("pairs")) return false;
    *static_cast<qm::BufRef*>(out) = spd.input("pairs").asBuffer(false);
    return true;
}
QM_C_API bool fuzzSmartEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    if (!ctx || !ctx->output() || !out) return false;
    const qm::vessa_sdk::Node smart(ctx->output()->ownerNode());
    if (!smart.hasInput("target")) return false;
    *static_cast<qm::String*>(out) = smart.input("target").asString(false);
    return true;
}

namespace {

namespace impl = qm::vessa_sdk::impl;
namespace vessa = qm::vessa;
using qm::vessa::float3;
using vessa_fuzz::check;

constexpr const char* kFuzzTypes = R"({
    "fuzzSmart": {"bases": ["smart", "material"], "inputs": {"target": {"type": "string"}}},
    "fuzzSpd": {"bases": ["spd"], "inputs": {"pairs": {"type": "vec2d[]"}}}
})";

// A blend of seven leaves of the largest built-in state, with room to spare.
constexpr qm::uint64 kMostStateBytes = 1 << 16;

impl::Scene& scene() {
    static impl::Scene& made = []() -> impl::Scene& {
        impl::Scene& bound = vessa_fuzz::boundRunScene();
        check(impl::parseVnf(&bound, qm::String(kFuzzTypes), nullptr));
        impl::LibInfo* library = nullptr;
        check(bound.generateLibInfo(qm::String(), impl::kBuiltInLibPath, library));
        bound.bindUnboundDefs(library);
        return bound;
    }();
    return made;
}

vessa::Scene& engineScene() {
    static vessa::Scene* made = new vessa::Scene;
    return *made;
}

void checkFinite(const float* values, int count) {
    for (int k = 0; k < count; ++k) check(!std::isnan(values[k]));
}

// What a light answers the light and path stages: emitted rays from a point far from the world
// and one inside it with their densities, and the radiance of a hit on it.
void emit(const vessa::Emitter& light, const vessa::WavelengthSet& wavelengths,
          const vessa::Frame& frame, const float3& wo) {
    const vessa::double3 centre = light.worldCenter;
    for (const vessa::double3& point : {centre + vessa::double3(0, 0, -50), centre}) {
        float power[8];
        vessa::double3 origin, direction;
        const double pdf = light.sampleEmission(power, origin, point, direction, frame, {0.3, 0.6});
        check(!std::isnan(pdf));
        if (pdf > 0) checkFinite(power, 8);
        check(!std::isnan(light.directionPdf(vessa::wide(wo), point, frame)));
    }
    float values[8];
    vessa::LightHit hit;
    hit.geometricNormal = frame.normal;
    hit.direction = float3(-wo.x, -wo.y, -wo.z);
    light.radianceAtHit(values, wavelengths, hit);
    checkFinite(values, 8);
    vessa::LightSample sample;
    sample.lightNormal = frame.normal;
    light.radianceToward(values, wavelengths, sample, wo, nullptr);
    checkFinite(values, 8);
}

// The material shaded at one hit seen along wo.
void shade(const vessa::Material& material, const float3& wo) {
    vessa::testing::HitBench hit(material, 1000);
    vessa::ShadingState& state = hit.state();
    vessa::PathEvalCtx& ctx = hit.ctx;
    const vessa::InterfaceRecord& outside = hit.outside;
    const float3& normal = hit.geometricNormal;
    qm::math::Vec2f uvs[16];
    vessa::StandardRandomManager random;

    float values[8], more[8];
    double distance = 0;
    vessa::ShadowQuery query;
    query.uvs = uvs;
    query.recordA = &outside;
    if (material.shadowTransmittance(values, distance, query)) checkFinite(values, 8);
    // As the developer solver asks: with the path's wavelengths and the ray's cosine.
    query.spectral = hit.wavelengths;
    query.cosine = wo.z;
    if (material.shadowTransmittance(values, distance, query)) checkFinite(values, 8);
    check(!std::isnan(material.opacity(values, ctx)));
    vessa::MediumRecord medium;
    material.interiorMedium(medium, ctx, *hit.wavelengths);
    for (const float* spectrum : {medium.extinction, medium.scattering, medium.albedo})
        checkFinite(spectrum, 8);
    // A medium without attenuation says so by a negative first value alone.
    if (material.mediumAttenuation(values, ctx, *hit.wavelengths) && !(values[0] < 0))
        checkFinite(values, 8);

    const auto* light = dynamic_cast<const vessa::Emitter*>(&material);
    if (light) emit(*light, *hit.wavelengths, hit.frame, wo);
    if (!hit.setUp(wo, random)) return;
    check(!std::isnan(state.opacity));
    // A volume's surface publishes its medium at the hit.
    for (const float* spectrum : state.interfaceSpectra)
        if (spectrum && state.interfaceKind == 3) checkFinite(spectrum, 8);
    if (light) {
        light->radiance(values, state, float3(-wo.x, -wo.y, -wo.z));
        checkFinite(values, 8);
    }
    material.scatterInterior(state, random, 0.5);
    // The developer solver draws a hit's decisions before it samples or evaluates it.
    vessa::BsdfSampleOld decisions;
    decisions.random[0] = 0.4;
    decisions.random[1] = 0.7;
    decisions.sampler = &random;
    material.scatterInteriorOld(decisions, state, 0.5);
    if (material.albedo(values, state)) checkFinite(values, 8);
    if (material.interfaceSpectra(values, more, state)) checkFinite(values, 8);
    for (const float3& wi : {float3(0, 0, 1), float3(0.6f, 0, 0.8f), float3(0, 0.8f, -0.6f)}) {
        vessa::MaterialEvaluate list;
        material.evaluate(list, state, wi, normal);
        check(list.numContributions <= vessa::MaterialEvaluate::kCapacity);
        for (qm::uint32 e = 0; e < list.numContributions; ++e) {
            check(!std::isnan(list.entries[e].pdf));
            checkFinite(list.entries[e].weights, 8);
        }
        vessa::MaterialEvaluateOld oldList;
        material.evaluateOld(oldList, vessa::wide(wi), vessa::wide(normal), state);
        for (qm::uint32 e = 0; e < oldList.count; ++e) {
            check(!std::isnan(oldList.entries[e].forwardPdf));
            check(!std::isnan(oldList.entries[e].reversePdf));
            checkFinite(oldList.entries[e].value, 8);
        }
    }
    for (int i = 0; i < 4; ++i) {
        vessa::BsdfSample out;
        material.sample(out, random, state);
        check(!std::isnan(out.pdf));
        if (out.pdf > 0) checkFinite(out.weights, 8);
        vessa::BsdfSampleOld old;
        old.random[0] = 0.25 * i;
        old.random[1] = 0.3;
        old.sampler = &random;
        material.sampleOld(old, state);
        if (old.count) {
            check(!std::isnan(old.entry.forwardPdf));
            checkFinite(old.entry.value, 8);
        }
    }
}

// The standard material of a layer node beyond what shading it asks (the factory's materials are
// shaded above): updated and prepared, the medium stack's questions, and its diffuse and
// subsurface lobes set up and used at a hit.
void layerMaterial(const qm::vessa_sdk::Node& node) {
    vessa::MaterialStd material(node);
    material.prepare();
    vessa::testing::HitBench hit(material, 500);
    const vessa::WavelengthSet& wavelengths = *hit.wavelengths;
    float values[8];
    const float surrounding[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // A medium without attenuation says so by a negative first value alone.
    if (material.mediumAttenuation(values, hit.ctx, wavelengths) && !(values[0] < 0))
        checkFinite(values, 8);
    if (material.ior(values, surrounding, hit.ctx, wavelengths)) checkFinite(values, 8);
    check(!std::isnan(material.transparency(hit.ctx)));
    vessa::MediumRecord medium;
    material.interiorMedium(medium, hit.ctx, wavelengths);
    checkFinite(medium.indices, 8);
    checkFinite(medium.extinction, 8);
    checkFinite(material.absorption, int(vessa::kSpectralBins));
    check(!std::isnan(material.meanAbsorption) && !std::isnan(material.scatteringAlbedo));

    vessa::testing::StateBlock block(vessa::ShadingState::kHeaderSize + 256);
    vessa::ShadingState& state = block.state();
    state.spectral = &wavelengths;
    state.ctx = &hit.ctx;
    state.woLocal = float3(0.6f, 0, 0.8f);
    const float3 directions[] = {float3(0, 0.8f, 0.6f), float3(0.6f, 0, -0.8f)};
    material.bssdf.setup(&state.record<vessa::BssdfRecord>(), state, surrounding, nullptr, 0, true);
    const vessa::BssdfRecord& walk = state.record<vessa::BssdfRecord>();
    checkFinite(walk.sigmaT, 8);
    checkFinite(walk.sigmaS, 8);
    for (int k = 0; k < 8; ++k) check(walk.sigmaT[k] <= 1e6f && walk.sigmaS[k] >= 0);
    material.orenNayar.setup(&state.record<vessa::OrenNayarRecord>(), state, surrounding, nullptr,
                             0, false);
    const vessa::OrenNayarRecord& rough = state.record<vessa::OrenNayarRecord>();
    check(!std::isnan(rough.sigma2));
    for (const float3& wi : directions) {
        vessa::BsdfValue value;
        material.orenNayar.evaluate(value, rough, wi);
        check(!std::isnan(value.pdf));
        if (value.pdf > 0) checkFinite(value.value, 8);
    }
    vessa::BsdfDraw draw;
    if (material.orenNayar.sample(draw, rough, {0.3f, 0.7f})) checkFinite(draw.weight, 8);
}

// The environment of each dome and sky node, lit by a sun high and low, at fixed directions.
void lightEnvironments(qm::vessa_sdk::Scene& document, vessa::Scene& engine) {
    const vessa::WavelengthSet& wavelengths = vessa::testing::builtWavelengthSets()[0];
    for (const qm::vessa_sdk::Node& node : document.nodes(qm::StringVector{"environment"}, false)) {
        const bool sky = node.isTypeOf("skyDome");
        if (!sky && !node.isTypeOf("colorDome")) continue;
        const vessa::EnvironmentClass made =
            sky ? vessa::EnvironmentClass::HosekSky : vessa::EnvironmentClass::ColorDome;
        std::unique_ptr<vessa::Environment> environment = vessa::makeEnvironment(made);
        const vessa::EnvironmentMaker maker = vessa::environmentMaker(made);
        if (!environment ||
            !maker.update(*environment, vessa::EnvironmentUpdate{node, {}, nullptr, 0}))
            continue;
        for (const float3& sun : {float3(0, 0.6f, 0.8f), float3(0.8f, 0, -0.6f)}) {
            environment->sunDirection = sun;
            environment->sunCosZenith = std::max(sun.z, 0.0f);
            environment->prepare(engine);
            for (const float3& d : {float3(0, 0, 1), sun, float3(0.6f, 0, 0.8f),
                                    float3(0, 0.9995f, 0.01f), float3(0, 0.8f, -0.6f)}) {
                float values[8];
                environment->radiance(values, wavelengths, d);
                checkFinite(values, 8);
                environment->skyRadiance(values, wavelengths, d, 1);
                checkFinite(values, 8);
            }
        }
    }
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    engineScene().sdkScene = qm::vessa_sdk::Scene(&scene());
    vessa::testing::builtWavelengthSets();
    // The render world builds the BSDFs' tables before any hit is shaded.
    vessa::initBsdfData();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    impl::parseVsa(&scene(), vessa_fuzz::fuzzText(data, size));
    qm::vessa_sdk::Scene document(&scene());
    // Generated nodes are made by the smart materials' preparation, as before a render.
    for (qm::vessa_sdk::Node node : document.nodes(qm::StringVector{"smart"}, false))
        node.nodePrep();
    // The spectral nodes make their curves and colours at Prep, from values and pairs of the text.
    for (qm::vessa_sdk::Node node :
         document.nodes(qm::StringVector{"temperature", "spectrum"}, false))
        node.nodePrep();

    vessa::Scene& engine = engineScene();
    for (const bool korvel : {true, false}) {
        engine.korvel = korvel;
        engine.reserveFixedSlots();
        const qm::vessa_sdk::NodeVector materials =
            document.nodes(qm::StringVector{"material"}, false);
        for (const qm::vessa_sdk::Node& node : materials) engine.createMaterial(node);
        for (const qm::vessa_sdk::Node& node : materials) engine.updateMaterial(node);
        engine.prepareMaterials();
        std::vector<const vessa::Material*> shaded;
        for (const vessa::Material* material : engine.materials) {
            if (!material || !material->isPrepared() ||
                material->shadingRecordSize > kMostStateBytes)
                continue;
            bool seen = false;
            for (const vessa::Material* earlier : shaded) seen = seen || earlier == material;
            if (seen) continue;
            shaded.push_back(material);
            for (const float3& wo :
                 {float3(0, 0, 1), float3(0.577f, 0.577f, 0.577f), float3(-0.8f, 0, 0.6f)})
                shade(*material, wo);
        }
        engine.clear(true);
    }
    for (const qm::vessa_sdk::Node& node :
         document.nodes(qm::StringVector{"conductor", "dielectric", "orenNayar", "subsurface",
                                         "sheet", "complexMaterial", "complexSheet"},
                        false))
        layerMaterial(node);
    lightEnvironments(document, engine);
    vessa_fuzz::emptyScene(scene());
    return 0;
}

}  // namespace render_material_fuzz

VESSA_FUZZ_TARGET(render_material_fuzz, render_material_fuzz::initialize,
                  render_material_fuzz::run);
