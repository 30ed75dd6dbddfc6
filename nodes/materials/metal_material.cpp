// Metal: a conductor whose reflectance comes from the spectral data of a named metal, through a
// generated complex index of refraction, or from a custom colour.
#include <algorithm>

#include "nodes/materials/material_graph.h"

namespace qm::vessa_sdk::nodes {
namespace {

MaterialGraph buildMetal(const Node& material, const Scene& scene) {
    const Node conductor = generatedNode(material, scene, "_custom", "conductor");
    forwardInputs(material, conductor);
    const Input roughness = inputOf(material, "roughness");
    forwardWithValue(inputOf(conductor, "roughness"), roughness,
                     std::clamp(roughness.asReal(), 0.0, 100.0) * 0.5);
    const Input type = inputOf(material, "type");
    Input reflectance = inputOf(conductor, "reflectance");
    if (type.asString(false) == "custom") {
        forwardInput(reflectance, inputOf(material, "color"));
        return {conductor, {conductor}};
    }
    // The named metal's colour as its spectral data gives it now, and its connection.
    const Node ior = generatedNode(material, scene, "_ior", "complexIor");
    inputOf(ior, "type").set(type);
    const Output color = preparedOutput(ior, "outColor");
    reflectance.setRgba(color.asRgba());
    reflectance.connect(color);
    return {conductor, {ior, conductor}};
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::interfaces::INode;
namespace nodes = qm::vessa_sdk::nodes;

VESSA_MATERIAL_ENTRY_POINTS(metal, nodes::MetalInfo, nodes::buildMetal)
