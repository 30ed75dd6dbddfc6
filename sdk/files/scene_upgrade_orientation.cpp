/*
 * Two rules bring older scenes up to date, and both edit nodes in place through input handles,
 * taking only nodes that were not in the scene before a merge as their starting points.
 * upgradeScene runs them in version order, so a file stamped 20191122 or earlier gets
 * domeOrientationAndGround first and axisConvention then reorders the dome rotation the first rule
 * left. A file stamped 20200101 gets only the second. Matrices are stored row by row with
 * translation in the last row, so a factor on the left acts before the existing transform and one
 * on the right acts after it.
 */
#include <cmath>

#include "corelib/math_types.h"
#include "sdk/api/path_handle.h"
#include "sdk/files/scene_upgrade_rules.h"

// The upgrade rules that turn frames: image-dome angles become a rotation, and the axis
// convention moves from the world's transform down to its children.
namespace qm::vessa_sdk::impl::upgrade {

namespace {

using math::Mat3d;
using math::Mat4d;
using vessa_sdk::Input;
using vessa_sdk::Node;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = 0.017453292519943295;
// Absorbs rounding: 180 * kDegree need not equal kPi to the last bit.
constexpr double kTolerance = 1e-12;

// Every row divided by the longest row's length; a zero matrix stays as it is.
Mat3d normalizedRows(const Mat3d& matrix) {
    double longest = 0.0;
    for (int row = 0; row < 3; ++row) {
        const double* r = matrix.m + row * 3;
        longest = std::max(longest, std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
    }
    // One common divisor keeps the ratios between rows: lengths 2, 2, 2 become 1, 1, 1 and can
    // match an axis constant below, while 2, 2, 4 become 0.5, 0.5, 1 and cannot.
    if (longest == 0.0) return matrix;
    Mat3d result;
    for (int i = 0; i < 9; ++i) result.m[i] = matrix.m[i] / longest;
    return result;
}

Mat3d upperLeft(const Mat4d& matrix) {
    Mat3d result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[row * 3 + column] = matrix.m[row * 4 + column];
    return result;
}

// The 4 x 4 matrix with `rotation` in its upper-left corner and 1 at the end.
Mat4d embedded(const Mat3d& rotation) {
    // Only the corner and the last element are written, so this relies on a new Mat4d being all
    // zeros.
    Mat4d result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[row * 4 + column] = rotation.m[row * 3 + column];
    result.m[15] = 1.0;
    return result;
}

const Mat3d kIdentity3(1, 0, 0, 0, 1, 0, 0, 0, 1);
const Mat3d kSwapYZ(1, 0, 0, 0, 0, 1, 0, 1, 0);
const Mat3d kFlipZ(1, 0, 0, 0, 1, 0, 0, 0, -1);
const Mat3d kFlipX(-1, 0, 0, 0, 1, 0, 0, 0, 1);
const Mat3d kFlipY(1, 0, 0, 0, -1, 0, 0, 0, 1);
const Mat3d kDomeQ(0, 0, 1, 0, 1, 0, -1, 0, 0);
const Mat3d kDomePInverse(0, 0, 1, -1, 0, 0, 0, 1, 0);
// Sends x to -z, y to -x and z to y, a pure rotation. kDomePInverse differs only in the sign of
// its first row, which makes it a mirroring.
const Mat3d kGeometryTurn(0, 0, -1, -1, 0, 0, 0, 1, 0);

// Takes an angle input (degrees) off the dome: its radians plus `offset`, or `absent`.
double takeAngle(Node dome, const char* name, double offset, double absent, double neutral,
                 bool& changed) {
    // An input of another type counts as absent and stays on the node.
    const Input input = existing(dome, name, AttrType_Real);
    if (!input) return absent;
    const double radians = (input.asReal(false) + offset) * kDegree;
    dome.removeInput(name);
    // The flag is only ever raised, so one variable can gather the result of several calls. A
    // stored heading of 0 gives 180 degrees, the neutral value, and leaves it alone; 90 gives 270
    // degrees and raises it.
    if (std::fabs(radians - neutral) >= kTolerance) changed = true;
    return radians;
}

// Heading, elevation and bank become the dome's rotation; what an axis system that swapped or
// mirrored axes meant is carried over.
void upgradeDomeOrientation(const Context& context, Node dome) {
    bool changed = false;
    const double heading = takeAngle(dome, "heading", 180.0, kPi, kPi, changed);
    const double elevation = takeAngle(dome, "elevation", 0.0, 0.0, 0.0, changed);
    const double bank = takeAngle(dome, "bank", 0.0, 0.0, 0.0, changed);
    // Dividing out the length lets a uniformly scaled axis system still match kSwapYZ or kFlipZ.
    const Mat3d axes = normalizedRows(upperLeft(context.scene.axisSystem()));
    const Mat3d xform = dome.input("xform").asMat3(false);
    const Mat3d fromAngles = Mat3d::fromEuler(bank, heading, elevation, "yzx");

    if (axes == kSwapYZ) {
        // Only the height changes: 50 becomes -200, and 100 becomes -100.
        math::Vec2 scale = dome.input("scale").asVec2(false);
        // A zero height has no inverse: it stays as it was.
        if (scale.y != 0.0) scale.y = -10000.0 / scale.y;
        dome.input("xform") = kDomeQ * xform * kDomePInverse;
        dome.input("scale") = scale;
    } else if (axes == kFlipZ) {
        // A dome that only mirrors Y ends up mirroring X instead: kFlipX * kFlipY * kFlipY is
        // kFlipX. The raw xform goes into the product, so a uniform scale survives.
        if (normalizedRows(xform) == kFlipY)
            dome.input("xform") = kFlipX * xform * kFlipY;
        else
            dome.input("xform") = fromAngles;
    } else if (changed) {
        // With neutral or absent angles the stored xform is kept, since it may hold a rotation of
        // its own.
        dome.input("xform") = fromAngles;
    }
}

// The transform of the first step of an xform node.
Input firstStepXform(const Node& node) {
    // Gives a null handle when the steps or the xform are missing, so callers must test it before
    // writing.
    const Input steps = existing(node, "steps");
    const Input first = steps ? steps.input(uint64(0)) : Input();
    return first && first.hasInput("xform") ? first.input("xform") : Input();
}

// Turns a parent's transform by R (rows 0 to 2; the translation row stays).
void turnFirstStep(const Node& parent, const Mat3d& turn) {
    Input xform = firstStepXform(parent);
    // Assigning to the handle writes the input's value. The last row of the embedded turn is 0, 0,
    // 0, 1, which is what leaves the translation unchanged.
    if (xform) xform = embedded(turn) * xform.asMat4(false);
}

// Rotation X(a) Y(b) Z(c) of an old dome re-expressed in today's order Y Z X.
Mat3d reorderedDomeRotation(const Mat3d& m) {
    // This element is read as the sine of the middle angle, so the matrix must be a rotation
    // without scale.
    const double f = m.m[2];
    double ry = 0.0, rz = 0.0, a = 0.0, c = 0.0;
    // Beyond about 87.4 degrees the cosine nears zero: k would blow up and the elements it scales
    // would vanish. The first angle is then fixed at 0 and the whole remaining turn is read from
    // elements 3 and 6.
    if (f < -0.999) {
        a = m.m[3];
        c = m.m[6];
        rz = -kPi / 2;
    } else if (f > 0.999) {
        a = -m.m[3];
        c = -m.m[6];
        rz = kPi / 2;
    } else {
        // The inverse cosine of the middle angle. For the identity f is 0 and k is 1, the angles
        // come out as 0, and the identity is returned.
        const double k = 1.0 / std::sqrt(1.0 - f * f);
        ry = std::atan2(k * m.m[1], k * m.m[0]);
        rz = std::asin(f);
        a = k * m.m[5];
        c = k * m.m[8];
    }
    return Mat3d::fromEuler(std::atan2(a, c), -ry, rz, "yzx");
}

}  // namespace

void domeOrientationAndGround(const Context& context) {
    const NodeVector domes = context.nodesOf({"imageDome"});
    for (uint64 i = 0; i < domes.size(); ++i) upgradeDomeOrientation(context, domes[i]);
    const NodeVector environments = context.nodesOf({"environment"});
    for (uint64 i = 0; i < environments.size(); ++i) {
        Node environment = environments[i];
        const Input ground = existing(environment, "ground", AttrType_Bool);
        if (!ground) continue;
        // The value must be copied before the old input goes.
        environment.input("hemispherical").set(ground);
        environment.removeInput("ground");
    }
}

void axisConvention(const Context& context) {
    vessa_sdk::Scene scene = context.scene;
    const Mat4d swap(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    // When the axis system is itself the Y/Z swap, the two cancel and the children keep their
    // transforms.
    const Mat4d world = scene.axisSystem() * swap;
    const Node worldNode = scene.world(true);
    if (Input xform = firstStepXform(worldNode)) xform = embedded(kIdentity3);

    // A node reached more than once, such as a child listed twice or a parent of several leaves,
    // must not be turned again: a second kFlipY would undo the first.
    NodeVector handled;
    const Input children = existing(worldNode, "children");
    for (uint64 i = 0; children && i < children.inputCount(); ++i) {
        const Node child = children.input(i).asNode(false);
        if (!child || context.preexists(child) || !child.isTypeOf("xform") ||
            handled.contains(child))
            continue;
        // Multiplied on the right, so the world's share applies after the child's own transform,
        // translation included.
        if (Input xform = firstStepXform(child)) xform = xform.asMat4(false) * world;
        handled.push_back(child);
    }

    const PathVector paths = scene.paths(StringVector{"camera", "geometry"}, false);
    for (uint64 i = 0; i < paths.size(); ++i) {
        const Node leaf = paths[i].leaf();
        // Meshes get no turn, although other geometry does.
        if (!leaf || context.preexists(leaf) || leaf.isTypeOf("mesh")) continue;
        const Node parent = paths[i].parent(0);
        if (!parent || handled.contains(parent)) continue;
        turnFirstStep(parent, leaf.isTypeOf("camera") ? kFlipY : kGeometryTurn);
        handled.push_back(parent);
    }

    const NodeVector suns = context.nodesOf({"solarContext"});
    for (uint64 i = 0; i < suns.size(); ++i) {
        // The turn goes to the node that the direction input refers to, which several suns may
        // share.
        const Node direction = existing(suns[i], "direction", AttrType_Node).asNode(false);
        if (!direction || handled.contains(direction)) continue;
        turnFirstStep(direction, kGeometryTurn);
        handled.push_back(direction);
    }

    const NodeVector domes = context.nodesOf({"imageDome"});
    for (uint64 i = 0; i < domes.size(); ++i) {
        Input xform = domes[i].input("xform");
        xform = reorderedDomeRotation(xform.asMat3(false));
    }

    const NodeVector materials = context.nodesOf({"material"});
    for (uint64 i = 0; i < materials.size(); ++i) {
        Input preview = existing(materials[i], "preview", AttrType_Object);
        // Checked first so that no preview is touched on materials without one.
        if (!preview) continue;
        for (const char* member : {"xform", "focusDist"})
            if (preview.hasInput(member)) preview.removeInput(member);
    }

    const NodeVector textures = context.nodesOf({"fileTexture", "imageDome"});
    for (uint64 i = 0; i < textures.size(); ++i) {
        Node texture = textures[i];
        const Input path = existing(texture, "path", AttrType_Node);
        if (!path) continue;
        // The referenced node is fetched before the input that names it is removed. Without a
        // node, or without one of the parts, the texture gets an empty string for that part.
        const Node file = path.asNode(false);
        for (const char* part : {"dir", "file", "ext"})
            texture.input(part) =
                file && file.hasInput(part) ? file.input(part).asString(false) : String();
        texture.removeInput("path");
    }

    const NodeVector settings = context.nodesOf({"settings"});
    for (uint64 i = 0; i < settings.size(); ++i) {
        Input priority = existing(settings[i], "priority");
        // Case is ignored, so "Idle" also becomes "low"; other values stay as they are.
        if (priority && priority.asString(false).compareNoCase("idle") == 0) priority = "low";
    }
}

}  // namespace qm::vessa_sdk::impl::upgrade
