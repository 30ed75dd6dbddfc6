// Stop, abort and write requests reach a solver from other threads while its own thread renders
// and the sequencer polls it; run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/waitable_flag.h"
#include "core/solver/solver_old.h"
#include "core/testing/solver_test_support.h"
#include "core/testing/thread_activity_test_support.h"
#include "core/testing/watchdog_test_support.h"

namespace qm::vessa::testing {
namespace {

using SolverConcurrency = SolverFixture;

// The sequencer thread starts the render and polls `ended` while the host thread asks for the
// stop. Start must be the first notification and end the last, with a single stop request between
// them.
TEST_F(SolverConcurrency, StopFromAnotherThreadWhileTheSequencerPolls) {
    const std::string pass = beauty.name().buf();
    solver->renderOnThread = true;
    std::thread sequencer([&] {
        solver->run(&context, 0);
        while (!solver->ended) std::this_thread::yield();
    });
    std::thread host([&] {
        // Waiting for three images makes the stop arrive in the middle of the render, not before
        // it has begun.
        waitFor([&] { return observer.count("image " + pass) >= 3; });
        solver->stopRequest();
    });
    sequencer.join();
    host.join();
    solver->finish();
    const std::vector<std::string> seen = observer.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "start " + pass);
    EXPECT_EQ(seen.back(), "end " + pass);
    EXPECT_EQ(observer.count("stopRequest " + pass), 1u);
    EXPECT_TRUE(solver->stoppedByRequest);
}

// Four threads each send an abort, a stop and a refresh. However they interleave, observers hear
// of one abort and one end.
TEST_F(SolverConcurrency, RequestsFromManyThreadsAreEachSentOnce) {
    const std::string pass = beauty.name().buf();
    solver->renderOnThread = true;
    solver->run(&context, 0);
    std::vector<std::thread> hosts;
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back([&] {
            // Each thread aborts before it stops, so every stop request follows at least one
            // abort.
            solver->abortRequest();
            solver->stopRequest();
            solver->refreshImage();
        });
    for (std::thread& host : hosts) host.join();
    solver->finish();
    // The abort ends the render, so a stop that arrives after the end is not sent.
    EXPECT_LE(observer.count("stopRequest " + pass), 1u);
    EXPECT_EQ(observer.count("abortRequest " + pass), 1u);
    EXPECT_EQ(observer.count("end " + pass), 1u);
    EXPECT_TRUE(solver->aborted);
    // A stop that comes after an abort does not change how the render is said to have ended.
    EXPECT_FALSE(solver->stoppedByRequest);
}

TEST_F(SolverConcurrency, TheLastWriteRequestIsAlwaysWritten) {
    solver->renderOnThread = true;
    solver->run(&context, 0);
    std::thread host([&] {
        // There is one pending request, and a newer one replaces it, so many of the 200 paths may
        // never be written. Only the last is certain.
        for (int i = 0; i < 200; ++i)
            solver->requestImageWrite(
                beauty, String(("/out/" + std::to_string(i) + ".png").c_str()), 8, "sRGB");
        // The stop comes from the same thread after the last request, so it cannot overtake it.
        solver->stopRequest();
    });
    host.join();
    solver->finish();
    const std::vector<std::string> writes = solver->vsiDouble().recorded("write");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "write /out/199.png 8 sRGB");
}

// The end waits for a stop request whose notification is under way, asleep: that observer may
// take its time.
TEST_F(SolverConcurrency, TheEndWaitsAsleepForARequestInFlight) {
    const Watchdog watchdog(std::chrono::seconds(60));
    if (!threadActivityKnown()) GTEST_SKIP() << "no scheduler statistics";
    // The callback blocks before it records anything, so the request counts as seen only once it
    // is released.
    struct SlowListener : RecordingObserver {
        WaitableFlag entered;
        WaitableFlag released;
        void onStopRequest(String pass) override {
            entered = true;
            released.waitFor(true);
            RecordingObserver::onStopRequest(pass);
        }
    } slow;
    solver->observers.subscribe(&slow);
    solver->run(&context, 0);
    std::thread requester([&] { solver->stopRequest(); });
    // The request must be inside the callback before the end starts, or there would be nothing for
    // the end to wait for.
    slow.entered.waitFor(true);
    std::atomic<pid_t> ending{0};
    std::thread ender([&] {
        // Publishes the thread's id so that the test can watch its activity; 0 means it has not
        // started.
        ending = pid_t(::gettid());
        solver->notifyEnd();
    });
    EXPECT_TRUE(waitFor([&] { return ending.load() != 0; }));
    const ThreadActivity end = threadDuring(ending, kWatchedInterval);
    EXPECT_TRUE(asleep(end)) << end.switchIns << " wakes, " << end.runNanoseconds << " ns";
    // The end must not reach observers while the request is still held in the callback.
    EXPECT_EQ(slow.count("end " + std::string(beauty.name().buf())), 0u);
    slow.released = true;
    requester.join();
    ender.join();
    const std::string pass = beauty.name().buf();
    EXPECT_EQ(slow.seen(),
              (std::vector<std::string>{"start " + pass, "stopRequest " + pass, "end " + pass}));
    // The listener is a local of this test, so it must leave the solver's list before it goes out
    // of scope.
    solver->observers.unsubscribe(&slow);
}

}  // namespace
}  // namespace qm::vessa::testing
