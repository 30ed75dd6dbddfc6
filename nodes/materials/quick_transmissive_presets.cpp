// The quick material's transmissive types: glass, gem, liquid (dielectrics), archGlass (a thin
// sheet, under a metallic film when it has weight) and leaf (a sheet with a scattering medium).
#include <cmath>
#include <iterator>

#include "corelib/math_hsv.h"
#include "nodes/materials/lobes.h"
#include "nodes/materials/quick_presets.h"

namespace qm::vessa_sdk::nodes {
namespace {

// Builds the node graphs of five transmissive looks, each function creating its top node through
// in.top, filling its inputs and returning it. Glass, gem and liquid each use one dielectric, arch
// glass chooses between a bare sheet and a mixer of film and sheet, and leaf joins a sheet to a
// scattering node and a colour transform. Constants and numbers computed here go in through
// fixValue, while inputs taken over from the material mostly go through setAndConnect. The gem
// table is turned into a map once, and buildQuickGem looks its presets up there.
struct NamedGem {
    const char* name;
    GemPreset preset;
};
const NamedGem kGems[] = {
    {"amber", {1.546, {1.0, 0.2086, 0.0, 1.0}}},
    {"amethyst", {1.544, {0.305, 0.1878, 0.4678, 1.0}}},
    {"aquamarine", {1.577, {0.1329, 0.6105, 0.402, 1.0}}},
    {"diamond", {2.42, {1.0, 1.0, 1.0, 1.0}}},
    {"emerald", {1.576, {0.0802, 0.5776, 0.1878, 1.0}}},
    {"ruby", {1.76, {0.7454, 0.0056, 0.1144, 1.0}}},
    {"sapphire", {1.76, {0.0048, 0.0844, 0.491, 1.0}}},
};
// Stops the build when a row is added or dropped and this count is not changed with it.
static_assert(std::size(kGems) == 7);

// The user's colour with its saturation scaled and its value mapped by v * scale + offset.
math::Rgba tinted(const math::Rgba& color, double saturation, double scale, double offset) {
    // Working in HSV keeps the hue. With 0.3, 0.1 and 0.9, a saturation of 0.8 becomes 0.24 and a
    // value of 0.5 becomes 0.95; even black ends at value 0.9, so a sheet stays nearly clear.
    math::Hsvd hsv = math::toHsv(color);
    hsv.s *= saturation;
    hsv.v = hsv.v * scale + offset;
    return math::toRgba(hsv);
}

// The complex index of refraction of a gem with spectral data, feeding the dielectric's ior.
void connectSpectralIor(const QuickInputs& in, const Node& top, const char* type, bool ignoreK) {
    const Node ior = in.generated("_ior", "complexIor");
    inputOf(ior, "type").set(type);
    inputOf(ior, "ignoreK").set(ignoreK);
    // The caller has already stored the table's plain index in this input, and the connection is
    // added on top of it.
    inputOf(top, "ior").connect(ior.findOutput("outAverage"));
}

}  // namespace

const GemPresets& quickGems() {
    // A function static is built once, on the first call, even when threads race to it, so the
    // returned reference stays valid for later callers.
    static const GemPresets gems = [] {
        GemPresets made;
        for (const NamedGem& gem : kGems) made.set(String(gem.name), gem.preset);
        return made;
    }();
    return gems;
}

Node buildQuickGlass(const QuickInputs& in) {
    const Node top = in.top("", "dielectric");
    const Input glassDepth = in["glassDepth"];
    Input depth = inputOf(top, "depth");
    depth.setReal(glassDepth.asReal(false));
    depth.connect(glassDepth.output());
    setAndConnect(inputOf(top, "transmittance"), in["color"]);
    setAndConnect(inputOf(top, "ior"), in["glassIor"]);
    setAndConnect(inputOf(top, "roughness"), in["roughness"]);
    return top;
}

Node buildQuickGem(const QuickInputs& in) {
    // The table's names are lower case, so the key is lowered before the lookup.
    const String key = in["gemType"].asString(false).toLower(true);
    const Node top = in.top("", "dielectric");
    fixValue(inputOf(top, "roughness"), 0.0);
    fixValue(inputOf(top, "depth"), 0.2);
    fixValue(inputOf(top, "dispersion"), true);
    fixValue(inputOf(top, "abbe"), 40.0);
    fixValue(inputOf(top, "autoBoolean"), true);
    const auto* gem = quickGems().find(key);
    // An unknown gem name is no error: it means a custom gem, with index and colour from the user.
    // The five values fixed above apply to both kinds.
    if (!gem) {
        setAndConnect(inputOf(top, "ior"), in["gemIor"]);
        setAndConnect(inputOf(top, "transmittance"), in["color"]);
        return top;
    }
    fixValue(inputOf(top, "ior"), gem->value.ior);
    fixValue(inputOf(top, "transmittance"), gem->value.transmittance);
    if (key == "diamond") connectSpectralIor(in, top, "diamond", false);
    if (key == "sapphire") connectSpectralIor(in, top, "sapphire", true);
    return top;
}

Node buildQuickArchGlass(const QuickInputs& in) {
    const Input weight = in["archGlassFilmWeight"];
    const double filmWeight = weight.asReal(false);
    const math::Rgba color = in["color"].asRgba(false);
    // The weight decides the shape of the graph, not just a value: at zero no mixer or film is
    // made and the sheet itself is the top node.
    if (std::fabs(filmWeight) < 1e-12) {
        const Node sheet = in.top("_sheet", "sheet");
        fixValue(inputOf(sheet, "transmittance"), tinted(color, 0.3, 0.1, 0.9));
        setAndConnect(inputOf(sheet, "ior"), in["archGlassIor"]);
        fixValue(inputOf(sheet, "roughness"), 0.0);
        return sheet;
    }
    const Node mixer = in.top("_blend", "blendMaterial");
    const Node sheet = in.generated("_sheet", "sheet");
    const Node film = in.generated("_coating", "conductor");
    inputOf(mixer, "mixing").set("unordered");
    const Input materials = inputOf(mixer, "materials");
    // The two elements must exist before memberOf can address them.
    growTo(materials, 2);
    memberOf(materials, 0, "material").setNode(film);
    memberOf(materials, 1, "material").setNode(sheet);
    Input filmOpacity = memberOf(materials, 0, "opacity");
    // A film weight of 0.4 stores an opacity of 30, and full weight stores 75.
    filmOpacity.setReal(filmWeight * 75.0);
    filmOpacity.connect(weight.output());
    fixValue(inputOf(film, "roughness"), 0.0);
    setAndConnect(inputOf(film, "reflectance"), in["archGlassFilmColor"]);
    // Under the film the tint is paler than on the bare sheet: a value of 0.5 becomes 0.975 here
    // and 0.95 there.
    fixValue(inputOf(sheet, "transmittance"), tinted(color, 0.2, 0.05, 0.95));
    setAndConnect(inputOf(sheet, "ior"), in["archGlassIor"]);
    return mixer;
}

Node buildQuickLiquid(const QuickInputs& in) {
    const Node top = in.top("", "dielectric");
    // The depth is scaled here, so it is a number computed at build time: a liquidDepth of 0.5
    // gives 5.
    fixValue(inputOf(top, "depth"), in["liquidDepth"].asReal(false) * 10.0);
    setAndConnect(inputOf(top, "transmittance"), in["color"]);
    setAndConnect(inputOf(top, "ior"), in["liquidIor"]);
    fixValue(inputOf(top, "roughness"), 0.0);
    return top;
}

// The scattering colour is stored as the transform gave it before this preparation and follows
// the transform through its connection; the stored value settles on the next preparation.
Node buildQuickLeaf(const QuickInputs& in) {
    const Node top = in.top("", "sheet");
    const Node scattering = in.generated("_scattering", "scattering");
    const Node transform = in.generated("_cm", "rgbXform");
    inputOf(top, "scattering").setNode(scattering);
    const Output transformed = transform.findOutput("outColor");
    // This read must stay above the writes to the transform's inputs, or it would no longer be the
    // earlier result.
    const math::Rgba previous = transformed.asRgba();
    setAndConnect(inputOf(transform, "map"), in["color"]);
    setAndConnect(inputOf(transform, "hue"), in["leafHue"]);
    setAndConnect(inputOf(transform, "saturation"), in["leafSaturation"]);
    // Specularity 0 gives an index of 1.05 and specularity 1 gives 1.5.
    fixValue(inputOf(top, "ior"), in.specularity * 0.45 + 1.05);
    Input roughness = inputOf(top, "roughness");
    roughness.setReal(in["roughness"].asReal(true));
    roughness.connect(in["roughness"].output());
    fixValue(inputOf(top, "transmittance"), math::Rgba(0.8, 0.8, 0.8, 1.0));
    Input color = inputOf(scattering, "color");
    color.setRgba(previous);
    color.connect(transformed);
    inputOf(scattering, "albedo").setReal(1.0);
    // Translucence from 0 to 1 maps to an anisotropy from -0.15 to 0.15, with 0.5 giving zero.
    fixValue(inputOf(scattering, "anisotropy"), in["translucence"].asReal(true) * 0.3 - 0.15);
    return top;
}

}  // namespace qm::vessa_sdk::nodes
