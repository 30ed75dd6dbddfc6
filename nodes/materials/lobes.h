#pragma once

#include "nodes/materials/material_graph.h"

// What the layered materials share: four substrate lobes (metal, subsurface, transmission and
// matte) in the slots of a mixer, their base colour, and array inputs grown as the graph needs.
namespace qm::vessa_sdk::nodes {

struct Lobes {
    Node subsurface, transmission, metal, matte;
};

// The slot of the mixer's `materials` each lobe takes.
struct LobeSlots {
    uint64 metal, subsurface, transmission, matte;
};

// Below this a weight counts as none.
constexpr double kNoWeight = 1e-6;

// The colour that passes light on unchanged.
inline const math::Rgba kWhite(1.0, 1.0, 1.0, 1.0);

// Appends elements to an array input until it has `count`; stops should appending fail.
void growTo(Input array, uint64 count);

// Member `name` of element `index` of an array input; empty when either is missing.
Input memberOf(const Input& array, uint64 index, const char* name);

// Whether a weight enables its part of the graph: connected, or its stored value passes `test`.
template <class Test>
bool weighs(const Input& weight, Test test) {
    return weight.connected() || test(weight.asReal(false));
}

// The reflectance of the matte and metal lobes: base.color times base.weight, straight from a
// complex index of refraction, through a colour blend when either is connected, or black. With
// `mirrorWeight` the weight reaches its vector node mirrored (its evaluated value), otherwise
// as its stored value.
void wireBaseColour(const Node& material, const Scene& scene, const Lobes& lobes,
                    bool mirrorWeight);

// Clears the `material` of `slotCount` slots, then gives the lobes their slots by base.metallic,
// subsurface.weight and transmission.weight: metal first, and the others only as far as the
// ones before them leave room; the matte lobe takes what is left at 100.
void fillLobeSlots(const Node& material, const Input& materials, uint64 slotCount,
                   const Lobes& lobes, const LobeSlots& slots);

// The mixer's upstream nodes in dependency order, then the mixer: the nodes a Prep prepares.
MaterialGraph mixerGraph(const Node& mixer);

}  // namespace qm::vessa_sdk::nodes
