// Uber: the lobes of principled with anisotropy, a thin film, and a thin medium: a tinted,
// optionally scattering sheet over the lobes that can also stand alone.
#include <cmath>
#include <string>

#include "nodes/materials/lobes.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The mixer's six slots: 0 the sheet alone, 1 metal, 2 subsurface, 3 transmission, 5 matte.
constexpr uint64 kUberSlotCount = 6;
// Slot 4 goes to no lobe, and slot 0 is left for the sheet when it stands alone.
constexpr LobeSlots kUberSlots{1, 2, 3, 5};
// The infix of the names of the always-present nodes: saved scenes hold these names.
constexpr const char* kInfix = "t1gy2fk_w4";

// One channel is enough, alpha included; differences below 1e-12 count as equal.
bool differs(const math::Rgba& color, const math::Rgba& from) {
    return std::fabs(color.r - from.r) >= 1e-12 || std::fabs(color.g - from.g) >= 1e-12 ||
           std::fabs(color.b - from.b) >= 1e-12 || std::fabs(color.a - from.a) >= 1e-12;
}

// Whether a colour input is connected or holds another colour than `neutral`.
bool isTinted(const Input& color, const math::Rgba& neutral) {
    // A connected colour counts as tinted whatever value is stored, since the stored value does
    // not tell what the connection delivers.
    return color.connected() || differs(color.asRgba(false), neutral);
}

// The sheet's transmittance: the medium's colour at its weight, through a colour blend.
void wireTint(const Node& material, const Scene& scene, const Node& sheet) {
    Input transmittance = inputOf(sheet, "transmittance");
    const Node blend = generatedNode(material, scene, "_tcb", "colorBlend");
    const Input colors = inputOf(blend, "colors");
    // Element 0 is multiplied onto the white of element 1 at the medium's weight. A channel of 0.2
    // at weight 0.5 gives 1 - 0.5 * (1 - 0.2) = 0.6, and weight 0 leaves white.
    growTo(colors, 2);
    memberOf(colors, 0, "blendMode").setString("multiply");
    forwardInput(memberOf(colors, 0, "color"), material.findInput("thinMedium.color"));
    forwardInput(memberOf(colors, 0, "opacity"), material.findInput("thinMedium.weight"));
    memberOf(colors, 1, "blendMode").setString("normal");
    memberOf(colors, 1, "color").setRgba(kWhite);
    memberOf(colors, 1, "opacity").setReal(1.0);
    // The blend's inputs must all be set by now, because the output read here supplies the value
    // stored in the sheet.
    const Output tint = preparedOutput(blend, "outColor");
    transmittance.setRgba(tint.asRgba());
    transmittance.connect(tint);
}

// The sheet's scattering medium, with the albedo scaled by the medium's weight.
void wireScattering(const Node& material, const Scene& scene, const Node& sheet) {
    const Node medium = generatedNode(material, scene, "_lss", "scattering");
    inputOf(sheet, "scattering").setNode(medium);
    forwardInput(inputOf(medium, "color"), material.findInput("thinMedium.scattering"));
    forwardInput(inputOf(medium, "anisotropy"), material.findInput("thinMedium.anisotropy"));
    const Input albedo = material.findInput("thinMedium.albedo");
    const Input weight = material.findInput("thinMedium.weight");
    Input scattered = inputOf(medium, "albedo");
    // A product node is made only when a connection makes it necessary. Two plain numbers are
    // multiplied on the spot, so albedo 0.5 at weight 0.2 stores 0.1.
    if (albedo.connected() || weight.connected()) {
        const Node product = generatedNode(material, scene, "_lssa", "scalarOp");
        forwardInput(inputOf(product, "valueA"), albedo);
        forwardInput(inputOf(product, "valueB"), weight);
        inputOf(product, "operation").setString("multiply");
        const Output value = preparedOutput(product, "outValue");
        scattered.setReal(value.asReal());
        scattered.connect(value);
    } else {
        scattered.setReal(albedo.asReal(false) * weight.asReal(false));
        // An earlier Prep may have connected the product node here; without this the input would
        // keep following it.
        scattered.disconnect();
    }
}

// Rebuilds the whole graph on each call, finding or making the generated nodes by name. The order
// matters: lobes are wired and their layers, films and slots cleared, then the film and sheet are
// attached where they apply, then the slots are filled, and only then is the normal sent to what
// the slots hold. A reference that is not cleared first would survive from an earlier Prep with
// other settings.
MaterialGraph buildUber(const Node& material, const Scene& scene) {
    const std::string infix = kInfix;
    const Node mixer = generatedNode(material, scene, kInfix, "blendMaterial");
    const Lobes lobes{generatedNode(material, scene, (infix + "S").c_str(), "subsurface"),
                      generatedNode(material, scene, (infix + "D").c_str(), "dielectric"),
                      generatedNode(material, scene, (infix + "C").c_str(), "conductor"),
                      generatedNode(material, scene, (infix + "O").c_str(), "orenNayar")};
    const auto in = [&](const std::string& path) { return material.findInput(path.c_str()); };
    const String applyTo = in("thinFilm.applyTo").asString(false);
    const bool film = weighs(in("thinFilm.thickness"), [](double t) { return t > 0.0; });
    // With the substrate disabled the sheet is the whole material, and no lobe is put into a slot.
    const bool alone = in("thinMedium.substrate").asString(false) == "disabled";

    // This comes before the mixer's own settings, so that what is written to the mixer below has
    // the last word.
    forwardInputs(material, mixer);
    const Input materials = inputOf(mixer, "materials");
    inputOf(mixer, "mixing").setString("ordered");
    growTo(materials, kUberSlotCount);

    for (const char* name : {"color", "radius", "scale", "anisotropy"})
        forwardInput(inputOf(lobes.subsurface, name), in(std::string("subsurface.") + name));
    for (const char* name :
         {"ior", "roughness", "anisotropy", "rotation", "depth", "abbe", "dispersion"})
        forwardInput(inputOf(lobes.transmission, name), in(std::string("transmission.") + name));
    forwardInput(inputOf(lobes.transmission, "transmittance"), in("transmission.color"));
    inputOf(lobes.transmission, "thinFilm").setNode(Node());
    wireBaseColour(material, scene, lobes, true);
    forwardInput(inputOf(lobes.matte, "gd"), in("base.diffuseRoughness"));
    forwardInput(inputOf(lobes.metal, "roughness"), in("base.metallicRoughness"));
    forwardInput(inputOf(lobes.metal, "anisotropy"), in("base.anisotropy"));
    forwardInput(inputOf(lobes.metal, "rotation"), in("base.rotation"));
    // Every lobe's layer is cleared, the subsurface one included, so the graph never depends on
    // an earlier Prep.
    const Node coated[] = {lobes.matte, lobes.subsurface, lobes.transmission, lobes.metal};
    for (const Node& lobe : coated) inputOf(lobe, "layer").setNode(Node());
    inputOf(lobes.metal, "thinFilm").setNode(Node());

    // The node stays empty without a film, so both places that attach it test `film` first.
    const Node filmNode = film ? generatedNode(material, scene, "_TF", "thinFilm") : Node();
    if (film) {
        forwardInput(inputOf(filmNode, "ior"), in("thinFilm.ior"));
        forwardInput(inputOf(filmNode, "thickness"), in("thinFilm.thickness"));
        if (applyTo == "metallic" || applyTo == "both")
            inputOf(lobes.metal, "thinFilm").setNode(filmNode);
    }
    // The slots are emptied before the sheet or the lobes go in, so a lobe that has lost its
    // weight does not linger. Moved below the sheet's block, this loop would remove the sheet from
    // slot 0.
    for (uint64 slot = 0; slot < kUberSlotCount; ++slot)
        memberOf(materials, slot, "material").setNode(Node());

    const bool weighted = weighs(in("thinMedium.weight"), [](double w) { return w > 0.0; });
    const bool tint = isTinted(in("thinMedium.color"), kWhite);
    const bool albedo = weighs(in("thinMedium.albedo"), [](double a) { return a > 0.0; });
    const bool scattering = albedo && isTinted(in("thinMedium.scattering"), math::Rgba(0, 0, 0, 1));
    // The medium needs weight and something to show. Weight 0.5 with a white colour and albedo 0
    // shows nothing, so with no specular weight and the substrate enabled no sheet is made.
    const bool medium = weighted && (tint || scattering);
    const Input specular = in("specular.weight");
    if (weighs(specular, [](double s) { return s > 0.0; }) || alone || medium) {
        const Node sheet = generatedNode(material, scene, "_sheet", "sheet");
        if (alone) {
            memberOf(materials, 0, "material").setNode(sheet);
            memberOf(materials, 0, "opacity").setReal(100.0);
        }
        for (const Node& lobe : coated) inputOf(lobe, "layer").setNode(sheet);
        Input surfaceOpacity = inputOf(sheet, "surfaceOpacity");
        // A specular weight of 0.8 is stored as a surface opacity of 80. It can be 0 here, when
        // only the medium or the disabled substrate called for the sheet.
        surfaceOpacity.setReal(specular.asReal(false) * 100.0);
        surfaceOpacity.connect(specular.output());
        for (const char* name : {"roughness", "anisotropy", "rotation", "ior"})
            forwardInput(inputOf(sheet, name), in(std::string("specular.") + name));
        // Cleared first and set again at the end of this block only when the film applies to the
        // specular sheet.
        inputOf(sheet, "thinFilm").setNode(Node());
        inputOf(sheet, "mediumOpacity").setString("ignore");
        inputOf(sheet, "multiScattering").setBool(false);
        // Weight is not tested here: a tinted medium of weight 0 still gets its blend, whose
        // colour then has opacity 0 and leaves the sheet white.
        if (tint) {
            wireTint(material, scene, sheet);
        } else {
            inputOf(sheet, "transmittance").setRgba(kWhite);
            // Setting white alone would leave the connection to the blend from an earlier Prep in
            // force.
            inputOf(sheet, "transmittance").disconnect();
        }
        if (scattering)
            wireScattering(material, scene, sheet);
        else
            inputOf(sheet, "scattering").setNode(Node());
        if (film && (applyTo == "specular" || applyTo == "both"))
            inputOf(sheet, "thinFilm").setNode(filmNode);
    }
    // When the sheet stands alone, slots 1 to 5 keep the empty nodes set above.
    if (!alone) fillLobeSlots(material, materials, kUberSlotCount, lobes, kUberSlots);

    // The material's normal reaches each slot's material, never the mixer.
    const Output normal = in("normal").output();
    inputOf(mixer, "normal").disconnect();
    // Runs after the slots are filled, since it reads what they hold. A sheet used as a layer sits
    // in no slot and gets no normal here; a sheet standing alone in slot 0 does.
    for (uint64 slot = 0; slot < materials.inputCount(); ++slot) {
        const Node held = memberOf(materials, slot, "material").asNode(false);
        inputOf(held, "normal").connect(normal);
    }
    inputOf(mixer, "bevel").setNode(in("bevel").asNode(false));
    const MaterialGraph graph = mixerGraph(mixer);
    // Repeated after mixerGraph so that the mixer is handed back without a normal connection.
    inputOf(mixer, "normal").disconnect();
    return graph;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

namespace nodes = qm::vessa_sdk::nodes;

// Its Eval and Free are principled's, exported under its name there.
VESSA_MATERIAL_INIT_PREP(uber, nodes::SmartInfo, nodes::initNodeInfo<nodes::SmartInfo>,
                         nodes::buildUber)
