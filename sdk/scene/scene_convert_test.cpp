/*
 * Converts nodes in small scenes and checks what the new node took over, what the other nodes now
 * point at, and what was logged, announced to observers and recorded for undo. Scenes are parsed
 * from short texts and results are mostly looked up by node name. A converted node is named after
 * its new type, so `mat` turned into "principled" is found as `principled`, and `mat` finds
 * nothing. Undo is switched on after parsing, which keeps the setup out of the undo list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/scene_observer.h"
#include "sdk/files/vsa_reader.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct SceneConvert : ::testing::Test {
    Scene scene;

    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    // A failed ASSERT here returns from this helper alone; the test that called it goes on, marked
    // as failed.
    void parse(const char* text) {
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(scene.impl()), text));
    }
    Node node(const char* name) { return scene.findNode(name); }
};

TEST_F(SceneConvert, RefusalsLogAndChangeNothing) {
    parse("uber mat;");
    Scene other;
    ASSERT_TRUE(other.loadDefs("load-core-nodes-only"));
    const Node foreign = other.createNode("uber", "far");
    Node orphan;
    {
        // The scene dies with this block while `orphan` still holds its node, which gives a live
        // node without a parent scene.
        Scene gone;
        ASSERT_TRUE(gone.loadDefs("load-core-nodes-only"));
        orphan = gone.createNode("uber", "lost");
    }
    struct Case {
        Node node;
        const char* type;
        std::string message;
    };
    // The cases follow the order of the checks in convertNode. The orphan and the foreign node
    // must ask for a type other than their own "uber", since an equal type returns the node before
    // its scene is looked at. The unknown type needs a node of this scene, since ownership is
    // checked before the type is looked up.
    const Case cases[] = {
        {Node(), "uber", "Cannot convert null node to type 'uber'."},
        {orphan, "principled", "Cannot convert lost, as it has no parent scene."},
        {foreign, "principled",
         "Cannot convert far from scene " + std::to_string(other.id()) + " in scene " +
             std::to_string(scene.id()) + "."},
        {node("mat"), "noSuchType", "Cannot convert mat to unknown node type 'noSuchType'."},
    };
    scene.enableUndo();
    for (const Case& c : cases) {
        Node converted;
        const std::string log =
            consoleOutputOf([&] { converted = scene.convertNode(c.node, c.type); });
        EXPECT_FALSE(converted);
        EXPECT_THAT(log, HasSubstr(c.message));
    }
    // To its own type: the same node, nothing recorded.
    EXPECT_EQ(scene.convertNode(node("mat"), "uber").impl(), node("mat").impl());
    // Each refusal returns before the undo group is opened and the new node is created, so neither
    // list changes.
    EXPECT_THAT(texts(scene.undoList()), ElementsAre());
    EXPECT_THAT(texts(scene.nodeNames(String())), ElementsAre("mat"));
}

TEST_F(SceneConvert, SharedAndHostAddedInputsCarryOverAndTheOldNodeGoes) {
    parse(R"(
        uber mat:
          .opacity = 40.0;
          .base.color = rgba(0.1 0.2 0.3 1);
          .thinFilm.thickness = 250.0;
          .preview.xres = 64u;
    )");
    Node mat = node("mat");
    // No definition of uber has this input, so copyInputs counts it as the node's own and creates
    // it on the new node, though principled does not define it either.
    mat.createInput("hostTag", AttrType_String) = "keep me";

    const Node converted = mat.convertTo("principled");
    ASSERT_TRUE(converted);
    EXPECT_EQ(std::string(converted.type().buf()), "principled");
    EXPECT_FALSE(node("mat"));
    EXPECT_EQ(scene.nodeCount(), 1u);
    EXPECT_DOUBLE_EQ(converted.input("opacity").asReal(false), 40.0);
    EXPECT_DOUBLE_EQ(converted.input("base").input("color").asRgba(false).g, 0.2);
    EXPECT_EQ(std::string(converted.input("hostTag").asString(false).buf()), "keep me");
    // Inputs only the old type defines, and the old preview, stay behind.
    EXPECT_FALSE(converted.hasInput("thinFilm"));
    // copyInput returns as soon as it meets the name "preview", before going into the members, so
    // the 64 is never carried over.
    EXPECT_EQ(converted.input("preview").input("xres").asUInt(false), 0u);
}

TEST_F(SceneConvert, OutputConnectionsAndReferencesMoveOrAreCut) {
    parse(R"(
        checker tex;
        uber a: .base.color |= tex.outColor;
        uber b: .base.color |= tex.outColor;
        uber c: .base.color |= tex.outColor;
        xform obj: .material = a;
    )");
    const Node noise = node("tex").convertTo("fileTexture");
    ASSERT_TRUE(noise);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(node(name).input("base").input("color").output().node().impl(), noise.impl())
            << name;
    EXPECT_EQ(noise.output("outColor").inputCount(), 3u);

    // A type without that output leaves the three inputs unconnected.
    ASSERT_TRUE(noise.convertTo("xform"));
    // existingOutput finds no "outColor" on the xform and gives an empty output;
    // replaceReferencesIn connects each input to that, which cuts it.
    for (const char* name : {"a", "b", "c"})
        EXPECT_FALSE(node(name).input("base").input("color").connected()) << name;

    // Node values that held the old node hold the new one.
    const Node material = node("a").convertTo("principled");
    EXPECT_EQ(node("obj").input("material").asNode(false).impl(), material.impl());
}

TEST_F(SceneConvert, ObserversHearOfTheConversionBetweenTheAdditionAndTheRemoval) {
    parse("uber mat;");
    struct Observer : SceneObserver {
        std::vector<std::string> lines;
        void onNodeAdded(Node node) override { lines.push_back("added " + name(node)); }
        void onNodeRemoved(Node node) override { lines.push_back("removed " + name(node)); }
        void onNodeConverted(Node from, Node to) override {
            lines.push_back("converted " + name(from) + " " + name(to));
        }
        static std::string name(const Node& node) { return node.name().buf(); }
    } observer;
    // Subscribed after parsing, so the addition of `mat` itself is not among the lines.
    scene.subscribe(&observer);
    ASSERT_TRUE(node("mat").convertTo("principled"));
    scene.unsubscribe(&observer);
    EXPECT_THAT(observer.lines,
                ElementsAre("added principled", "converted mat principled", "removed mat"));
}

TEST_F(SceneConvert, PrincipledWithAFileTextureBecomesPbrAndUndoBringsItBack) {
    parse(R"(
        texform uv;
        fileTexture tex:
          .dir = "/textures"; .file = "brick_color"; .ext = ".png";
          .uvCoord |= uv.outUV;
        normalMap bumps:
          .flipGreen = true; .strength = 0.4;
        principled mat:
          .base.color |= tex.outColor;
          .specular.ior = 1.5;
          .normal |= bumps.outNormal;
        xform obj: .material = mat;
    )");
    scene.enableUndo();
    const Node pbr = node("mat").convertTo("pbr");
    ASSERT_TRUE(pbr);
    EXPECT_EQ(std::string(pbr.asPath().buf()), std::string(node("tex").asPath().buf()));
    // The connection is taken from the texture's own uvCoord input, so the new material hangs
    // directly on `uv`, not on `tex`.
    EXPECT_EQ(pbr.input("uvCoord").output().impl(), node("uv").output("outUV").impl());
    // Specularity is the ior less one: 1.5 - 1.0 = 0.5.
    EXPECT_DOUBLE_EQ(pbr.input("specularity").asReal(false), 0.5);
    // convertNode cuts this input last, after convertToPbr has read the normal map through the old
    // node; the map's settings live on in the two inputs checked next.
    EXPECT_FALSE(pbr.input("normal").connected());
    EXPECT_TRUE(pbr.input("normalFlipGreen").asBool(false));
    EXPECT_DOUBLE_EQ(pbr.input("normalStrength").asReal(false), 0.4);
    // Creation, rewiring and removal all happen inside one outer group, so they make a single undo
    // step.
    ASSERT_EQ(scene.undoList().size(), 1u);
    // The text starts with the old node's display name, which here is the texture's file name and
    // not `mat`.
    EXPECT_THAT(scene.undoList()[0].buf(), StartsWith("Convert brick_color.png to "));
    EXPECT_EQ(scene.redoList().size(), 0u);

    ASSERT_TRUE(scene.undo(1));
    EXPECT_FALSE(node("pbr"));
    // Looked up again by name, and the references below are compared with this node, so the test
    // does not depend on undo restoring the same object.
    const Node back = node("mat");
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back.type().buf()), "principled");
    EXPECT_EQ(back.input("base").input("color").output().node().impl(), node("tex").impl());
    EXPECT_EQ(back.input("normal").output().node().impl(), node("bumps").impl());
    EXPECT_EQ(node("obj").input("material").asNode(false).impl(), back.impl());
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
