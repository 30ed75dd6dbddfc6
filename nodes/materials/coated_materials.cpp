// Ceramic, plastic and glass: a colour and two scalars mapped onto a conductor under a clear coat,
// or onto one dielectric. They share their record, and its Eval and Free, with urethane.
#include <algorithm>

#include "corelib/export.h"
#include "nodes/materials/material_graph.h"

namespace qm::vessa_sdk::nodes {
namespace {

// How a coated type turns its inputs into the coat: the base's fixed roughness, and the coat's
// index of refraction from specularity s in [0, 1] as s * iorScale + iorOffset.
struct CoatConstants {
    double baseRoughness;
    double iorScale;
    double iorOffset;
};
constexpr CoatConstants kCeramic{92.5, 0.2, 1.35};
constexpr CoatConstants kPlastic{100.0, 0.35, 1.05};

// A conductor base under a layer coat. The coat takes values evaluated once, without a context,
// and is never connected; the base's reflectance follows the colour and its connection.
template <const CoatConstants& constants>
MaterialGraph buildCoated(const Node& material, const Scene& scene) {
    const Node base = generatedNode(material, scene, "_base", "conductor");
    const Node coat = generatedNode(material, scene, "_layer", "layer");
    forwardInputs(material, base);
    inputOf(base, "layer").setNode(coat);
    forwardInput(inputOf(base, "reflectance"), inputOf(material, "color"));
    inputOf(base, "roughness").setReal(constants.baseRoughness);
    const double specularity = std::clamp(inputOf(material, "specularity").asReal(), 0.0, 1.0);
    inputOf(coat, "ior").setReal(specularity * constants.iorScale + constants.iorOffset);
    const double roughness = std::clamp(inputOf(material, "roughness").asReal(), 0.0, 100.0);
    inputOf(coat, "roughness").setReal(roughness * 0.5);
    return {base, {base, coat}};
}

// One dielectric. Its ior keeps the material's stored value, not the evaluated one, with the
// material's connection.
MaterialGraph buildGlass(const Node& material, const Scene& scene) {
    const Node base = generatedNode(material, scene, "_base", "dielectric");
    forwardInputs(material, base);
    inputOf(base, "depth").setReal(10.0);
    forwardInput(inputOf(base, "transmittance"), inputOf(material, "color"));
    forwardInput(inputOf(base, "roughness"), inputOf(material, "roughness"));
    Input ior = inputOf(base, "ior");
    const Input materialIor = inputOf(material, "ior");
    ior.set(materialIor);
    ior.connect(materialIor.output());
    return {base, {base}};
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::INode;
namespace nodes = qm::vessa_sdk::nodes;

VESSA_MATERIAL_INIT_PREP(ceramic, nodes::BasicMaterialInfo, nodes::initCeramicInfo,
                         nodes::buildCoated<nodes::kCeramic>)
VESSA_MATERIAL_INIT_PREP(plastic, nodes::BasicMaterialInfo, nodes::initPlasticInfo,
                         nodes::buildCoated<nodes::kPlastic>)
VESSA_MATERIAL_INIT_PREP(glass, nodes::BasicMaterialInfo, nodes::initGlassInfo, nodes::buildGlass)

// The record's Eval and Free, exported once under the name of each type that has the record.
QM_C_API bool ceramicEval(EvalCtx* ctx, void* out) {
    return nodes::evaluateOutNode<nodes::BasicMaterialInfo>(ctx, out);
}

QM_C_API bool ceramicFree(const INode* node, void** slot) {
    return nodes::freeNodeInfo<nodes::BasicMaterialInfo>(node, slot);
}

#define VESSA_BASIC_MATERIAL_ALIASES(type)                                                   \
    QM_C_API bool type##Eval(EvalCtx* ctx, void* out) __attribute__((alias("ceramicEval"))); \
    QM_C_API bool type##Free(const INode* node, void** slot)                                 \
        __attribute__((alias("ceramicFre"                                                    \
                             "e")));
VESSA_BASIC_MATERIAL_ALIASES(glass)
VESSA_BASIC_MATERIAL_ALIASES(plastic)
VESSA_BASIC_MATERIAL_ALIASES(urethane)
#undef VESSA_BASIC_MATERIAL_ALIASES
