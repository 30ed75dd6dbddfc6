/*
 * Checks what textureCoords writes for one shading point at a time. coordsOf turns a Point into a
 * placement and an evaluation context, presets the result with out-of-range values and runs the
 * function; the tests differ in the Point they pass and the fields they compare. A table covers
 * the final pair of the surface, planar, spherical, cylindrical and cubic projections. Single
 * tests cover the normal and its weights, a connected xform, the camera path, and zero or
 * non-finite input.
 */
#include "nodes/framework/texture_coords.h"

#include "nodes/xform_math.h"
#include "sdk/testing/interface_doubles_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::vessa_sdk::impl {
namespace {

const math::Mat4 kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

math::Mat4 scaled(double s) {
    return math::Mat4(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

// The offset fills m[12] to m[14], the row that is added once the point has gone through the other
// three as a row vector.
math::Mat4 translated(double x, double y, double z) {
    return math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// One shading point and one placement; the xform binding holds its value as a constant.
struct Point {
    // Points are built from braces by position, so the field order is part of every row in kCases:
    // a field inserted in the middle would shift the values after it.
    int32 projection = 2;
    int32 space = 0;
    math::Pos3 position;
    math::Vec3d normal{0.0, 0.0, 1.0};
    math::Mat4 xform = kIdentity;
    math::Mat4 transform = kIdentity;
    // Centred on the origin, so in the object-space cubic rows the sign of a coordinate alone
    // tells on which side of the centre the point lies.
    math::Aabb box{math::Vec3d(-1, -1, -1), math::Vec3d(1, 1, 1)};
    // The pointers are borrowed: what they refer to must outlive the coordsOf call.
    const math::Vec2f* uvs = nullptr;
    const CamCtx* camera = nullptr;
    double aspect = 1.0;
    // A connected xform input, read per sample instead of the binding's cached value.
    const interfaces::IInput* xformInput = nullptr;
};

TextureCoords coordsOf(const Point& setup) {
    nodes::Texture3dPlacement placement;
    placement.projectionCode = setup.projection;
    placement.spaceCode = setup.space;
    placement.aspect = setup.aspect;
    placement.xform.value = setup.xform;
    // An unconnected binding is read from this decomposed form, not from value, so a matrix stored
    // in value alone would have no effect on the coordinates.
    placement.mapping = math::toXform(setup.xform);
    placement.xform.input = setup.xformInput;
    // Must be false when an input is set; a constant binding makes the mapping use the decomposed
    // matrix and never ask the input.
    placement.xform.constant = !setup.xformInput;
    EvalCtx ctx;
    ctx.setLocalPosition(setup.position);
    const math::Vec3d& n = setup.normal;
    // The normal goes in the third row because textureCoords takes it from m[6] to m[8]. The other
    // two rows are not read there, so they stay put even when they are not at right angles to the
    // normal.
    ctx.setTangentFrame(math::Mat3d(1, 0, 0, 0, 1, 0, n.x, n.y, n.z));
    ctx.setTransform(setup.transform);
    ctx.setBbox(setup.box);
    ctx.setUVs(setup.uvs);
    ctx.setNumUVs(setup.uvs ? 1 : 0);
    ctx.setCamCtx(setup.camera);
    TextureCoords coords;
    // Filled with a value no path writes, to see that every field is written.
    coords.axis = -1;
    coords.N = coords.weights = math::Vec3d(-9, -9, -9);
    coords.xPair = coords.yPair = coords.zPair = coords.finalPair = math::Vec2d(-9, -9);
    // textureCoords hands back a reference to its argument; returning by value copies the result
    // before the local goes away.
    return textureCoords(coords, &ctx, placement);
}

// The tolerance absorbs the single-precision point: 0.3f is about 1.2e-8 away from 0.3, well
// within 1e-6 after the mappings used here.
void expectPair(const math::Vec2d& actual, const math::Vec2d& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

struct Case {
    const char* name;
    Point setup;
    math::Vec2d expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// A failing row then shows its name instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TextureCoordsTable : public ::testing::TestWithParam<Case> {};

// Every projection but cubic copies its final pair into the three plane pairs.
TEST_P(TextureCoordsTable, FinalPair) {
    const Case& c = GetParam();
    const TextureCoords coords = coordsOf(c.setup);
    expectPair(coords.finalPair, c.expected);
    if (c.setup.projection != 1) {
        expectPair(coords.xPair, c.expected);
        expectPair(coords.yPair, c.expected);
        expectPair(coords.zPair, c.expected);
    }
}

// These repeat the codes that the implementation keeps in its own unnamed namespace, so a change
// there has to be made here too. Surface (0), screen (5) and screen fit (6) appear as plain
// numbers.
constexpr int32 kCubic = 1, kPlanar = 2, kSpherical = 3, kCylindrical = 4;
constexpr int32 kObject = 0, kUniform = 1, kWorld = 2;

// A point p = (0.2, 0.3, 0.1) in the cubic rows: O = 0.7, P = 0.2, Q = 0.8, R = 0.3, Z = 0.4.
const math::Pos3 kP(0.2, 0.3, 0.1);
const math::Vec2f kHitUV[] = {{0.25f, 0.625f}};
// A box flat in z, around the point.
const math::Aabb kFlatInZ(math::Vec3d(-1, -1, 0), math::Vec3d(1, 1, 0));

// Two rows worked through: spherical +y turns (0, 1, 0) into (1, 0, 0), whose atan2(1, 0) is a
// quarter of a circle, so u = 0.5 - 0.25 = 0.25. Cylindrical v takes the height before the
// direction is normalised, so L.z = -0.25 gives 0.75 however far out the point is. In the object
// and uniform cubic rows the normal picks the plane and the point's side of the box picks the
// pair's first value.
const Case kCases[] = {
    {"planar, identity", {kPlanar, kObject, {0.2, 0.3, 0.0}}, {0.7, 0.2}},
    {"planar, scale 2 halves the distance from the centre",
     {kPlanar, kObject, {0.2, 0.3, 0.0}, {0, 0, 1}, scaled(2)},
     {0.6, 0.35}},
    {"planar, xform moves the texture",
     {kPlanar, kObject, {0.2, 0.3, 0.0}, {0, 0, 1}, translated(0.1, 0.1, 0)},
     {0.8, 0.1}},
    {"planar, world space takes p through the transform",
     {kPlanar, kWorld, {0.2, 0.3, 0.0}, {0, 0, 1}, kIdentity, translated(1, 0, 0)},
     {1.7, 0.2}},
    {"planar, uniform space scales p by the transform's scale",
     {kPlanar, kUniform, {0.2, 0.3, 0.0}, {0, 0, 1}, kIdentity, scaled(2)},
     {0.9, -0.1}},
    {"planar, object space ignores the transform",
     {kPlanar, kObject, {0.2, 0.3, 0.0}, {0, 0, 1}, kIdentity, scaled(2)},
     {0.7, 0.2}},
    {"spherical, +y", {kSpherical, kObject, {0, 1, 0}}, {0.25, 0.5}},
    {"spherical, +x+y", {kSpherical, kObject, {1, 1, 0}}, {0.125, 0.5}},
    {"spherical, -x", {kSpherical, kObject, {-1, 0, 0}}, {0.5, 0.5}},
    {"spherical, the pole", {kSpherical, kObject, {0, 0, 1}}, {0.5, 0.0}},
    {"spherical, the other pole", {kSpherical, kObject, {0, 0, -2}}, {0.5, 1.0}},
    {"spherical, the centre has no direction", {kSpherical, kObject, {0, 0, 0}}, {0.5, 0.5}},
    {"cylindrical, +y", {kCylindrical, kObject, {0, 1, 0.2}}, {0.25, 0.3}},
    {"cylindrical, v = 0.5 - L.z", {kCylindrical, kObject, {0, -3, -0.25}}, {0.75, 0.75}},
    {"cubic world, +x", {kCubic, kWorld, kP, {1, 0, 0}}, {0.8, 0.4}},
    {"cubic world, -x", {kCubic, kWorld, kP, {-1, 0, 0}}, {0.2, 0.4}},
    {"cubic world, +y", {kCubic, kWorld, kP, {0, 1, 0}}, {0.3, 0.4}},
    {"cubic world, -y", {kCubic, kWorld, kP, {0, -1, 0}}, {0.7, 0.4}},
    {"cubic world, +z", {kCubic, kWorld, kP, {0, 0, 1}}, {0.7, 0.2}},
    {"cubic world, -z", {kCubic, kWorld, kP, {0, 0, -1}}, {0.7, 0.8}},
    {"cubic object, x below the centre",
     {kCubic, kObject, {-0.5, 0.3, 0.1}, {1, 0, 0}},
     {0.2, 0.4}},
    {"cubic object, x above the centre", {kCubic, kObject, {0.5, 0.3, 0.1}, {1, 0, 0}}, {0.8, 0.4}},
    {"cubic uniform, y below the centre",
     {kCubic, kUniform, {0.2, -0.3, 0.1}, {0, 1, 0}},
     {0.7, 0.4}},
    {"cubic uniform, y above the centre", {kCubic, kUniform, kP, {0, 1, 0}}, {0.3, 0.4}},
    {"cubic object, flat in z, n.z > 0",
     {kCubic, kObject, {0.2, 0.3, 0}, {0, 0, 1}, kIdentity, kIdentity, kFlatInZ},
     {0.7, 0.2}},
    {"cubic object, flat in z, n.z < 0",
     {kCubic, kObject, {0.2, 0.3, 0}, {0, 0, -1}, kIdentity, kIdentity, kFlatInZ},
     {0.3, 0.2}},
    {"surface, the first UV pair",
     {0, kObject, kP, {0, 0, 1}, kIdentity, kIdentity, {}, kHitUV},
     {0.25, 0.625}},
    {"surface without UVs", {0, kObject, kP}, {0.0, 0.0}},
    {"an unknown projection reads as surface",
     {9, kObject, kP, {0, 0, 1}, kIdentity, kIdentity, {}, kHitUV},
     {0.25, 0.625}},
};

INSTANTIATE_TEST_SUITE_P(Projections, TextureCoordsTable, ::testing::ValuesIn(kCases));

TEST(TextureCoords, CubicPlanePairsAndWeights) {
    const TextureCoords coords = coordsOf({kCubic, kWorld, kP, {0.6, 0.8, 0}});
    // 0.36 + 0.64 = 1, so the normal has unit length under the identity transform and the weights
    // equal its components.
    EXPECT_EQ(coords.axis, 1);
    expectPair(math::Vec2d(coords.weights.x, coords.weights.y), {0.6, 0.8});
    EXPECT_EQ(coords.weights.z, 0.0);
    // |n.x| < |n.y|: the y pair.
    expectPair(coords.xPair, {0.8, 0.4});
    expectPair(coords.yPair, {0.3, 0.4});
    // n.z = 0 counts as positive, so the second value is P = 0.2 and not Q = 0.8.
    expectPair(coords.zPair, {0.7, 0.2});
    expectPair(coords.finalPair, coords.yPair);
}

TEST(TextureCoords, NormalIsCarriedByTheTransformsUpperBlock) {
    // Rows (0, 2, 0), (-1, 0, 0), (0, 0, 1): N = (row 0 . n, row 1 . n, row 2 . n).
    Point setup{kPlanar, kObject, kP, {1, 0, 0}};
    // Row 1 gives -1 for n = (1, 0, 0), so N is (0, -1, 0); sending n through as a row vector, as
    // is done for points, would give row 0, (0, 2, 0). The fives are a translation, which must not
    // reach N.
    setup.transform = math::Mat4(0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1);
    const TextureCoords coords = coordsOf(setup);
    EXPECT_EQ(coords.N.x, 0.0);
    EXPECT_EQ(coords.N.y, -1.0);
    EXPECT_EQ(coords.N.z, 0.0);
    EXPECT_EQ(coords.axis, 1);
    // N keeps its sign while the weight takes the magnitude: |-1| / 1 = 1.
    EXPECT_EQ(coords.weights.y, 1.0);
}

// An xform input whose connection brings a scale of 2.
class ScaledXformInput : public testing::InputDouble {
public:
    // Reports success only to a call that asks for evaluation and brings a context, which is how a
    // per-sample read has to arrive.
    bool asMat4(math::Mat4& out, bool evaluate, EvalCtx* ctx) const override {
        out = scaled(2.0);
        return evaluate && ctx;
    }
};

TEST(TextureCoords, AConnectedXformIsReadInTheEvaluation) {
    auto* input = new testing::Counted<ScaledXformInput>();
    // The test holds its own reference until the decRef at the end, because Point carries just the
    // bare pointer.
    input->incRef();
    Point setup{kPlanar, kObject, {0.2, 0.3, 0.0}};
    setup.xformInput = input;
    // The Point's own xform is still the identity, so only the input's scale of 2 can give 0.5 +
    // 0.1 and 0.5 - 0.15.
    expectPair(coordsOf(setup).finalPair, {0.6, 0.35});
    // Unconnected: the value the last Prep decomposed.
    setup.xformInput = nullptr;
    expectPair(coordsOf(setup).finalPair, {0.7, 0.2});
    input->decRef();
}

// A projection from the camera that records the world point it was given.
struct ScreenDouble {
    static bool project(const void* camera, const math::Pos3* world, math::Pos2* screen) {
        // The world point is recorded through this pointer, so a double must be a non-const object
        // although the callback receives it as const.
        auto* self = static_cast<ScreenDouble*>(const_cast<void*>(camera));
        self->seen = *world;
        *screen = self->answer;
        // The answer is written even on refusal, so a caller that ignored the result would be seen
        // to use it.
        return self->accepts;
    }
    math::Pos3 seen;
    math::Pos2 answer{0.25, 0.75};
    bool accepts = true;
};

TEST(TextureCoords, ScreenAsksTheCameraForTheWorldPoint) {
    ScreenDouble projector;
    CamCtx camera;
    camera.camera = &projector;
    camera.screenUVFn = &ScreenDouble::project;
    // The space code is object, yet the camera must get (1.2, 2.3, 3.4): the screen projections
    // send the point through the transform whatever the space.
    Point setup{5, kObject, {0.2, 0.3, 0.4}, {0, 0, 1}, kIdentity, translated(1, 2, 3)};
    setup.uvs = kHitUV;
    setup.camera = &camera;
    TextureCoords coords = coordsOf(setup);
    EXPECT_NEAR(projector.seen.x, 1.2, 1e-6);
    EXPECT_NEAR(projector.seen.y, 2.3, 1e-6);
    EXPECT_NEAR(projector.seen.z, 3.4, 1e-6);
    expectPair(coords.finalPair, {0.25, 0.75});
    expectPair(coords.xPair, {0.25, 0.75});
    expectPair(coords.zPair, {0.25, 0.75});
    EXPECT_EQ(coords.axis, 2);
    // A point the camera refuses: the first UV pair.
    projector.accepts = false;
    // v tells the two sources apart: 0.625 comes from the UV pair, 0.75 would be the refused
    // answer.
    coords = coordsOf(setup);
    expectPair(coords.finalPair, {0.25, 0.625});
}

TEST(TextureCoords, ScreenWithoutACallbackReadsTheFirstUVPair) {
    CamCtx camera;  // no projection
    Point setup{5, kObject, kP};
    setup.uvs = kHitUV;
    setup.camera = &camera;
    expectPair(coordsOf(setup).finalPair, {0.25, 0.625});
    setup.uvs = nullptr;
    // With neither a camera answer nor UVs the pair starts at (0, 0), and the shift by 0.5 before
    // and after the identity mapping cancels out.
    expectPair(coordsOf(setup).finalPair, {0.0, 0.0});
}

TEST(TextureCoords, ScreenFitStretchesTheLongerSide) {
    struct FitCase {
        math::Vec2f sensor;
        double aspect;
        math::Pos2 screen;
        math::Vec2d expected;
    };
    // A sensor of 36 by 18 gives r = 2 and u becomes 2u - 0.5: 0 goes to -0.5, 1 to 1.5, and the
    // centre 0.5 stays where it is. Only one of u and v changes, depending on whether r is above
    // or below 1.
    const FitCase cases[] = {
        {{36, 18}, 1.0, {0, 0.3}, {-0.5, 0.3}},
        {{36, 18}, 1.0, {1, 0.3}, {1.5, 0.3}},
        // An aspect of 2 cancels the sensor's.
        {{36, 18}, 2.0, {1, 0.3}, {1.0, 0.3}},
        // An aspect too small to divide by is ignored.
        {{36, 18}, 1e-13, {1, 0.3}, {1.5, 0.3}},
        // Higher than wide: v = v / r - (1 / r - 1) / 2.
        {{18, 36}, 1.0, {0.3, 1}, {0.3, 1.5}},
    };
    for (const FitCase& c : cases) {
        ScreenDouble projector;
        projector.answer = c.screen;
        CamCtx camera;
        camera.camera = &projector;
        camera.screenUVFn = &ScreenDouble::project;
        camera.sensorSize = c.sensor;
        Point setup{6, kObject, kP};
        setup.camera = &camera;
        setup.aspect = c.aspect;
        expectPair(coordsOf(setup).finalPair, c.expected);
        // Plain screen leaves the pair as the camera gave it.
        setup.projection = 5;
        expectPair(coordsOf(setup).finalPair, {c.screen.x, c.screen.y});
    }
}

TEST(TextureCoords, ScreenScaleDividesTheDistanceFromTheCentre) {
    CamCtx camera;
    Point setup{5, kObject, kP};
    setup.uvs = kHitUV;  // (0.25, 0.625)
    setup.camera = &camera;
    setup.xform = scaled(2.0);
    // Without a callback the mapping starts from the UV pair: (0.25 - 0.5) / 2 + 0.5 = 0.375 and
    // (0.625 - 0.5) / 2 + 0.5 = 0.5625.
    expectPair(coordsOf(setup).finalPair, {0.375, 0.5625});
}

// The mends: every field is finite and defined, whatever the input.
void expectAllFinite(const TextureCoords& c) {
    for (double v :
         {c.N.x, c.N.y, c.N.z, c.weights.x, c.weights.y, c.weights.z, c.xPair.x, c.xPair.y,
          c.yPair.x, c.yPair.y, c.zPair.x, c.zPair.y, c.finalPair.x, c.finalPair.y})
        EXPECT_TRUE(std::isfinite(v)) << v;
    // The finite guard does not touch axis, so its range is checked apart; this also catches the
    // -1 preset by coordsOf.
    EXPECT_GE(c.axis, 0);
    EXPECT_LE(c.axis, 2);
}

TEST(TextureCoords, ZeroScaleIsFlooredKeepingItsSign) {
    for (int32 projection : {kCubic, kPlanar, kSpherical, kCylindrical, 5, 6}) {
        SCOPED_TRACE(projection);
        expectAllFinite(coordsOf({projection, kObject, kP, {0, 0, 1}, math::Mat4()}));
    }
    // s = 0 counts as 1e-6, so the point (kept in single precision) is scaled by 1e6.
    const TextureCoords coords =
        coordsOf({kPlanar, kObject, {0.2, 0.3, 0}, {0, 0, 1}, scaled(0.0)});
    // The expected value must start from 0.2f: its distance of about 3e-9 from 0.2 grows to 0.003
    // after the factor of 1e6, far more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(coords.finalPair.x, 0.5 + double(0.2f) * 1e6);
    EXPECT_DOUBLE_EQ(coords.finalPair.y, 0.5 - double(0.3f) * 1e6);
}

TEST(TextureCoords, ZeroNormalWeighsTheZPlane) {
    // Dividing a zero normal by its length would give NaN weights, which the finite guard would
    // turn into 0, leaving a blend with no plane at all. The early return for such a normal
    // prevents that.
    const TextureCoords coords = coordsOf({kCubic, kObject, kP, {0, 0, 0}});
    expectAllFinite(coords);
    EXPECT_EQ(coords.axis, 2);
    EXPECT_EQ(coords.weights.x, 0.0);
    EXPECT_EQ(coords.weights.y, 0.0);
    EXPECT_EQ(coords.weights.z, 1.0);
}

TEST(TextureCoords, ScreenWritesNoNormalAndTheZWeight) {
    // The normal is set along x on purpose: the zeros in N and the axis 2 below then show that the
    // screen path ignores it.
    Point setup{6, kObject, kP, {1, 0, 0}};
    setup.uvs = kHitUV;
    // The default camera context: a sensor of (0, 0) gives the ratio 1.
    const TextureCoords coords = coordsOf(setup);
    expectAllFinite(coords);
    expectPair(coords.finalPair, {0.25, 0.625});
    EXPECT_EQ(coords.N.x, 0.0);
    EXPECT_EQ(coords.N.y, 0.0);
    EXPECT_EQ(coords.N.z, 0.0);
    EXPECT_EQ(coords.weights.z, 1.0);
    EXPECT_EQ(coords.axis, 2);
}

TEST(TextureCoords, NonFiniteInputsReadAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32 projection : {0, kCubic, kPlanar, kSpherical, kCylindrical, 5, 6}) {
        SCOPED_TRACE(projection);
        Point setup{projection, kWorld, {nan, 0.3, 0}};
        // In the first row's dot product with the normal, infinity times 0 is NaN, and so is the
        // length. The weights then fall back to the z plane, and N.x itself is cleared by the
        // finite guard.
        setup.transform.m[0] = std::numeric_limits<double>::infinity();
        // A third way in: the NaN point and the infinite transform act before the mapping, this
        // one inside it.
        setup.xform.m[5] = nan;
        expectAllFinite(coordsOf(setup));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
