// Recorded edits reaching the render copy and the render world.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/engine_test_support.h"
#include "core/testing/interactive_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa_sdk {
namespace {

using UF = vessa::UpdateFlag;

// The world holds the camera under its own xform and a mesh with one motion step under another.
struct Merge : testing::InteractiveFixture {
    Node cameraXform, mesh, meshXform;

    void SetUp() override {
        InteractiveFixture::SetUp();
        mesh = scene.createNode("mesh", "Mesh");
        mesh.input("steps").appendElement();
        meshXform = scene.createNode("xform", "MeshXform");
        meshXform.input("children").appendElement() = mesh;
        cameraXform = scene.createNode("xform", "CamXform");
        cameraXform.input("children").appendElement() = camera;
        cameraXform.input("steps").appendElement();
        Input world = scene.world(true).input("children");
        world.appendElement() = meshXform;
        world.appendElement() = cameraXform;
    }
    Node twin(const Node& node) { return copy().findNode(node.id()); }
    // Makes one edit, as one event group, and answers the update of the merge that follows.
    template <class Edit>
    vessa::testing::WorldDouble::Update mergeOf(Edit&& edit) {
        const uint64 before = updates();
        holdBack();
        edit();
        release();
        return waitForUpdate(before + 1);
    }
};

TEST_F(Merge, FlagsOfTypicalEdits) {
    Node texture = scene.createNode("colorBlend", "Texture");
    startInteractive();
    auto update = mergeOf([&] { texture.input("uvCoord") = math::Vec2(0.5, 0.5); });
    EXPECT_TRUE(update.flags.has(UF::Materials));
    EXPECT_FALSE(update.full);
    update = mergeOf([&] {
        cameraXform.input("steps").input(uint64(0)).input("xform") =
            math::Mat4::translation(1, 2, 3);
    });
    EXPECT_TRUE(update.flags.isExactly({UF::CameraTransform}));
}

// The render world hears which nodes the edits moved, so that a move alone refreshes only what
// lies below them: set or connected "xform" inputs of transforms and references.
TEST_F(Merge, TheNodesTheEditsMovedAreNamedToTheUpdate) {
    Node reference = scene.createNode("reference", "Reference");
    scene.world(false).input("children").appendElement() = reference;
    Node texture = scene.createNode("colorBlend", "Texture");
    startInteractive();
    const auto xformOf = [](Node node) {
        Input steps = node.input("steps");
        if (steps.inputCount() == 0) steps.appendElement();
        return steps.input(uint64(0)).input("xform");
    };
    auto update = mergeOf([&] {
        xformOf(meshXform) = math::Mat4::translation(1, 2, 3);
        xformOf(reference) = math::Mat4::translation(4, 5, 6);
        texture.input("uvCoord") = math::Vec2(0.5, 0.5);
    });
    ASSERT_EQ(update.moved.size(), 2u);
    EXPECT_EQ(update.moved[0], twin(meshXform));
    EXPECT_EQ(update.moved[1], twin(reference));
    EXPECT_TRUE(update.flags.has(UF::Transforms));
    // The texture's edit made that more than moves.
    EXPECT_FALSE(update.movesAlone);
    update = mergeOf([&] { texture.input("uvCoord") = math::Vec2(0.25, 0.5); });
    EXPECT_TRUE(update.moved.empty());
    EXPECT_FALSE(update.movesAlone);
    // Moves alone, though the mesh below raises the geometry flag.
    update = mergeOf([&] {
        xformOf(meshXform) = math::Mat4::translation(2, 2, 3);
        xformOf(reference) = math::Mat4::translation(5, 5, 6);
    });
    EXPECT_EQ(update.moved.size(), 2u);
    EXPECT_TRUE(update.flags.has(UF::Geometry));
    EXPECT_TRUE(update.movesAlone);
    // A move with another edit of the same xform.
    update = mergeOf([&] {
        xformOf(meshXform) = math::Mat4::translation(3, 2, 3);
        meshXform.input("children").appendElement() = scene.createNode("mesh", "Second");
    });
    EXPECT_EQ(update.moved.size(), 1u);
    EXPECT_FALSE(update.movesAlone);
}

TEST_F(Merge, SubdivisionLevelsDirtyEveryMesh) {
    startInteractive();
    Node copied = twin(mesh);
    copied.setDirty(false);
    const auto update = mergeOf([&] { settings.input("subdivLevel") = 2; });
    EXPECT_TRUE(update.flags.has(UF::Geometry));
    EXPECT_TRUE(copied.dirty());
}

TEST_F(Merge, NewPolygonsEmptyTheTangentsOfEveryStep) {
    std::vector<float> tangents(12, 1.0f);
    mesh.input("steps").input(uint64(0)).input("tangents") =
        BufRef{tangents.data(), DataType::Vec4f, 3};
    startInteractive();
    ASSERT_GT(twin(mesh).input("steps").input(uint64(0)).input("tangents").asBuffer(false).count,
              0u);
    std::vector<uint32> polygons{0, 1, 2, 2, 1, 2, 3, 3};
    mergeOf([&] { mesh.input("polygons") = BufRef{polygons.data(), DataType::Vec4u, 2}; });
    const Node copied = twin(mesh);
    EXPECT_EQ(copied.input("steps").input(uint64(0)).input("tangents").asBuffer(false).count, 0u);
    EXPECT_EQ(copied.input("polygons").asBuffer(false).count, 2u);
}

TEST_F(Merge, AQuickMaterialBecomingAnEmitterRebuildsGeometry) {
    Node quick = scene.createNode("quickMaterial", "Quick");
    startInteractive();
    const auto update = mergeOf([&] { quick.input("type") = "emitter"; });
    EXPECT_TRUE(update.flags.has(UF::Materials));
    EXPECT_TRUE(update.flags.has(UF::Geometry));
    EXPECT_TRUE(update.flags.has(UF::MaterialReferences));
    EXPECT_EQ(twin(quick).input("type").asString(false), "emitter");
}

// A value feeding a grassed mesh's grass rebuilds that mesh, and only it, also when an earlier
// record of the same merge made the link.
TEST_F(Merge, ValuesFeedingGrassDirtyTheMeshesThatDependOnThem) {
    struct Grassy {
        Node mesh, grass, number;
    };
    std::vector<Grassy> grassy;
    for (const char* name : {"A", "B"}) {
        Grassy made{scene.createNode("mesh", (std::string("Grassy") + name).c_str()),
                    scene.createNode("grass"), scene.createNode("number")};
        made.mesh.createInput("grass", AttrType_Node) = made.grass;
        meshXform.input("children").appendElement() = made.mesh;
        grassy.push_back(made);
    }
    ASSERT_TRUE(grassy[0].grass.input("density").connect(grassy[0].number.output("outValue")));
    startInteractive();
    for (const Node& node : {mesh, grassy[0].mesh, grassy[1].mesh}) twin(node).setDirty(false);
    const auto update = mergeOf([&] {
        grassy[0].number.input("value") = 2.0;
        ASSERT_TRUE(grassy[1].grass.input("density").connect(grassy[1].number.output("outValue")));
        grassy[1].number.input("value") = 3.0;
    });
    EXPECT_TRUE(update.flags.has(UF::Geometry));
    EXPECT_TRUE(twin(grassy[0].mesh).dirty());
    EXPECT_TRUE(twin(grassy[1].mesh).dirty());
    EXPECT_FALSE(twin(mesh).dirty());
}

TEST_F(Merge, GrownArraysAndNewNodesReachTheCopy) {
    startInteractive();
    mergeOf([&] { mesh.input("channels").appendElement() = "uv"; });
    ASSERT_EQ(twin(mesh).input("channels").inputCount(), 1u);
    EXPECT_EQ(twin(mesh).input("channels").input(uint64(0)).asString(false), "uv");

    Node added;
    mergeOf([&] {
        added = scene.createNode("mesh", "Added");
        added.input("channels").appendElement() = "st";
        meshXform.input("children").appendElement() = added;
        EXPECT_FALSE(twin(added));
    });
    ASSERT_TRUE(twin(added));
    EXPECT_EQ(twin(added).input("channels").input(uint64(0)).asString(false), "st");
    EXPECT_EQ(twin(meshXform).input("children").input(uint64(1)).asNode(false), twin(added));
}

TEST_F(Merge, WaitsForAnOpenEventGroupAndNeverStopsForNothing) {
    startInteractive();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(updates(), 0u);
    EXPECT_TRUE(engine.rendering());
    holdBack();
    camera.input("zoom") = 2.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(updates(), 0u);
    release();
    waitForUpdate(1);
}

TEST_F(Merge, ResumeAndModeChangesRestartWithEverything) {
    startInteractive();
    ASSERT_TRUE(engine.pause(true, false));
    camera.input("zoom") = 2.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A paused render keeps its records.
    EXPECT_EQ(updates(), 0u);
    ASSERT_TRUE(engine.resume());
    auto update = waitForUpdate(1);
    EXPECT_TRUE(update.full);
    EXPECT_EQ(twin(camera).input("zoom").asReal(false), 2.0);
    engine.enableDisplayTransform();
    update = waitForUpdate(2);
    EXPECT_TRUE(update.full);
    EXPECT_TRUE(engine.displayTransformEnabled());
}

// A host that resumes from its progress callback, on the render thread each merge stops: were
// the call to wait for the merge's lock, the stop would wait for it in turn, for ever.
TEST_F(Merge, ResumeInsideARenderNotificationNeverWaitsForTheMerge) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    testing::HostRecorder host;
    std::atomic<int64> resumed{0};
    host.hook = [&](const std::string& call) {
        if (call.rfind("progress", 0) == 0 && !engine.resume()) ++resumed;
    };
    engine.subscribe(&host);
    startInteractive();
    for (int round = 1; round <= 20; ++round) mergeOf([&] { camera.input("zoom") = 1.0 + round; });
    EXPECT_TRUE(waitFor([&] { return resumed.load() > 0; }));
    engine.unsubscribeAll();
    EXPECT_EQ(twin(camera).input("zoom").asReal(false), 21.0);
}

TEST_F(Merge, AFailedUpdateMakesTheNextMergeFull) {
    startInteractive();
    world->updateSucceeds = false;
    EXPECT_FALSE(mergeOf([&] { camera.input("zoom") = 2.0; }).full);
    world->updateSucceeds = true;
    EXPECT_TRUE(mergeOf([&] { camera.input("zoom") = 3.0; }).full);
    EXPECT_FALSE(mergeOf([&] { camera.input("zoom") = 4.0; }).full);
}

TEST_F(Merge, AStopAfterTheEditsIsNotUndoneByTheMerge) {
    startInteractive();
    holdBack();
    camera.input("zoom") = 2.0;
    ASSERT_TRUE(engine.stop(true, false));
    release();
    EXPECT_TRUE(waitFor([&] { return body().waitingChanges() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(updates(), 0u);
    EXPECT_FALSE(engine.running());
}

TEST_F(Merge, ANewInputPathFileIsWatchedAfterTheRestart) {
    Node image = scene.createNode("inputImagePath", "Image");
    image.setPath("/tmp", "first", ".png");
    startInteractive();
    ASSERT_EQ(body().fileWatcher().snapshotFiles(), std::vector<String>{"/tmp/first.png"});
    mergeOf([&] { image.input("file") = "second"; });
    EXPECT_TRUE(waitFor([&] {
        return body().fileWatcher().snapshotFiles() == std::vector<String>{"/tmp/second.png"};
    }));
}

TEST_F(Merge, AnEditedFileRestartsOnlyWithTheWatcherOn) {
    qm::testing::TempFolder folder;
    qm::testing::writeBytes(folder / "model.vsx", "x");
    Node reference = scene.createNode("reference", "Model");
    reference.setPath(folder.path().c_str(), "model", ".vsx");
    startInteractive();
    const auto touch = [&](int seconds) {
        const std::string script =
            "import os, sys\nos.utime(sys.argv[1], (" + std::to_string(seconds) + ", 0))\n";
        ASSERT_EQ(qm::testing::runPython(folder, script, folder / "model.vsx"), 0);
        body().fileWatcher().watchFiles(false);
    };
    touch(1000);
    EXPECT_EQ(body().fileWatcher().changeCount(), 0);
    engine.enableFileWatcher();
    ASSERT_TRUE(engine.pause(true, false));
    touch(2000);
    EXPECT_EQ(body().fileWatcher().changeCount(), 0);
    ASSERT_TRUE(engine.resume());
    // The resume's forced check saw the edit made while paused.
    const auto update = waitForUpdate(1);
    EXPECT_TRUE(update.full);
    EXPECT_TRUE(update.flags.has(UF::References));
    EXPECT_TRUE(waitFor([&] { return body().fileWatcher().changeCount() == 0; }));
}

using MergeConcurrency = testing::InteractiveFixture;

// A merge asked for (by a resume) while a file load holds the start/stop lock, whose event groups
// open meanwhile: a merge that announced itself before it had the lock would make the load's
// groups wait for it, while it waits for the load.
TEST_F(MergeConcurrency, ALoadWhoseEventGroupsOpenWhileAMergeWaitsEnds) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    const qm::testing::TempFolder folder;
    const String file((folder / "scene.vsa").c_str());
    ASSERT_TRUE(scene.write(file));
    std::atomic<bool> armed{false};
    testing::HostRecorder host;
    host.hook = [&](const std::string& call) {
        if (call != "sceneUnloaded" || !armed.exchange(false)) return;
        EXPECT_TRUE(engine.resume());
        // The groups of an edit, now and then, while the merge waits for the lock.
        Scene old = engine.scene();
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            old.pushEventGroup();
            old.popEventGroup();
        }
    };
    engine.subscribe(&host);
    for (int round = 0; round < 3; ++round) {
        startInteractive();
        ASSERT_TRUE(engine.pause(true, false));
        armed = true;
        ASSERT_TRUE(engine.loadScene(file)) << round;
        EXPECT_FALSE(engine.running());
    }
    engine.unsubscribeAll();
}

// The restart of a merge builds the partition and calls the host meanwhile (doEvents, progress):
// a host that edits (in an event group) and asks from another thread, and waits for that before
// it returns, is held up neither by the merge's locks nor by its reading of the host's edits.
TEST_F(MergeConcurrency, HostEditsAndQueriesGoOnWhileTheRestartCallsTheHost) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    partition.script = {0.25f, 0.5f, 0.75f, 1.0f};
    std::atomic<bool> armed{false}, edited{false};
    testing::HostRecorder host;
    host.hook = [&](const std::string& call) {
        if (call != "doEvents" || !armed.exchange(false)) return;
        std::thread editor([&] {
            scene.pushEventGroup();
            settings.input("threads") = 3;
            scene.popEventGroup();
            edited = engine.scene() == scene;
        });
        editor.join();
    };
    engine.subscribe(&host);
    startInteractive();
    world->asksForPartition = true;
    armed = true;
    camera.input("zoom") = 2.0;
    waitForUpdate(1);
    EXPECT_TRUE(waitFor([&] { return !armed.load(); }));
    EXPECT_TRUE(edited.load());
    // The restart reads the render copy, so the edit waits as a record for the next merge, whose
    // update follows its writes to the copy.
    waitForUpdate(2);
    EXPECT_EQ(copy().settings(false).input("threads").asInt(false), 3);
    engine.unsubscribeAll();
}

}  // namespace
}  // namespace qm::vessa_sdk
