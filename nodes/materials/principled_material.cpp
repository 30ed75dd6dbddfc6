// Principled: weighted lobes (metal, subsurface, transmission, matte) stacked in a mixer, each
// under one shared coat.
#include <algorithm>
#include <initializer_list>

#include "nodes/materials/material_graph.h"

namespace qm::vessa_sdk::nodes {
namespace {

// Below this a weight counts as none.
constexpr double kNoWeight = 1e-6;

// The mixer's slots, in their fixed order.
enum Slot : uint64 { kMetalSlot, kSubsurfaceSlot, kTransmissionSlot, kMatteSlot, kSlotCount };

struct PrincipledNodes {
    Node coat, mixer, subsurface, transmission, metal, matte;
};

// Appends elements to an array input until it has `count`; stops should appending fail.
void growTo(Input array, uint64 count) {
    while (array && array.inputCount() < count && array.appendElement()) {
    }
}

Input memberOf(const Input& array, uint64 index, const char* name) {
    return array && index < array.inputCount() ? inputOf(array.input(index), name) : Input();
}

// A slot holding `lobe` at `opacity`, following `weight`'s connection.
void fillSlot(const Input& materials, Slot slot, const Node& lobe, double opacity,
              const Input& weight) {
    memberOf(materials, slot, "material").setNode(lobe);
    Input slotOpacity = memberOf(materials, slot, "opacity");
    slotOpacity.setReal(opacity);
    slotOpacity.connect(weight.output());
}

// Whether a weight input enables its lobe: connected, or its value passes `enabled`.
template <class Test>
bool weighs(const Input& weight, Test enabled) {
    return weight.connected() || enabled(weight.asReal(false));
}

// The base colour of the matte and metal lobes: the colour times the weight, straight from a
// complex index of refraction, through a colour blend when either is textured, or black.
void wireBaseColour(const Node& material, const Scene& scene, const PrincipledNodes& nodes) {
    const Input weight = material.findInput("base.weight");
    const Input color = material.findInput("base.color");
    const double w = weight.asReal(false);
    const math::Rgba c = color.asRgba(false);
    // Four components: a weighted channel above 1 stays as it is, and the alpha stays 1.
    const math::Rgba weighted(c.r * w, c.g * w, c.b * w, 1.0);
    const Input reflectances[] = {inputOf(nodes.matte, "reflectance"),
                                  inputOf(nodes.metal, "reflectance")};
    const auto connectBoth = [&](const Output& output) {
        for (Input reflectance : reflectances) reflectance.connect(output);
    };
    for (Input reflectance : reflectances) {
        reflectance.setRgba(weighted);
        reflectance.disconnect();
    }
    if (!weight.connected() && w < kNoWeight) {
        for (Input reflectance : reflectances) reflectance.setRgba(math::Rgba(0.0, 0.0, 0.0, 1.0));
        return;
    }
    const Output source = color.output();
    if (source && source.node().isTypeOf("complexIor")) return connectBoth(source);
    if (!weight.connected() && !color.connected()) return;
    const Node toVector = weight.connected()
                              ? generatedNode(material, scene, "_baseWeightS2V", "scalarToVector")
                              : Node();
    Input all = inputOf(toVector, "all");
    all.setReal(w);
    all.connect(weight.output());
    const Node blend = generatedNode(material, scene, "_blendColorAO", "colorBlend");
    const Input colors = inputOf(blend, "colors");
    growTo(colors, 2);
    memberOf(colors, 0, "blendMode").setString("multiply");
    Input scale = memberOf(colors, 0, "color");
    scale.setRgba(math::Rgba(w, w, w, 1.0));
    scale.connect(toVector ? toVector.findOutput("outVec3") : Output());
    Input tinted = memberOf(colors, 1, "color");
    tinted.setRgba(weighted);
    tinted.connect(color.output());
    connectBoth(blend.findOutput("outColor"));
}

MaterialGraph buildPrincipled(const Node& material, const Scene& scene) {
    const PrincipledNodes nodes{generatedNode(material, scene, "_layer", "layer"),
                                generatedNode(material, scene, "_blend", "blendMaterial"),
                                generatedNode(material, scene, "_blendS", "subsurface"),
                                generatedNode(material, scene, "_blendD", "dielectric"),
                                generatedNode(material, scene, "_blendC", "conductor"),
                                generatedNode(material, scene, "_blendO", "orenNayar")};
    const auto in = [&](const char* path) { return material.findInput(path); };
    const Input materials = inputOf(nodes.mixer, "materials");
    inputOf(nodes.mixer, "mixing").setString("ordered");
    growTo(materials, kSlotCount);

    for (const char* name : {"color", "radius", "scale", "anisotropy"})
        setAndConnect(inputOf(nodes.subsurface, name),
                      in((std::string("subsurface.") + name).c_str()));
    setAndConnect(inputOf(nodes.transmission, "roughness"), in("transmission.roughness"));
    setAndConnect(inputOf(nodes.transmission, "ior"), in("transmission.ior"));
    setAndConnect(inputOf(nodes.transmission, "transmittance"), in("transmission.color"));
    setAndConnect(inputOf(nodes.transmission, "depth"), in("transmission.depth"));
    wireBaseColour(material, scene, nodes);
    setAndConnect(inputOf(nodes.metal, "roughness"), in("base.metallicRoughness"));
    inputOf(nodes.metal, "thinFilm").setNode(Node());

    // The coat: every lobe's layer is cleared first, the subsurface one included, so the graph
    // never depends on an earlier Prep.
    const Node lobes[] = {nodes.matte, nodes.subsurface, nodes.transmission, nodes.metal};
    for (const Node& lobe : lobes) inputOf(lobe, "layer").setNode(Node());
    const Input specular = in("specular.weight");
    if (weighs(specular, [](double value) { return value > 0.0; })) {
        for (const Node& lobe : lobes) inputOf(lobe, "layer").setNode(nodes.coat);
        Input surfaceOpacity = inputOf(nodes.coat, "surfaceOpacity");
        surfaceOpacity.setReal(specular.asReal(false) * 100.0);
        surfaceOpacity.connect(specular.output());
        setAndConnect(inputOf(nodes.coat, "roughness"), in("specular.roughness"));
        setAndConnect(inputOf(nodes.coat, "ior"), in("specular.ior"));
        inputOf(nodes.coat, "thinFilm").setNode(Node());
        inputOf(nodes.coat, "mediumOpacity").setString("ignore");
        inputOf(nodes.coat, "scattering").setNode(Node());
        inputOf(nodes.coat, "multiScattering").setBool(false);
    }

    for (uint64 slot = 0; slot < kSlotCount; ++slot)
        memberOf(materials, slot, "material").setNode(Node());
    const auto share = [](const Input& weight) {
        return std::clamp(weight.asReal(false), 0.0, 1.0) * 100.0;
    };
    const Input metallic = in("base.metallic");
    const Input subsurface = in("subsurface.weight");
    const Input transmission = in("transmission.weight");
    if (weighs(metallic, [](double m) { return m > kNoWeight; }))
        fillSlot(materials, kMetalSlot, nodes.metal, share(metallic), metallic);
    if (weighs(metallic, [](double m) { return m <= 0.999999; })) {
        if (weighs(subsurface, [](double s) { return s > kNoWeight; }))
            fillSlot(materials, kSubsurfaceSlot, nodes.subsurface, share(subsurface), subsurface);
        if (weighs(subsurface, [](double s) { return s < 1.0; })) {
            if (weighs(transmission, [](double t) { return t > kNoWeight; }))
                fillSlot(materials, kTransmissionSlot, nodes.transmission, share(transmission),
                         transmission);
            if (weighs(transmission, [](double t) { return t < 1.0; })) {
                memberOf(materials, kMatteSlot, "material").setNode(nodes.matte);
                memberOf(materials, kMatteSlot, "opacity").setReal(100.0);
            }
        }
    }

    MaterialGraph graph{nodes.mixer, {}};
    for (const Node& upstream : nodes.mixer.dependencies(true, false))
        graph.prepared.push_back(upstream);
    graph.prepared.push_back(nodes.mixer);
    forwardInputs(material, nodes.mixer);
    return graph;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

namespace nodes = qm::vessa_sdk::nodes;

VESSA_MATERIAL_ENTRY_POINTS(principled, nodes::SmartInfo, nodes::buildPrincipled)
