// A host's view of the log: it subscribes, flushes the start-up messages once, and then receives
// every message. The flush happens once per process, so this program has one subscriber and one
// flush, made before any test runs; each test leaves the subscriptions as it found them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "corelib/log_progress.h"

namespace {

using qm::LogType;
using namespace std::chrono_literals;

struct Received {
    void* ctx;
    LogType type;
    std::string text;
    bool operator==(const Received&) const = default;
};

std::mutex receivedMutex;
std::vector<Received> received;

void record(void* ctx, LogType type, const char* text) {
    std::lock_guard lock(receivedMutex);
    received.push_back({ctx, type, text});
}

std::vector<Received> takeReceived() {
    std::lock_guard lock(receivedMutex);
    return std::exchange(received, {});
}

int host = 0;  // the main subscriber's context
void* const kHost = &host;

// Whether a thread that logs while a callback of the flush waits for it finished in time: a
// flush that held the log's lock around the callbacks would keep it waiting for ever.
bool workerFinishedDuringFlush = false;

void logFromAnotherThreadAndWait() {
    // Shared with the worker, which may outlive this frame.
    auto logged = std::make_shared<std::promise<void>>();
    std::future<void> done = logged->get_future();
    std::thread worker([logged] {
        qm::logInfo("logged by another thread during the flush");
        logged->set_value();
    });
    workerFinishedDuringFlush = done.wait_for(5s) == std::future_status::ready;
    if (workerFinishedDuringFlush)
        worker.join();
    else
        worker.detach();  // still blocked: let it finish once the flush lets go
}

// The first start-up message makes the callback log during the flush: that message comes from
// the flushing thread itself, is printed, and is discarded with the start-up list. A message of
// another thread meanwhile joins the list and arrives after the start-up messages.
void recordAndLogDuringFlush(void* ctx, LogType type, const char* text) {
    if (std::string(text) == "first") {
        qm::logInfo("logged by a callback during the flush");
        logFromAnotherThreadAndWait();
    }
    record(ctx, type, text);
}

std::string startupConsole;
std::string flushConsole;
std::vector<Received> startupDelivered;

class LogAfterFlush : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::testing::internal::CaptureStdout();
        qm::logInfo("first");
        qm::logWarning("x");
        qm::logWarning("x");
        qm::logProgress(0.5, "half");
        qm::subscribeLog(kHost, recordAndLogDuringFlush);
        // Subscribed but not flushed: still a start-up message, printed and kept.
        qm::logError("last");
        startupConsole = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(takeReceived().empty());

        ::testing::internal::CaptureStdout();
        qm::flushStartupMessages();
        flushConsole = ::testing::internal::GetCapturedStdout();
        startupDelivered = takeReceived();
        qm::subscribeLog(kHost, record);
    }

    void SetUp() override {
        qm::logNewLine();  // no test's first message counts as a repeat of another test's last
        takeReceived();
    }

    // What the subscribers received while `action` ran, and that nothing was printed.
    template <class Action>
    static std::vector<Received> deliveredBy(Action&& action) {
        ::testing::internal::CaptureStdout();
        action();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        return takeReceived();
    }
};

TEST_F(LogAfterFlush, StartupMessagesArriveInOrderAtTheFlush) {
    const std::vector<Received> expected = {
        {kHost, LogType::Info, "first"},
        {kHost, LogType::Warning, "x"},
        {kHost, LogType::Progress, "0.5|half"},
        {kHost, LogType::Error, "last"},
        {kHost, LogType::Info, "logged by another thread during the flush"},
    };
    EXPECT_TRUE(workerFinishedDuringFlush);
    EXPECT_EQ(startupDelivered, expected);
}

TEST_F(LogAfterFlush, BeforeTheFlushTheConsoleShowsEveryMessageButProgress) {
    EXPECT_EQ(startupConsole, "[INFO] first\n[WARN] x\n[ERROR] last\n");
    EXPECT_EQ(flushConsole, "[INFO] logged by a callback during the flush\n");
}

TEST_F(LogAfterFlush, ASecondFlushDeliversNothing) {
    EXPECT_TRUE(deliveredBy([] { qm::flushStartupMessages(); }).empty());
}

TEST_F(LogAfterFlush, RepeatsAreDroppedWhateverTheirType) {
    const std::vector<Received> expected = {
        {kHost, LogType::Info, "A"},
        {kHost, LogType::Info, "B"},
        {kHost, LogType::Warning, "A"},
    };
    EXPECT_EQ(deliveredBy([] {
                  qm::logInfo("A");
                  qm::logError("A");
                  qm::logInfo("B");
                  qm::logWarning("A");
              }),
              expected);
}

TEST_F(LogAfterFlush, ProgressMessagesAreDeliveredLikeOthers) {
    const std::vector<Received> delivered = deliveredBy([] {
        qm::logProgressBegin("load");
        qm::logProgress(0.25, "%s", "load");
        qm::logProgressEnd();
        qm::logProgressEnd();
    });
    const std::vector<Received> expected = {
        {kHost, LogType::Progress, "0|load"},
        {kHost, LogType::Progress, "0.25|load"},
        {kHost, LogType::Progress, "1|"},
    };
    EXPECT_EQ(delivered, expected);
}

// 12345 items report every 12th: 1029 value reports, one begin (the explicit begin and the
// value-0 report of the same caption are one message) and one end.
TEST_F(LogAfterFlush, LogProgressReportsEveryStepSizeItems) {
    const std::vector<Received> delivered = deliveredBy([] {
        qm::LogProgress progress("Mesh", 12345, 100, false);
        EXPECT_EQ(progress.stepSize(), 12u);
        progress.start();
        for (int i = 0; i < 12345; ++i) progress.step(-1);
    });
    ASSERT_EQ(delivered.size(), 1 + 1028 + 1u);
    EXPECT_EQ(delivered.front().text, "0|Mesh");
    EXPECT_EQ(delivered[1].text, "0.000972053463|Mesh");  // 12 / 12345
    EXPECT_EQ(delivered.back().text, "1|");
    const auto begins = std::count_if(delivered.begin(), delivered.end(), [](const Received& r) {
        return qm::logIsProgressBegin(r.text.c_str());
    });
    EXPECT_EQ(begins, 1);
}

TEST_F(LogAfterFlush, SubscribingAgainReplacesTheCallback) {
    static std::vector<std::string> other;
    const auto otherCallback = [](void*, LogType, const char* text) { other.push_back(text); };
    qm::subscribeLog(kHost, otherCallback);
    EXPECT_TRUE(deliveredBy([] { qm::logInfo("to the other callback"); }).empty());
    EXPECT_EQ(other, std::vector<std::string>{"to the other callback"});
    qm::subscribeLog(kHost, record);
    qm::unsubscribeLog(&other);  // never subscribed: nothing happens
    EXPECT_EQ(deliveredBy([] { qm::logInfo("back"); }).size(), 1u);
}

// Callbacks run in table order: bucket by bucket (the low byte of the context's hash), then in
// subscription order within a bucket.
TEST_F(LogAfterFlush, SubscribersAreCalledInTableOrder) {
    using Table = qm::ds::HashMap<void*, qm::LogCallback>;
    static char contexts[64];
    std::vector<void*> order = {kHost};
    for (char& c : contexts) {
        qm::subscribeLog(&c, record);
        order.push_back(&c);
    }
    std::stable_sort(order.begin(), order.end(), [](void* a, void* b) {
        return (Table::keyHash(a) & 0xff) < (Table::keyHash(b) & 0xff);
    });
    const std::vector<Received> delivered = deliveredBy([] { qm::logInfo("to all"); });
    for (char& c : contexts) qm::unsubscribeLog(&c);

    ASSERT_EQ(delivered.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(delivered[i].ctx, order[i]) << i;
    EXPECT_EQ(deliveredBy([] { qm::logInfo("to the host alone"); }).size(), 1u);
}

TEST_F(LogAfterFlush, WithoutSubscribersMessagesArePrintedOnly) {
    qm::unsubscribeLog(kHost);
    ::testing::internal::CaptureStdout();
    qm::logWarning("nobody listens");
    qm::logProgressEnd();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[WARN] nobody listens\n");
    qm::subscribeLog(kHost, record);
    EXPECT_TRUE(takeReceived().empty());
    EXPECT_EQ(deliveredBy([] { qm::logWarning("heard again"); }).size(), 1u);
}

TEST_F(LogAfterFlush, ANullCallbackIsNeverStored) {
    static int ctx;
    qm::subscribeLog(&ctx, nullptr);
    EXPECT_EQ(deliveredBy([] { qm::logInfo("only the host"); }).size(), 1u);
}

// A callback may log and unsubscribe itself: it runs outside the log's lock, and unsubscribing
// does not wait for the call it is made from.
TEST_F(LogAfterFlush, CallbacksMayLogAndUnsubscribe) {
    static int ctx;
    qm::subscribeLog(&ctx, [](void* self, LogType, const char* text) {
        qm::unsubscribeLog(self);
        qm::logInfo("echo of %s", text);
    });
    std::vector<std::string> texts;
    for (const Received& r : deliveredBy([] { qm::logInfo("ping"); })) texts.push_back(r.text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"echo of ping", "ping"}));
    EXPECT_EQ(deliveredBy([] { qm::logInfo("pong"); }).size(), 1u);
}

TEST_F(LogAfterFlush, ThreadsLogConcurrently) {
    constexpr int kThreads = 4, kMessages = 200;
    std::vector<std::thread> threads;
    const auto delivered = deliveredBy([&] {
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kMessages; ++i) qm::logInfo("thread %d message %d", t, i);
            });
        for (std::thread& thread : threads) thread.join();
    });
    EXPECT_EQ(delivered.size(), size_t(kThreads * kMessages));
}

// ---- unsubscribing while messages are underway ----

// A host context that records whether its callback was still running.
struct SlowHost {
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
};

void slowCallback(void* ctx, LogType, const char* text) {
    if (std::string(text) != "slow") return;
    auto* host = static_cast<SlowHost*>(ctx);
    host->entered = true;
    std::this_thread::sleep_for(100ms);
    host->finished = true;
}

// The host frees its context right after unsubscribing: no call may still be running on it.
TEST_F(LogAfterFlush, UnsubscribeReturnsOnlyAfterARunningCallbackEnds) {
    auto* slow = new SlowHost;
    qm::subscribeLog(slow, slowCallback);
    std::thread logger([] { qm::logInfo("slow"); });
    while (!slow->entered) std::this_thread::yield();
    qm::unsubscribeLog(slow);
    EXPECT_TRUE(slow->finished);
    delete slow;
    logger.join();
    EXPECT_EQ(takeReceived().size(), 1u);  // the main host heard the message too
}

// A gate that one callback waits at until the test opens it (or a generous time has passed, so
// a fault shows as a failure rather than a hang).
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;

    void waitInside() {
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait_for(lock, 5s, [&] { return open; });
    }
    void waitUntilReached() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 5s, [&] { return reached; });
    }
    void openUp() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

Gate gate;
std::atomic<int> lateCalls{0};

// A message is underway (its first callback holds it at the gate) when a later subscriber of the
// same message unsubscribes: that subscriber must not be called after unsubscribeLog returned.
TEST_F(LogAfterFlush, AMessageUnderwaySkipsAContextUnsubscribedMeanwhile) {
    using Table = qm::ds::HashMap<void*, qm::LogCallback>;
    static char contexts[64];
    auto bucketOf = [](void* ctx) { return Table::keyHash(ctx) & 0xff; };
    char* first = std::min_element(std::begin(contexts), std::end(contexts),
                                   [&](char& a, char& b) { return bucketOf(&a) < bucketOf(&b); });
    char* later = std::max_element(std::begin(contexts), std::end(contexts),
                                   [&](char& a, char& b) { return bucketOf(&a) < bucketOf(&b); });
    ASSERT_LT(bucketOf(first), bucketOf(later));

    qm::subscribeLog(first, [](void*, LogType, const char* text) {
        if (std::string(text) == "gated") gate.waitInside();
    });
    qm::subscribeLog(later, [](void*, LogType, const char*) { ++lateCalls; });
    std::thread logger([] { qm::logInfo("gated"); });
    gate.waitUntilReached();
    qm::unsubscribeLog(later);
    gate.openUp();
    logger.join();
    qm::unsubscribeLog(first);
    EXPECT_EQ(lateCalls, 0);
    takeReceived();
}

// Two threads are inside the callback of one context at once, and each unsubscribes it: neither
// may wait for the other.
TEST_F(LogAfterFlush, CallbacksOfOneContextMayUnsubscribeItConcurrently) {
    static std::mutex mutex;
    static std::condition_variable changed;
    static int inside = 0;
    static int ctx;
    qm::subscribeLog(&ctx, [](void* self, LogType, const char*) {
        {
            std::unique_lock lock(mutex);
            ++inside;
            changed.notify_all();
            changed.wait_for(lock, 5s, [] { return inside == 2; });
        }
        qm::unsubscribeLog(self);
    });
    auto finished = std::async(std::launch::async, [] {
        std::thread one([] { qm::logInfo("one"); });
        std::thread two([] { qm::logInfo("two"); });
        one.join();
        two.join();
    });
    ASSERT_EQ(finished.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(inside, 2);
    EXPECT_EQ(takeReceived().size(), 2u);
}

// ---- progress counters ----

std::vector<std::string> progressTexts(const std::vector<Received>& delivered) {
    std::vector<std::string> texts;
    for (const Received& r : delivered) {
        EXPECT_EQ(r.type, LogType::Progress);
        texts.push_back(r.text);
    }
    return texts;
}

TEST_F(LogAfterFlush, SmallRunsReportOnceAndInactiveRunsNever) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(progressTexts(deliveredBy([] {
                  qm::LogProgress progress("five", 5, 0, false);
                  for (int i = 0; i < 5; ++i) progress.step(-1);
              })),
              (Texts{"0|five", "1|"}));
    EXPECT_TRUE(deliveredBy([] {
                    qm::LogProgress empty("none", 0, 0, false);
                    empty.start();
                    empty.step(-1);
                    empty.end();
                    qm::LogProgress quiet("quiet", 100, 100, false);
                    quiet.start();
                    for (int i = 0; i < 100; ++i) quiet.step(-1);
                }).empty());
}

TEST_F(LogAfterFlush, StepsBackwardsAreIgnoredAndTheEndIsSentOnce) {
    using Texts = std::vector<std::string>;
    const Texts texts = progressTexts(deliveredBy([] {
        qm::LogProgress progress("jump", 1000, 0, true);  // started: start() sends nothing
        EXPECT_EQ(progress.stepSize(), 100u);
        progress.start();
        progress.step(800);  // reports 0.8, position 801
        progress.step(5);    // earlier: nothing changes
        progress.step(-1);   // 801: no report
        progress.step(1000);
        const qm::LogProgress copy = progress;
        progress.end();
        progress.end();
    }));
    EXPECT_EQ(texts, (Texts{"0.8|jump", "1|jump", "1|"}));
}

TEST_F(LogAfterFlush, CaptionsAreNotFormatDirectives) {
    const auto texts = progressTexts(deliveredBy([] {
        qm::LogProgress progress("100% %s done", 3, 0, false);
        progress.step(-1);
    }));
    EXPECT_EQ(texts, (std::vector<std::string>{"0|100% %s done", "1|"}));
}

// Several workers step one run: every multiple of the step size is reported exactly once.
TEST_F(LogAfterFlush, WorkersMayStepOneRunTogether) {
    constexpr qm::uint64 kTotal = 100000;
    constexpr int kWorkers = 4;
    const std::vector<Received> delivered = deliveredBy([] {
        qm::LogProgress progress("shared", kTotal, 0, true);
        ASSERT_EQ(progress.stepSize(), 100u);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back([&progress] {
                for (qm::uint64 i = 0; i < kTotal / kWorkers; ++i) progress.step(-1);
            });
        for (std::thread& worker : workers) worker.join();
    });
    std::vector<std::string> texts = progressTexts(delivered);
    std::vector<std::string> expected = {"1|"};
    for (qm::uint64 position = 0; position < kTotal; position += 100)
        expected.push_back(
            (qm::String::format(double(position) / double(kTotal)) + "|shared").buf());
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

// Positions beyond the 32-bit range count like any other; at the largest 64-bit index the
// position stops instead of wrapping to a negative one.
TEST_F(LogAfterFlush, PositionsUseTheWholeSixtyFourBitRange) {
    using Texts = std::vector<std::string>;
    const Texts texts = progressTexts(deliveredBy([] {
        qm::LogProgress progress("far", 16'000'000'000'000'000'000ull, 0, true);
        ASSERT_EQ(progress.stepSize(), 16u);
        progress.step(8'000'000'000'000'000'000);
        progress.step(INT64_MAX);
        progress.step(-1);
        progress.step(-1);
    }));
    EXPECT_EQ(texts, (Texts{"0.5|far", "1|"}));
}

}  // namespace
