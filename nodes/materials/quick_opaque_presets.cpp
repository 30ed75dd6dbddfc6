// The quick material's opaque types: diffuse (also every type without a graph of its own), metal,
// plastic and ceramic (a subsurface lobe and a base mixed under one coat) and emitter.
#include "nodes/materials/lobes.h"
#include "nodes/materials/quick_presets.h"

namespace qm::vessa_sdk::nodes {
namespace {

// How plastic and ceramic differ: the base's type and extra setting, the coat's ior from
// specularity s as s * iorScale + 1.2, and the subsurface's scale per unit of translucence.
struct MixedLobes {
    const char* baseType;
    const char* baseInput;
    double baseValue;
    double iorScale;
    double scaleFactor;
    bool anisotropyFollowsTranslucence;
};
constexpr MixedLobes kQuickPlastic{"orenNayar", "gd", 50.0, 0.25, 10.0, true};
constexpr MixedLobes kQuickCeramic{"conductor", "roughness", 90.0, 0.3, 0.5, false};

Node buildMixed(const QuickInputs& in, const MixedLobes& kind) {
    const Node mixer = in.top("", "blendMaterial");
    const Node sss = in.generated("_sss", "subsurface");
    const Node base = in.generated("_base", kind.baseType);
    const Node coat = in.generated("_layer", "layer");
    inputOf(mixer, "mixing").set("unordered");
    const Input materials = inputOf(mixer, "materials");
    growTo(materials, 2);
    memberOf(materials, 0, "material").setNode(sss);
    fixValue(memberOf(materials, 0, "opacity"), in.translucence * 100.0);
    memberOf(materials, 1, "material").setNode(base);
    fixValue(memberOf(materials, 1, "opacity"), 100.0);
    fixValue(inputOf(coat, "ior"), in.specularity * kind.iorScale + 1.2);
    Input coatRoughness = inputOf(coat, "roughness");
    coatRoughness.setReal(in.roughness * 0.5);
    coatRoughness.connect(in["roughness"].output());
    inputOf(base, "layer").setNode(coat);
    setAndConnect(inputOf(base, "reflectance"), in["color"]);
    fixValue(inputOf(base, kind.baseInput), kind.baseValue);
    inputOf(sss, "layer").setNode(coat);
    setAndConnect(inputOf(sss, "color"), in["color"]);
    setAndConnect(inputOf(sss, "radius"), in["color"]);
    fixValue(inputOf(sss, "scale"), in["translucence"].asReal(true) * kind.scaleFactor);
    fixValue(inputOf(sss, "anisotropy"),
             kind.anisotropyFollowsTranslucence ? 1.0 - 2.0 * in.translucence : -0.5);
    return mixer;
}

// Diffuse and metal: the topcoat's node without its connection, and the colour.
Node buildColoured(const QuickInputs& in, const char* type) {
    const Node top = in.top("", type);
    inputOf(top, "layer").set(in["topcoat"]);
    setAndConnect(inputOf(top, "reflectance"), in["color"]);
    return top;
}

}  // namespace

Node buildQuickDiffuse(const QuickInputs& in) {
    return buildColoured(in, "orenNayar");
}

Node buildQuickMetal(const QuickInputs& in) {
    const Node top = buildColoured(in, "conductor");
    setAndConnect(inputOf(top, "roughness"), in["roughness"]);
    setAndConnect(inputOf(top, "anisotropy"), in["metalAnisotropy"]);
    setAndConnect(inputOf(top, "rotation"), in["metalRotation"]);
    return top;
}

Node buildQuickPlastic(const QuickInputs& in) {
    return buildMixed(in, kQuickPlastic);
}

Node buildQuickCeramic(const QuickInputs& in) {
    return buildMixed(in, kQuickCeramic);
}

Node buildQuickEmitter(const QuickInputs& in) {
    const Node top = in.top("", "emitter");
    setAndConnect(inputOf(top, "color"), in["color"]);
    fixValue(inputOf(top, "unit"), in["emitterUnit"]);
    setAndConnect(inputOf(top, "energy"), in["emitterEnergy"]);
    return top;
}

}  // namespace qm::vessa_sdk::nodes
