/*
 * Runs classifyChange over a small scene and compares the exact set of flags that comes back. The
 * fixture builds the scene, then the tracked state from it, and its classify helper looks up a new
 * MergeContext for each call. One table covers the rules one by one, and the tests after it cover
 * records that pass through several rules, start with flags already set, or need a scene edited
 * first. The same nodes serve as render copy and host, so a single node is passed for both.
 */
#include "core/sdk_engine/change_classification.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/testing/interactive_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using UF = vessa::UpdateFlag;

// One character a flag in index order, so a failed comparison shows at which index the two sets
// differ.
std::string flagsText(const vessa::UpdateFlags& flags) {
    std::string text;
    for (int i = 0; i < vessa::UpdateFlags::kCount; ++i) text += flags.flags[i] ? '1' : '0';
    return text;
}

// A scene whose render copy is itself: the camera under its own xform, a mesh under another, a
// scatter node spreading a tree over a ground, a sun with its direction, and an extra pass.
struct Classification : testing::RenderSceneFixture {
    Node cameraXform, mesh, meshXform, tree, treeXform, ground, groundXform, scatter, sun,
        direction, modifier, texture, reference, extra;
    TrackedState tracked;

    void SetUp() override {
        RenderSceneFixture::SetUp();
        // The extra types have to be known to the scene before nodes such as testModifier are
        // created.
        ASSERT_TRUE(scene.parseDefs(testing::kInteractiveTestTypes));
        cameraXform = parentOf(camera, "CamXform");
        mesh = scene.createNode("mesh", "Mesh");
        meshXform = parentOf(mesh, "MeshXform");
        tree = scene.createNode("mesh", "Tree");
        treeXform = parentOf(tree, "TreeXform");
        ground = scene.createNode("mesh", "Ground");
        groundXform = parentOf(ground, "GroundXform");
        scatter = scene.createNode("scatter", "Scatter");
        Node world = scene.world(true);
        for (const Node& top :
             {cameraXform, meshXform, treeXform, groundXform, parentOf(scatter, "ScatterXform")})
            world.input("children").appendElement() = top;
        // The tree's xform hangs both under the world and under the scatter, while the ground is
        // only a surface to it. That difference is what the two "moved" cases in the table rely
        // on.
        scatter.input("children").appendElement() = treeXform;
        scatter.input("surfaces").appendElement() = ground;
        // An empty surface entry, so that building the tracked state has to cope with one.
        scatter.input("surfaces").appendElement() = Node();
        sun = scene.createNode("sun", "Sun");
        settings.input("sun") = sun;
        // This xform gets no children, so changing it must set Sun without Geometry.
        direction = scene.createNode("xform", "SunDirection");
        sun.input("direction") = direction;
        modifier = scene.createNode("testModifier", "Modifier");
        texture = scene.createNode("colorBlend", "Texture");
        reference = scene.createNode("reference", "Reference");
        extra = addExtraPass("beautyPass");
        // Comes last because the scatter and surface sets are gathered from the scene as it stands
        // now; links made later by a test are not in them.
        tracked = buildTrackedState(scene);
    }
    // Only wraps the child; the caller has to attach the returned xform to the world if it should
    // be part of it.
    Node parentOf(Node child, const char* name) {
        Node xform = scene.createNode("xform", name);
        xform.input("children").appendElement() = child;
        return xform;
    }
    static Input xformOf(Node node) {
        Input steps = node.input("steps");
        // The xform input sits inside an element of "steps", so one is added when the array is
        // empty.
        if (steps.inputCount() == 0) steps.appendElement();
        return steps.input(uint64(0)).input("xform");
    }
    // The new context sees whatever the test has changed in the scene since SetUp. Flags passed in
    // stand for those left by earlier records.
    vessa::UpdateFlags classify(Node node, Input input, vessa::UpdateFlags flags = {}) {
        classifyChange(tracked, MergeContext(scene), node, input, node, flags);
        return flags;
    }
};

TEST_F(Classification, EachRule) {
    // The light case shows how rules add up: "light" is among the material types and gives
    // Materials, the light rule gives Lights, and the node being the solar context gives Sun. The
    // moved tree lacks Generators because a scattered node's own xform is exempt, whereas the
    // moved ground has it.
    const struct {
        const char* what;
        Node node;
        Input input;
        std::initializer_list<UF> flags;
    } cases[] = {
        {"modifier stops", modifier, modifier.input("amount"), {UF::Modifiers}},
        {"camera-only xform", cameraXform, xformOf(cameraXform), {UF::CameraTransform}},
        {"texture", texture, texture.input("uvCoord"), {UF::Materials}},
        {"material input",
         mesh,
         mesh.createInput("material", AttrType_Node),
         {UF::MaterialReferences, UF::Geometry}},
        {"reference file", reference, reference.input("file"), {UF::References, UF::Geometry}},
        {"reference xform", reference, xformOf(reference), {UF::Transforms}},
        {"extra pass element",
         settings,
         settings.input("extraPasses").input(uint64(0)),
         {UF::ExtraPasses}},
        {"settings sun", settings, settings.input("sun"), {UF::Sun}},
        {"sun's direction", direction, direction.input("children"), {UF::Sun}},
        {"settings iprScale", settings, settings.input("iprScale"), {UF::Camera}},
        {"settings camera", settings, settings.input("camera"), {UF::Camera}},
        {"sensor of the camera", camera, camera.input("zoom"), {UF::Camera}},
        {"tree inside the scatter", tree, tree.input("polygons"), {UF::Generators, UF::Geometry}},
        {"tree's xform moved", treeXform, xformOf(treeXform), {UF::Transforms, UF::Geometry}},
        {"ground's xform moved",
         groundXform,
         xformOf(groundXform),
         {UF::Generators, UF::Geometry, UF::Transforms}},
        {"unrelated mesh", mesh, mesh.input("polygons"), {UF::Geometry}},
        {"light", sun, sun.input("size"), {UF::Materials, UF::Lights, UF::Sun}},
    };
    // Also through one context for the whole table, as a merge shares it: what it learnt of one
    // node type must not answer for another.
    const MergeContext shared(scene);
    for (const auto& c : cases) {
        // A mistyped input name could otherwise yield a null input, which would be classified as a
        // node event instead.
        ASSERT_TRUE(c.input) << c.what;
        const std::string expected = flagsText(vessa::UpdateFlags(c.flags));
        EXPECT_EQ(flagsText(classify(c.node, c.input)), expected) << c.what;
        // Starts from no flags for each case: only the context is shared, since flags left by one
        // case would switch off rules in the next.
        vessa::UpdateFlags flags;
        classifyChange(tracked, shared, c.node, c.input, c.node, flags);
        EXPECT_EQ(flagsText(flags), expected) << c.what << ", shared context";
    }
}

TEST_F(Classification, AReferencesOtherInputsAreGeometryAndGoOn) {
    // The reference rule sets Geometry and does not return, then the name "material" adds
    // MaterialReferences. Materials stays clear because feedsMaterials leaves references out.
    const vessa::UpdateFlags flags =
        classify(reference, reference.createInput("material", AttrType_Node));
    EXPECT_TRUE(flags.isExactly({UF::Geometry, UF::MaterialReferences})) << flagsText(flags);
}

TEST_F(Classification, ACameraParentWithVisibleGeometryGoesOn) {
    // The camera is no longer the only child, so the mesh sets Geometry and the rules go on. The
    // xform lies on the camera's path, which adds Camera, and its own "xform" input adds
    // Transforms.
    cameraXform.input("children").appendElement() = mesh;
    const vessa::UpdateFlags flags = classify(cameraXform, xformOf(cameraXform));
    EXPECT_TRUE(flags.isExactly({UF::CameraTransform, UF::Geometry, UF::Camera, UF::Transforms}))
        << flagsText(flags);
}

TEST_F(Classification, ASetModifierFlagLetsTheOtherRulesRun) {
    // With Modifiers set beforehand the first rule neither fires nor returns, and the modifier
    // reaches geometryTest as one of the geometry types.
    const vessa::UpdateFlags flags =
        classify(modifier, modifier.input("amount"), vessa::UpdateFlags{UF::Modifiers});
    EXPECT_TRUE(flags.has(UF::Geometry));
}

TEST_F(Classification, AChildLeadingToTheSunSetsTheSun) {
    Node holder = parentOf(sun, "SunHolder");
    scene.world(false).input("children").appendElement() = holder;
    // The input is element 0 of "children" and its path ends at the sun. A leaf that is no camera
    // gives Geometry, and the search of the leaves then gives Sun.
    const vessa::UpdateFlags flags = classify(holder, holder.input("children").input(uint64(0)));
    EXPECT_TRUE(flags.has(UF::Geometry));
    EXPECT_TRUE(flags.has(UF::Sun));
}

TEST_F(Classification, AQuickMaterialTypeIsAMaterialReference) {
    Node quick = scene.createNode("quickMaterial", "Quick");
    // Materials comes from the node's type and MaterialReferences from the input's name, so
    // another input of this node need not set both.
    const vessa::UpdateFlags flags = classify(quick, quick.input("type"));
    EXPECT_TRUE(flags.isExactly({UF::Materials, UF::MaterialReferences})) << flagsText(flags);
}

TEST_F(Classification, ALaterRecordNeverClearsTheLightsFlag) {
    vessa::UpdateFlags flags = classify(sun, sun.input("size"));
    // The second record starts from the first one's flags, as in a batch, and a mesh is no light.
    flags = classify(mesh, mesh.input("polygons"), flags);
    EXPECT_TRUE(flags.has(UF::Lights));
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
