/*
 * Exercises the base solver's run cycle through a fixture that supplies the solver, a context, a
 * camera, a settable clock and a recording observer. Most tests set options or fields, call run,
 * send requests and then compare the recorded notifications with the solver's flags. The last ones
 * call the level, ending mode and type queries without a render.
 */
#include "core/solver/solver_old.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/solver_test_support.h"

namespace qm::vessa::testing {
namespace {

using SolverRun = SolverFixture;

TEST_F(SolverRun, BindsTheContextAndAsksForThreadsFromTheScene) {
    // Both inputs are 3, so the expected count is the same whichever of them the scene reads for
    // the interactive flag.
    settings.input("threads") = 3;
    settings.input("iprThreads") = 3;
    advanceSeconds(2);
    solver->run(&context, 0);
    EXPECT_EQ(solver->renderContext, &context);
    EXPECT_EQ(solver->camera, &cameraDouble);
    EXPECT_EQ(solver->threadsAsked, 3u);
    EXPECT_EQ(solver->hostId, uint64(testClock()));
    EXPECT_FLOAT_EQ(solver->invWidth, 1.0f / 64.0f);
    EXPECT_EQ(solver->outputPath, scene.outputPath(beauty));
    EXPECT_FALSE(solver->failed);

    // Interactive renders have host id 0 and a small image runs on one thread.
    setOption("interactive", "true");
    // 63 x 64 is 4032 pixels, under the limit of 4096, so the scene's 3 threads are cut to 1. The
    // 64 x 64 run below has exactly 4096, which is not under the limit, and keeps 3.
    cameraDouble.setSize(63, 64);
    solver->run(&context, 0);
    EXPECT_EQ(solver->hostId, 0u);
    EXPECT_EQ(solver->threadsAsked, 1u);
    cameraDouble.setSize(64, 64);
    solver->run(&context, 0);
    EXPECT_EQ(solver->threadsAsked, 3u);
}

// Both failures return from run before start is called and finish through markIdle, which sends no
// notification, so the observer must stay empty.
TEST_F(SolverRun, WithoutAContextOrCameraFailsWithAMessage) {
    const std::string noContext = logOf([&] { solver->run(nullptr, 0); });
    EXPECT_NE(noContext.find("no render context"), std::string::npos) << noContext;
    EXPECT_TRUE(solver->failed);
    context.camera = nullptr;
    const std::string noCamera = logOf([&] { solver->run(&context, 0); });
    EXPECT_NE(noCamera.find("has no camera"), std::string::npos) << noCamera;
    EXPECT_TRUE(observer.seen().empty());
}

TEST_F(SolverRun, ThreadedRenderNotifiesStartProgressImagesOneStopAndEnd) {
    const std::string pass = beauty.name().buf();
    solver->renderOnThread = true;
    solver->run(&context, 0);
    // Waiting for two images makes sure the stop requests reach a loop that is already rendering.
    // The second request finds the flag raised and notifies nobody.
    ASSERT_TRUE(waitFor([&] { return observer.count("image " + pass) >= 2; }));
    solver->stopRequest();
    solver->stopRequest();
    solver->finish();
    const std::vector<std::string> seen = observer.seen();
    // The minimum of five is the start, two images, one stop request and the end.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen.front(), "start " + pass);
    EXPECT_EQ(seen.back(), "end " + pass);
    EXPECT_GE(observer.count("progress " + pass), 2u);
    EXPECT_EQ(observer.count("stopRequest " + pass), 1u);
    EXPECT_EQ(observer.count("end " + pass), 1u);
    EXPECT_TRUE(solver->ended);
    EXPECT_TRUE(solver->stoppedByRequest);
    EXPECT_FALSE(solver->aborted);

    // Requests after the end are ignored.
    solver->stopRequest();
    solver->abortRequest();
    // The solver has ended, so sendRequest skips both the flag and the observers and the count
    // stays as it was.
    EXPECT_EQ(observer.seen().size(), seen.size());
}

// For an interactive solver notifyEnd sets the ended flag but returns before it tells the
// observers, so the flag is the only sign of the end here.
TEST_F(SolverRun, InteractiveRenderSendsNoEnd) {
    const std::string pass = beauty.name().buf();
    setOption("interactive", "true");
    solver->renderOnThread = true;
    solver->sampleTarget = 3;
    solver->run(&context, 0);
    solver->finish();
    EXPECT_TRUE(solver->ended);
    EXPECT_EQ(observer.count("start " + pass), 1u);
    EXPECT_EQ(observer.count("image " + pass), 3u);
    EXPECT_EQ(observer.count("end " + pass), 0u);
}

// Stop and abort have separate flags, so an abort doesn't swallow a later stop, while a repeat of
// either is dropped. The test calls notifyEnd itself to close the run.
TEST_F(SolverRun, AbortThenStopAreEachSentOnce) {
    const std::string pass = beauty.name().buf();
    solver->run(&context, 0);
    solver->abortRequest();
    EXPECT_TRUE(solver->aborting);
    EXPECT_FALSE(solver->stopping);
    solver->abortRequest();
    solver->stopRequest();
    solver->stopRequest();
    solver->notifyEnd();
    EXPECT_EQ(observer.seen(), (std::vector<std::string>{"start " + pass, "abortRequest " + pass,
                                                         "stopRequest " + pass, "end " + pass}));
    // A new run clears the end state.
    solver->run(&context, 0);
    EXPECT_FALSE(solver->ended || solver->stopping || solver->aborting);
}

// The rows cover each branch in turn. The first sample counts as a new level while lastLevel is 0;
// at level 10, 35 samples are not enough and 36 are. Interactive renders report a new level even
// with lastLevel at 50, but aborting is checked first and wins over that.
TEST_F(SolverRun, NewLevelReached) {
    const struct {
        bool aborting, interactive;
        uint32 lastLevel, samples;
        bool expected;
    } rows[] = {
        {false, false, 0, 0, false}, {false, false, 0, 1, true},    {false, false, 1, 1, false},
        {false, false, 1, 4, true},  {false, false, 10, 35, false}, {false, false, 10, 36, true},
        {false, true, 50, 1, true},  {true, true, 0, 5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.lastLevel << " " << row.samples);
        solver->aborting = row.aborting;
        solver->interactive = row.interactive;
        solver->lastLevel = row.lastLevel;
        solver->samplesPerPixel = row.samples;
        EXPECT_EQ(solver->newLevelReached(), row.expected);
    }
}

TEST_F(SolverRun, EndingModeQueries) {
    const struct {
        const char* mode;
        bool level, time, none;
    } rows[] = {
        {"level", true, false, false}, {"time", false, true, false}, {"first", true, true, false}};
    // The mode "first" answers true to both stop queries, since either limit may end such a
    // render.
    for (const auto& row : rows) {
        setOption("endingMode", row.mode);
        EXPECT_EQ(solver->stopsAtLevel(), row.level) << row.mode;
        EXPECT_EQ(solver->stopsAtTime(), row.time) << row.mode;
        EXPECT_EQ(solver->hasNoEndingMode(), row.none) << row.mode;
    }
    solver->settings.endingMode = SolverSettings::EndNone;
    EXPECT_TRUE(solver->hasNoEndingMode());
    EXPECT_FALSE(solver->stopsAtLevel() || solver->stopsAtTime());
}

TEST_F(SolverRun, OtherSolverTypesAreNeitherKorvelNorRimo) {
    EXPECT_FALSE(isKorvel(solver.get()));
    EXPECT_FALSE(isRimo(solver.get()));
    // The null test has to come before typeid, which throws std::bad_typeid for a dereferenced
    // null pointer to a polymorphic class.
    EXPECT_FALSE(isKorvel(nullptr));
    EXPECT_FALSE(isRimo(nullptr));
}

}  // namespace
}  // namespace qm::vessa::testing
