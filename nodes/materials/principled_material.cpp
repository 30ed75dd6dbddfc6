// Principled: weighted lobes (metal, subsurface, transmission, matte) stacked in a mixer, each
// under one shared coat.
#include <string>

#include "nodes/materials/lobes.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The mixer's four slots: metal, subsurface, transmission, matte.
constexpr uint64 kSlotCount = 4;
// Indices into the mixer's materials, in the order metal, subsurface, transmission, matte. Each
// must stay below kSlotCount.
constexpr LobeSlots kSlots{0, 1, 2, 3};

// Finds or makes the generated nodes, wires the lobes and the coat, and then fills the mixer's
// slots. Settings are written again on each run, since a value left from an earlier one would
// otherwise remain.
MaterialGraph buildPrincipled(const Node& material, const Scene& scene) {
    const Node coat = generatedNode(material, scene, "_layer", "layer");
    const Node mixer = generatedNode(material, scene, "_blend", "blendMaterial");
    // The order here is subsurface, transmission, metal, matte, which differs from the slot order
    // in kSlots.
    const Lobes lobes{generatedNode(material, scene, "_blendS", "subsurface"),
                      generatedNode(material, scene, "_blendD", "dielectric"),
                      generatedNode(material, scene, "_blendC", "conductor"),
                      generatedNode(material, scene, "_blendO", "orenNayar")};
    const auto in = [&](const std::string& path) { return material.findInput(path.c_str()); };
    const Input materials = inputOf(mixer, "materials");
    inputOf(mixer, "mixing").setString("ordered");
    // The slots have to exist before fillLobeSlots writes to them at the end.
    growTo(materials, kSlotCount);

    for (const char* name : {"color", "radius", "scale", "anisotropy"})
        setAndConnect(inputOf(lobes.subsurface, name), in(std::string("subsurface.") + name));
    setAndConnect(inputOf(lobes.transmission, "roughness"), in("transmission.roughness"));
    setAndConnect(inputOf(lobes.transmission, "ior"), in("transmission.ior"));
    // The names differ on the two sides: the material's transmission colour is the dielectric's
    // transmittance.
    setAndConnect(inputOf(lobes.transmission, "transmittance"), in("transmission.color"));
    setAndConnect(inputOf(lobes.transmission, "depth"), in("transmission.depth"));
    wireBaseColour(material, scene, lobes, false);
    setAndConnect(inputOf(lobes.metal, "roughness"), in("base.metallicRoughness"));
    inputOf(lobes.metal, "thinFilm").setNode(Node());

    // The coat: every lobe's layer is cleared first, the subsurface one included, so the graph
    // never depends on an earlier Prep.
    const Node coated[] = {lobes.matte, lobes.subsurface, lobes.transmission, lobes.metal};
    for (const Node& lobe : coated) inputOf(lobe, "layer").setNode(Node());
    const Input specular = in("specular.weight");
    // At a weight of 0 the lobes keep the empty layers set above, and the coat node's own settings
    // are left as they were.
    if (weighs(specular, [](double value) { return value > 0.0; })) {
        for (const Node& lobe : coated) inputOf(lobe, "layer").setNode(coat);
        Input surfaceOpacity = inputOf(coat, "surfaceOpacity");
        // The weight is a fraction and the opacity a percentage, so 0.25 is stored as 25. This
        // scaling is why setAndConnect doesn't serve here.
        surfaceOpacity.setReal(specular.asReal(false) * 100.0);
        surfaceOpacity.connect(specular.output());
        setAndConnect(inputOf(coat, "roughness"), in("specular.roughness"));
        setAndConnect(inputOf(coat, "ior"), in("specular.ior"));
        inputOf(coat, "thinFilm").setNode(Node());
        inputOf(coat, "mediumOpacity").setString("ignore");
        inputOf(coat, "scattering").setNode(Node());
        inputOf(coat, "multiScattering").setBool(false);
    }

    fillLobeSlots(material, materials, kSlotCount, lobes, kSlots);
    const MaterialGraph graph = mixerGraph(mixer);
    forwardInputs(material, mixer);
    return graph;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

namespace nodes = qm::vessa_sdk::nodes;

VESSA_MATERIAL_ENTRY_POINTS(principled, nodes::SmartInfo, nodes::buildPrincipled)

// The record's Eval and Free, exported once more under the name of each layered type.
using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::INode;
// An alias is a second symbol for the same function, not a wrapper. Its target is given by symbol
// name and must be defined in this same translation unit, so these lines depend on the entry
// points above.
QM_C_API bool uberEval(EvalCtx* ctx, void* out) __attribute__((alias("principledEval")));
QM_C_API bool uberFree(const INode* node, void** slot) __attribute__((alias("principledFree")));
QM_C_API bool carPaintEval(EvalCtx* ctx, void* out) __attribute__((alias("principledEval")));
QM_C_API bool carPaintFree(const INode* node, void** slot) __attribute__((alias("principledFree")));
