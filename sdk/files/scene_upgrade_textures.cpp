/*
 * Rewrites texture, flake, scratch, pass and dome inputs so that old values keep their look under
 * the newer meanings. Each rule lists its nodes through the context, reads the old inputs, writes
 * the new ones and then drops those that have no place any more; the reads come first because
 * several inputs are both source and target. Nodes that were in the scene before the read are left
 * out, except image domes. The helpers at the top hold the arithmetic that could divide by zero
 * and the alpha calculation.
 */
#include <cmath>

#include "corelib/math_types.h"
#include "nodes/xform_math.h"
#include "sdk/files/scene_upgrade_rules.h"

// The upgrade rules of the newer files: procedural texture spaces and scales, flakes and
// scratches, texture alphas, pass denoising and image-dome projections.
namespace qm::vessa_sdk::impl::upgrade {

namespace {

using vessa_sdk::Input;
using vessa_sdk::Node;

// Axis scales below this count as zero, because dividing a row by them would give infinite or
// meaningless elements.
constexpr double kSmallestScale = 1e-12;

// The transform with each axis scale s turned into 1 / s, rotation and translation kept; a
// transform with a zero axis scale has no such inverse and stays as it is.
void invertAxisScales(Input xform) {
    // Works on a copy, since the same input is overwritten at the end. Vectors are rows here, so
    // each axis and its scale is one of the first three rows and the translation is the fourth.
    const math::Mat4d matrix = xform.asMat4(false);
    const math::Vec3d s = math::Mat4d::scale(matrix);
    const double axis[3] = {s.x, s.y, s.z};
    for (double factor : axis)
        if (std::fabs(factor) < kSmallestScale) return;
    // Dividing each row by its own scale leaves unit axes, which the quaternion conversion below
    // needs. An axis of length 4 becomes a unit row here and is later multiplied by 0.25.
    math::Mat3d rotation;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rotation.m[row * 3 + column] = matrix.m[row * 4 + column] / axis[row];
    const math::Vec3d translation(matrix.m[12], matrix.m[13], matrix.m[14]);
    xform = math::toMat4(math::Xformd(translation, math::Mat3d::toQuat(rotation),
                                      math::Vec3d(1 / s.x, 1 / s.y, 1 / s.z)));
}

// value = numerator / divisor, unless the divisor is 0: then the input keeps its value.
void assignQuotient(Input input, double numerator, double divisor) {
    // The comparison is exact, so a tiny divisor still divides. The caller's divisor has been read
    // before the assignment, which lets an input be replaced by a quotient of its own old value.
    if (divisor != 0.0) input = numerator / divisor;
}

// A colour's alpha becomes the mean of its components.
void alphaFromMean(Input color) {
    // The old alpha plays no part: (0.3, 0.6, 0.9) gets an alpha of 0.6 whatever it had before.
    const math::Rgba value = color.asRgba(false);
    color = math::Rgba(value.r, value.g, value.b, (value.r + value.g + value.b) * (1.0 / 3.0));
}

}  // namespace

void proceduralSpaceAndScale(const Context& context) {
    const NodeVector textures = context.nodesOf({"voronoi", "noise", "triplanar"});
    for (uint64 i = 0; i < textures.size(); ++i) {
        Node texture = textures[i];
        Input space = texture.input("space");
        // The old value is read once and the branches exclude each other. Testing the input again
        // after the first assignment could carry "static" through "world" to "uniform".
        const String old = space.asString(false);
        if (old == "world")
            space = "uniform";
        else if (old == "static")
            space = "world";
        invertAxisScales(texture.input("xform"));
        if (texture.isTypeOf("voronoi")) {
            Input scale = texture.input("scale");
            // An old scale of 0.5 becomes 20; a scale of 0 stays 0.
            assignQuotient(scale, 10.0, scale.asReal(false));
        }
        if (texture.isTypeOf("noise")) {
            // Without the old input the frequency counts as 1, so such a noise gets a scale of
            // 0.5. A frequency of 0 leaves the scale alone, yet its input is removed.
            double frequency = 1.0;
            if (texture.hasInput("frequency")) {
                frequency = texture.input("frequency").asReal(false);
                texture.removeInput("frequency");
            }
            assignQuotient(texture.input("scale"), 0.5, frequency);
        }
    }
}

void flakesAndScratches(const Context& context) {
    const NodeVector flakes = context.nodesOf({"flakes"});
    for (uint64 i = 0; i < flakes.size(); ++i) {
        Node node = flakes[i];
        const Input scale = existing(node, "scale");
        const Input size = existing(node, "size");
        // Both old values are taken as numbers before anything is written, because "size" is
        // source and target at once. With the fallbacks, 0.2 * 0.25 gives a size of 0.05, and the
        // density must still receive the old 0.2.
        const double sc = scale ? scale.asReal(false) : 0.25;
        const double sz = size ? size.asReal(false) : 0.2;
        node.input("size") = sz * sc;
        node.input("density") = sz;
        removeIfPresent(node, "scale");
        rename(node, "sizeVariation", "variation");
        rename(node, "normalStrength", "deviation");
    }

    const NodeVector scratches = context.nodesOf({"scratches"});
    for (uint64 i = 0; i < scratches.size(); ++i) {
        Node node = scratches[i];
        const Input frequency = existing(node, "frequency");
        const Input thickness = existing(node, "thickness");
        // Missing inputs count as 0.5 each, the old defaults as this rule sees them, which leads
        // to a scale of 10 and a width of 25.
        const double f = frequency ? frequency.asReal(false) : 0.5;
        const double t = thickness ? thickness.asReal(false) : 0.5;
        // A zero frequency has no spacing: scale and width stay as they were.
        if (f != 0.0) {
            // The scale is the square root of the spacing 50 / f, whereas the width uses the
            // spacing itself: at a frequency of 2 and a thickness of 0.4 both come to 5.
            node.input("scale") = std::sqrt(50.0 / f);
            node.input("width") = (50.0 / f) * t * 0.5;
        }
        // Removal and the projection below apply to a zero frequency as well, so no scratches node
        // keeps its old inputs.
        removeIfPresent(node, "frequency");
        removeIfPresent(node, "thickness");
        node.input("projection") = "surface";
    }

    const NodeVector flags = context.nodesOf({"renderFlags"});
    for (uint64 i = 0; i < flags.size(); ++i) {
        // Asking for an existing input keeps flags that have no such setting from being given one.
        const Input boolean = existing(flags[i], "boolean");
        if (boolean && boolean.asString(false) == "subtractKeepUVs")
            flags[i].input("boolean") = "subtract";
    }
}

void textureAlphas(const Context& context) {
    const NodeVector files = context.nodesOf({"fileTexture"});
    for (uint64 i = 0; i < files.size(); ++i) {
        Node file = files[i];
        Input border = file.input("borderColor");
        // Tested before the border is written below, so it sees the connection as the file left
        // it. A connected border, or a texture without strict alpha, keeps its "invert".
        if (file.input("strictAlpha").asBool(false) && !border.connected())
            file.input("invert") = false;
        const math::Rgba color = border.asRgba(false);
        // The colour is kept and only the alpha drops to zero, whichever way the test above went.
        border = math::Rgba(color.r, color.g, color.b, 0.0);
    }
    const NodeVector checkers = context.nodesOf({"checker"});
    for (uint64 i = 0; i < checkers.size(); ++i)
        for (const char* name : {"color1", "color2"}) alphaFromMean(checkers[i].input(name));
    const NodeVector grids = context.nodesOf({"grid"});
    for (uint64 i = 0; i < grids.size(); ++i)
        for (const char* name : {"color", "background"}) alphaFromMean(grids[i].input(name));
    const NodeVector skies = context.nodesOf({"skyDome"});
    for (uint64 i = 0; i < skies.size(); ++i) {
        Input lowerDome = skies[i].input("lowerDome");
        if (lowerDome.asString(false).compareNoCase("ground") == 0) lowerDome = "extend";
    }
}

void passDenoise(const Context& context) {
    const NodeVector passes = context.scene.allPasses();
    for (uint64 i = 0; i < passes.size(); ++i) {
        Node pass = passes[i];
        // allPasses does not filter as nodesOf does, so nodes from before the read are skipped
        // here. A "denoise" of another type is not the old switch and stays.
        if (context.preexists(pass) || !pass.hasInput("denoise", AttrType_Bool)) continue;
        // A false switch only disappears; "denoiseImage" then keeps whatever it had.
        if (pass.input("denoise").asBool(false)) pass.input("denoiseImage") = "atEnd";
        pass.removeInput("denoise");
    }
}

void domeProjections(const Context& context) {
    // Pre-existing domes too: these names were retired everywhere at once.
    const NodeVector domes = context.nodesOf({"imageDome"}, true);
    for (uint64 i = 0; i < domes.size(); ++i) {
        Input projection = domes[i].input("projection");
        const String value = projection.asString(false);
        // Names match in any letter case. Other values pass through, and since neither new name is
        // an old one, a second run changes nothing.
        if (value.compareNoCase("cameraFit") == 0)
            projection = "screenFit";
        else if (value.compareNoCase("cameraStretch") == 0)
            projection = "screen";
    }
}

}  // namespace qm::vessa_sdk::impl::upgrade
