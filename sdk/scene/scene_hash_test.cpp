/*
 * Checks Scene::hash by recomputing it by hand, then pins down what may and may not move it.
 * handHash walks the nodes the state depends on and folds their hashes with combined under
 * fixedExclusions, so its result must equal scene.hash() with no exclusions of the caller's. The
 * tests after it change one thing at a time and compare the hash before and after, which also
 * exercises the cached hash and the cached dirty answer. The last suite clones the same fixture
 * scene and compares the copy by id, hash, node identity and written text.
 */
#include <gtest/gtest.h>

#include "corelib/string_io.h"
#include "sdk/testing/render_scene_test_support.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_scopes.h"
#include "sdk/files/vsa_writer.h"

namespace qm::vessa_sdk::testing {
namespace {

using SceneHash = RenderSceneFixture;

// The combination step, written out as the formula.
uint64 combined(uint64 h, uint64 v) {
    // The order of calls counts, and a zero value still moves the result: combined(0, 0) is
    // 0x9e3779b9, not 0.
    return h ^ (v + 0x9e3779b9ull + (h << 6) + (h >> 2));
}

// Has to list the same names as kFixedExclusions in scene_hash.cpp; a name present in just one of
// the two can make the hand-made hash differ from the scene's.
StringVector fixedExclusions() {
    return {"settings",   "renderPass",   "tonemapping",
            "lensFilter", "colorSpace",   "iprDenoise",
            "denoise",    "denoiseImage", "denoiserTextureStrength",
            "bloom",      "diffraction",  "iso",
            "ev",         "exposureMode", "sharpness",
            "filters"};
}

// A lens with a post effect input, and one that only the system uses.
const char* const kProbeDefs = R"({
    "probeLens": {"bases": ["lens"], "inputs": {"bloom": {"type": "real"}, "size": {"type": "real"}}},
    "hiddenLens": {"bases": ["lens"], "internal": true, "inputs": {"size": {"type": "real"}}}
})";

// The hash by the formula, over the nodes the state depends on (`skipHidden` leaves out the
// abstract and internal ones) and the settings' references.
uint64 handHash(Scene& scene, bool skipHidden) {
    const StringVector exclusions = fixedExclusions();
    uint64 h = 0;
    for (const Node& node : scene.state().dependencies(true, false)) {
        if (skipHidden && (node.isAbstract() || node.isInternal())) continue;
        const uint64 v = node.hash(exclusions);
        // A node that hashes to 0 must leave h alone, which folding in the 0 would not do.
        if (v != 0) h = combined(h, v);
    }
    // The order of these names is part of the hash. Unlike for nodes, a 0 is folded in here as
    // well.
    for (const char* name : {"camera", "environment", "defaultMaterial", "overrideMaterial"})
        h = combined(h, scene.settings().input(name).hash(exclusions));
    return h;
}

TEST_F(SceneHash, IsTheFormulaOverTheStateWithoutAbstractOrInternalNodes) {
    ASSERT_TRUE(scene.parseDefs(kProbeDefs));
    Node hidden = scene.createNode("hiddenLens");
    // Hanging the lens on the camera brings it among the state's dependencies, where the walk
    // meets it.
    camera.input("lens") = hidden;
    const uint64 expected = handHash(scene, true);
    // Proves that the internal lens was reached and has a say; otherwise the comparison below
    // would hold even if the scene hashed internal nodes.
    EXPECT_NE(expected, handHash(scene, false));
    EXPECT_EQ(scene.hash(), expected);
}

TEST_F(SceneHash, PostEffectsAndSettingsColourKeepItWhileTheCameraReferenceChangesIt) {
    ASSERT_TRUE(scene.parseDefs(kProbeDefs));
    Node lens = scene.createNode("probeLens");
    camera.input("lens") = lens;
    const uint64 before = scene.hash();
    // "bloom" and "colorSpace" are both on the fixed exclusion list, while "size" on the same lens
    // is not and has to move the hash.
    lens.input("bloom") = 0.75;
    settings.input("colorSpace") = "linear";
    EXPECT_EQ(scene.hash(), before);
    lens.input("size") = 2.0;
    const uint64 resized = scene.hash();
    EXPECT_NE(resized, before);

    settings.input("camera") = scene.createNode("camera", "Cam2");
    EXPECT_NE(scene.hash(), resized);
}

TEST_F(SceneHash, AnotherExclusionListIsRecomputedNotAnsweredFromTheCache) {
    const uint64 byName = scene.hash();
    // The list's own hash differs from the one remembered with the cached value, so Scene::hash
    // drops that value before looking at it.
    const uint64 byType = scene.hash({"name"});
    EXPECT_NE(byType, byName);
    // Renaming nodes does not matter once they are hashed by type.
    Scene other;
    other.loadDefs(String());
    Node otherSettings = other.settings(true);
    otherSettings.input("camera") = other.createNode("camera", "Elsewhere");
    otherSettings.input("beautyPass") = other.createNode("beautyPass", "Beauty");
    EXPECT_EQ(other.hash({"name"}), byType);
    // Going back to the empty list is a change of list again, so this is computed anew and must
    // give the first result.
    EXPECT_EQ(scene.hash(), byName);
}

TEST_F(SceneHash, IsDirtyRecomputesOnANewSceneAndAfterAChangeWithEventsOff) {
    // isDirty walks these same nodes, so clearing each flag by hand lets it answer false.
    for (const Node& node : scene.stateDependencies()) const_cast<Node&>(node).setDirty(false);
    EXPECT_FALSE(scene.isDirty());
    const uint64 before = scene.hash();
    {
        Scene::DisableEvents quiet(scene);
        camera.input("resolution") = math::Vec2(320.0, 240.0);
    }
    // The false answered above was cached, so a true here shows that the change reached the cache
    // although events were off.
    EXPECT_TRUE(scene.isDirty());
    EXPECT_NE(scene.hash(), before);
}

TEST_F(SceneHash, MacrosNameTheCamera) {
    camera.setDisplayName("Cam1");
    EXPECT_STREQ(scene.applyMacros("renders/$camera/$cam.png").buf(), "renders/Cam1/Cam1.png");
    Scene empty;
    empty.loadDefs(String());
    // With no camera to name, the macro stays in the text as it was.
    EXPECT_STREQ(empty.applyMacros("renders/$camera.png").buf(), "renders/$camera.png");
}

TEST_F(SceneHash, ColourSettingsWithoutASettingsNode) {
    Scene empty;
    EXPECT_STREQ(empty.ocioConfig().buf(), "OCIO");
    EXPECT_STREQ(empty.colorSpace().buf(), "sRGB");
    settings.input("colorSpace") = "linear";
    EXPECT_STREQ(scene.colorSpace().buf(), "linear");
}

using SceneCopy = RenderSceneFixture;

TEST_F(SceneCopy, SerialisesAlikeWithANewIdAndReferencesItsOwnNodes) {
    // A refers to B, which was made after it: the copy's A must hold the copy's B.
    Node a = scene.createNode("camera", "A");
    Node b = scene.createNode("beautyPass", "B");
    settings.input("beautyPass") = b;
    settings.input("camera") = a;
    Scene copy = scene.clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.id(), scene.id());
    EXPECT_EQ(copy.nodeCount(), scene.nodeCount());
    EXPECT_EQ(copy.hash(), scene.hash());
    Node copiedSettings = copy.settings();
    ASSERT_TRUE(copiedSettings);
    EXPECT_NE(copiedSettings.impl(), settings.impl());
    EXPECT_EQ(copiedSettings.input("beautyPass").asNode().impl(), copy.findNode("B").impl());
    EXPECT_EQ(copy.beautyPass().impl(), copy.findNode("B").impl());

    // The hash passes over excluded inputs, so equal hashes do not prove equal scenes; the written
    // text is compared too.
    StringIO sourceText, copyText;
    ASSERT_TRUE(
        impl::writeVsaString(static_cast<impl::Scene*>(scene.impl()), sourceText, false, nullptr));
    ASSERT_TRUE(
        impl::writeVsaString(static_cast<impl::Scene*>(copy.impl()), copyText, false, nullptr));
    EXPECT_STREQ(copyText.buf(), sourceText.buf());
}

TEST_F(SceneCopy, CanRestoreANodeParkedInTheSource) {
    // Undo is switched on before the removal so that the removed node is parked and can be
    // restored by name.
    scene.enableUndo();
    Node spare = scene.createNode("camera", "Spare");
    ASSERT_TRUE(scene.removeNode(spare));
    Scene copy = scene.clone();
    Node restored = copy.restoreNode("Spare");
    ASSERT_TRUE(restored);
    EXPECT_NE(restored.impl(), spare.impl());
    // Restoring in the copy must not bring the node back in the source.
    EXPECT_FALSE(scene.findNode("Spare"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
