/*
 * Tests how path nodes find their files again once the stored path is stale, using real files in
 * temporary folders. The fixture gives a scene a location, texture() stores a path in a node and
 * file() puts a file on disk, so each test decides which paths are stale and where a replacement
 * lies. The single-node tests call resolveInputPath and look at both its answer and the path left
 * in the node. The last two call resolveInputPaths on the whole scene and read its messages from
 * the captured console output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;

// A scene saved as scene.vsa in a folder of its own, with the built-in definitions.
struct InputPaths : ::testing::Test {
    // Declared before the scene, so the folder is destroyed after it.
    qm::testing::TempFolder folder;
    Scene scene;

    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        // Only the location is set and no scene file is written: the search takes just the folder
        // part of it.
        scene.setLocation(at("scene.vsa").c_str());
    }

    std::string at(const std::string& relative) const { return folder / relative; }
    // A file with its own name as content, its folders made.
    std::string file(const std::string& relative) const {
        const std::string path = at(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        qm::testing::writeBytes(path, relative);
        return path;
    }
    // Stores the path without making the file, so the path is stale unless file() is called for it
    // as well.
    Node texture(const char* name, const std::string& path, const char* type = "fileTexture") {
        Node node = scene.createNode(type, name);
        node.setPath(path.c_str());
        return node;
    }
    std::string resolve(const Node& node, bool rewrite) {
        // Copied into a std::string while the returned String still lives; EXPECT_EQ then compares
        // the text, not pointers.
        return scene.resolveInputPath(node, rewrite).buf();
    }
    static std::string text(const Node& node, const char* input) {
        return node.input(input).asString().buf();
    }
};

TEST_F(InputPaths, AnExistingFileIsAnsweredCanonicalAndLeftAsStored) {
    file("tex/wood.png");
    const std::string stored = at("tex/../tex/./wood.png");
    Node wood = texture("wood", stored);
    const std::string before = wood.asPath().buf();
    // Rewriting is asked for, but a file that exists at the stored path is answered before the
    // step that rewrites, so the node keeps its dotted path.
    EXPECT_EQ(resolve(wood, true), at("tex/wood.png"));
    EXPECT_EQ(std::string(wood.asPath().buf()), before);
}

TEST_F(InputPaths, ATextureMovedIntoResIsFoundAndRewrittenOnRequest) {
    Node wood = texture("wood", at("old/wood.png"));
    file("res/wood.png");
    EXPECT_EQ(resolve(wood, false), at("res/wood.png"));
    EXPECT_EQ(text(wood, "dir"), at("old"));

    EXPECT_EQ(resolve(wood, true), at("res/wood.png"));
    // The path found is stored back as three parts: folder, name without extension, and extension
    // with its dot.
    EXPECT_EQ(text(wood, "dir"), at("res"));
    EXPECT_EQ(text(wood, "file"), "wood");
    EXPECT_EQ(text(wood, "ext"), ".png");
}

TEST_F(InputPaths, FolderAndExtensionCandidates) {
    const struct {
        const char* what;
        const char* file;  // stored in the folder "gone", which does not exist
        const char* ext;
        const char* files[2];  // made beside the scene
        const char* found;     // empty: not found
    } cases[] = {
        {"beside the scene", "leaf", ".png", {"leaf.png", nullptr}, "leaf.png"},
        {"scene folder before res", "leaf", ".png", {"res/leaf.png", "leaf.png"}, "leaf.png"},
        // ".png" comes before ".exr" in the offered list, though not in the alphabet.
        {"any extension, in offered order", "bark", "*", {"bark.exr", "bark.png"}, "bark.png"},
        {"any extension, in res", "bark", "*", {"res/bark.tga", nullptr}, "res/bark.tga"},
        {"nothing of that name", "leaf", ".png", {"res/other.png", nullptr}, ""},
    };
    for (const auto& c : cases) {
        // A folder and scene for each case, so that files made for one cannot be found by another.
        qm::testing::TempFolder caseFolder;
        Scene caseScene;
        ASSERT_TRUE(caseScene.loadDefs("load-core-nodes-only"));
        caseScene.setLocation((caseFolder / "scene.vsa").c_str());
        for (const char* name : c.files) {
            if (!name) continue;
            const std::string path = caseFolder / name;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            qm::testing::writeBytes(path, name);
        }
        Node node = caseScene.createNode("fileTexture", "t");
        // The three inputs are set one by one because "*" stands for any offered extension and is
        // not part of a real file name.
        node.input("dir") = (caseFolder / "gone").c_str();
        node.input("file") = c.file;
        node.input("ext") = c.ext;
        const std::string stored = node.asPath().buf();
        // An empty `found` has the terminating NUL as its first character, so `*c.found` is false
        // for "not found".
        const std::string expected = *c.found ? caseFolder / c.found : "";
        EXPECT_EQ(std::string(caseScene.resolveInputPath(node, true).buf()), expected) << c.what;
        // A find replaces the stored path, a miss leaves it. For "bark" with "*", the node ends up
        // naming bark.png in the case's folder, no longer "*" in "gone".
        EXPECT_EQ(std::string(node.asPath().buf()), *c.found ? expected : stored) << c.what;
    }
}

TEST_F(InputPaths, NodesWithoutAFileToLookForAnswerEmpty) {
    Node camera = scene.createNode("camera", "cam");
    Node unnamed = scene.createNode("fileTexture", "unnamed");
    // A folder alone is not enough: with the "file" input empty there is nothing to search for.
    unnamed.input("dir") = at("tex").c_str();
    EXPECT_EQ(resolve(Node(), true), "");
    EXPECT_EQ(resolve(camera, true), "");
    EXPECT_EQ(resolve(unnamed, true), "");

    // An unsaved scene has no folders to search; the missing file is simply not found.
    Scene unsaved;
    ASSERT_TRUE(unsaved.loadDefs("load-core-nodes-only"));
    Node wood = unsaved.createNode("fileTexture", "wood");
    wood.setPath("gone/wood.png");
    // Lies in the "res" folder of the fixture's scene, not of `unsaved`, so finding it would mean
    // that a folder of another scene was searched.
    file("res/wood.png");
    EXPECT_EQ(std::string(unsaved.resolveInputPath(wood, true).buf()), "");
    EXPECT_EQ(std::string(wood.asPath().buf()), "gone/wood.png");
}

TEST_F(InputPaths, EveryMissingPathIsReportedOnceAfterTheWalk) {
    Node lost = texture("lost", at("gone/lost.png"));
    Node moved = texture("moved", at("gone/moved.png"));
    texture("alsoLost", at("gone/alsoLost.exr"), "imageDome");
    // Has a folder but no file name, so the walk passes over it instead of calling it missing.
    scene.createNode("fileTexture", "noFile").input("dir") = at("gone").c_str();
    file("res/moved.png");

    bool allFound = true;
    const std::string log = consoleOutputOf([&] { allFound = scene.resolveInputPaths(true); });
    EXPECT_FALSE(allFound);
    // Each message once, in the order of the nodes; the node without a file is not reported.
    const std::string first = "Path not found for lost: '" + at("gone/lost.png") + "'";
    const std::string second = "Path not found for alsoLost: '" + at("gone/alsoLost.exr") + "'";
    const size_t firstAt = log.find(first);
    ASSERT_NE(firstAt, std::string::npos) << log;
    // Searching from the first message on also proves the order, lost before alsoLost.
    EXPECT_NE(log.find(second, firstAt), std::string::npos) << log;
    // Starting one character past the first match finds a second copy, if there is one.
    EXPECT_EQ(log.find(first, firstAt + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("noFile"), std::string::npos) << log;
    EXPECT_EQ(log.find("moved"), std::string::npos) << log;
    // A failure does not stop the others: the moved texture was rewritten.
    EXPECT_EQ(text(moved, "dir"), at("res"));
    // A node whose file was not found keeps its path, even with rewriting on.
    EXPECT_EQ(text(lost, "dir"), at("gone"));

    // One file goes into "res" and one beside the scene, so both folders are needed for the walk
    // to succeed. `moved` already names its new place.
    file("res/lost.png");
    file("alsoLost.exr");
    EXPECT_TRUE(scene.resolveInputPaths(false));
    // Without rewriting, the file counts as found while the node still names the old folder.
    EXPECT_EQ(text(lost, "dir"), at("gone"));
}

// Packing minimal archives visits only what the current state uses.
TEST_F(InputPaths, AMinimalSceneReportsOnlyWhatItsStateUses) {
    Node settings = scene.settings(true);
    ASSERT_TRUE(settings);
    Node dome = texture("dome", at("gone/sky.hdr"), "imageDome");
    // The settings' reference makes the dome part of what the state uses; nothing refers to
    // `spare`.
    settings.input("environment") = dome;
    texture("spare", at("gone/spare.png"));

    // Relies on "writeMinimalVsz" being on without the test setting it. The result is still false,
    // since the dome's file is missing.
    std::string log = consoleOutputOf([&] { EXPECT_FALSE(scene.resolveInputPaths(false)); });
    EXPECT_NE(log.find("Path not found for dome:"), std::string::npos) << log;
    EXPECT_EQ(log.find("spare"), std::string::npos) << log;

    // With the flag off the walk covers every node of the type instead of the state's
    // dependencies, so the unreferenced texture is reported too.
    scene.global().input("writeMinimalVsz") = false;
    log = consoleOutputOf([&] { EXPECT_FALSE(scene.resolveInputPaths(false)); });
    EXPECT_NE(log.find("Path not found for spare:"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
