// Car paint: an unordered mixer of a coated metallic paint and optional coated flakes, with a
// tinted (candy), wavy (orange peel) and scratched clear coat made of procedural textures.
#include <cmath>

#include "nodes/materials/lobes.h"

namespace qm::vessa_sdk::nodes {
namespace {

// Works on the magnitude, so a negative value counts as set; NaN fails the comparison and counts
// as zero.
bool nonZero(double value) {
    return std::fabs(value) >= 1e-12;
}

// What the Prep reads of the material, with evaluation unless said otherwise.
struct PaintValues {
    explicit PaintValues(const Node& material) {
        const auto value = [&](const char* path) { return material.findInput(path).asReal(); };
        coatRoughness = value("roughness") * 100.0;
        // Metallic is read without evaluation, unlike the inputs that go through value(). The
        // mapping falls from 80 at metallic 0 to 20 at metallic 1; 0.35 gives 0.65 * 60 + 20 = 59.
        paintRoughness = (1.0 - material.findInput("metallic").asReal(false)) * 60.0 + 20.0;
        candy = value("candy");
        scratchScale = value("scratches.size");
        scratchWidth = value("scratches.width");
        scratchDepth = value("scratches.depth");
        // Brings a strength of 0.5 to an opacity of 50, the scale on which the paint's own slot
        // stands at 100.
        flakeStrength = value("flakes.strength") * 100.0;
        flakeSize = value("flakes.size") * 0.5;
        flakeDensity = value("flakes.density");
        flakeDeviation = value("flakes.deviation");
        peelScale = value("orangePeel.size") * 0.05;
        peelStrength = value("orangePeel.strength") * 0.25;
        peelSmoothness = value("orangePeel.smoothness");
        peelJitter = value("orangePeel.randomness");
    }
    bool candyOn() const { return nonZero(candy); }
    // One zero among the three is enough to drop the scratches texture. Width and depth at usable
    // values do nothing while the size is 0.
    bool scratchesOn() const {
        return nonZero(scratchScale) && nonZero(scratchWidth) && nonZero(scratchDepth);
    }
    bool flakesOn() const {
        return nonZero(flakeStrength) && nonZero(flakeSize) && nonZero(flakeDensity) &&
               nonZero(flakeDeviation);
    }
    // Only scale and strength switch the peel; smoothness and jitter may be 0 with the peel still
    // on.
    bool peelOn() const { return nonZero(peelScale) && nonZero(peelStrength); }

    double coatRoughness, paintRoughness, candy;
    double scratchScale, scratchWidth, scratchDepth;
    double flakeStrength, flakeSize, flakeDensity, flakeDeviation;
    double peelScale, peelStrength, peelSmoothness, peelJitter;
};

// The orange peel's cells turned 45 degrees about z.
math::Mat4 peelRotation() {
    // The sine and cosine of 45 degrees are equal, so one constant fills all four turning entries:
    // the first row is (c, c, 0, 0), the second (-c, c, 0, 0).
    constexpr double c = 0.7071067811865476;
    return math::Mat4(c, c, 0, 0, -c, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Reads the material's values once into v, creates the nodes, wires the two coated conductors into
// the mixer, then fills in the textures that are on. The local v is adjusted on the way (peel
// strength and scratch depth), so the writes to bump and scratches have to stay after that step.
MaterialGraph buildCarPaint(const Node& material, const Scene& scene) {
    PaintValues v(material);
    const auto in = [&](const char* path) { return material.findInput(path); };
    // A group that is off yields an empty Node. The code below either tests that node before
    // filling it in or hands it to connectTo, which then leaves the target without a connection.
    const auto made = [&](bool on, const char* suffix, const char* type) {
        return on ? generatedNode(material, scene, suffix, type) : Node();
    };
    const Node mixer = generatedNode(material, scene, "__blend__", "blendMaterial");
    // The flake conductor and its coat are created even with the flakes off; what decides whether
    // flakes show is the second mixer slot and the flake texture.
    const Node flakes = generatedNode(material, scene, "__flakesMat__", "conductor");
    const Node paint = generatedNode(material, scene, "__paintMat__", "conductor");
    const Node flakesCoat = generatedNode(material, scene, "__flakesLayer__", "layer");
    const Node paintCoat = generatedNode(material, scene, "__paintLayer__", "layer");
    const Node flakeTexture = made(v.flakesOn(), "__flakes__", "flakes");
    const Node peel = made(v.peelOn(), "__orangePeelTex__", "voronoi");
    const Node bump = made(v.peelOn(), "__orangePeelBump__", "bumpMap");
    const Node scratches = made(v.scratchesOn(), "__scratches__", "scratches");

    forwardInputs(material, mixer);
    inputOf(mixer, "mixing").setString("unordered");
    Input materials = inputOf(mixer, "materials");
    // Emptying the array before growing it makes the slot count follow from this build alone: one
    // slot for the paint, and a second one only with flakes.
    materials.clearInputs();
    growTo(materials, 1);
    memberOf(materials, 0, "material").setNode(paint);
    memberOf(materials, 0, "opacity").setReal(100.0);

    forwardInput(inputOf(paintCoat, "roughness"), in("roughness"));
    inputOf(flakesCoat, "roughness").disconnect();
    // Written after the forward above, so that the stored number is the scaled one: a roughness of
    // 0.2 ends as 20.
    inputOf(paintCoat, "roughness").setReal(v.coatRoughness);
    inputOf(flakesCoat, "roughness").setReal(0.0);
    inputOf(paintCoat, "ior").setReal(1.35);
    inputOf(flakesCoat, "ior").setReal(1.35);

    if (v.flakesOn()) {
        // The array holds one element at this point, so the appended one has index 1.
        materials.appendElement();
        memberOf(materials, 1, "material").setNode(flakes);
        forwardWithValue(memberOf(materials, 1, "opacity"), in("flakes.strength"), v.flakeStrength);
    }
    forwardInput(inputOf(flakes, "reflectance"), in("color"));
    forwardInput(inputOf(paint, "reflectance"), in("color"));
    forwardInput(inputOf(paint, "roughness"), in("metallic"));
    inputOf(flakes, "layer").setNode(flakesCoat);
    inputOf(flakes, "roughness").setReal(25.0);
    inputOf(paint, "layer").setNode(paintCoat);
    inputOf(paint, "roughness").setReal(v.paintRoughness);
    // Normal and opacity both come from the flake texture, which is an empty node when the flakes
    // are off.
    connectTo(inputOf(flakes, "normal"), flakeTexture, "outNormal");
    connectTo(inputOf(flakes, "opacity"), flakeTexture, "outAlpha");

    // Peel and scratches share the paint's one normal input. With the peel on they are chained,
    // scratches into bump into paint, so both act; without it the scratches, if there are any,
    // feed the paint directly.
    Input paintNormal = inputOf(paint, "normal");
    if (v.peelOn()) {
        connectTo(paintNormal, bump, "outNormal");
        connectTo(inputOf(bump, "map"), peel, "outValue");
        connectTo(inputOf(bump, "normal"), scratches, "outNormal");
        // The peel is strengthened more when scratches lie under it. A strength of 0.4 is 0.1
        // after scaling and becomes 0.125 alone or 0.175 with scratches, while a scratch depth of
        // 0.05 becomes 0.075.
        v.peelStrength *= v.scratchesOn() ? 1.75 : 1.25;
        if (v.scratchesOn()) v.scratchDepth *= 1.5;
    } else {
        connectTo(paintNormal, scratches, "outNormal");
    }

    // Both coats get the same tint. The array is const, so the loops work on copies of the Input
    // handles, which still write to the coats' own inputs.
    const Input coatTints[] = {inputOf(paintCoat, "transmittance"),
                               inputOf(flakesCoat, "transmittance")};
    if (v.candyOn()) {
        const Node tint = generatedNode(material, scene, "__candyRgb__", "rgbXform");
        const Node brightness = generatedNode(material, scene, "__candyVal__", "scalarOp");
        forwardInput(inputOf(tint, "map"), in("color"));
        forwardInput(inputOf(brightness, "valueA"), in("candy"));
        connectTo(inputOf(tint, "brightness"), brightness, "outValue");
        // With candy unconnected the brightness is 0.6 to the power of candy: about 0.836 at 0.35
        // and 0.6 at 1, so more candy means a darker tint.
        inputOf(brightness, "valueA").setReal(0.6);
        inputOf(brightness, "valueB").setReal(v.candy);
        inputOf(brightness, "operation").setString("power");
        for (Input coat : coatTints) connectTo(coat, tint, "outColor");
    } else {
        for (Input coat : coatTints) {
            coat.setRgba(kWhite);
            // Without this a connection on the input would take the place of the white just
            // stored.
            coat.disconnect();
        }
    }

    if (flakeTexture) {
        forwardWithValue(inputOf(flakeTexture, "size"), in("flakes.size"), v.flakeSize);
        forwardWithValue(inputOf(flakeTexture, "density"), in("flakes.density"), v.flakeDensity);
        forwardWithValue(inputOf(flakeTexture, "deviation"), in("flakes.deviation"),
                         v.flakeDeviation);
        inputOf(flakeTexture, "variation").setReal(0.5);
        inputOf(flakeTexture, "space").setString("world");
    }
    // Peel and bump are made under the same condition, so testing peel vouches for bump as well.
    if (peel) {
        // Takes the strength after the 1.25 or 1.75 factor, not the value read from the material.
        forwardWithValue(inputOf(bump, "strength"), in("orangePeel.strength"), v.peelStrength);
        forwardWithValue(inputOf(peel, "scale"), in("orangePeel.size"), v.peelScale);
        forwardWithValue(inputOf(peel, "jitter"), in("orangePeel.randomness"), v.peelJitter);
        forwardWithValue(inputOf(peel, "smoothness"), in("orangePeel.smoothness"),
                         v.peelSmoothness);
        // The deviation follows orangePeel.strength itself, without the factors applied to the
        // bump's strength.
        forwardInput(inputOf(peel, "deviation"), in("orangePeel.strength"));
        inputOf(peel, "mode").setString("voronoise");
        inputOf(peel, "chromatic").setBool(false);
        inputOf(peel, "dimension").setString("3D");
        inputOf(peel, "space").setString("uniform");
        inputOf(peel, "xform").setMat4(peelRotation());
        inputOf(peel, "min").setReal(-100.0);
        inputOf(peel, "max").setReal(100.0);
        inputOf(peel, "invert").setBool(true);
    }
    if (scratches) {
        forwardWithValue(inputOf(scratches, "scale"), in("scratches.size"), v.scratchScale);
        forwardWithValue(inputOf(scratches, "width"), in("scratches.width"), v.scratchWidth);
        forwardWithValue(inputOf(scratches, "depth"), in("scratches.depth"), v.scratchDepth);
    }

    // The mixer is both the graph's output and the first node to be listed; its upstream nodes
    // follow in the order dependencies returns them. mixerGraph, by contrast, passes true for the
    // first argument and lists the mixer last.
    MaterialGraph graph{mixer, {mixer}};
    for (const Node& upstream : mixer.dependencies(false, false))
        graph.prepared.push_back(upstream);
    return graph;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

namespace nodes = qm::vessa_sdk::nodes;

// Its Eval and Free are principled's, exported under its name there.
VESSA_MATERIAL_INIT_PREP(carPaint, nodes::SmartInfo, nodes::initNodeInfo<nodes::SmartInfo>,
                         nodes::buildCarPaint)
