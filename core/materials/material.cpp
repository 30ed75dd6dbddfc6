// The material base: the inputs every material shares, the default of every operation, the
// normal map of a hit's frame and the shadow a see-through surface casts.
#include "core/world/material.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/node_inputs.h"
#include "core/materials/shading_records.h"
#include "corelib/soft_assertions.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/prepare/uv_channels.h"

namespace qm::vessa {

namespace {

constexpr int64 kPriorityLimit = 1000000;
// How far normal mapping turns a normal past the view's horizon toward the viewer (0.1 degree).
constexpr float kBendAngle = 0.00174533f;

// The material-pass colour of the "id" input: each of red, green and blue at most 1.
math::RgbaT<float> idColour(const vessa_sdk::Input& input) {
    const math::Rgba id = input ? input.asRgba(true) : math::Rgba(0, 0, 0, 1);
    return {std::fmin(float(id.r), 1.0f), std::fmin(float(id.g), 1.0f),
            std::fmin(float(id.b), 1.0f), float(id.a)};
}

// The signed unit axis of the largest-magnitude component; ties go to x, then y.
float3 dominantAxis(const float3& v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const auto sign = [](float c) { return c < 0 ? -1.0f : 1.0f; };
    if (ax >= ay && ax >= az) return {sign(v.x), 0, 0};
    if (ay >= az) return {0, sign(v.y), 0};
    return {0, 0, sign(v.z)};
}

// `v` turned by `angle` about the unit `axis`.
float3 rotated(const float3& v, const float3& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + float3::cross(axis, v) * s + axis * (float3::dot(axis, v) * (1 - c));
}

// The normal between the geometric one and `n` that is perpendicular to wo, turned a little
// toward wo so that the viewer sees its front.
float3 bentTowardViewer(const float3& n, const float3& wo, const float3& geometricNormal) {
    const float a = float3::dot(geometricNormal, wo), b = float3::dot(n, wo);
    const float s = std::fabs(a - b) >= 1e-9f ? a / (a - b) : 0.0f;
    const float3 blend = geometricNormal * (1 - s) + n * s;
    const float blendLength = float3::length(blend);
    const float3 m = blendLength >= 1e-12f ? blend * (1 / blendLength) : geometricNormal;
    const float3 across = float3::cross(m, wo);
    const float acrossLength = float3::length(across);
    if (!(acrossLength >= 1e-12f)) return m;
    return rotated(m, across * (1 / acrossLength), kBendAngle);
}

}  // namespace

Material::Material(const vessa_sdk::Node& materialNode) : node(materialNode) {
    if (node.isTypeOf("material")) displayColor = idColour(inputIfAny(node, "id"));
}

Material::~Material() = default;

void Material::readCommon(const vessa_sdk::Node& from) {
    changed = 1;
    constantOpacity = 1;
    kindFlags &= ~uint32(kSeeThrough | kClearThin);
    if (!from.isTypeOf("material")) return;

    displayColor = idColour(inputIfAny(from, "id"));
    const int64 read = inputIfAny(from, "priority").asInt(true);
    priority = int32(std::clamp(read, -kPriorityLimit, kPriorityLimit));

    opacityInput = inputIfAny(from, "opacity");
    if (opacityInput.connected()) {
        kindFlags |= kSeeThrough;
    } else {
        constantOpacity = fractionOfPercent(opacityInput.asReal(true));
        if (constantOpacity < 1) kindFlags |= kSeeThrough;
    }

    bevelRadius = 0;
    bevelSamples = 0;
    bevelSelfOnly = false;
    const vessa_sdk::Node settings = from.scene().settings();
    const bool bevelsDisabled =
        inputIfAny(settings, "bevel").asString(true).compareNoCase("disabled") == 0;
    if (!bevelsDisabled) {
        if (const vessa_sdk::Node bevel = inputIfAny(from, "bevel").asNode(false)) {
            bevelSamples = uint8(std::min<uint64>(inputIfAny(bevel, "samples").asUInt(true), 255));
            bevelSelfOnly =
                inputIfAny(bevel, "interaction").asString(true).compareNoCase("self") == 0;
            if (bevelSamples != 0)
                bevelRadius = float(inputIfAny(bevel, "radius").asReal(true) * 0.001);
        }
    }

    normalInput = vessa_sdk::Input();
    uvSource = vessa_sdk::Node();
    uvChannel = vessa_sdk::kNoUvChannel;
    if (from.isTypeOf("environment")) return;
    const vessa_sdk::Input normal = inputIfAny(from, "normal");
    if (normal.connected()) {
        normalInput = normal;
        if (const vessa_sdk::Node texture = normal.output().node()) {
            uvSource = vessa_sdk::findUvChannel(texture, uvChannel);
            if (uvChannel == vessa_sdk::kNoUvChannel) uvChannel = 0;
        }
        return;
    }
    const vessa_sdk::Input reflectance = inputIfAny(from, "reflectance");
    if (!reflectance.connected()) {
        uvChannel = 0;
        return;
    }
    if (const vessa_sdk::Node texture = reflectance.output().node()) {
        vessa_sdk::findUvChannel(texture, uvChannel);
        if (uvChannel == vessa_sdk::kNoUvChannel) uvChannel = 0;
    }
}

float Material::opacityAt(PathEvalCtx* ctx) const {
    // A connected opacity always makes the surface see-through: an opaque one skips the ask.
    if (!ctx || !(kindFlags & kSeeThrough) || !opacityInput.connected()) return constantOpacity;
    ctx->setInput(opacityInput);
    ctx->setForScalar(true);
    ctx->setForNormal(false);
    return ctx->evalReal01();
}

bool Material::applyNormalMap(Frame& frame, PathEvalCtx* ctx, const float3& wo,
                              const float3& geometricNormal, bool normalOnly) const {
    float3 n;
    bool replaced = false;
    if (ctx && uvSource && normalInput.connected()) {
        ctx->setInput(normalInput);
        ctx->setForNormal(true);
        ctx->setForScalar(false);
        n = ctx->evalVec3();
        const float squared = float3::dot(n, n);
        n = squared >= FLT_MIN ? n * (1 / std::sqrt(squared)) : dominantAxis(n);
        replaced = true;
    } else if (normalOnly) {
        return false;
    } else {
        n = frame.normal;
    }
    bool bent = false;
    if (!normalOnly && !(float3::dot(n, wo) >= 1e-6f)) {
        n = bentTowardViewer(n, wo, geometricNormal);
        bent = true;
    }
    if (replaced || bent) Frame::fromNormalTangent(frame, n, frame.tangent);
    return bent;
}

bool Material::setupShading(ShadingState& state, RandomManager&, const float3& wo,
                            const float3& geometricNormal, const InterfaceRecord* outside,
                            const InterfaceRecord* inside, int32, bool normalOnly) const {
    state.outsideInterface = outside;
    state.insideInterface = inside ? inside : outside;
    state.flags &= ~uint32(ShadingState::kNoInsideRecord | ShadingState::kNormalBent);
    if (!inside) state.flags |= ShadingState::kNoInsideRecord;
    state.opacity = opacityAt(state.ctx);
    float c = float3::dot(state.frame.normal, wo);
    // Without a map of its own a frame the viewer sees from its front stays as it is.
    const bool mapped = uvSource || !(c >= 1e-6f);
    if (state.lobeBlend > 0 && mapped) {
        if (applyNormalMap(state.frame, state.ctx, wo, geometricNormal, normalOnly))
            state.flags |= ShadingState::kNormalBent;
        c = float3::dot(state.frame.normal, wo);
    }
    if (!(c >= 1e-6f)) return false;
    state.woLocal =
        float3(float3::dot(state.frame.tangent, wo), float3::dot(state.frame.bitangent, wo), c);
    return true;
}

const InterfaceRecord* Material::shadowTransmittance(float (&transmittance)[8], double& distance,
                                                     const ShadowQuery& query) const {
    if (query.opacity >= 0) {
        std::fill(std::begin(transmittance), std::end(transmittance), 0.0f);
        distance = 0;
        return nullptr;
    }
    if (!(kindFlags & kSeeThrough)) return nullptr;
    float opacity = constantOpacity;
    if (query.instance && opacityInput.connected()) {
        PathEvalCtx ctx(*query.instance, opacityInput, query.uvs, true);
        opacity = ctx.evalReal01();
    }
    const float passed = 1 - opacity;
    if (!(passed >= 1e-9f)) return nullptr;
    distance = 0;
    std::fill(std::begin(transmittance), std::end(transmittance), passed);
    return query.recordB ? query.recordB : query.recordA;
}

bool Material::interfaceSpectra(float (&)[8], float (&)[8], const ShadingState&) const {
    return false;
}

bool Material::mediumAttenuation(float (&)[8], PathEvalCtx&, const WavelengthSet&) const {
    return false;
}

bool Material::ior(float (&)[8], const float (&)[8], PathEvalCtx&, const WavelengthSet&) const {
    return false;
}

float Material::opacity(float (&tint)[8], PathEvalCtx& ctx) const {
    tint[0] = -1;
    return opacityAt(&ctx);
}

void Material::scatterInteriorOld(BsdfSampleOld&, ShadingState&, double) const {}

void Material::scatterInterior(ShadingState&, RandomManager&, double) const {}

void Material::sample(BsdfSample& out, RandomManager&, ShadingState&) const {
    out.pdf = 0;
}

void Material::sampleOld(BsdfSampleOld&, ShadingState&) const {
    recordAssertion("not supported");
}

void Material::evaluate(MaterialEvaluate&, ShadingState&, const float3&, const float3&) const {}

void Material::evaluateOld(MaterialEvaluateOld&, const double3&, const double3&,
                           ShadingState&) const {
    recordAssertion("not supported");
}

bool Material::albedo(float (&)[8], const ShadingState&) const {
    return false;
}

float Material::transparency(PathEvalCtx&) const {
    return 0;
}

bool Material::isVolumetric() const {
    return false;
}

void Material::interiorMedium(MediumRecord&, PathEvalCtx&, const WavelengthSet&) const {}

}  // namespace qm::vessa
