/*
 * Builds the parts of a mixer graph that layered materials have in common. wireBaseColour sets
 * what the matte and metal lobes reflect, fillLobeSlots hands the lobes to the mixer's slots, and
 * mixerGraph lists the finished graph for preparation. The array helpers return or accept empty
 * inputs, and the slots are expected to exist before they are filled, since fillLobeSlots does not
 * grow the array.
 */
#include "nodes/materials/lobes.h"

#include <algorithm>

namespace qm::vessa_sdk::nodes {

// An array that already has more than `count` elements keeps them, and a missing array ends the
// loop at once.
void growTo(Input array, uint64 count) {
    while (array && array.inputCount() < count && array.appendElement()) {
    }
}

Input memberOf(const Input& array, uint64 index, const char* name) {
    return array && index < array.inputCount() ? inputOf(array.input(index), name) : Input();
}

// Goes from the simplest case to the fullest and returns at the first that applies: black, a
// complex index of refraction, plain stored values, then the blend of weight and colour.
void wireBaseColour(const Node& material, const Scene& scene, const Lobes& lobes,
                    bool mirrorWeight) {
    const Input weight = material.findInput("base.weight");
    const Input color = material.findInput("base.color");
    const double w = weight.asReal(false);
    const math::Rgba c = color.asRgba(false);
    // Four components: a weighted channel above 1 stays as it is, and the alpha stays 1.
    const math::Rgba weighted(c.r * w, c.g * w, c.b * w, 1.0);
    const Input reflectances[] = {inputOf(lobes.matte, "reflectance"),
                                  inputOf(lobes.metal, "reflectance")};
    const auto connectBoth = [&](const Output& output) {
        for (Input reflectance : reflectances) reflectance.connect(output);
    };
    // Storing the product and dropping old connections first lets the early returns below leave a
    // finished result. A channel of 0.8 at weight 0.5 is stored as 0.4.
    for (Input reflectance : reflectances) {
        reflectance.setRgba(weighted);
        reflectance.disconnect();
    }
    // A connected weight is not judged by its stored value, so it goes on to the blend even when
    // that value is 0.
    if (!weight.connected() && w < kNoWeight) {
        for (Input reflectance : reflectances) reflectance.setRgba(math::Rgba(0.0, 0.0, 0.0, 1.0));
        return;
    }
    const Output source = color.output();
    // The source feeds both lobes directly, so the weight does not scale it.
    if (source && source.node().isTypeOf("complexIor")) return connectBoth(source);
    if (!weight.connected() && !color.connected()) return;
    const Node toVector = weight.connected()
                              ? generatedNode(material, scene, "_baseWeightS2V", "scalarToVector")
                              : Node();
    if (mirrorWeight) {
        forwardInput(inputOf(toVector, "all"), weight);
    } else {
        Input all = inputOf(toVector, "all");
        all.setReal(w);
        all.connect(weight.output());
    }
    const Node blend = generatedNode(material, scene, "_blendColorAO", "colorBlend");
    const Input colors = inputOf(blend, "colors");
    growTo(colors, 2);
    memberOf(colors, 0, "blendMode").setString("multiply");
    Input scale = memberOf(colors, 0, "color");
    scale.setRgba(math::Rgba(w, w, w, 1.0));
    // With only the colour connected there is no vector node, and the stored grey does the
    // scaling: a weight of 0.5 multiplies by (0.5, 0.5, 0.5).
    scale.connect(toVector ? toVector.findOutput("outVec3") : Output());
    Input tinted = memberOf(colors, 1, "color");
    tinted.setRgba(weighted);
    tinted.connect(color.output());
    connectBoth(blend.findOutput("outColor"));
}

namespace {

// A slot holding `lobe` at its weight's share, following the weight's connection.
void fillSlot(const Input& materials, uint64 slot, const Node& lobe, const Input& weight) {
    memberOf(materials, slot, "material").setNode(lobe);
    Input opacity = memberOf(materials, slot, "opacity");
    // Stored weights of 0.25 and 1.7 give opacities of 25 and 100.
    opacity.setReal(std::clamp(weight.asReal(false), 0.0, 1.0) * 100.0);
    opacity.connect(weight.output());
}

}  // namespace

void fillLobeSlots(const Node& material, const Input& materials, uint64 slotCount,
                   const Lobes& lobes, const LobeSlots& slots) {
    for (uint64 slot = 0; slot < slotCount; ++slot)
        memberOf(materials, slot, "material").setNode(Node());
    const Input metallic = material.findInput("base.metallic");
    const Input subsurface = material.findInput("subsurface.weight");
    const Input transmission = material.findInput("transmission.weight");
    const auto present = [](double weight) { return weight > kNoWeight; };
    // A connected weight passes every test made through weighs, so its lobe gets a slot and the
    // lobes after it stay reachable. Metallic 1, unconnected, fills the metal slot and stops at
    // the next line.
    if (weighs(metallic, present)) fillSlot(materials, slots.metal, lobes.metal, metallic);
    if (!weighs(metallic, [](double m) { return m <= 0.999999; })) return;
    if (weighs(subsurface, present))
        fillSlot(materials, slots.subsurface, lobes.subsurface, subsurface);
    if (!weighs(subsurface, [](double s) { return s < 1.0; })) return;
    if (weighs(transmission, present))
        fillSlot(materials, slots.transmission, lobes.transmission, transmission);
    if (!weighs(transmission, [](double t) { return t < 1.0; })) return;
    memberOf(materials, slots.matte, "material").setNode(lobes.matte);
    // Opacities are not reduced by the lobes before them: metallic 0.3 and subsurface 0.5 without
    // transmission give 30, 50 and 100 for matte.
    memberOf(materials, slots.matte, "opacity").setReal(100.0);
}

MaterialGraph mixerGraph(const Node& mixer) {
    MaterialGraph graph{mixer, {}};
    for (const Node& upstream : mixer.dependencies(true, false)) graph.prepared.push_back(upstream);
    graph.prepared.push_back(mixer);
    return graph;
}

}  // namespace qm::vessa_sdk::nodes
