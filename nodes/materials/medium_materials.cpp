// Water, polypropylene and urethane: dielectrics, the last two under a coat that carries a
// scattering medium.
#include "nodes/materials/material_graph.h"
#include "nodes/materials/urethane_medium.h"

namespace qm::vessa_sdk::nodes {
namespace {

const math::Rgba kClear(1.0, 1.0, 1.0, 1.0);

// A dielectric of depth 1000 cm whose transmittance follows the water's colour.
MaterialGraph buildWater(const Node& material, const Scene& scene) {
    const Node base = generatedNode(material, scene, "_base", "dielectric");
    forwardInputs(material, base);
    inputOf(base, "depth").setReal(1000.0);
    forwardInput(inputOf(base, "transmittance"), inputOf(material, "color"));
    return {base, {base}};
}

// The nodes of a coated translucent material: a clear dielectric top under a clear layer coat of
// the same index of refraction, whose medium is a scattering node. The coat's roughness is half
// the material's; the caller sets the top's roughness and the medium.
struct CoatedMedium {
    Node top;
    Node coat;
    Node medium;
};

CoatedMedium buildCoatedMedium(const Node& material, const Scene& scene, double ior) {
    const CoatedMedium nodes{generatedNode(material, scene, "_base", "dielectric"),
                             generatedNode(material, scene, "_layer", "layer"),
                             generatedNode(material, scene, "_sss", "scattering")};
    forwardInputs(material, nodes.top);
    const Input roughness = inputOf(material, "roughness");
    forwardWithValue(inputOf(nodes.coat, "roughness"), roughness, roughness.asReal() * 0.5);
    inputOf(nodes.coat, "transmittance").setRgba(kClear);
    inputOf(nodes.coat, "ior").setReal(ior);
    inputOf(nodes.coat, "scattering").setNode(nodes.medium);
    inputOf(nodes.top, "transmittance").setRgba(kClear);
    inputOf(nodes.top, "ior").setReal(ior);
    inputOf(nodes.top, "layer").setNode(nodes.coat);
    return nodes;
}

MaterialGraph buildPolypropylene(const Node& material, const Scene& scene) {
    const double transparency = inputOf(material, "transparency").asReal();
    const CoatedMedium nodes = buildCoatedMedium(material, scene, 1.49);
    forwardInput(inputOf(nodes.medium, "color"), inputOf(material, "color"));
    inputOf(nodes.medium, "anisotropy").setReal(transparency * 0.995);
    inputOf(nodes.medium, "albedo").setReal(1.0);
    const Input roughness = inputOf(material, "roughness");
    forwardWithValue(inputOf(nodes.top, "roughness"), roughness, roughness.asReal() * 0.5);
    inputOf(nodes.top, "depth").setReal(0.0);
    return {nodes.top, {nodes.top, nodes.coat, nodes.medium}};
}

// The medium's colour and anisotropy are plain values: connected inputs give their value at
// preparation.
MaterialGraph buildUrethane(const Node& material, const Scene& scene) {
    const UrethaneMedium computed = urethaneMedium(inputOf(material, "color").asRgba(),
                                                   inputOf(material, "translucence").asReal());
    const CoatedMedium nodes = buildCoatedMedium(material, scene, 1.5);
    inputOf(nodes.medium, "color").setRgba(computed.color);
    inputOf(nodes.medium, "anisotropy").setReal(computed.anisotropy);
    // The top is smooth unless the material's roughness connection, mirrored above, says more.
    inputOf(nodes.top, "roughness").setReal(0.0);
    return {nodes.top, {nodes.top, nodes.coat, nodes.medium}};
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::interfaces::INode;
namespace nodes = qm::vessa_sdk::nodes;

VESSA_MATERIAL_ENTRY_POINTS(water, nodes::WaterInfo, nodes::buildWater)
VESSA_MATERIAL_ENTRY_POINTS(polypropylene, nodes::PolypropyleneInfo, nodes::buildPolypropylene)

// Urethane's Eval and Free are those of the record it shares with ceramic, glass and plastic.
VESSA_MATERIAL_INIT_PREP(urethane, nodes::BasicMaterialInfo, nodes::initUrethaneInfo,
                         nodes::buildUrethane)
