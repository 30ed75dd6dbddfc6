// The material base on nodes built through the SDK: the inputs every material shares, the hit's
// set-up with its normal map, the shadow of a see-through surface, and the shadow catcher.
#include "core/world/material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/materials/material_shadow.h"
#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"
#include "corelib/soft_assertions.h"
#include "corelib/test_support.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/prepare/uv_channels.h"
#include "sdk/testing/interface_doubles_test_support.h"

// The test node types' entry points, found by name in this program. A type's Eval is bound only
// beside an Init and a Free; these nodes keep no record.
#define VESSA_TEST_NODE_RECORD(type)                                            \
    QM_C_API bool type##Init(const qm::vessa_sdk::interfaces::INode*, void**) { \
        return true;                                                            \
    }                                                                           \
    QM_C_API bool type##Free(const qm::vessa_sdk::interfaces::INode*, void**) { \
        return true;                                                            \
    }
// The argument is pasted in front of Init and Free, giving testColourInit and testColourFree. Its
// spelling has to match the prefix of the Eval below, since the entry points are found by name.
VESSA_TEST_NODE_RECORD(testColour)
VESSA_TEST_NODE_RECORD(testNormalMap)
VESSA_TEST_NODE_RECORD(testSmart)
#undef VESSA_TEST_NODE_RECORD

QM_C_API bool testColourEval(qm::vessa_sdk::EvalCtx*, void* out) {
    *static_cast<qm::math::Rgba*>(out) = qm::vessa::testing::testNodeAnswers().colour;
    return true;
}

// Answers the test's colour as a direction in the tangent frame. The colour is read at each call,
// so a test can change it between two set-ups. The result is not normalised: a colour of (0.5,
// 0.5, 0.5) gives the zero vector.
QM_C_API bool testNormalMapEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    const qm::math::Vec3& c = qm::vessa::testing::testNodeAnswers().normalColour;
    const qm::math::MatT<3, double> frame = ctx->tangentFrame();
    // Maps each component from [0, 1] to [-1, 1], so (0.5, 0.5, 1) becomes (0, 0, 1), the unbent
    // normal.
    const double t = 2 * c.x - 1, b = 2 * c.y - 1, n = 2 * c.z - 1;
    // The matrix holds one axis per row, and t, b and n weight the first, second and third row.
    const double* m = frame.m;
    *static_cast<qm::math::Vec3*>(out) =
        qm::math::Vec3(t * m[0] + b * m[3] + n * m[6], t * m[1] + b * m[4] + n * m[7],
                       t * m[2] + b * m[5] + n * m[8]);
    return true;
}

// Reaches its own node through the output being evaluated and answers with the string in its
// "target" input.
QM_C_API bool testSmartEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    const qm::vessa_sdk::Node smart(ctx->output()->ownerNode());
    *static_cast<qm::String*>(out) = smart.input("target").asString(false);
    return true;
}

namespace qm::vessa {
namespace {

using testing::HitBench;
using testing::ScriptedRandom;

// The base alone: it shades as the base does and reads what readCommon reads.
struct BaseMaterial : Material {
    // Reads the shared inputs once, at construction, so a test has to set up its node beforehand.
    // With no lobe to store, the shading record is the header alone.
    explicit BaseMaterial(const vessa_sdk::Node& from) : Material(from) {
        readCommon(from);
        shadingRecordSize = ShadingState::kHeaderSize;
    }
    void prepare() override { kindFlags |= kPrepared; }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct MaterialBase : testing::MaterialSceneFixture {};

// Opacity is a percentage on the node and a fraction in the material: 50 becomes 0.5, 150 is cut
// to 1, and both NaN and -20 end at 0.
TEST_F(MaterialBase, ReadCommonClampsPriorityAndOpacity) {
    struct Case {
        const char* name;
        int64 priority;
        double opacity;
        bool connected;
        int32 wantPriority;
        float wantOpacity;
        bool seeThrough;
    };
    // A surface counts as see-through when its constant opacity is below 1 or when the input is
    // connected. The connected row holds 100 and is still see-through, since the texture may
    // answer less at a hit.
    const Case cases[] = {
        {"high priority", 2000000, 100, false, 1000000, 1, false},
        {"low priority", -2000000, 100, false, -1000000, 1, false},
        {"at the limit", -1000000, 100, false, -1000000, 1, false},
        {"opacity above 100", 0, 150, false, 0, 1, false},
        {"half opacity", 0, 50, false, 0, 0.5f, true},
        {"connected opacity", 0, 100, true, 0, 1, true},
        {"NaN opacity", 0, kNaN, false, 0, 0, true},
        {"negative opacity", 0, -20, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        vessa_sdk::Node node = create("lambert", c.name);
        node.input("priority").setInt(c.priority);
        node.input("opacity").setReal(c.opacity);
        if (c.connected) ASSERT_TRUE(connect(node.input("opacity"), number(0.5)));
        BaseMaterial material(node);
        EXPECT_EQ(material.priority, c.wantPriority) << c.name;
        EXPECT_EQ(material.constantOpacity, c.wantOpacity) << c.name;
        EXPECT_EQ((material.kindFlags & Material::kSeeThrough) != 0, c.seeThrough) << c.name;
        // One read leaves the counter at 1.
        EXPECT_EQ(material.changed, 1) << c.name;
    }
}

TEST_F(MaterialBase, ReadCommonTakesTheIdColourAtMostOne) {
    vessa_sdk::Node node = create("lambert", "coloured");
    node.input("id").setRgba(math::Rgba(2, 0.5, -1, 0.7));
    const BaseMaterial material(node);
    EXPECT_EQ(material.displayColor, math::RgbaT<float>(1, 0.5f, -1, 0.7f));
    // A node that is not a material keeps every default.
    const BaseMaterial plain(create("testColour", "plain"));
    // These are the defaults, with -1 meaning that no UV channel was chosen.
    EXPECT_EQ(plain.displayColor, math::RgbaT<float>(0, 0, 0, 1));
    EXPECT_EQ(plain.uvChannel, -1);
    EXPECT_EQ(plain.constantOpacity, 1);
}

TEST_F(MaterialBase, ReadCommonReadsTheBevelUnlessTheSettingsDisableIt) {
    struct Case {
        const char* name;
        const char* setting;  // the settings' "bevel", null to leave it
        uint64 samples;
        double radius;
        const char* interaction;
        uint8 wantSamples;
        float wantRadius;
        bool wantSelf;
    };
    // The radius is stored at a thousandth of the node's value, so 2 becomes 0.002. The sample
    // count is cut to 255 to fit its uint8, where 1000 would otherwise wrap to 232. With no
    // samples the radius stays 0 but the interaction is still read, whereas a disabled bevel
    // leaves all three at their defaults. Letter case matters neither for "disabled" nor for
    // "self".
    const Case cases[] = {
        {"plain", nullptr, 8, 2, "all", 8, 0.002f, false},
        {"self", nullptr, 8, 2, "SELF", 8, 0.002f, true},
        {"many samples", nullptr, 1000, 2, "all", 255, 0.002f, false},
        {"no samples", "enabled", 0, 5, "self", 0, 0, true},
        {"disabled", "disabled", 8, 2, "self", 0, 0, false},
        {"Disabled", "Disabled", 8, 2, "all", 0, 0, false},
        {"DISABLED", "DISABLED", 8, 2, "all", 0, 0, false},
    };
    vessa_sdk::Node settings = sdk.settings(true);
    for (const Case& c : cases) {
        // The settings node is shared by all rows, so a null entry writes "enabled" rather than
        // keeping what an earlier row wrote.
        settings.input("bevel").setString(c.setting ? c.setting : "enabled");
        vessa_sdk::Node bevel = create("bevel", (std::string("bevel ") + c.name).c_str());
        bevel.input("samples").setUInt(c.samples);
        bevel.input("radius").setReal(c.radius);
        bevel.input("interaction").setString(c.interaction);
        vessa_sdk::Node node = create("lambert", c.name);
        node.input("bevel").set(bevel);
        const BaseMaterial material(node);
        EXPECT_EQ(material.bevelSamples, c.wantSamples) << c.name;
        EXPECT_FLOAT_EQ(material.bevelRadius, c.wantRadius) << c.name;
        EXPECT_EQ(material.bevelSelfOnly, c.wantSelf) << c.name;
    }
    // Without a bevel node the sample count stays 0.
    EXPECT_EQ(BaseMaterial(create("lambert", "no bevel")).bevelSamples, 0);
}

TEST_F(MaterialBase, ReadCommonFindsTheUvChannelBehindTheNormalOrTheReflectance) {
    vessa_sdk::Node uvs = create("defaultUVs", "uvs");
    vessa_sdk::Node onThree = create("testNormalMap", "onThree");
    // The channel comes from the output that feeds uvCoord: "uv3" has to be read back as channel
    // 3.
    ASSERT_TRUE(connect(onThree.input("uvCoord"), uvs.output("uv3")));
    vessa_sdk::Node unmapped = create("testNormalMap", "unmapped");
    vessa_sdk::Node colour = create("testColour", "colour");

    vessa_sdk::Node normalOnThree = create("lambert", "normalOnThree");
    ASSERT_TRUE(connect(normalOnThree.input("normal"), onThree.output("outNormal")));
    const BaseMaterial mapped(normalOnThree);
    EXPECT_EQ(mapped.uvChannel, 3);
    // The texture node is kept along with the number, because a named channel can only be resolved
    // through it.
    EXPECT_EQ(mapped.uvSource, onThree);
    EXPECT_EQ(mapped.normalInput, normalOnThree.input("normal"));

    vessa_sdk::Node normalUnmapped = create("lambert", "normalUnmapped");
    ASSERT_TRUE(connect(normalUnmapped.input("normal"), unmapped.output("outNormal")));
    // The texture has no uvCoord connection, so the first channel is used.
    EXPECT_EQ(BaseMaterial(normalUnmapped).uvChannel, 0);

    // Behind the reflectance the channel is read but no source is kept; a texture without
    // coordinates of its own reads the first channel.
    vessa_sdk::Node reflectanceOnThree = create("lambert", "reflectanceOnThree");
    // Only the connection is followed here and nothing is evaluated, so a normal map can stand
    // behind the reflectance.
    ASSERT_TRUE(connect(reflectanceOnThree.input("reflectance"), onThree.output("outNormal")));
    const BaseMaterial byReflectance(reflectanceOnThree);
    EXPECT_EQ(byReflectance.uvChannel, 3);
    EXPECT_FALSE(byReflectance.uvSource);
    vessa_sdk::Node reflectanceColour = create("lambert", "reflectanceColour");
    ASSERT_TRUE(connect(reflectanceColour.input("reflectance"), colour.output("outColor")));
    EXPECT_EQ(BaseMaterial(reflectanceColour).uvChannel, 0);

    // A Lambert node falls back to channel 0 with nothing connected, while a dome material keeps
    // the default of -1.
    EXPECT_EQ(BaseMaterial(create("lambert", "unconnected")).uvChannel, 0);
    EXPECT_EQ(BaseMaterial(create("domeMaterial", "dome")).uvChannel, -1);
}

// A path whose parent transform is the given node.
class PathUnder : public vessa_sdk::testing::PathDouble {
public:
    // Answers the given node as parent whatever level is asked for. The pointer is stored raw, so
    // the node has to outlive the path.
    explicit PathUnder(vessa_sdk::interfaces::INode* parent) : m_parent(parent) {}
    vessa_sdk::interfaces::INode* parent(uint64) const override { return m_parent; }

private:
    vessa_sdk::interfaces::INode* m_parent;
};

// A texture behind "normal" whose coordinates a transform binds by name: the surface's tangent
// reads the channel of that name on the instance's transform.
TEST_F(MaterialBase, ANamedChannelIsTheOneTheInstancesTransformBindsItsNameTo) {
    // Named channels are bound only in a scene that holds the node "defaultUVs".
    create("defaultUVs", "defaultUVs");
    vessa_sdk::Node wood = create("testNormalMap", "wood");
    vessa_sdk::Node mesh = create("mesh", "meshOfX");
    vessa_sdk::Input names = mesh.createArray("channels", vessa_sdk::AttrType_String);
    // The order sets the index: "base" is channel 0 and "wear" is channel 1.
    for (const char* name : {"base", "wear"}) names.appendElement().setString(name);
    vessa_sdk::Node xform = create("xform", "x");
    ASSERT_TRUE(mesh.parentTo(xform));
    // The binding is an object in the transform's "channels" array that pairs a texture node with
    // a channel name.
    vessa_sdk::Input element =
        xform.createArray("channels", vessa_sdk::AttrType_Object).appendElement();
    element.createInput("texture", vessa_sdk::AttrType_Node).setNode(wood);
    element.createInput("channel", vessa_sdk::AttrType_String).setString("wear");
    // Comes after the mesh is parented and the binding is complete, and before the material is
    // read. The material then finds a named channel behind its normal.
    vessa_sdk::assignUvChannels(sdk, {xform});

    vessa_sdk::Node node = create("lambert", "worn");
    ASSERT_TRUE(connect(node.input("normal"), wood.output("outNormal")));
    const BaseMaterial material(node);
    // This value is a marker and not an index. The index depends on the instance, so the material
    // alone cannot give it.
    EXPECT_EQ(material.uvChannel, vessa_sdk::kNamedUvChannel);
    EXPECT_EQ(material.uvSource, wood);

    testing::BoxSurface surface;
    const vessa_sdk::Path underX(new vessa_sdk::testing::Counted<PathUnder>(nullptr, xform.impl()));
    const Instance placed(10, underX, 1, &surface, math::Mat4d::scale(1, 1, 1), nullptr, {}, 0);
    // The parent transform binds the texture to "wear", the second of the mesh's names, hence 1.
    EXPECT_EQ(surface.resolveUvChannel(placed, material), 1u);
    const Instance elsewhere(11, vessa_sdk::Path(), 2, &surface, math::Mat4d::scale(1, 1, 1),
                             nullptr, {}, 0);
    // The empty path leads to no transform with a binding, so the same material falls back to
    // channel 0.
    EXPECT_EQ(surface.resolveUvChannel(elsewhere, material), 0u);
}

struct MaterialHit : testing::MaterialSceneFixture {
    ScriptedRandom random{{{0.5f, 0.5f}}};

    // A Lambert node whose "normal" comes from the test normal map on channel 0.
    vessa_sdk::Node normalMapped(const char* name) {
        vessa_sdk::Node map = create("testNormalMap", (std::string(name) + " map").c_str());
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(connect(map.input("uvCoord"), create("defaultUVs", nullptr).output("uv0")));
        vessa_sdk::Node node = create("lambert", name);
        EXPECT_TRUE(connect(node.input("normal"), map.output("outNormal")));
        return node;
    }
};

TEST_F(MaterialHit, ViewBelowTheShadingNormalIsNotShaded) {
    BaseMaterial material(create("lambert", "m"));
    HitBench bench(material);
    // With a lobe blend the normal is bent toward such a view instead.
    const float3 grazing = float3::normalized(float3(1, 0, 1e-7f));
    ASSERT_TRUE(bench.setUp(grazing, random));
    // The view's cosine is about 1e-7. Bending moves the normal until the view stands 0.1 degrees
    // above its horizon, which makes the local cosine about 0.00175.
    EXPECT_NE(bench.state().flags & ShadingState::kNormalBent, 0u);
    EXPECT_NEAR(bench.state().woLocal.z, std::sin(0.1 * M_PI / 180), 1e-5);
    // Without a blend nothing is bent, so the same view is refused, as are a view from behind and
    // a NaN one.
    bench.lobeBlend = 0;
    EXPECT_FALSE(bench.setUp(grazing, random));
    EXPECT_FALSE(bench.setUp(float3(0, 0, -1), random));
    EXPECT_FALSE(bench.setUp(float3(NAN, 0, 1), random));
    // A cosine of 1e-5 is accepted unbent where 1e-7 was refused, so the limit lies between the
    // two.
    ASSERT_TRUE(bench.setUp(float3::normalized(float3(1, 0, 1e-5f)), random));
    const ShadingState& state = bench.state();
    EXPECT_NEAR(state.woLocal.x, 1, 1e-6);
    EXPECT_NEAR(state.woLocal.z, 1e-5, 1e-9);
    // Without an inside record the outside one serves, and the state says so.
    EXPECT_EQ(state.insideInterface, &bench.outside);
    EXPECT_NE(state.flags & ShadingState::kNoInsideRecord, 0u);
    InterfaceRecord glass{{1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}};
    // The bench now points at this local record, and the next set-up has to pass on that very
    // pointer and clear the flag.
    bench.inside = &glass;
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    EXPECT_EQ(bench.state().insideInterface, &glass);
    EXPECT_EQ(bench.state().flags & ShadingState::kNoInsideRecord, 0u);
}

TEST_F(MaterialHit, OpacityIsTheConstantOrTheConnectedValueClamped) {
    struct Case {
        double constant;
        double connected;  // negative: not connected
        float opacity;
    };
    // The constant is a percentage but a connected value is a fraction: 40 gives 0.4, a connected
    // 0.25 is taken as it is, and a connected 100 is clamped to 1. A connection replaces the
    // constant instead of multiplying it.
    for (const Case& c : {Case{40, -1, 0.4f}, Case{100, 0.25, 0.25f}, Case{100, 100, 1}}) {
        vessa_sdk::Node node = create("lambert", nullptr);
        node.input("opacity").setReal(c.constant);
        if (c.connected >= 0) ASSERT_TRUE(connect(node.input("opacity"), number(c.connected)));
        BaseMaterial material(node);
        HitBench bench(material);
        ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
        EXPECT_FLOAT_EQ(bench.state().opacity, c.opacity) << c.constant << " " << c.connected;
        float tint[8];
        EXPECT_FLOAT_EQ(material.opacity(tint, bench.ctx), c.opacity);
        // The array is not initialised, so the -1 has to come from the call, which returns the
        // opacity itself as a scalar.
        EXPECT_EQ(tint[0], -1);
    }
}

TEST_F(MaterialHit, NormalMapsReplaceTheFrameByTheirClosedForm) {
    BaseMaterial material(normalMapped("mapped"));
    HitBench bench(material);
    const float3 wo = float3::normalized(float3(0.3f, 0.1f, 1));

    // The unbent colour leaves the frame as it was.
    testing::testNodeAnswers().normalColour = math::Vec3(0.5, 0.5, 1);
    // The colour is read during set-up, so each change to it needs another setUp before the state
    // shows it.
    ASSERT_TRUE(bench.setUp(wo, random));
    const Frame& unbent = bench.state().frame;
    for (const auto& [axis, was] : {std::pair{unbent.normal, bench.frame.normal},
                                    {unbent.tangent, bench.frame.tangent},
                                    {unbent.bitangent, bench.frame.bitangent}})
        EXPECT_NEAR(float3::length(axis - was), 0, 1e-6);
    EXPECT_EQ(bench.state().flags & ShadingState::kNormalBent, 0u);

    // Tilted by alpha toward the tangent: the normal turns by alpha in the x-z plane, the
    // tangent stays perpendicular to it in that plane.
    const double alpha = 0.4;
    // A direction d is encoded as 0.5 + 0.5 d. For 0.4 radians the sine is 0.389 and the cosine
    // 0.921, which gives the colour (0.695, 0.5, 0.961).
    testing::testNodeAnswers().normalColour =
        math::Vec3(0.5 + 0.5 * std::sin(alpha), 0.5, 0.5 + 0.5 * std::cos(alpha));
    ASSERT_TRUE(bench.setUp(wo, random));
    const Frame& tilted = bench.state().frame;
    EXPECT_NEAR(std::acos(tilted.normal.z), alpha, 1e-5);
    EXPECT_NEAR(tilted.normal.x, std::sin(alpha), 1e-5);
    EXPECT_NEAR(tilted.normal.y, 0, 1e-6);
    EXPECT_NEAR(float3::dot(tilted.normal, tilted.tangent), 0, 1e-6);
    // The view has to be expressed in the tilted frame, not in the frame the bench started with.
    EXPECT_NEAR(bench.state().woLocal.z, float3::dot(tilted.normal, wo), 1e-6);

    // A colour of no length falls back to the dominant axis, x on a tie: the world's +x.
    testing::testNodeAnswers().normalColour = math::Vec3(0.5, 0.5, 0.5);
    ASSERT_TRUE(bench.setUp(wo, random));
    EXPECT_NEAR(bench.state().frame.normal.x, 1, 1e-6);

    // Without a positive lobe blend no normal map applies.
    bench.lobeBlend = 0;
    // This colour decodes to +x, so a normal still at +z shows that the map was not applied.
    testing::testNodeAnswers().normalColour = math::Vec3(1, 0.5, 0.5);
    ASSERT_TRUE(bench.setUp(wo, random));
    EXPECT_NEAR(bench.state().frame.normal.z, 1, 1e-6);
}

TEST_F(MaterialHit, ANormalFacingAwayIsBentJustPastTheViewersHorizon) {
    BaseMaterial material(normalMapped("bent"));
    HitBench bench(material);
    // A mapped normal tilted 80 degrees toward -x, seen from 60 degrees toward +x: the view lies
    // behind it.
    const double tilt = 80 * M_PI / 180, view = 60 * M_PI / 180;
    // The minus sign tilts the normal toward -x. With the view at 60 degrees on the other side,
    // the two are 140 degrees apart.
    testing::testNodeAnswers().normalColour =
        math::Vec3(0.5 - 0.5 * std::sin(tilt), 0.5, 0.5 + 0.5 * std::cos(tilt));
    const float3 wo(float(std::sin(view)), 0, float(std::cos(view)));
    ASSERT_TRUE(bench.setUp(wo, random));
    // The bent normal lies 89.9 degrees from a view at +60, so it stands at -29.9 degrees: x is
    // about -0.498 and z about 0.867. That explains the signs checked below.
    const float3& n = bench.state().frame.normal;
    EXPECT_NE(bench.state().flags & ShadingState::kNormalBent, 0u);
    // Between the geometric and the mapped normal, at 90 - 0.1 degrees from the view.
    EXPECT_NEAR(n.y, 0, 1e-6);
    EXPECT_NEAR(std::acos(float3::dot(n, wo)) * 180 / M_PI, 89.9, 1e-3);
    EXPECT_LT(n.x, 0);
    EXPECT_GT(n.z, 0);
    EXPECT_NEAR(bench.state().woLocal.z, std::sin(0.1 * M_PI / 180), 1e-5);

    // With the normal-only flag the map replaces the normal and nothing is bent.
    ASSERT_FALSE(bench.setUp(wo, random, true));
    EXPECT_EQ(bench.state().flags & ShadingState::kNormalBent, 0u);
    EXPECT_NEAR(bench.state().frame.normal.x, -std::sin(tilt), 1e-5);
}

TEST_F(MaterialHit, ShadowOfASeeThroughSurface) {
    testing::BoxSurface surface;
    testing::PlainMaterial fallback;
    const Instance instance(10, vessa_sdk::Path(), 1, &surface, math::Mat4d::scale(1, 1, 1),
                            &fallback, {}, 0);
    const InterfaceRecord a{}, b{};
    struct Case {
        const char* name;
        double opacity;
        double connected;  // negative: not connected
        float t;
        const InterfaceRecord* recordB;
        const InterfaceRecord* result;
        float transmittance;  // 5: untouched
        double distance;
    };
    // What passes is 1 minus the opacity: 30 percent lets 0.7 through and a connected 0.25 lets
    // 0.75 through. The ray goes on in record b when there is one and otherwise in a, and null
    // means that it is blocked. The opaque rows leave both outputs untouched, while a query
    // opacity of 0 blocks and writes zeros.
    const Case cases[] = {
        {"passes 70 percent", 30, -1, -1, nullptr, &a, 0.7f, 0},
        {"continues in record b", 30, -1, -1, &b, &b, 0.7f, 0},
        {"a given opacity blocks", 30, -1, 0, nullptr, nullptr, 0, 0},
        {"opaque", 100, -1, -1, nullptr, nullptr, 5, 5},
        {"connected", 100, 0.25, -1, nullptr, &a, 0.75f, 0},
        {"connected opaque", 100, 1, -1, nullptr, nullptr, 5, 5},
    };
    for (const Case& c : cases) {
        vessa_sdk::Node node = create("lambert", nullptr);
        node.input("opacity").setReal(c.opacity);
        if (c.connected >= 0) ASSERT_TRUE(connect(node.input("opacity"), number(c.connected)));
        const BaseMaterial material(node);
        // Filled with 5, which no transmittance can be, so an output that was not written is
        // recognisable.
        float transmittance[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        double distance = 5;
        math::Vec2f uvs[16];
        ShadowQuery query;
        query.instance = &instance;
        query.uvs = uvs;
        query.recordA = &a;
        query.recordB = c.recordB;
        // The rows with -1 take the opacity from the material, so a negative value stands for none
        // given.
        query.opacity = c.t;
        EXPECT_EQ(material.shadowTransmittance(transmittance, distance, query), c.result) << c.name;
        for (float value : transmittance) EXPECT_FLOAT_EQ(value, c.transmittance) << c.name;
        EXPECT_EQ(distance, c.distance) << c.name;
    }
}

TEST(MaterialShadow, PassesEveryRayAndAnswersLikeWhiteDiffuse) {
    MaterialShadow shadow;
    shadow.prepare();
    EXPECT_TRUE(shadow.isPrepared());
    EXPECT_EQ(shadow.priority, -1000000);
    EXPECT_EQ(shadow.constantOpacity, 0);
    // One comparison over both bits checks that the first is set and the second is clear.
    EXPECT_EQ(shadow.kindFlags & (Material::kSeeThrough | Material::kClearThin),
              Material::kSeeThrough);
    EXPECT_EQ(shadow.uvChannel, 0);
    EXPECT_EQ(shadow.sides, Material::kFrontScatters);
    EXPECT_EQ(shadow.contributionCount, 1);
    EXPECT_EQ(shadow.shadingRecordSize, ShadingState::kHeaderSize);

    testing::expectShadowPasses(shadow, 1);

    HitBench bench(shadow);
    // The sine of the polar angle is the root of the first number: 0.36 gives 0.6 and so a cosine
    // of 0.8, and 0.25 is a quarter turn, toward +y. The second pair has a sine of 1, which puts
    // the direction on the horizon.
    ScriptedRandom random({{0.36f, 0.25f}, {1, 0}});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    EXPECT_EQ(bench.state().opacity, 0);
    BsdfSample out;
    shadow.sample(out, random, bench.state());
    // The density is the cosine over pi, 0.8 / pi or about 0.255.
    EXPECT_NEAR(out.pdf, 0.8 / M_PI, 1e-6);
    EXPECT_NEAR(out.direction.y, 0.6, 1e-6);  // sin theta 0.6 at a quarter turn
    EXPECT_NEAR(out.direction.z, 0.8, 1e-6);
    for (float weight : out.weights) EXPECT_EQ(weight, 1);
    shadow.sample(out, random, bench.state());
    // The horizon draw has a cosine of 0, so it counts as no sample.
    EXPECT_EQ(out.pdf, 0);

    MaterialEvaluate list;
    shadow.evaluate(list, bench.state(), float3::normalized(float3(1, 0, 1)), float3(0, 0, 1));
    ASSERT_EQ(list.numContributions, 1u);
    // The light stands at 45 degrees, so its cosine is the root of 0.5 and the density about
    // 0.225.
    EXPECT_NEAR(list.entries[0].pdf, std::sqrt(0.5) / M_PI, 1e-6);
    for (float weight : list.entries[0].weights) EXPECT_EQ(weight, 1);
    shadow.evaluate(list, bench.state(), float3(0, 0, -1), float3(0, 0, 1));
    // The list is not emptied between the calls, so a count still at 1 means that light from below
    // added nothing.
    EXPECT_EQ(list.numContributions, 1u);

    // The developer solver gets nothing from it, and no assertion either.
    resetAssertions();
    BsdfSampleOld old;
    shadow.sampleOld(old, bench.state());
    MaterialEvaluateOld oldList;
    shadow.evaluateOld(oldList, double3(0, 0, 1), double3(0, 0, 1), bench.state());
    EXPECT_EQ(old.count + oldList.count, 0u);
    // False means that no assertion was recorded since the reset above.
    EXPECT_FALSE(reportAssertions());
}

TEST(MaterialDefaults, AnswerNothingAndTheOldSolverIsToldSo) {
    testing::PlainMaterial plain;
    // No set-up is run on this state, so the base's default answers must not depend on its
    // contents.
    ShadingState state;
    ScriptedRandom random({{0.5f, 0.5f}});
    PathEvalCtx ctx;
    float values[8], more[8];
    const float surrounding[8] = {};
    EXPECT_FALSE(plain.interfaceSpectra(values, more, state));
    EXPECT_FALSE(plain.mediumAttenuation(values, ctx, testing::builtWavelengthSets()[0]));
    EXPECT_FALSE(plain.ior(values, surrounding, ctx, testing::builtWavelengthSets()[0]));
    EXPECT_FALSE(plain.albedo(values, state));
    EXPECT_FALSE(plain.isVolumetric());
    EXPECT_EQ(plain.transparency(ctx), 0);
    BsdfSample out;
    // Preset to a value other than 0, so the check below shows that sample() wrote the density.
    out.pdf = 3;
    plain.sample(out, random, state);
    EXPECT_EQ(out.pdf, 0);
    MaterialEvaluate list;
    plain.evaluate(list, state, float3(0, 0, 1), float3(0, 0, 1));
    EXPECT_EQ(list.numContributions, 0u);

    // Drops what earlier tests recorded, so that the report below belongs to the calls that
    // follow.
    resetAssertions();
    BsdfSampleOld old;
    MaterialEvaluateOld oldList;
    plain.sampleOld(old, state);
    plain.evaluateOld(oldList, double3(0, 0, 1), double3(0, 0, 1), state);
    plain.sampleOld(old, state);
    // The report is printed inside the capture, and its result confirms that something had been
    // recorded. The text is only searched for the message, so repeated calls do not matter.
    const std::string log = qm::testing::consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); });
    EXPECT_NE(log.find("not supported"), std::string::npos) << log;
    // Clears the assertions provoked here, so that they do not show up in a later test.
    resetAssertions();
}

}  // namespace
}  // namespace qm::vessa
