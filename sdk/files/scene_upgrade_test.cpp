/*
 * Parses small scene texts, upgrades them and compares the resulting inputs with expected values.
 * Two tests read fixture files and go through upgradeScene, which also covers the choice of rules
 * by file version; the others call a single rule on inline text, so no other rule can influence
 * the numbers. Each test gets a new scene with the node definitions loaded, and the map of
 * pre-existing nodes starts empty. A test that wants a node to count as pre-existing has to create
 * it and enter it in that map before the upgrade runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/scene_upgrade.h"
#include "sdk/files/scene_upgrade_rules.h"
#include "sdk/files/vsa_reader.h"

// The upgrade of scenes from older files. Expected matrices were computed with numpy from the
// rotation and product definitions of the rules (row vectors, translation in row 3).
namespace qm::vessa_sdk::testing {
namespace {

// Without the environment variable the path is relative to the working directory. A file that
// can't be opened yields an empty string instead of an error here, so the failure shows only in
// the caller's later checks.
std::string upgradeFixture(const std::string& name) {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") + "/sdk/testdata/upgrade/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Works for 3x3 and 4x4 matrices alike because it walks the flat element array, row after row.
// Only as many elements are compared as the list holds, so a list that is too short would leave
// the rest unchecked.
template <class Matrix>
void expectNear(const Matrix& actual, std::initializer_list<double> expected) {
    int i = 0;
    for (double value : expected) {
        EXPECT_NEAR(actual.m[i], value, 1e-12) << "m[" << i << "]";
        ++i;
    }
}

// The order of the members matters: impl is a reference taken from scene, so scene has to be
// constructed first.
struct SceneUpgrade : ::testing::Test {
    Scene scene;
    impl::Scene& impl = *static_cast<impl::Scene*>(scene.impl());
    impl::PreexistingNodes preexisting;

    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    // ASSERT_TRUE in a helper leaves only the helper. After a failed parse the test is marked as
    // failed but still runs its remaining lines.
    void parse(const std::string& text) { ASSERT_TRUE(impl::parseVsa(&impl, text.c_str())); }
    void upgrade() { impl::upgradeScene(scene, scene.fileVersion(), preexisting); }
    // The context refers to the fixture's own map, which outlives the temporary, so nodes entered
    // earlier in the test are seen by the rule.
    impl::upgrade::Context context() { return impl::upgrade::Context{scene, preexisting}; }
    Node node(const char* name) { return scene.findNode(name); }
    Input in(const char* node, const char* input) { return this->node(node).input(input); }
};

// All cases share one fixture body and differ only in the version number, so a marker input that
// survives or disappears can be put down to the version alone.
TEST_F(SceneUpgrade, TheFileVersionChoosesTheGroupsAndEverySceneEndsCurrent) {
    struct Case {
        const char* version;
        bool oldestGroup;  // "layers" gone
        bool laterGroups;  // "ground" gone
        bool lastGroup;    // "cameraStretch" gone
    };
    // 20180101 is older than the first group's version and still skips it, because that group
    // needs an exact match. 20241014 reaches only the last group, whose limit is inclusive, and
    // one day later nothing runs.
    for (const Case& c :
         {Case{"20181004", true, true, true}, Case{"20180101", false, true, true},
          Case{"20241014", false, false, true}, Case{"20241015", false, false, false}}) {
        SCOPED_TRACE(c.version);
        Scene fresh;
        ASSERT_TRUE(fresh.loadDefs("load-core-nodes-only"));
        const std::string text =
            std::regex_replace(upgradeFixture("markers.vsa"), std::regex("version: \\d+"),
                               std::string("version: ") + c.version);
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(fresh.impl()), text.c_str()));
        // Confirms that the replacement took effect. If the pattern had not matched, each case
        // would silently test the fixture's own version.
        ASSERT_EQ(fresh.fileVersion(), std::stoull(c.version));
        impl::upgradeScene(fresh, fresh.fileVersion(), preexisting);
        // Holds for the 20241015 case too, where no rule changes anything: the version is brought
        // up to date regardless.
        EXPECT_EQ(fresh.fileVersion(), 20260424u);
        EXPECT_EQ(!fresh.findNode("mat").hasInput("layers"), c.oldestGroup);
        if (c.oldestGroup) {
            // The first entry of the old array has to end up as the single connected layer, not
            // merely the array be gone.
            EXPECT_EQ(fresh.findNode("mat").input("layer").asNode(false).impl(),
                      fresh.findNode("inner").impl());
        }
        EXPECT_EQ(!fresh.findNode("env").hasInput("ground"), c.laterGroups);
        EXPECT_EQ(fresh.findNode("env").input("hemispherical").asBool(false), c.laterGroups);
        EXPECT_EQ(fresh.findNode("dome").input("projection").asString(false) == "screen",
                  c.lastGroup);
    }
}

// The old dome and camera are made before the parse and marked as pre-existing. The dome must
// change all the same, since domeProjections asks nodesOf for such nodes, while the camera must
// keep its "parallel" input.
TEST_F(SceneUpgrade, OldValuesGetTheirNewMeaningAndPreexistingNodesStayExceptDomes) {
    Node oldDome = scene.createNode("imageDome", "oldDome");
    oldDome.input("projection") = "cameraFit";
    Node oldCamera = scene.createNode("camera", "oldCamera");
    oldCamera.createInput("parallel", AttrType_Bool) = true;
    preexisting.set(oldDome.impl(), true);
    preexisting.set(oldCamera.impl(), true);
    parse(upgradeFixture("values.vsa"));
    ASSERT_EQ(scene.fileVersion(), 20200101u);
    upgrade();
    EXPECT_EQ(scene.fileVersion(), 20260424u);

    // Only v is mirrored, as 1 - v: the expected 0.75 belongs to a stored 0.25 and 0.9 to a stored
    // 0.1, while u passes through.
    const BufRef uvs = node("box").input("steps").input(uint64(0)).input("uvs").asBuffer(false);
    ASSERT_EQ(uvs.type, DataType::Vec2f);
    ASSERT_EQ(uvs.count, 2u);
    const auto* uv = static_cast<const float*>(uvs.element(0));
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.75f);
    EXPECT_FLOAT_EQ(static_cast<const float*>(uvs.element(1))[1], 0.9f);
    const BufRef polygons = in("box", "polygons").asBuffer(false);
    ASSERT_EQ(polygons.type, DataType::Vec4u);
    ASSERT_EQ(polygons.count, 2u);
    // Reads both polygons as eight consecutive integers. The triangles (0, 1, 2) and (2, 3, 0)
    // each repeat their last corner, which gives 0 1 2 2 and 2 3 0 0.
    const auto* corners = static_cast<const uint32*>(polygons.element(0));
    EXPECT_THAT(std::vector<uint32>(corners, corners + 8),
                ::testing::ElementsAre(0, 1, 2, 2, 2, 3, 0, 0));
    EXPECT_FALSE(node("box").hasInput("triangles"));

    EXPECT_EQ(std::string(in("cam1", "projection").asString(false).buf()), "parallel");
    EXPECT_EQ(std::string(in("cam2", "projection").asString(false).buf()), "perspective");
    EXPECT_FALSE(node("cam1").hasInput("parallel"));
    EXPECT_FALSE(node("cam2").hasInput("parallel"));
    // "both" survives only where the sensor's ISO is 100 after truncation to an integer; otherwise
    // the camera falls back to "aperture".
    EXPECT_EQ(std::string(in("cam1", "exposureMode").asString(false).buf()), "both");
    EXPECT_EQ(std::string(in("cam2", "exposureMode").asString(false).buf()), "aperture");

    EXPECT_DOUBLE_EQ(in("n", "scale").asReal(false), 0.25);
    EXPECT_FALSE(node("n").hasInput("frequency"));
    // The new scale is 10 divided by the old one, so 20 belongs to an old scale of 0.5.
    EXPECT_DOUBLE_EQ(in("v", "scale").asReal(false), 20.0);
    // With frequency and thickness both 0.5, 50 / 0.5 = 100: the scale is its root, 10, and the
    // width is 100 * 0.5 * 0.5 = 25.
    EXPECT_DOUBLE_EQ(in("sc", "scale").asReal(false), 10.0);
    EXPECT_DOUBLE_EQ(in("sc", "width").asReal(false), 25.0);
    EXPECT_EQ(std::string(in("sc", "projection").asString(false).buf()), "surface");
    // The definition's "size" of 0.25 stands in for the old default.
    EXPECT_DOUBLE_EQ(in("fl", "size").asReal(false), 0.0625);
    // Density takes over the old size of 0.25, whereas the new size is that value times the old
    // scale, 0.25 * 0.25 = 0.0625.
    EXPECT_DOUBLE_EQ(in("fl", "density").asReal(false), 0.25);

    // Two rules touch the solver. One turns "tevrin" into "pendra" on every new beauty pass, the
    // other turns "vask" into "korvel" on the scene's current beauty pass alone.
    EXPECT_EQ(std::string(in("bp", "solver").asString(false).buf()), "korvel");
    EXPECT_EQ(std::string(in("bp2", "solver").asString(false).buf()), "pendra");
    EXPECT_EQ(std::string(in("bp", "denoiseImage").asString(false).buf()), "atEnd");
    EXPECT_FALSE(node("bp").hasInput("denoise"));

    EXPECT_EQ(std::string(in("dome", "projection").asString(false).buf()), "screenFit");
    EXPECT_EQ(std::string(oldDome.input("projection").asString(false).buf()), "screenFit");
    EXPECT_TRUE(oldCamera.hasInput("parallel"));
}

// One dome has a heading and no transform, the other has zero angles and a transform, so the
// conversion and the neutral case are checked apart.
TEST_F(SceneUpgrade, DomeAnglesBecomeItsRotation) {
    parse(R"(
        # version: 20191001
        imageDome turned: .heading = 90.0;
        imageDome level:
          .heading = 0.0; .elevation = 0.0; .bank = 0.0;
          .xform = mat3(0.36 0.48 -0.8 -0.8 0.6 0 0.48 0.64 0.6);
    )");
    impl::upgrade::domeOrientationAndGround(context());
    // Y(3 pi / 2) = fromEuler(0, 270 degrees, 0, "yzx").
    expectNear(in("turned", "xform").asMat3(false),
               {-1.8369701987210297e-16, 0, 1, 0, 1, 0, -1, 0, -1.8369701987210297e-16});
    // Ties the literal matrix above to the library's Euler convention. If fromEuler changed its
    // axis order or sign, this check would fail along with the dome's and point to the cause.
    expectNear(math::Mat3d::fromEuler(0, 1.5 * M_PI, 0, "yzx"),
               {-1.8369701987210297e-16, 0, 1, 0, 1, 0, -1, 0, -1.8369701987210297e-16});
    // Angles of zero add no turn, so the rotation from the file must come through unchanged.
    expectNear(in("level", "xform").asMat3(false),
               {0.36, 0.48, -0.8, -0.8, 0.6, 0, 0.48, 0.64, 0.6});
    // The angle inputs have to go in both cases, even where they were zero and had no effect.
    for (const char* angle : {"heading", "elevation", "bank"}) {
        EXPECT_FALSE(node("turned").hasInput(angle)) << angle;
        EXPECT_FALSE(node("level").hasInput(angle)) << angle;
    }
}

// The world transform in this text exchanges Y and Z. That changes the frame in which the dome's
// rotation is expressed, so its elements move and change sign but keep their magnitudes.
TEST_F(SceneUpgrade, ADomeUnderSwappedAxesGetsTheSwappedFrameAndInverseHeight) {
    parse(R"(
        # version: 20191001
        global global: .states[0] = state; .currentState = 0u;
        state state: .world = world;
        xform world: .steps[0].xform = mat4(1 0 0 0 0 0 1 0 0 1 0 0 0 0 0 1);
        imageDome dome:
          .scale = vec2(1 2);
          .xform = mat3(0.36 0.48 -0.8 -0.8 0.6 0 0.48 0.64 0.6);
        imageDome flat: .scale = vec2(3 0);
    )");
    impl::upgrade::domeOrientationAndGround(context());
    const math::Vec2 scale = in("dome", "scale").asVec2(false);
    EXPECT_DOUBLE_EQ(scale.x, 1.0);
    // The height of 2 turns into -10000 / 2, while the first component is left alone.
    EXPECT_DOUBLE_EQ(scale.y, -5000.0);
    // Q X P^-1
    expectNear(in("dome", "xform").asMat3(false),
               {-0.64, 0.6, 0.48, -0.6, 0, -0.8, 0.48, 0.8, -0.36});
    // A zero height has no inverse and stays.
    EXPECT_DOUBLE_EQ(in("flat", "scale").asVec2(false).y, 0.0);
}

// Uses a world with a scale of 2, a Y/Z swap and a translation, so a factor that is dropped or
// applied in the wrong order shows up in the numbers. The camera hangs two levels below the world,
// which separates its parent from the world's direct children.
TEST_F(SceneUpgrade, TheWorldTransformMovesToItsChildrenAndCameraParents) {
    parse(R"(
        # version: 20200101
        global global: .states[0] = state; .currentState = 0u;
        state state: .world = world;
        xform world:
          .steps[0].xform = mat4(2 0 0 0 0 0 2 0 0 2 0 0 1 2 3 1);
          .children[*] = child;
          .children[*] = rig;
        xform child: .steps[0].xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1);
        xform rig: .children[*] = camXf;
        xform camXf:
          .steps[0].xform = mat4(0.87758256189037276 0.47942553860420301 0 0 -0.47942553860420301 0.87758256189037276 0 0 0 0 1 0 7 8 9 1);
          .children[*] = cam;
        camera cam;
    )");
    impl::upgrade::axisConvention(context());
    const auto stepXform = [&](const char* name) {
        return in(name, "steps").input(uint64(0)).input("xform").asMat4(false);
    };
    // The world must end as the identity, or its transform would count twice once the children
    // carry it. For the child, the translation (4, 5, 6) is doubled to (8, 10, 12) and then moved
    // by (1, 3, 2), the world's translation with Y and Z exchanged, giving (9, 13, 14).
    expectNear(stepXform("world"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // M W with W = axis system x the Y/Z swap.
    expectNear(stepXform("child"), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 9, 13, 14, 1});
    // diag(1, -1, 1) turns the camera's parent; its translation stays.
    expectNear(stepXform("camXf"),
               {0.87758256189037276, 0.47942553860420301, 0, 0, 0.47942553860420301,
                -0.87758256189037276, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});
}

// The noise matrix has row lengths 2, 4 and 0.5, which must become 0.5, 0.25 and 2. Its first
// element shows it: 1.9107 / 2 is the rotation's 0.9553, and halved again that is 0.4777.
TEST_F(SceneUpgrade, AxisScalesInvertWhileRotationAndTranslationStay) {
    parse(R"(
        # version: 20221201
        noise n:
          .frequency = 0.0;
          .xform = mat4(1.910672978251212 0.45205264249924604 0.38075868813474528 0 -1.1820808266453582 2.9227265997420497 2.4617786542330937 0 0 -0.32210884361884551 0.38242109364224425 0 1 -2 3 1);
        voronoi flat:
          .scale = 0.0;
          .space = "static";
          .xform = mat4(1 0 0 0 0 0 0 0 0 0 1 0 5 6 7 1);
        triplanar t: .space = "world";
    )");
    impl::upgrade::proceduralSpaceAndScale(context());
    expectNear(in("n", "xform").asMat4(false),
               {0.47766824456280299, 0.11301316062481151, 0.095189672033686321, 0,
                -0.073880051665334887, 0.18267041248387811, 0.15386116588956836, 0, 0,
                -1.288435374475382, 1.529684374568977, 0, 1, -2, 3, 1});
    // Divisors of 0: the scale and the transform keep their values.
    EXPECT_DOUBLE_EQ(in("n", "scale").asReal(false), 0.25);
    EXPECT_DOUBLE_EQ(in("flat", "scale").asReal(false), 0.0);
    // The middle row has length zero, so the whole matrix is kept, including the two axes that
    // could have been inverted.
    expectNear(in("flat", "xform").asMat4(false), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    // "static" must stop at "world" and not go on to "uniform", which is what an old "world" turns
    // into on the next line.
    EXPECT_EQ(std::string(in("flat", "space").asString(false).buf()), "world");
    EXPECT_EQ(std::string(in("t", "space").asString(false).buf()), "uniform");
}

// For the second node 50 / 2 = 25, so the scale is 5 and the width 25 * 0.4 * 0.5 = 5. The first
// node's thickness of 0.4 must have no effect on its width, because the frequency is zero.
TEST_F(SceneUpgrade, ScratchesWithoutFrequencyKeepTheirSpacing) {
    parse(R"(
        scratches zero: .frequency = 0.0; .thickness = 0.4; .scale = 3.0; .width = 2.0;
        scratches twice: .frequency = 2.0; .thickness = 0.4;
    )");
    impl::upgrade::flakesAndScratches(context());
    EXPECT_DOUBLE_EQ(in("zero", "scale").asReal(false), 3.0);
    EXPECT_DOUBLE_EQ(in("zero", "width").asReal(false), 2.0);
    EXPECT_FALSE(node("zero").hasInput("frequency"));
    EXPECT_DOUBLE_EQ(in("twice", "scale").asReal(false), 5.0);
    EXPECT_DOUBLE_EQ(in("twice", "width").asReal(false), 5.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
