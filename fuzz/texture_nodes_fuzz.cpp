// Reads arbitrary text as a scene, prepares each node of the texture family in it and evaluates
// every output of it: without a context, with a context that has no UV sets, and at shading
// points whose sixteen UV sets hold ordinary, huge, infinite and NaN coordinates. Any crash or
// sanitizer report is a bug; so is a node that turns a shading point's UV sets into others. File
// textures name files by their path inputs and bitmap textures hold buffers of any length beside
// any width and height; what cannot be read gives the border colour. Ramps and blends take stop
// and layer lists of any length and order. Bump maps walk the chain that feeds their height,
// however long or looped the text makes it. Grating filters take any spacing, thickness and
// resolution. (The seeds name no readable image: image bytes are the loader's own target's.)
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/model/output.h"
#include "sdk/values/eval_ctx.h"

namespace texture_nodes_fuzz {

namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;
using qm::vessa_sdk::EvalCtx;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::boundRunScene();
}

// The node types of the texture family, matched exactly: a type of the text's own that derives
// from one of them is bound to no code of the library.
const qm::StringVector& textureTypes() {
    static const qm::StringVector& types =
        *new qm::StringVector{"texture",      "texture3d",    "texform",     "placementTexform",
                              "defaultUVs",   "namedUV",      "checker",     "grid",
                              "noise",        "randomColor",  "fileTexture", "bitmapTexture",
                              "triplanar",    "voronoi",      "flakes",      "scratches",
                              "color",        "colorRamp",    "colorBlend",  "invert",
                              "rgbXform",     "bumpMap",      "normalMap",   "displacementMap",
                              "thicknessMap", "gratingFilter"};
    return types;
}

bool isTextureType(const qm::String& type) {
    for (const qm::String& each : textureTypes())
        if (each == type) return true;
    return false;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The first UV set of each shading point; the other fifteen follow from it.
const qm::math::Vec2f kFirstSets[] = {
    {0.25f, 0.75f},    {1.25f, -0.25f},    {0.0f, 1.0f}, {3e38f, -3e38f},
    {kInfinity, 0.5f}, {0.5f, -kInfinity}, {kNaN, 0.5f}, {0.5f, kNaN},
};

// Every output of `node`, by its kind; the results are not checked, only that reading them is
// safe.
void evaluateOutputs(const interfaces::INode& node, EvalCtx* ctx) {
    for (qm::uint64 i = 0; i < node.outputCount(); ++i) {
        const auto* output = static_cast<const impl::Output*>(node.output(i));
        if (!output) continue;
        switch (output->type()) {
            case qm::vessa_sdk::AttrType_Rgba: {
                qm::math::Rgba value;
                output->asRgba(value, ctx);
                break;
            }
            case qm::vessa_sdk::AttrType_Vec3: {
                qm::math::Vec3 value;
                output->asVec3(value, ctx);
                break;
            }
            case qm::vessa_sdk::AttrType_Vec4: {
                qm::math::Vec4 value;
                output->asVec4(value, ctx);
                break;
            }
            case qm::vessa_sdk::AttrType_Vec2: {
                qm::math::Vec2 value;
                output->asVec2(value, ctx);
                break;
            }
            case qm::vessa_sdk::AttrType_Real: {
                double value = 0.0;
                output->asReal(value, ctx);
                break;
            }
            case qm::vessa_sdk::AttrType_String: {
                qm::String value;
                output->asString(value, ctx);
                break;
            }
            case qm::vessa_sdk::AttrType_Buffer:
            case qm::vessa_sdk::AttrType_Array: {
                // A buffer is read whole, as diffraction reads a grating's lines: copied out in
                // blocks, whose reads the address sanitizer checks as ranges (a loop over the
                // bytes, traced compare by compare, took seconds for the largest gratings).
                qm::BufRef value;
                if (output->asBuffer(value, ctx) && value.ptr && value.stride == 3) {
                    const auto* bytes = static_cast<const unsigned char*>(value.ptr);
                    static unsigned char block[1 << 16];
                    const qm::uint64 size = value.count * 3;
                    for (qm::uint64 at = 0; at < size; at += sizeof block)
                        std::memcpy(block, bytes + at,
                                    std::min<qm::uint64>(sizeof block, size - at));
                }
                break;
            }
            default:
                break;
        }
    }
}

// Each output at a shading point of sixteen sets, which the evaluation must hand back as they
// were: a projected texture substitutes its coordinate only for the length of its Eval. The
// point's position, instance hash and tangent frame come from the first set too, for the 3D
// patterns and the normals.
void evaluateAtShadingPoints(const interfaces::INode& node) {
    for (const qm::math::Vec2f& first : kFirstSets) {
        qm::math::Vec2f uvs[EvalCtx::kScratchUVCount];
        for (int k = 0; k < EvalCtx::kScratchUVCount; ++k)
            uvs[k] = qm::math::Vec2f(first.x + float(k), first.y - float(k));
        EvalCtx ctx;
        ctx.setUVs(uvs);
        ctx.setNumUVs(EvalCtx::kScratchUVCount);
        ctx.setLocalPosition(qm::math::Pos3(first.x, first.y, 0.5));
        ctx.setHash(std::bit_cast<qm::uint32>(first.x));
        // Frames with zero, huge, infinite and NaN rows, for the normals read through impactInfo.
        const double x = first.x, y = first.y;
        ctx.setTangentFrame(qm::math::Mat3(x, 0, 0, 0, y, 0, 0, 0, x - 0.25));
        evaluateOutputs(node, &ctx);
        check(ctx.uvs() == uvs);
    }
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    impl::parseVsa(&scene(), vessa_fuzz::fuzzText(data, size));
    for (const qm::String& name : scene().nodeNames(qm::StringVector())) {
        interfaces::INode* node = scene().findNode(name);
        if (!node || !isTextureType(node->type())) continue;
        // A node whose Prep failed is evaluated too: it must refuse rather than read a
        // half-prepared record.
        node->nodePrep();
        evaluateOutputs(*node, nullptr);
        EvalCtx withoutSets;
        evaluateOutputs(*node, &withoutSets);
        evaluateAtShadingPoints(*node);
    }
    vessa_fuzz::emptyScene(scene());
    return 0;
}

}  // namespace texture_nodes_fuzz

VESSA_FUZZ_TARGET(texture_nodes_fuzz, texture_nodes_fuzz::initialize, texture_nodes_fuzz::run);
