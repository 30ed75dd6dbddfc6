/*
 * Applies texture sets to materials in a real scene and inspects the nodes, connections and values
 * that result. Each set is resolved from files made on disk, so the tests run the whole way from
 * file names through channel detection to the wired network. Expected connections are written as
 * text, node name and output name joined by a dot. The later tests cover what must not change:
 * existing nodes, refused materials, and the scene after an undo.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/testing/pbr_test_support.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/testing/scene_text_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Texts = std::vector<std::string>;

// Every test gets its own scene, so node names such as mat1 are free at the start.
struct PbrApply : PbrFolder {
    Scene scene{impl_createScene()};

    void SetUp() override {
        PbrFolder::SetUp();
        // Stops the test if the node definitions do not load, since the tests create nodes by type
        // name.
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    }

    // A set resolved from the first of `files`, all made in one folder.
    PbrTextureSet resolved(std::initializer_list<std::string> files) {
        const std::string folder = touch(files);
        PbrTextureSet set;
        // Only the first file is named; the set has to find the others beside it. The order in the
        // list therefore also decides the set's input path.
        set.resolve((folder + "/" + *files.begin()).c_str());
        return set;
    }
    Node texture(const char* name) { return scene.findNode(name); }
    // The node and output feeding an input, "" when it is not connected.
    static std::string feeder(const Input& input) {
        const Output output = input.output();
        return output ? std::string(output.node().name().buf()) + "." + output.name().buf() : "";
    }
    static std::string text(const Input& input) { return input.asString(false).buf(); }
};

// The set is resolved from its normal map, yet the colour file must be found too. Without the
// second argument the material keeps the path it had; with true it takes the path of the file the
// set was resolved from.
TEST_F(PbrApply, APbrMaterialTakesTheFileNamesInItsOverrides) {
    const PbrTextureSet set = resolved({"Wood_NormalGL.png", "Wood_Color.png"});
    Node pbr = scene.createNode("pbr", "wood");
    pbr.setPath(at("elsewhere/Other_Color.png").c_str());
    EXPECT_TRUE(set.applyTo(pbr));
    const Input overrides = pbr.input("overrides");
    EXPECT_EQ(text(overrides.input("color")), "Wood_Color.png");
    EXPECT_EQ(text(overrides.input("normal")), "Wood_NormalGL.png");
    // No roughness file was made, so this channel is written as an empty name.
    EXPECT_EQ(text(overrides.input("roughness")), "");
    // The GL ending in the file name means that the green channel needs no flip.
    EXPECT_FALSE(pbr.input("normalFlipGreen").asBool(false));
    EXPECT_EQ(std::string(pbr.asPath().buf()), at("elsewhere/Other_Color.png"));

    EXPECT_TRUE(set.applyTo(pbr, true));
    EXPECT_EQ(std::string(pbr.asPath().buf()), at("set/Wood_NormalGL.png"));
}

// An empty set still succeeds on a pbr material and clears all the old names.
TEST_F(PbrApply, APbrMaterialAndASetThatFoundNothing) {
    Node pbr = scene.createNode("pbr", "wood");
    for (int channel = 0; channel < impl::kPbrChannelCount; ++channel)
        pbr.input("overrides").input(impl::pbrChannelName(channel)) = "old.png";
    // Set to false first, so the true found at the end must come from applying the set: with no
    // normal map named, the flip is asked for.
    pbr.input("normalFlipGreen") = false;
    EXPECT_TRUE(PbrTextureSet().applyTo(pbr));
    for (int channel = 0; channel < impl::kPbrChannelCount; ++channel)
        EXPECT_EQ(text(pbr.input("overrides").input(impl::pbrChannelName(channel))), "")
            << impl::pbrChannelName(channel).buf();
    EXPECT_TRUE(pbr.input("normalFlipGreen").asBool(false));
}

// One roughness file feeds both the base and the specular layer, and the colour file also feeds
// subsurface, so three files give more than three connections.
TEST_F(PbrApply, APrincipledMaterialGetsExactlyTheTexturesFound) {
    const PbrTextureSet set = resolved({"Wood_Color.png", "Wood_Roughness.png", "Wood_Normal.png"});
    Node material = scene.createNode("principled", "mat1");
    EXPECT_TRUE(set.applyTo(material));

    Texts names;
    // The full list of names is compared, which also shows that no texture node was created for a
    // channel without a file.
    for (const Node& node : scene.nodes()) names.push_back(node.name().buf());
    EXPECT_THAT(names, UnorderedElementsAre("mat1", "mat1Texform", "mat1_colorTex",
                                            "mat1_roughnessTex", "mat1_normalTex"));
    EXPECT_EQ(std::string(texture("mat1Texform").type().buf()), "texform");
    EXPECT_EQ(std::string(texture("mat1_normalTex").type().buf()), "normalMap");
    for (const char* name : {"mat1_colorTex", "mat1_roughnessTex", "mat1_normalTex"})
        EXPECT_EQ(feeder(texture(name).input("uvCoord")), "mat1Texform.outUV") << name;
    for (const char* name : {"mat1_colorTex", "mat1_roughnessTex"})
        EXPECT_EQ(std::string(texture(name).type().buf()), "fileTexture") << name;
    EXPECT_EQ(std::string(texture("mat1_colorTex").asPath().buf()), at("set/Wood_Color.png"));
    // A map named for neither variant is taken as DirectX.
    EXPECT_TRUE(texture("mat1_normalTex").input("flipGreen").asBool(false));

    const Input base = material.input("base"), specular = material.input("specular"),
                subsurface = material.input("subsurface");
    EXPECT_EQ(feeder(base.input("color")), "mat1_colorTex.outColor");
    EXPECT_EQ(feeder(subsurface.input("color")), "mat1_colorTex.outColor");
    EXPECT_EQ(feeder(base.input("metallicRoughness")), "mat1_roughnessTex.outAverage");
    EXPECT_EQ(feeder(specular.input("roughness")), "mat1_roughnessTex.outAverage");
    EXPECT_EQ(feeder(material.input("normal")), "mat1_normalTex.outNormal");
    for (const Input& input :
         {material.input("opacity"), base.input("weight"), base.input("metallic"),
          specular.input("weight"), subsurface.input("weight")})
        EXPECT_EQ(feeder(input), "") << input.name().buf();
    // The remaining values must be these whether the input is connected or not: specular roughness
    // is fed by a texture, yet its own value still reads 50.
    EXPECT_DOUBLE_EQ(base.input("weight").asReal(false), 1.0);
    EXPECT_DOUBLE_EQ(base.input("metallic").asReal(false), 0.0);
    EXPECT_DOUBLE_EQ(specular.input("weight").asReal(false), 1.0);
    EXPECT_DOUBLE_EQ(subsurface.input("weight").asReal(false), 0.0);
    EXPECT_DOUBLE_EQ(specular.input("roughness").asReal(false), 50.0);
    EXPECT_DOUBLE_EQ(specular.input("ior").asReal(false), 1.5);
}

// With gloss and roughness but no metallic, the inverted gloss map wins. Adding metallic hands the
// input to the roughness map, and when that map is missing the input stays unconnected instead of
// falling back to gloss.
TEST_F(PbrApply, GlossinessDrivesSpecularRoughnessOnlyWithoutMetallic) {
    struct Case {
        std::initializer_list<std::string> files;
        const char* roughness;
    };
    const Case cases[] = {
        {{"A_Color.png", "A_Gloss.png", "A_Roughness.png"}, "m_glossinessInvTex.outAverage"},
        {{"B_Color.png", "B_Gloss.png", "B_Roughness.png", "B_Metallic.png"},
         "m_roughnessTex.outAverage"},
        {{"C_Color.png", "C_Gloss.png", "C_Metallic.png"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.files.begin());
        // The cases share the material name m, so texture nodes left from the previous case would
        // be found by name and reused.
        for (const Node& node : scene.nodes()) scene.removeNode(node);
        Node material = scene.createNode("principled", "m");
        EXPECT_TRUE(resolved(c.files).applyTo(material));
        EXPECT_EQ(feeder(material.input("specular").input("roughness")), c.roughness);
    }
}

// Bump comes before displacement: the first case has both files and must use the bump map, while
// the second has only a height file. Either way the node's strength is 0.5.
TEST_F(PbrApply, ABumpOrDisplacementMapStandsInForTheNormalMap) {
    struct Case {
        std::initializer_list<std::string> files;
        const char* source;
    };
    const Case cases[] = {{{"A_Color.png", "A_Bump.png", "A_Height.png"}, "m_bumpTex"},
                          {{"B_Color.png", "B_Height.png"}, "m_displacementTex"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        for (const Node& node : scene.nodes()) scene.removeNode(node);
        Node material = scene.createNode("principled", "m");
        EXPECT_TRUE(resolved(c.files).applyTo(material));
        EXPECT_EQ(feeder(material.input("normal")), std::string(c.source) + ".outNormal");
        EXPECT_DOUBLE_EQ(texture(c.source).input("strength").asReal(false), 0.5);
    }
}

// One anisotropy texture and one rotation texture are shared by the three layers, not copied for
// each.
TEST_F(PbrApply, UberWiresAnisotropyAndRotationOnThreeLayers) {
    const PbrTextureSet set =
        resolved({"A_Color.png", "A_Anisotropy.png", "A_AnisotropyRotation.png"});
    Node uber = scene.createNode("uber", "m");
    EXPECT_TRUE(set.applyTo(uber));
    for (const char* layer : {"base", "specular", "transmission"}) {
        EXPECT_EQ(feeder(uber.input(layer).input("anisotropy")), "m_anisoTex.outAverage") << layer;
        EXPECT_EQ(feeder(uber.input(layer).input("rotation")), "m_anisoRotationTex.outAverage")
            << layer;
    }
}

// Texture nodes are looked up by name alone. A texform that already has the name meant for the
// roughness texture is taken over and keeps its type.
TEST_F(PbrApply, ANodeOfAnotherTypeIsReusedAsItIs) {
    const PbrTextureSet set = resolved({"Wood_Color.png", "Wood_Roughness.png"});
    scene.createNode("texform", "mat1_roughnessTex");
    Node material = scene.createNode("principled", "mat1");
    EXPECT_TRUE(set.applyTo(material));
    const Node reused = texture("mat1_roughnessTex");
    EXPECT_EQ(std::string(reused.type().buf()), "texform");
    // The reused node must not gain the inputs of a texture node, nor may a second node appear
    // under a numbered name.
    EXPECT_FALSE(reused.hasInput("borderColor"));
    EXPECT_FALSE(scene.findNode("mat1_roughnessTex1"));
}

TEST_F(PbrApply, RefusesOtherMaterialsAndEmptySetsWithoutChangingTheScene) {
    Node checker = scene.createNode("checker", "c");
    Node material = scene.createNode("principled", "m");
    // Taken after both materials exist, so any later difference comes from a refused call. The
    // time line is removed because it can differ between two otherwise equal texts.
    const std::string before = withoutTimeLine(scene.serialize().buf());
    // This set has files, so the checker is refused for its type; the principled material below is
    // refused for the empty set.
    const PbrTextureSet set = resolved({"Wood_Color.png", "Wood_Roughness.png"});
    std::string log = consoleOutputOf([&] { EXPECT_FALSE(set.applyTo(checker)); });
    EXPECT_THAT(log, HasSubstr("Cannot apply PBR texture set to other than PBR, Uber, or "
                               "Principled materials."));
    log = consoleOutputOf([&] { EXPECT_FALSE(PbrTextureSet().applyTo(material)); });
    EXPECT_THAT(log, HasSubstr("Cannot apply PBR texture set with zero resolved paths."));
    EXPECT_FALSE(set.applyTo(Node()));
    EXPECT_EQ(withoutTimeLine(scene.serialize().buf()), before);
}

TEST_F(PbrApply, OneUndoStepAndOneEventGroup) {
    Node material = scene.createNode("principled", "mat1");
    // Undo is switched on after the material is created, so the list counted below holds only what
    // applying the set added.
    scene.enableUndo();
    const std::string before = withoutTimeLine(scene.serialize().buf());
    std::vector<std::string> journal;
    JournalSceneObserver observer(journal);
    scene.subscribe(&observer);
    EXPECT_TRUE(resolved({"Wood_Color.png", "Wood_Roughness.png"}).applyTo(material));
    // Unsubscribed before the undo further down, whose own events would otherwise end up in the
    // journal.
    scene.unsubscribe(&observer);
    // Every change arrives inside one event group, within the undo group's brackets.
    std::erase_if(journal, [](const std::string& line) { return line.ends_with("Undo"); });
    // Asks for at least one change between begin and end, and keeps front() and back() from being
    // called on an empty journal.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal.front(), "begin");
    EXPECT_EQ(journal.back(), "end");
    // With begin first, end last and only one begin, all the changes lie in a single group.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin"), 1);
    EXPECT_EQ(scene.undoList().size(), 1u);
    EXPECT_TRUE(scene.undo(1));
    // One undo must remove the texture nodes and the connections together and restore the text
    // taken before.
    EXPECT_EQ(withoutTimeLine(scene.serialize().buf()), before);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
