/*
 * Gathers scenes whose textures are real files in a temporary folder, then checks the copies in
 * res/, the paths the nodes hold afterwards and the console lines. A test makes its nodes and
 * files, runs gather, which captures the output, and compares resContents with name=content pairs.
 * A pair such as "wood1.png=b/wood.png" shows both the name a copy was given and the file it came
 * from. Where names clash, the expectations also rely on nodes being listed in the order they were
 * created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::readBytes;

// A scene saved as scene.vsa in a folder of its own, with the built-in definitions; its
// textures' files hold their own relative paths, so that every copy tells where it came from.
struct GatherResources : ::testing::Test {
    qm::testing::TempFolder folder;
    Scene scene;
    // Holds the output of the latest capture only, so logged must be asked after the gathering it
    // is about and before the next one.
    std::string log;

    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        // No scene file is written: gathering only takes the directory of this location, which
        // puts res/ inside the temporary folder.
        scene.setLocation(at("scene.vsa").c_str());
    }

    std::string at(const std::string& relative) const { return folder / relative; }
    Node texture(const char* name, const std::string& relative) {
        const std::string path = at(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The file has to exist before gathering, which leaves out paths that resolve to no file.
        qm::testing::writeBytes(path, relative);
        Node node = scene.createNode("fileTexture", name);
        node.setPath(path.c_str());
        return node;
    }
    // The captured lambda hands its result out by reference. In EXPECT_TRUE(gather()) << log the
    // message is streamed after the call has run, so it shows that run's output.
    bool gather(bool referencedOnly = false) {
        bool result = false;
        log = consoleOutputOf([&] { result = scene.gatherResources(referencedOnly); });
        return result;
    }
    // The names in res/, with what each file holds.
    std::set<std::string> resContents() const {
        // A set, because directory iteration has no specified order. The iterator throws when res/
        // does not exist, so this is for use once the folder has been made.
        std::set<std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(at("res")))
            contents.insert(entry.path().filename().string() + "=" +
                            (entry.is_regular_file() ? readBytes(entry.path().string()) : "dir"));
        return contents;
    }
    bool logged(const std::string& line) const { return log.find(line) != std::string::npos; }
};

TEST_F(GatherResources, FilesAreCopiedIntoResAndTheSceneKeepsItsPaths) {
    Node wood = texture("wood", "tex/wood.png");
    texture("stone", "stone.jpg");
    EXPECT_TRUE(gather()) << log;
    EXPECT_EQ(resContents(),
              (std::set<std::string>{"wood.png=tex/wood.png", "stone.jpg=stone.jpg"}));
    EXPECT_TRUE(logged("Gathering 2 resources to: " + at("res"))) << log;
    EXPECT_TRUE(logged("  Copied: " + at("tex/wood.png"))) << log;
    EXPECT_TRUE(logged("Gather done.")) << log;
    // The copy got the file's own name, and a node is repointed only when its copy had to be
    // renamed.
    EXPECT_EQ(std::string(wood.asPath().buf()), at("tex/wood.png"));
}

TEST_F(GatherResources, ResourcesAlreadyInResCopyNothing) {
    // The source equals its own destination, so the copy loop skips it, yet it still counts in the
    // "1 resource" line.
    texture("wood", "res/wood.png");
    EXPECT_TRUE(gather()) << log;
    EXPECT_TRUE(logged("Gathering 1 resource to: ")) << log;
    EXPECT_FALSE(logged("Copied")) << log;
    EXPECT_FALSE(logged("Cannot copy")) << log;
    EXPECT_EQ(resContents(), (std::set<std::string>{"wood.png=res/wood.png"}));

    // With nothing listed, gathering succeeds before it tries to make a folder, so this scene
    // needs no location.
    Scene empty;
    log = consoleOutputOf([&] { EXPECT_TRUE(empty.gatherResources(false)); });
    EXPECT_TRUE(logged("There are no referenced resources to gather.")) << log;
}

TEST_F(GatherResources, AFailedCopyIsReportedAfterTryingTheRest) {
    texture("blocked", "a/blocked.png");
    texture("wood", "a/wood.png");
    // A folder where the copy of the first should go.
    std::filesystem::create_directories(at("res/blocked.png"));
    // The folder is not a file to the name check, so blocked.png counts as free and it is the copy
    // itself that fails; the loop then goes on to wood.png.
    EXPECT_FALSE(gather());
    EXPECT_TRUE(logged(" Failed: " + at("a/blocked.png"))) << log;
    EXPECT_TRUE(logged("  Copied: " + at("a/wood.png"))) << log;
    EXPECT_TRUE(logged("Gather done.")) << log;
    EXPECT_EQ(resContents(), (std::set<std::string>{"blocked.png=dir", "wood.png=a/wood.png"}));
}

TEST_F(GatherResources, AResFolderThatCannotBeMadeFailsTheGathering) {
    texture("wood", "tex/wood.png");
    // A plain file named res keeps the folder from being made, and gathering stops before the
    // first copy.
    qm::testing::writeBytes(at("res"), "a file");
    EXPECT_FALSE(gather());
    EXPECT_TRUE(logged("Failed to create 'res' dir: " + at("res"))) << log;
    EXPECT_FALSE(logged("Copied")) << log;
}

// Two files of one name must not end up as one copy: the second gets the first free numbered
// name and its node follows it, so that the scene still shows both. A file whose own name is that
// numbered name is numbered after its own name.
TEST_F(GatherResources, FilesOfOneNameFromTwoFoldersAreBothKept) {
    Node first = texture("first", "a/wood.png");
    Node second = texture("second", "b/wood.png");
    Node third = texture("third", "c/wood1.png");
    EXPECT_TRUE(gather()) << log;
    // b/wood.png finds wood.png claimed and takes stem "wood" plus 1; c/wood1.png then finds
    // wood1.png claimed and takes stem "wood1" plus 1, giving wood11.png.
    EXPECT_EQ(resContents(), (std::set<std::string>{"wood.png=a/wood.png", "wood1.png=b/wood.png",
                                                    "wood11.png=c/wood1.png"}));
    EXPECT_EQ(std::string(first.asPath().buf()), at("a/wood.png"));
    EXPECT_EQ(std::string(second.asPath().buf()), at("res/wood1.png"));
    EXPECT_EQ(std::string(third.asPath().buf()), at("res/wood11.png"));
    EXPECT_TRUE(logged(at("a/wood.png") + " and " + at("b/wood.png"))) << log;
    EXPECT_TRUE(logged(at("res/wood1.png"))) << log;

    // Gathering again finds every file in place or copies it over itself: nothing new appears.
    EXPECT_TRUE(gather()) << log;
    // On the second run the two renamed files are already in res/, and a/wood.png meets a wood.png
    // with the same bytes, which does not count as taken.
    EXPECT_EQ(resContents().size(), 3u);
    EXPECT_EQ(readBytes(at("res/wood1.png")), "b/wood.png");
}

TEST_F(GatherResources, ANameTakenByAFileAlreadyInResIsNotOverwritten) {
    // Names of files already in res/ are claimed in a pass before any copying, so this one would
    // keep its name even if it were listed second.
    texture("inPlace", "res/wood.png");
    Node outside = texture("outside", "a/wood.png");
    EXPECT_TRUE(gather()) << log;
    EXPECT_EQ(resContents(),
              (std::set<std::string>{"wood.png=res/wood.png", "wood1.png=a/wood.png"}));
    EXPECT_EQ(std::string(outside.asPath().buf()), at("res/wood1.png"));
}

TEST_F(GatherResources, AnUnrelatedFileInResIsKeptAndAnIdenticalOneIsUsed) {
    std::filesystem::create_directories(at("res"));
    qm::testing::writeBytes(at("res/wood.png"), "someone else's");
    // These are the very bytes texture writes for stone.png below, so the name counts as free and
    // the node keeps its path, while wood.png differs and forces wood1.png.
    qm::testing::writeBytes(at("res/stone.png"), "stone.png");
    Node wood = texture("wood", "wood.png");
    Node stone = texture("stone", "stone.png");
    EXPECT_TRUE(gather()) << log;
    EXPECT_EQ(resContents(), (std::set<std::string>{"wood.png=someone else's", "wood1.png=wood.png",
                                                    "stone.png=stone.png"}));
    EXPECT_EQ(std::string(wood.asPath().buf()), at("res/wood1.png"));
    EXPECT_EQ(std::string(stone.asPath().buf()), at("stone.png"));
}

TEST_F(GatherResources, OnlyWhatTheStateUsesWhenAsked) {
    Node settings = scene.settings(true);
    // The world must exist: without one, gathering falls back to all path nodes and would take the
    // spare texture too.
    ASSERT_TRUE(settings && scene.world(true));
    Node dome = scene.createNode("imageDome", "dome");
    const std::string sky = at("sky/sky.hdr");
    std::filesystem::create_directories(at("sky"));
    qm::testing::writeBytes(sky, "sky");
    dome.setPath(sky.c_str());
    // This connection is what brings the dome among the state's dependencies; the spare texture is
    // connected to nothing.
    settings.input("environment") = dome;
    texture("spare", "tex/spare.png");
    EXPECT_TRUE(gather(true)) << log;
    EXPECT_EQ(resContents(), (std::set<std::string>{"sky.hdr=sky"}));
}

// A "pbr" material names one file of its texture set; the whole set is the scene's.
TEST_F(GatherResources, APbrMaterialBringsItsWholeTextureSet) {
    std::filesystem::create_directories(at("set"));
    for (const char* file : {"set/Wood_Color.png", "set/Wood_Roughness.png", "set/Wood_AO.png"})
        qm::testing::writeBytes(at(file), file);
    // Only the roughness file is named by a node. The other two are found by resolving the set and
    // have no owner.
    scene.createNode("pbr", "wood").setPath(at("set/Wood_Roughness.png").c_str());
    std::set<std::string> listed;
    for (const String& path : scene.allResources()) listed.insert(path.buf());
    EXPECT_EQ(listed, (std::set<std::string>{at("set/Wood_Color.png"), at("set/Wood_Roughness.png"),
                                             at("set/Wood_AO.png")}));
    EXPECT_TRUE(gather()) << log;
    EXPECT_EQ(resContents(), (std::set<std::string>{"Wood_Color.png=set/Wood_Color.png",
                                                    "Wood_Roughness.png=set/Wood_Roughness.png",
                                                    "Wood_AO.png=set/Wood_AO.png"}));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
