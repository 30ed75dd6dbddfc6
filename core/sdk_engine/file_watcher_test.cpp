/*
 * Tests a FileWatcher against real files in a temporary folder. The fixture's watch makes a node
 * and takes the baseline snapshot, save and setTime alter the file's modification time, check runs
 * one unforced comparison, and taken consumes the record of a node's file. The order matters:
 * whatever a file looks like when its node is watched counts as unchanged, so a test edits after
 * watching and then checks. The later tests apply the recorded changes to nodes and flags, and
 * follow the snapshot as nodes come and go.
 */
#include "core/sdk_engine/file_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/watchdog_test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using qm::testing::TempFolder;

// Image-path nodes over files of a temporary folder, whose times the system's python sets.
struct FileWatcherTest : testing::RenderSceneFixture {
    TempFolder folder;
    std::atomic<bool> open{true};
    // The first gate reads the flag at each call, so a test can shut it after construction; the
    // second keeps the watcher interactive throughout.
    FileWatcher watcher{{[this] { return open.load(); }, [] { return true; }}};

    // A watched node of `type` naming the file.
    vessa_sdk::Node watch(const std::string& name, const char* type = "inputImagePath") {
        vessa_sdk::Node node = scene.createNode(type);
        // The extension is the node's own default for its type, so tests name files without it:
        // "a" stands for "a.png", and "model" on a reference for "model.vsx".
        node.setPath(String(folder.path().c_str()), String(name.c_str()),
                     String(node.input("ext").asString(false)));
        // This rebuilds the snapshot at once, which makes the file's present state, even its
        // absence, the one later checks compare with.
        watcher.watchInputPathNodes(NodeVector{node});
        return node;
    }
    // Writes the file and gives it the modification time `seconds`.
    void save(const std::string& file, int seconds) {
        // The content is the same single byte each time, so two saves differ in their time alone.
        qm::testing::writeBytes(folder / file, "x");
        setTime(file, seconds);
    }
    void setTime(const std::string& file, int seconds) {
        const std::string script = "import os, sys\nos.utime(sys.argv[1], (" +
                                   std::to_string(seconds) + ", " + std::to_string(seconds) +
                                   "))\n";
        // A fatal assertion needs a function returning void and leaves only this helper: the
        // calling test runs on.
        ASSERT_EQ(qm::testing::runPython(folder, script, folder / file), 0);
    }
    void remove(const std::string& file) { std::filesystem::remove(folder / file); }
    // One check; answers whether it found a change.
    bool check() {
        // The count grows until applyFileChanges resets it, so a change shows as a rise and not as
        // a nonzero value.
        const int64 before = watcher.changeCount();
        watcher.watchFiles(false);
        return watcher.changeCount() > before;
    }
    bool taken(const vessa_sdk::Node& node) { return watcher.takeFileChange(node.asPath()); }
};

TEST_F(FileWatcherTest, TwoSavesBetweenChecksAreOneChange) {
    save("a.png", 1000);
    const vessa_sdk::Node node = watch("a");
    save("a.png", 2000);
    save("a.png", 3000);
    EXPECT_TRUE(check());
    EXPECT_EQ(watcher.changeCount(), 1);
    // The first check took the new state into the snapshot, so the same save is not found twice.
    EXPECT_FALSE(check());
    EXPECT_TRUE(taken(node));
    EXPECT_FALSE(taken(node));
}

TEST_F(FileWatcherTest, NothingIsCheckedWithTheGateShut) {
    save("a.png", 1000);
    const vessa_sdk::Node node = watch("a");
    open = false;
    save("a.png", 2000);
    EXPECT_FALSE(check());
    // The skipped check left the snapshot at time 1000 too, which is why the forced one below can
    // still see 2000.
    EXPECT_FALSE(taken(node));
    // A forced check, as a resume makes, still sees it.
    watcher.watchFiles(true);
    open = true;
    EXPECT_TRUE(taken(node));
}

TEST_F(FileWatcherTest, NamesDifferingInCaseAreTwoFiles) {
    save("A.png", 1000);
    save("a.png", 1000);
    const vessa_sdk::Node upper = watch("A");
    const vessa_sdk::Node lower = watch("a");
    // Both files exist with equal times until here, so only an exact comparison of paths can tell
    // which one changed. The file system must be case-sensitive, or the two saves would write one
    // file.
    setTime("a.png", 2000);
    EXPECT_TRUE(check());
    EXPECT_FALSE(taken(upper));
    EXPECT_TRUE(taken(lower));
}

TEST_F(FileWatcherTest, AppearingAndDisappearingAreReportedOnce) {
    // The node is watched before its file exists: the missing file still gets a snapshot entry, so
    // its appearance counts as a change.
    const vessa_sdk::Node node = watch("late");
    save("late.png", 1000);
    EXPECT_TRUE(check());
    EXPECT_TRUE(taken(node));
    remove("late.png");
    EXPECT_TRUE(check());
    // A deleted file is consumed without being reported.
    EXPECT_FALSE(taken(node));
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(check());
    EXPECT_EQ(watcher.pendingFiles(), 0u);
    EXPECT_EQ(watcher.snapshotSize(), 1u);
}

TEST_F(FileWatcherTest, ADeletedFileCreatedAgainIsModified) {
    save("a.png", 1000);
    const vessa_sdk::Node node = watch("a");
    remove("a.png");
    EXPECT_TRUE(check());
    // The time and content equal those of the first snapshot, so this counts as a change only
    // because the check above recorded the file as missing.
    save("a.png", 1000);
    EXPECT_TRUE(check());
    EXPECT_TRUE(taken(node));
    // Two checks recorded this file, once deleted and once created; the single take removed both
    // records.
    EXPECT_EQ(watcher.pendingFiles(), 0u);
}

TEST_F(FileWatcherTest, AppliedChangesMarkNodesAndAReferenceSetsFlags) {
    save("a.png", 1000);
    save("model.vsx", 1000);
    vessa_sdk::Node image = watch("a");
    vessa_sdk::Node reference = watch("model", "reference");
    // Cleared by hand so that a dirty mark seen later can only come from applyFileChanges.
    image.setDirty(false);
    reference.setDirty(false);
    setTime("a.png", 2000);
    check();
    vessa::UpdateFlags flags;
    std::string log = logOf([&] { EXPECT_EQ(watcher.applyFileChanges(flags), 1); });
    EXPECT_TRUE(image.dirty());
    EXPECT_FALSE(reference.dirty());
    // A changed image dirties its node and leaves the flags empty, so the same flags object can
    // serve the reference below.
    EXPECT_TRUE(flags.isExactly({}));
    EXPECT_NE(log.find("File changed: " + std::string(image.asPath().buf())), std::string::npos)
        << log;
    setTime("model.vsx", 2000);
    check();
    watcher.applyFileChanges(flags);
    EXPECT_TRUE(reference.dirty());
    EXPECT_TRUE(flags.isExactly({vessa::UpdateFlag::References, vessa::UpdateFlag::Geometry}));
    EXPECT_EQ(watcher.changeCount(), 0);
}

TEST_F(FileWatcherTest, RemovedNodesLeaveTheSnapshot) {
    const vessa_sdk::Node node = watch("a");
    watch("b");
    // The node already watched and the mesh, which has no path to watch, add nothing: the count
    // stays at two. Neither "a" nor "b" exists on disk, yet each has an entry.
    watcher.watchInputPathNodes(NodeVector{node, scene.createNode("mesh")});
    EXPECT_EQ(watcher.snapshotSize(), 2u);
    watcher.nodeRemoved(node);
    watcher.updateSnapshot();
    EXPECT_EQ(watcher.snapshotSize(), 1u);
    watcher.clear();
    EXPECT_EQ(watcher.snapshotSize(), 0u);
}

// Each node a host creates or removes would otherwise read the state of every watched file: the
// edits change the list alone, and the snapshot catches up once, in the order the nodes came.
TEST_F(FileWatcherTest, NodesThatComeAndGoWaitForOneUpdateOfTheSnapshot) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    save("a.png", 1000);
    save("b.png", 1000);
    const vessa_sdk::Node first = watch("a");
    std::vector<vessa_sdk::Node> added;
    for (const char* name : {"b", "c", "b2"}) {
        vessa_sdk::Node node = scene.createNode("inputImagePath");
        node.setPath(String(folder.path().c_str()), String(name),
                     String(node.input("ext").asString(false)));
        added.push_back(node);
    }
    for (const vessa_sdk::Node& node : added) watcher.nodeAdded(node);
    // A repeated add, a node of another type and the removal of a node never added must all leave
    // the list as it was. One watched node plus three added less one removed gives the three
    // expected below.
    watcher.nodeAdded(added[0]);
    watcher.nodeAdded(scene.createNode("mesh"));
    watcher.nodeRemoved(added[1]);
    watcher.nodeRemoved(scene.createNode("inputImagePath"));
    EXPECT_EQ(watcher.watchedCount(), 3u);
    EXPECT_EQ(watcher.snapshotFiles(), std::vector<String>{first.asPath()});
    // A check meanwhile compares the files the snapshot holds.
    setTime("a.png", 2000);
    EXPECT_TRUE(check());
    watcher.updateSnapshot();
    // The files follow the order in which their nodes came, without the removed "c"; "b2" is
    // listed though no such file was written.
    EXPECT_EQ(watcher.snapshotFiles(),
              (std::vector<String>{first.asPath(), added[0].asPath(), added[2].asPath()}));
    // Up to date now: the next check finds nothing, the file of a new node included.
    EXPECT_FALSE(check());
    setTime("b.png", 2000);
    EXPECT_TRUE(check());
    EXPECT_TRUE(taken(added[0]));
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
