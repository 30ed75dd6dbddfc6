/*
 * Tests how a texture set is found from the path of one of its files, with files made in a scratch
 * folder by the PbrFolder fixture. A table drives the choice of prefix, group and normal map, and
 * separate tests cover the form of the paths, inputs that find nothing and match words added
 * later. The second half passes a node whose "overrides" input replaces channel paths: first a
 * node of a loaded scene, then doubles in which the override's text depends on an upstream node
 * having been prepared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/path.h"
#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/testing/pbr_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using Files = std::vector<std::string>;

// `files` are created in the set folder and `input` is the one among them that is resolved.
// `found` lists "channel=file" texts in channel order, and its length is also the count that
// resolve must return.
struct ResolveCase {
    const char* name;
    Files files;
    const char* input;
    Files found;
};

// The text file has none of the image extensions, and no row expects it.
const Files kWood = {"Wood_Color.png",    "Wood_Roughness.png", "Wood_NormalGL.png",
                     "Wood_NormalDX.png", "Wood_AO.png",        "Wood_Notes.txt"};
// Two groups share one prefix. Given the 4K roughness, the set still comes out as the 2K colour
// and 2K roughness, so the input's own group is not preferred.
const Files kSizes = {"Wood_Color_2K.png", "Wood_Color_4K.png", "Wood_Roughness_2K.png",
                      "Wood_Roughness_4K.png"};
// "Gloss" holds "gl" just after the prefix, in the part of the name where the normal maps carry
// their variant.
const Files kGloss = {"X_Color.png", "X_Gloss.png", "X_NormalDX.png", "X_NormalGL.png"};
// Every file holds "gl" or "dx" in its prefix: only the normal maps' own words may choose.
const Files kGlass = {"Glass_Color.png", "Glass_Roughness.png", "Glass_NormalDX.png",
                      "Glass_NormalGL.png"};
const Files kIndex = {"Index_Color.png", "Index_Roughness.png", "Index_NormalDX.png",
                      "Index_NormalGL.png"};

// An empty `found` means that not even the input itself is listed. If "color" is the word cut from
// "Wood_BaseColor.png", the prefix left is "Wood_Base"; "Wood_Roughness.png" does not begin with
// it, so there is no set.
const ResolveCase kCases[] = {
    {"any file finds the set; the DirectX map wins",
     kWood,
     "Wood_Roughness.png",
     {"color=Wood_Color.png", "roughness=Wood_Roughness.png", "normal=Wood_NormalDX.png",
      "ao=Wood_AO.png"}},
    {"the OpenGL map given keeps OpenGL",
     kWood,
     "Wood_NormalGL.png",
     {"color=Wood_Color.png", "roughness=Wood_Roughness.png", "normal=Wood_NormalGL.png",
      "ao=Wood_AO.png"}},
    {"the shortest channel word decides the prefix",
     {"Wood_BaseColor.png", "Wood_Roughness.png"},
     "Wood_BaseColor.png",
     {}},
    {"the group found first wins",
     kSizes,
     "Wood_Roughness_4K.png",
     {"color=Wood_Color_2K.png", "roughness=Wood_Roughness_2K.png"}},
    {"a file without siblings", {"Wood_Color.png", "Stone_Roughness.png"}, "Wood_Color.png", {}},
    {"a channel word with nothing before it", {"Color.png", "Roughness.png"}, "Color.png", {}},
    {"a gloss map is no OpenGL map (colour given)",
     kGloss,
     "X_Color.png",
     {"color=X_Color.png", "glossiness=X_Gloss.png", "normal=X_NormalDX.png"}},
    {"a gloss map is no OpenGL map (OpenGL given)",
     kGloss,
     "X_NormalGL.png",
     {"color=X_Color.png", "glossiness=X_Gloss.png", "normal=X_NormalGL.png"}},
    {"\"Glass\" in the prefix names no variant",
     kGlass,
     "Glass_Color.png",
     {"color=Glass_Color.png", "roughness=Glass_Roughness.png", "normal=Glass_NormalDX.png"}},
    {"\"Index\" in the prefix names no variant",
     kIndex,
     "Index_NormalGL.png",
     {"color=Index_Color.png", "roughness=Index_Roughness.png", "normal=Index_NormalGL.png"}},
};

struct PbrTextureResolve : PbrFolder {};

TEST_F(PbrTextureResolve, FindsTheSetOfTheFileGiven) {
    for (const ResolveCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // The rows share one folder, and a file left from the row before could join the set: kWood
        // and kSizes both begin with "Wood_".
        std::filesystem::remove_all(at("set"));
        for (const std::string& file : row.files) touch({file});
        PbrTextureSet set;
        const std::string input = at("set/") + row.input;
        EXPECT_EQ(set.resolve(input.c_str()), row.found.size());
        EXPECT_EQ(foundFiles(set), row.found);
        // The count is stored apart from the paths, so it is checked on its own as well as through
        // the list.
        EXPECT_EQ(set.numResolvedPaths(), row.found.size());
        // The input path is kept even in the rows that find nothing, because the file itself
        // exists.
        EXPECT_EQ(std::string(set.inputPath().buf()), input);
    }
}

// The ambient occlusion map is given, yet it comes last in the list: the order follows the
// channels and not the input.
TEST_F(PbrTextureResolve, PathsAreCanonicalAndListedInChannelOrder) {
    for (const std::string& file : kWood) touch({file});
    PbrTextureSet set;
    // The path given through "." and ".." is still the set's.
    set.resolve((at("set") + "/./../set/Wood_AO.png").c_str());
    EXPECT_EQ(std::string(set.inputPath().buf()), at("set/Wood_AO.png"));
    EXPECT_EQ(qm::testing::texts(set.resolvedPaths()),
              (Files{at("set/Wood_Color.png"), at("set/Wood_Roughness.png"),
                     at("set/Wood_NormalDX.png"), at("set/Wood_AO.png")}));
}

TEST_F(PbrTextureResolve, AFolderOrAMissingPathFindsNothingAndKeepsNoInput) {
    for (const std::string& file : kWood) touch({file});
    for (const std::string& path : {at("set"), at("set/Wood_Missing.png"), std::string()}) {
        SCOPED_TRACE(path);
        PbrTextureSet set;
        // Fills the set first, so that the empty answers below show the clearing and not just a
        // new set.
        set.resolve(at("set/Wood_AO.png").c_str());
        EXPECT_EQ(set.resolve(path.c_str()), 0u);
        EXPECT_EQ(set.inputPath(), String());
        EXPECT_EQ(foundFiles(set), Files{}) << "a resolve clears the one before";
    }
}

TEST_F(PbrTextureResolve, MatchWordsAddedApplyToLaterResolves) {
    // "Bark_tint.png" matches no channel at first but shares the prefix. That makes the first
    // count 1, where a file without siblings gives 0.
    touch({"Bark_tint.png", "Bark_Roughness.png"});
    PbrTextureSet set;
    EXPECT_EQ(set.resolve(at("set/Bark_Roughness.png").c_str()), 1u);
    EXPECT_FALSE(set.hasColor());
    set.addMatch("COLOR", "tint");
    EXPECT_EQ(set.resolve(at("set/Bark_Roughness.png").c_str()), 2u);
    EXPECT_EQ(foundFiles(set), (Files{"color=Bark_tint.png", "roughness=Bark_Roughness.png"}));
}

// ---- Overrides ----

struct PbrOverrides : PbrFolder {
    Scene scene{impl_createScene()};
    Node pbr;

    // An assertion that fails in SetUp keeps the test body from running, so no test goes on
    // without the node definitions.
    void SetUp() override {
        PbrFolder::SetUp();
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        pbr = scene.createNode("pbr", "wood");
        touch({"Wood_Color.png", "Wood_Roughness.png", "Other.png"});
        touch({"Far.png"}, "elsewhere");
    }
    Input override(const char* channel) { return pbr.input("overrides").input(channel); }
};

// A bare name is looked for in the folder of the set and a full path is taken as it stands. The
// count of 2 is the colour and the roughness, both replaced here.
TEST_F(PbrOverrides, NameFilesBesideTheSetOrAnywhere) {
    override("color") = "Other.png";
    override("roughness") = at("elsewhere/Far.png").c_str();
    override("metallic") = "Missing.png";
    PbrTextureSet set;
    EXPECT_EQ(set.resolve(at("set/Wood_Color.png").c_str(), pbr), 2u);
    EXPECT_EQ(std::string(set.color().buf()), at("set/Other.png"));
    EXPECT_EQ(std::string(set.roughness().buf()), at("elsewhere/Far.png"));
    // Kept, so that the user sees the name, but not counted.
    EXPECT_EQ(std::string(set.metallic().buf()), at("set/Missing.png"));
}

// A node whose override of the colour is connected: its text comes only from an evaluated read,
// and only once the node it depends on has been prepared.
class ConnectedOverride : public InputDouble {
public:
    explicit ConnectedOverride(const bool& prepared) : m_prepared(prepared) {}
    // Succeeds in every case, so a read that is not evaluated or comes too early shows up as an
    // empty text and not as an error.
    bool asString(String& out, bool evaluate, EvalCtx*) const override {
        out = evaluate && m_prepared ? String("Other.png") : String();
        return true;
    }

private:
    const bool& m_prepared;
};

class OverridesObject : public InputDouble {
public:
    explicit OverridesObject(const bool& prepared)
        : m_color(new Counted<ConnectedOverride>(nullptr, prepared)) {}
    bool hasInput(const String& name, AttrType) const override { return name == "color"; }
    // The pointer stays owned by m_color; a name other than "color" gives null, in step with
    // hasInput.
    interfaces::IInput* input(const String& name) override {
        return name == "color" ? m_color.impl() : nullptr;
    }

private:
    RefersTo<interfaces::IInput> m_color;
};

// ConnectedOverride holds a reference to this flag, so the text of the override changes as soon as
// nodePrep has run.
class Upstream : public NodeDouble {
public:
    bool nodePrep() override { return prepared = true; }
    bool prepared = false;
};

class NodeWithConnectedOverride : public NodeDouble {
public:
    explicit NodeWithConnectedOverride(Upstream* upstream)
        : m_upstream(upstream),
          m_overrides(new Counted<OverridesObject>(nullptr, upstream->prepared)) {}
    bool hasInput(const String& name, AttrType) const override { return name == "overrides"; }
    interfaces::IInput* input(const String& name) override {
        return name == "overrides" ? m_overrides.impl() : nullptr;
    }
    // Gives the upstream node as the one dependency whatever the flags ask, which is how a resolve
    // can reach its nodePrep before reading the override.
    interfaces::INodeIterator* dependencies(bool, bool) override {
        auto* list = new Counted<NodeIteratorDouble>(
            nullptr, std::vector<interfaces::INode*>{m_upstream.impl()});
        list->incRef();  // the caller's reference
        return list;
    }

private:
    // Declared before m_overrides and so destroyed after it, because the override inside
    // m_overrides refers to a flag that lives in the upstream node.
    RefersTo<interfaces::INode> m_upstream;
    RefersTo<interfaces::IInput> m_overrides;
};

// "Wood_Color.png" lies in the folder too, so a colour of "Other.png" can only come from the
// override. The roughness found from the input makes the count 2.
TEST_F(PbrOverrides, AConnectedOverrideIsEvaluatedAfterItsSourceIsPrepared) {
    auto* upstream = new Counted<Upstream>();
    const Node node(new Counted<NodeWithConnectedOverride>(nullptr, upstream));
    PbrTextureSet set;
    EXPECT_EQ(set.resolve(at("set/Wood_Roughness.png").c_str(), node), 2u);
    EXPECT_TRUE(upstream->prepared);
    EXPECT_EQ(std::string(set.color().buf()), at("set/Other.png"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
