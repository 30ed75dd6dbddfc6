/*
 * Drives a core through its public calls and checks what comes out: return values, logged errors,
 * the order in which passes ran, and what subscribed observers received. The fixture stands in for
 * the render world, the partition and the solvers, so a case first scripts these and then loads
 * the scene into the core. A start then runs on other threads, so a case waits for an end, an
 * image or a log entry before it judges the result. The cases go from starting, through the
 * sequence and its stops, to restarts, image writing, observers and modes.
 */
#include "core/vessa/vessa.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/testing/vessa_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {
namespace {

using UF = UpdateFlag;

// The scene is set first because the solvers are matched to the passes of the render copy; when
// setting it fails, no sync is tried. Edits of the test's scene made after this call need another
// reload to reach the core.
struct VessaCore : VessaFixture {
    // Gives the core a fresh render copy of the test's scene and syncs its solvers.
    bool reload() { return core->context()->setSdkScene(scene) && core->syncSolvers(); }
};

// ---- Start: render world, space partition, sequence ----

struct StartCase {
    const char* name;
    UpdateFlags flags;
    const char* beautySolver;
    bool buildFails;
    bool cancelPartition;
    // The expected result of `start`. It also decides the later checks: only a started case gets
    // the companions and logs exactly one solver run.
    bool started;
    // Builds counted over the single start of the case; a refused start may still have built
    // something, as the cancelled case with one of each shows.
    int worldBuilds;
    int partitionBuilds;
    const char* error;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failure messages, instead of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

struct StartTable : VessaCore, ::testing::WithParamInterface<StartCase> {};

// Follows one start from its flags to the solver's run. The solver waits for a stop, so the
// sequence cannot end by itself while the checks in between are made.
TEST_P(StartTable, BuildsWhatTheFlagsNeed) {
    const StartCase& c = GetParam();
    behaviours[beauty.name().buf()] = Behaviour::WaitsForStop;
    // Chosen before the reload, since the core renders a copy of the scene and would not see a
    // later change.
    beauty.input("solver") = c.beautySolver;
    ASSERT_TRUE(reload());
    world->buildSucceeds = !c.buildFails;
    // Only the failing build asks for a partition, so the flag read back through
    // `rebuildPartition` must be set in that case and clear in the others.
    world->asksForPartition = c.buildFails;
    partition.script = {0.1f, 0.5f, 1.0f};
    partition.cancelAtEnd = c.cancelPartition;
    bool started = false;
    const std::string logged = logOf([&] { started = core->start(c.flags, 7); });
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(world->builds, c.worldBuilds);
    EXPECT_EQ(partition.builds, c.partitionBuilds);
    EXPECT_NE(logged.find(c.error), std::string::npos) << logged;
    EXPECT_EQ(core->rebuildPartition(), c.buildFails);
    // Every sequence gets the ground and clip-plane companions, also without a partition build.
    EXPECT_EQ(partition.groundSurface, c.started ? world->groundSurface() : nullptr);
    // Stopped once its solver runs; a stop before that would skip it.
    EXPECT_EQ(c.started && waitFor([&] { return !log.read(log.runs).empty(); }), c.started);
    // Also reached by the cases that did not start; with nothing running, the waiting stop returns
    // at once.
    core->stopAll(true, false);
    EXPECT_EQ(log.read(log.runs).size(), c.started ? 1u : 0u);
}

// Transforms alone skip the world build but need a partition; materials need the reverse; geometry
// needs both. The gpuPass case has the geometry flag too, yet builds no partition because of its
// solver. A failed world build ends the start before the partition, giving 1 and 0, while a
// cancelled partition has already cost one build of each.
INSTANTIATE_TEST_SUITE_P(
    Vessa, StartTable,
    ::testing::Values(
        StartCase{"onlyTransforms", {UF::Transforms}, "korvel", false, false, true, 0, 1, ""},
        StartCase{"materials", {UF::Materials}, "korvel", false, false, true, 1, 0, ""},
        StartCase{"geometry", {UF::Geometry, UF::Lights}, "korvel", false, false, true, 1, 1, ""},
        StartCase{"gpuPass", {UF::Geometry}, "miradon-ipr", false, false, true, 1, 0, ""},
        StartCase{"buildFails",
                  {UF::Geometry},
                  "korvel",
                  true,
                  false,
                  false,
                  1,
                  0,
                  "The scene cannot be prepared."},
        StartCase{"cancelled", {UF::Geometry}, "korvel", false, true, false, 1, 1, ""}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The request outlives the failed start. Materials alone build no partition, as the table above
// shows, so the single build counted here can only come from the remembered request, which is
// cleared once it is met.
TEST_F(VessaCore, AFailedBuildAsksTheNextStartForAPartition) {
    ASSERT_TRUE(reload());
    world->buildSucceeds = false;
    world->asksForPartition = true;
    logOf([&] { EXPECT_FALSE(core->start({UF::Materials}, 0)); });
    EXPECT_TRUE(core->rebuildPartition());
    world->buildSucceeds = true;
    world->asksForPartition = false;
    core->start({UF::Materials}, 0);
    EXPECT_EQ(partition.builds, 1);
    EXPECT_FALSE(core->rebuildPartition());
    // The companions are handed over before the sequence.
    EXPECT_EQ(partition.groundSurface, world->groundSurface());
    EXPECT_EQ(partition.groundInstance, world->groundInstance());
    EXPECT_TRUE(waitForEnd());
}

// The partition is scripted not to finish, so a start that waited for it would hang here. With the
// camera flag added to geometry the pass renders while the build is still going on.
TEST_F(VessaCore, ACameraMoveWithGeometryDoesNotWaitForThePartition) {
    ASSERT_TRUE(reload());
    partition.neverEnds = true;
    core->start({UF::CameraTransform, UF::Geometry}, 0);
    EXPECT_TRUE(partition.isBuilding());
    EXPECT_TRUE(waitForEnd());
    EXPECT_EQ(log.read(log.runs), std::vector<std::string>{beauty.name().buf()});
}

TEST_F(VessaCore, PartitionProgressIsSentOnRisesOfAtLeastAHalfPercent) {
    ASSERT_TRUE(reload());
    core->subscribe(&observer);
    partition.script = {0.0f, 0.003f, 0.005f, 0.0099f, 0.0101f, 0.5f, 0.502f, 1.0f};
    core->start({UF::Geometry}, 0);
    EXPECT_TRUE(waitForEnd());
    std::vector<double> sent;
    // The observer can receive progress from other sources as well, so only the reports labelled
    // as the partition's are compared.
    for (const vessa_sdk::Progress& p : observer.progressSeen())
        if (p.info() == "Space Partition") sent.push_back(p.progress());
    // The values start as floats and are widened to double, so 0.005 and 0.0101 need the float
    // suffix to compare equal; 0.0, 0.5 and 1.0 are exact in both types.
    EXPECT_EQ(sent, (std::vector<double>{0.0, 0.005f, 0.0101f, 0.5, 1.0}));
}

// The build had reached 0.4 when it was cancelled. The last report must fall back to zero, so that
// a progress display is not left standing at a partial value.
TEST_F(VessaCore, ACancelledPartitionReportsZeroAndStartsNothing) {
    ASSERT_TRUE(reload());
    core->subscribe(&observer);
    partition.script = {0.2f, 0.4f};
    partition.cancelAtEnd = true;
    EXPECT_FALSE(core->start({UF::Geometry}, 0));
    const std::vector<vessa_sdk::Progress> seen = observer.progressSeen();
    // Ends the case here if nothing was reported, since `back()` on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().info(), "Space Partition");
    EXPECT_EQ(seen.back().progress(), 0.0);
    EXPECT_TRUE(log.read(log.runs).empty());
    EXPECT_TRUE(core->isDone());
}

// There is no reload in this case, so the solver list is empty and the start has nothing to run.
TEST_F(VessaCore, StartWithoutSolversIsFalseAndDone) {
    EXPECT_FALSE(core->start({UF::Materials}, 0));
    EXPECT_TRUE(core->isDone());
    // A waiting stop on an idle core returns at once.
    core->stopAll(true, false);
    EXPECT_TRUE(core->isDone());
}

TEST_F(VessaCore, WithoutARegisteredWorldTheEngineSceneRenders) {
    worldMaker.reset();
    Vessa bare;
    EXPECT_TRUE(bare.context()->setSdkScene(scene));
    EXPECT_EQ(bare.context()->sdkScene().beautyPass().name(), beauty.name());
    // The beauty pass has the same name in both scenes, yet the handles differ: the core holds a
    // copy, not the scene it was given.
    EXPECT_NE(bare.context()->sdkScene(), scene);
    EXPECT_NE(bare.context()->spacePartition(), nullptr);
    EXPECT_NE(bare.context()->currentCamera(), nullptr);
    // The library's own BSDF tables let the render-world build through; the start then stops
    // at the space partition, since this fixture gives the engine no ray-tracing device.
    bool started = true;
    const std::string logged = logOf([&] { started = bare.start({UF::Geometry}, 0); });
    EXPECT_FALSE(started);
    EXPECT_EQ(logged.find("Failed to initialize internal BSDF data."), std::string::npos) << logged;
    EXPECT_EQ(logged.find("The scene cannot be prepared."), std::string::npos) << logged;
    EXPECT_NE(logged.find("Cannot build the space partition"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("render world is not available"), std::string::npos) << logged;
}

// The definition has to be in the scene before it is handed over. With it, the core keeps the very
// same scene, where it would otherwise render a copy.
TEST_F(VessaCore, ASharedSceneIsKeptItself) {
    ASSERT_TRUE(scene.parseDefs(R"({"__cli__shared__scene__": {}})"));
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    EXPECT_EQ(core->context()->sdkScene(), scene);
}

// ---- The sequence ----

TEST_F(VessaCore, PassesRunInOrder) {
    const vessa_sdk::Node extra = addExtraPass("beautyPass");
    // Both passes name the same input of the settings, which is reported while the solvers are
    // synced but does not keep the second pass from getting its own solver.
    ASSERT_TRUE(logOf([&] { EXPECT_TRUE(reload()); }).find("more than one beauty") !=
                std::string::npos);
    core->start({UF::Materials}, 0);
    EXPECT_TRUE(waitForEnd());
    EXPECT_EQ(log.read(log.runs),
              (std::vector<std::string>{beauty.name().buf(), extra.name().buf()}));
    EXPECT_FALSE(core->hasFailed());
}

// The beauty pass runs first and fails, so the extra pass must not appear in the log. The failure
// belongs to that sequence only: the next start resets it.
TEST_F(VessaCore, AFailingPassSkipsTheRestUntilTheNextStart) {
    const vessa_sdk::Node extra = addExtraPass("beautyPass");
    behaviours[beauty.name().buf()] = Behaviour::Fails;
    logOf([&] { reload(); });
    core->start({UF::Materials}, 0);
    EXPECT_TRUE(waitForEnd());
    EXPECT_TRUE(core->hasFailed());
    EXPECT_EQ(log.read(log.runs), std::vector<std::string>{beauty.name().buf()});
    behaviours.clear();
    logOf([&] { reload(); });
    core->start({UF::Materials}, 0);
    EXPECT_TRUE(waitForEnd());
    EXPECT_FALSE(core->hasFailed());
}

TEST_F(VessaCore, AStopIsRelayedOnceAndSkipsTheLaterPasses) {
    addExtraPass("beautyPass");
    behaviours[beauty.name().buf()] = Behaviour::WaitsForStop;
    logOf([&] { reload(); });
    core->subscribe(&observer);
    const std::string pass = beauty.name().buf();
    ASSERT_TRUE(core->start({UF::Materials}, 0));
    // An image proves that the solver is rendering. A stop sent earlier could skip the pass, and
    // then no request would be relayed to count.
    ASSERT_TRUE(waitFor([&] { return observer.count("image " + pass) > 0; }));
    core->stopAll(true, false);
    EXPECT_TRUE(core->isDone());
    EXPECT_EQ(observer.count("stopRequest " + pass), 1u);
    // The solver sends its end from its own thread, which may still be on its way out when the
    // core reports done.
    EXPECT_TRUE(waitFor([&] { return observer.count("end " + pass) > 0; }));
    EXPECT_EQ(observer.count("end " + pass), 1u);
    EXPECT_EQ(log.read(log.runs), std::vector<std::string>{pass});
}

TEST_F(VessaCore, AWaitingStopFromARenderThreadReturns) {
    behaviours[beauty.name().buf()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(reload());
    struct Stopper : RecordingObserver {
        Vessa* core = nullptr;
        // Atomic because images are delivered on a render thread. The count lets only the first
        // image ask for the stop.
        std::atomic<int> stops{0};
        void onImage(String, vessa_sdk::Image) override {
            if (stops++ == 0) core->stopAll(true, false);
        }
    } stopper;
    stopper.core = core.get();
    core->subscribe(&stopper);
    // The stop may end the sequence before start returns.
    core->start({UF::Materials}, 0);
    EXPECT_TRUE(waitForEnd());
    EXPECT_TRUE(solverOf(beauty)->stoppedByRequest);
    // The core was given a pointer to a local object, so it has to be removed before that object
    // goes out of scope.
    core->unsubscribe(&stopper);
}

TEST_F(VessaCore, ControlFromARenderThreadIsRefused) {
    behaviours[beauty.name().buf()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(reload());
    struct Syncer : RecordingObserver {
        Vessa* core = nullptr;
        std::atomic<int> calls{0};
        // Both begin as true, so a false afterwards can only be the answer of the refused calls.
        std::atomic<bool> synced{true}, restarted{true};
        void onImage(String pass, vessa_sdk::Image) override {
            if (calls++ != 0) return;
            synced = core->syncSolvers();
            restarted = core->restartPassSolver(pass, 0);
            // The solver renders until it is stopped. Without this request, which does not wait,
            // the sequence would not end and `waitForEnd` could not succeed.
            core->stopAll(false, false);
        }
    } syncer;
    syncer.core = core.get();
    core->subscribe(&syncer);
    std::string logged = logOf([&] {
        core->start({UF::Materials}, 0);
        EXPECT_TRUE(waitForEnd());
    });
    EXPECT_FALSE(syncer.synced);
    EXPECT_FALSE(syncer.restarted);
    EXPECT_NE(logged.find("Cannot synchronise the solvers from a render thread."),
              std::string::npos);
    EXPECT_NE(logged.find("from a render thread."), std::string::npos);
    core->unsubscribe(&syncer);
}

// Restarting the extra pass runs that pass alone, so the beauty pass is missing from the log, and
// the list still holds one extra solver: the new one takes the old one's place.
TEST_F(VessaCore, RestartPassSolverReplacesOnePassAndReportsItsErrors) {
    const vessa_sdk::Node extra = addExtraPass("beautyPass");
    logOf([&] { reload(); });
    SolverOld* before = core->findSolver(extra.name());
    ASSERT_TRUE(before);
    EXPECT_TRUE(core->restartPassSolver(extra.name(), 0));
    EXPECT_TRUE(waitForEnd());
    EXPECT_NE(core->findSolver(extra.name()), nullptr);
    EXPECT_EQ(core->extraPassSolvers().size(), 1u);
    EXPECT_EQ(log.read(log.runs), std::vector<std::string>{extra.name().buf()});
    std::string logged = logOf([&] { EXPECT_FALSE(core->restartPassSolver("nothing", 0)); });
    EXPECT_NE(logged.find("Cannot find solver for pass 'nothing'."), std::string::npos);
    // Kinds without a maker: the library's own maker of the main solver is set aside too.
    rimoMaker.reset();
    // Released before the next registration is made: plain assignment would construct the new
    // object first and destroy the old one only afterwards.
    korvelMaker.reset();
    korvelMaker = std::make_unique<ScopedSolverMaker>(SolverKind::Korvel, nullptr);
    logged = logOf([&] { EXPECT_FALSE(core->restartPassSolver(extra.name(), 0)); });
    EXPECT_NE(logged.find("Cannot create solver 'korvel': not available in this build."),
              std::string::npos);
    EXPECT_NE(
        logged.find("Cannot create solver for pass '" + std::string(extra.name().buf()) + "'."),
        std::string::npos);
    // A restart that cannot create its solver leaves the pass without one; the previous solver is
    // not kept as a fallback.
    EXPECT_EQ(core->findSolver(extra.name()), nullptr);
}

// The beauty solver is kept between queries; whatever changes the list, and a start after an
// edit of the render copy's settings, gives the solver its pass's name finds.
TEST_F(VessaCore, TheBeautySolverFollowsTheListAndTheChosenPass) {
    const vessa_sdk::Node extra = addExtraPass("beautyPass");
    logOf([&] { reload(); });
    SolverOld* first = core->beautySolver();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, core->findSolver(beauty.name()));
    EXPECT_EQ(core->beautySolver(), first);
    ASSERT_TRUE(core->restartPassSolver(beauty.name(), 0));
    EXPECT_TRUE(waitForEnd());
    EXPECT_EQ(core->beautySolver(), core->findSolver(beauty.name()));
    // The edit goes to the render copy directly and no sync follows, so the start is what makes
    // the core look the beauty solver up again.
    core->context()->sdkScene().settings(false).input("beautyPass") = copyOf(extra);
    ASSERT_TRUE(core->start({UF::Materials}, 0));
    EXPECT_TRUE(waitForEnd());
    ASSERT_NE(core->findSolver(extra.name()), nullptr);
    EXPECT_EQ(core->beautySolver(), core->findSolver(extra.name()));
    core->deleteSolvers();
    // Deleting the solvers must also drop the remembered pointer, which would otherwise refer to a
    // solver that is gone.
    EXPECT_EQ(core->beautySolver(), nullptr);
    logOf([&] { reload(); });
    // The reload copies the test's scene again. Its settings were not edited, so the choice
    // returns to the first pass.
    EXPECT_EQ(core->beautySolver(), core->findSolver(beauty.name()));
}

TEST_F(VessaCore, WriteImageIsQueuedWhileRenderingAndDirectAfterwards) {
    std::string logged =
        logOf([&] { EXPECT_FALSE(core->writeImage("none", "/out/a.png", 8, "")); });
    EXPECT_NE(logged.find("Cannot write image for non-existent pass ''."), std::string::npos);
    behaviours[beauty.name().buf()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(reload());
    core->subscribe(&observer);
    ASSERT_TRUE(core->start({UF::Materials}, 0));
    SequenceSolver* solver = solverOf(beauty);
    ASSERT_TRUE(
        waitFor([&] { return observer.count("image " + std::string(beauty.name().buf())) > 0; }));
    // True here means that the request was accepted, not that the file is written. The waiting
    // stop that follows returns after the solver has carried it out.
    EXPECT_TRUE(core->writeImage(beauty.name(), "/out/queued.png", 8, "sRGB"));
    core->stopAll(true, false);
    EXPECT_EQ(solver->vsiDouble().recorded("write"),
              std::vector<std::string>{"write /out/queued.png 8 sRGB"});
    EXPECT_TRUE(core->writeImage(beauty.name(), "/out/direct.png", 16, "sRGB"));
    // The direct write is recorded before `writeImage` returns and comes after the queued one, so
    // it is the last entry.
    EXPECT_EQ(solver->vsiDouble().recorded("write").back(), "write /out/direct.png 16 sRGB");
}

// Syncing hands the observers to the solvers again, so the count is repeated after a second
// reload. One unsubscribe is enough to undo both subscriptions.
TEST_F(VessaCore, AnObserverSubscribedTwiceIsOneEntryEverywhere) {
    addExtraPass("beautyPass");
    logOf([&] { reload(); });
    core->subscribe(&observer);
    core->subscribe(&observer);
    EXPECT_EQ(partition.list.count(), 1u);
    EXPECT_EQ(solverOf(beauty)->observers.count(), 1u);
    logOf([&] { reload(); });
    EXPECT_EQ(solverOf(beauty)->observers.count(), 1u);
    core->unsubscribe(&observer);
    EXPECT_EQ(partition.list.count(), 0u);
    EXPECT_EQ(solverOf(beauty)->observers.count(), 0u);
}

TEST_F(VessaCore, RefreshAndDisplayTransformReachTheSolvers) {
    ASSERT_TRUE(reload());
    core->enableDisplayTransform();
    EXPECT_TRUE(solverOf(beauty)->vsi->displayTransform);
    core->disableDisplayTransform();
    EXPECT_FALSE(solverOf(beauty)->vsi->displayTransform);
    std::thread refresh = core->refreshPass(beauty.name());
    // The thread belongs to the caller: destroying it unjoined would terminate the program. Once
    // it has been joined, the done flag must be set.
    refresh.join();
    EXPECT_TRUE(core->refreshDone());
}

}  // namespace
}  // namespace qm::vessa::testing
