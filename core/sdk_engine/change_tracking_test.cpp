/*
 * Checks the sorting of edits by calling the decision functions directly on a host scene and a
 * clone of it, with no engine or render running. The fixture connects a full render chain, since
 * the verdict depends on which nodes the settings and the camera use. Deciding changes neither
 * scene, so a test can edit the host several times and compare each state with the same copy.
 */
#include "core/sdk_engine/change_tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/interactive_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using testing::kInteractiveTestTypes;

// The host's scene with a full render chain, and a render copy cloned from it.
struct Decision : testing::RenderSceneFixture {
    Node sensor, lens, lights, mesh, xform;
    Scene copy{nullptr};

    void SetUp() override {
        RenderSceneFixture::SetUp();
        // The definitions come before the nodes: bloomSensor, filterLens and others created below
        // are types the tests bring along.
        ASSERT_TRUE(scene.parseDefs(kInteractiveTestTypes));
        testing::addTrackedInputs(settings);
        sensor = scene.createNode("bloomSensor", "Sensor1");
        lens = scene.createNode("filterLens", "Lens1");
        camera.input("sensor") = sensor;
        camera.input("lens") = lens;
        camera.input("region") = scene.createNode("region", "Region1");
        lights = scene.createNode("liveLights", "Lights1");
        settings.input("liveLights") = lights;
        mesh = scene.createNode("mesh", "Mesh1");
        xform = scene.createNode("xform", "Xform1");
        xform.input("children").appendElement() = mesh;
        // Cloned last, so that host and copy agree until a test makes an edit.
        copy = scene.clone();
    }
    ChangeOutcome decide(const Input& input, bool mainSolver = false) {
        return decideInputChange(input, copy, [&] { return mainSolver; });
    }
    // A group of the live lights holding `light`.
    static void addGroup(Node liveLights, Node light) {
        // Each call appends a new group with a single element, so two calls on one node give two
        // groups, not one group of two lights.
        liveLights.input("groups").appendElement().input("elements").appendElement() = light;
    }
};

TEST_F(Decision, EachRowOfTheTable) {
    using enum ChangeOutcome;
    Node inactive = scene.createNode("camera", "Cam2");
    // The array needs an element for the lens filter row, which reads index 0.
    lens.input("filters").appendElement();
    struct Row {
        const char* what;
        Input input;
        ChangeOutcome outcome;
    };
    // The post effect, tone mapper and lens filter nodes are created unconnected and are still
    // expected to refresh: their rules look at the type alone, not at the render chain.
    const Row rows[] = {
        {"settings threads", settings.input("threads"), Mirror},
        {"settings outputDir", settings.input("outputDir"), Mirror},
        {"beauty solver", beauty.input("solver"), Mirror},
        {"inactive camera", inactive.input("zoom"), Mirror},
        {"settings colorSpace", settings.input("colorSpace"), Refresh},
        {"settings useGpu", settings.input("useGpu"), Refresh},
        {"settings iprScale", settings.input("iprScale"), Record},
        {"beauty denoiseImage", beauty.input("denoiseImage"), Refresh},
        {"beauty timeLimit", beauty.input("timeLimit"), Record},
        {"camera exposureMode", camera.input("exposureMode"), Refresh},
        {"camera ev while both", camera.input("ev"), Refresh},
        {"camera zoom", camera.input("zoom"), Record},
        {"sensor iso", sensor.input("iso"), Refresh},
        {"sensor tonemapping", sensor.input("tonemapping"), Refresh},
        {"sensor size", sensor.input("size"), Record},
        {"bloom member", sensor.input("bloom").input("strength"), Refresh},
        {"post effect", scene.createNode("postEffect").input("strength"), Refresh},
        {"tone mapper", scene.createNode("aces").input(uint64(0)), Refresh},
        {"live lights multiplier", lights.input("multiplier"), Refresh},
        {"lens diffraction", lens.input("diffraction"), Refresh},
        {"lens filter element", lens.input("filters").input(uint64(0)), Refresh},
        {"lens shift", lens.input("shift"), Record},
        {"lens filter node", scene.createNode("testLensFilter").input("strength"), Refresh},
        {"mesh polygons", mesh.input("polygons"), Record},
    };
    // The handle is asserted first, so that an input missing from the test types stops the test by
    // name instead of being sorted as a null input.
    for (const Row& row : rows) {
        ASSERT_TRUE(row.input) << row.what;
        EXPECT_EQ(decide(row.input), row.outcome) << row.what;
    }
}

TEST_F(Decision, ABloomMemberRestartsWhenTheMainSolverRenders) {
    // The solver flag decides only for members of bloom. The iso input is on the sensor's own
    // refresh list, so it gives Refresh with a main solver as well.
    EXPECT_EQ(decide(sensor.input("bloom").input("strength"), true), ChangeOutcome::Record);
    EXPECT_EQ(decide(sensor.input("iso"), true), ChangeOutcome::Refresh);
}

TEST_F(Decision, EvRefreshesOnlyWhileTheExposureModeIsBoth) {
    // In the table above the mode is both and ev refreshes; with any other mode the camera rule
    // falls through to Record.
    camera.input("exposureMode") = "manual";
    EXPECT_EQ(decide(camera.input("ev")), ChangeOutcome::Record);
}

TEST_F(Decision, LiveLightsRefreshWithTheSameGroupsAndRecordOtherwise) {
    Node light = scene.createNode("directionalLight", "Light1");
    addGroup(lights, light);
    // The clone from SetUp has no groups. Without a new one the comparison would be no lights
    // against Light1, and the first expectation would get Record.
    copy = scene.clone();
    // Re-pointed to another node with the same lights.
    Node same = scene.createNode("liveLights", "Lights2");
    addGroup(same, light);
    settings.input("liveLights") = same;
    // The settings point to a different node, but group 0, element 0 has the id Light1 on both
    // sides, so no restart is needed.
    EXPECT_EQ(decide(settings.input("liveLights")), ChangeOutcome::Refresh);
    Node other = scene.createNode("liveLights", "Lights3");
    addGroup(other, scene.createNode("directionalLight", "Light2"));
    settings.input("liveLights") = other;
    // Now Light1 in the copy stands against Light2 in the host. The copy still points to its
    // Lights1, as decide mirrors nothing.
    EXPECT_EQ(decide(settings.input("liveLights")), ChangeOutcome::Record);
    // An empty group does not count.
    other.input("groups").appendElement();
    settings.input("liveLights") = Node();
    EXPECT_EQ(liveLightGroupsOf(other).size(), 1u);
    // With no live lights in the host, the copy's Light1 is compared with a null node, so removing
    // the node counts as a difference.
    EXPECT_EQ(decide(settings.input("liveLights")), ChangeOutcome::Record);
}

TEST_F(Decision, UntrackedInputs) {
    Node node = scene.createNode("mesh");
    const Input underscore = node.createInput("_x", AttrType_Real);
    // Created directly on the node, this is the input that untrackedInput finds again under name
    // and matches by identity.
    const Input name = node.createInput("name", AttrType_String);
    Input preview = node.createInput("preview", AttrType_Object);
    const Input previewMember = preview.createInput("size", AttrType_Int);
    Input libs = node.createInput("nodeLibs", AttrType_Object);
    const Input libMember = libs.createInput("path", AttrType_String);
    // The four inputs cover the underscore prefix, the node's own name and a direct member of each
    // of the two untracked parents.
    for (const Input& input : {underscore, name, previewMember, libMember})
        EXPECT_TRUE(untrackedInput(input)) << input.path().buf();
    EXPECT_TRUE(untrackedInput(node.input("polygons").meta()));
    EXPECT_FALSE(untrackedInput(node.input("polygons")));
    // Only the members are untracked, not inputs named like them elsewhere.
    EXPECT_FALSE(untrackedInput(preview));
}

TEST_F(Decision, UnusedCameraPartsDoNotAffectTheRender) {
    Node cameraOnly = scene.createNode("xform", "CamXform");
    cameraOnly.input("children").appendElement() = scene.createNode("camera", "Unused");
    Node activeCameraXform = scene.createNode("xform", "ActiveCamXform");
    // The same shape as CamXform, one camera as the only child, but this camera is the one in use,
    // so the answer turns to true.
    activeCameraXform.input("children").appendElement() = camera;
    const struct {
        Node node;
        bool affects;
    } cases[] = {
        {camera, true},
        {scene.createNode("camera"), false},
        {sensor, true},
        {scene.createNode("sensor"), false},
        {scene.createNode("thinLens"), false},
        {scene.createNode("region"), false},
        {scene.createNode("sun"), false},
        {cameraOnly, false},
        {activeCameraXform, true},
        {xform, true},
        {mesh, true},
    };
    for (const auto& [node, affects] : cases)
        EXPECT_EQ(affectsRender(node), affects) << node.type().buf() << " " << node.id().buf();
}

TEST_F(Decision, CleanMarksSpareGeometryAndTheBeautyIdNeedsNodes) {
    // Everything is made dirty first, so a clean mark afterwards can only come from
    // markRenderCopyClean, and the mesh shows that geometry was left alone.
    for (Node node : scene.nodes()) node.setDirty(true);
    markRenderCopyClean(scene);
    EXPECT_TRUE(mesh.dirty());
    EXPECT_FALSE(xform.dirty());
    EXPECT_FALSE(camera.dirty());
    EXPECT_EQ(beautyPassId(scene), beauty.id());
    // A null scene counts no nodes, so beautyPassId answers with an empty id without asking for a
    // beauty pass.
    EXPECT_EQ(beautyPassId(Scene()), String());
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
