/*
 * Checks the observer list's storage growth, ordering, re-entry, exceptions and locking. Recorder
 * instances write what they are told into one shared log, so comparing it with an expected vector
 * shows both which observers were called and in what order. The re-entry and locking tests bring
 * in further threads, because a recursive mutex does not block the thread that already holds it.
 * The last test notifies through one list from eight threads, with observers that detect
 * overlapping calls.
 */
#include "core/engine/observer_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qm::vessa {
namespace {

using namespace std::chrono_literals;

// Writes down what it is told, as "name:slot:pass[:text]"; `onProgressDo` runs inside onProgress.
class Recorder final : public VessaObserver {
public:
    Recorder(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}

    void onStart(String pass) override { note("start", pass); }
    void onStatus(String pass, String status) override { note("status", pass, status); }
    void onError(String pass, String message) override { note("error", pass, message); }
    void onProgress(String pass, vessa_sdk::Progress progress) override {
        // The line is written before onProgressDo runs, so the log shows the outer call ahead of
        // whatever the callback triggers, and keeps it when the callback throws.
        note("progress", pass, progress.toString());
        if (onProgressDo) onProgressDo();
    }
    void onImage(String pass, vessa_sdk::Image) override { note("image", pass); }
    void onStopRequest(String pass) override { note("stop", pass); }
    void onAbortRequest(String pass) override { note("abort", pass); }
    void onEnd(String pass) override { note("end", pass); }
    void doEvents() override { note("events", String()); }

    std::function<void()> onProgressDo;

private:
    void note(const char* slot, const String& pass, const String& text = String()) {
        std::string line = m_name + ":" + slot + ":" + pass.buf();
        if (!text.isEmpty()) line = line + ":" + text.buf();
        m_log->push_back(line);
    }

    std::vector<std::string>* m_log;
    std::string m_name;
};

// Only the pointer is captured, so `pass` must outlive the returned call; string literals do. A
// Recorder logs the 0.5 as "50%".
ObserverSystem::Call progressOf(const char* pass) {
    return [pass](VessaObserver* observer) {
        observer->onProgress(pass, vessa_sdk::Progress("Pendra", 0.5));
    };
}

class ObserverSystemTest : public ::testing::Test {
protected:
    // Declared first because the recorders take its address and must not outlive it.
    std::vector<std::string> m_log;
    Recorder m_a{&m_log, "a"};
    Recorder m_b{&m_log, "b"};
    Recorder m_c{&m_log, "c"};
    ObserverSystem m_list;
};

TEST_F(ObserverSystemTest, CapacityDoublesFromTwo) {
    // Sized before the first subscription: the list keeps raw addresses, which a growing vector
    // would move.
    std::vector<Recorder> observers(9, Recorder(&m_log, "o"));
    // The third subscription finds 2 of 2 places taken and doubles to 4; the ninth finds 8 of 8
    // and doubles to 16.
    const uint64 expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (std::size_t i = 0; i < observers.size(); ++i) {
        m_list.subscribe(&observers[i]);
        EXPECT_EQ(m_list.count(), i + 1);
        EXPECT_EQ(m_list.capacity(), expected[i]) << "after subscription " << i + 1;
    }
    m_list.unsubscribe(&observers[0]);
    EXPECT_EQ(m_list.capacity(), 16u);  // never shrunk
    m_list.clear();
    EXPECT_EQ(m_list.count(), 0u);
    EXPECT_EQ(m_list.capacity(), 0u);
    m_list.notify(progressOf("beauty"));
    EXPECT_TRUE(m_log.empty());
    m_list.subscribe(&m_a);
    EXPECT_EQ(m_list.capacity(), 2u);
}

TEST_F(ObserverSystemTest, DuplicatesAndNullAreIgnored) {
    m_list.subscribe(&m_a);
    m_list.subscribe(&m_b);
    m_list.subscribe(&m_a);
    m_list.subscribe(nullptr);
    EXPECT_EQ(m_list.count(), 2u);
    m_list.unsubscribe(&m_c);
    m_list.unsubscribe(nullptr);
    EXPECT_EQ(m_list.count(), 2u);
    m_list.unsubscribe(&m_a);  // once is enough
    EXPECT_EQ(m_list.count(), 1u);
    m_list.notifyError("beauty", "message");
    EXPECT_EQ(m_log, (std::vector<std::string>{"b:error:beauty:message"}));
}

// The order b, a, c differs from the order of the names and of the recorders' addresses, so a list
// sorted by either would fail.
TEST_F(ObserverSystemTest, NotifiesInSubscriptionOrder) {
    m_list.subscribe(&m_b);
    m_list.subscribe(&m_a);
    m_list.subscribe(&m_c);
    m_list.notifyError("beauty", "message");
    m_list.notify([](VessaObserver* observer) { observer->onEnd("albedo"); });
    EXPECT_EQ(m_log, (std::vector<std::string>{"b:error:beauty:message", "a:error:beauty:message",
                                               "c:error:beauty:message", "b:end:albedo",
                                               "a:end:albedo", "c:end:albedo"}));
}

// Whether another thread gets the list's lock (subscribing `observer`) within ten seconds: long
// enough for a thread to start on two busy processors.
bool lockIsFree(ObserverSystem& list, VessaObserver* observer) {
    // Another thread has to try: on this one the recursive mutex would let subscribe through even
    // if a notification had left it locked. As a side effect `observer` joins the list.
    auto other = std::async(std::launch::async, [&] { list.subscribe(observer); });
    return other.wait_for(10s) == std::future_status::ready;
}

TEST_F(ObserverSystemTest, FailedNotificationsLeaveTheListUsable) {
    // With nobody to call, an empty call is never made.
    EXPECT_NO_THROW(m_list.notify(ObserverSystem::Call()));

    m_list.subscribe(&m_a);
    EXPECT_THROW(m_list.notify(ObserverSystem::Call()), std::bad_function_call);
    EXPECT_TRUE(lockIsFree(m_list, &m_b));

    // The first observer throws: the second is not called.
    m_a.onProgressDo = [] { throw std::runtime_error("host failed"); };
    // Observer a logs its line and then throws, so the log holds that one line and nothing from b.
    EXPECT_THROW(m_list.notify(progressOf("beauty")), std::runtime_error);
    EXPECT_EQ(m_log, (std::vector<std::string>{"a:progress:beauty:Pendra: 50%"}));
    EXPECT_TRUE(lockIsFree(m_list, &m_c));

    m_a.onProgressDo = nullptr;
    m_log.clear();
    m_list.notifyError("beauty", "again");
    EXPECT_EQ(m_log, (std::vector<std::string>{"a:error:beauty:again", "b:error:beauty:again",
                                               "c:error:beauty:again"}));
}

// A host that stops the render from its progress callback comes back into the list on the
// notifying thread: that must not wait for itself.
TEST_F(ObserverSystemTest, TheNotifyingThreadMayComeBack) {
    m_list.subscribe(&m_a);
    m_list.subscribe(&m_b);
    bool once = true;
    // `once` guards against later progress calls: the albedo notification at the end reaches a
    // again and must not change the list a second time.
    m_a.onProgressDo = [&] {
        if (!once) return;
        once = false;
        m_list.unsubscribe(&m_b);
        m_list.subscribe(&m_c);
        m_list.notify([](VessaObserver* observer) { observer->onStopRequest("beauty"); });
    };
    auto notifying = std::async(std::launch::async, [&] { m_list.notify(progressOf("beauty")); });
    ASSERT_EQ(notifying.wait_for(10s), std::future_status::ready) << "the list waits for itself";
    // get rethrows anything the notifying thread threw, and after it the log can be read without a
    // race.
    notifying.get();
    // The inner notification sees the change; the outer one goes on with b, and c waits for the
    // next notification.
    EXPECT_EQ(m_log, (std::vector<std::string>{"a:progress:beauty:Pendra: 50%", "a:stop:beauty",
                                               "c:stop:beauty", "b:progress:beauty:Pendra: 50%"}));
    m_log.clear();
    m_list.notify(progressOf("albedo"));
    EXPECT_EQ(m_log, (std::vector<std::string>{"a:progress:albedo:Pendra: 50%",
                                               "c:progress:albedo:Pendra: 50%"}));
}

TEST_F(ObserverSystemTest, OtherThreadsWaitForARunningNotification) {
    m_list.subscribe(&m_a);
    // Lives outside the callback because the destructor of a future from std::async waits for its
    // task. Destroyed inside the callback, it would wait for a subscription that itself waits for
    // this notification's lock.
    std::future<void> other;
    bool waited = false;
    m_a.onProgressDo = [&] {
        other = std::async(std::launch::async, [&] { m_list.subscribe(&m_b); });
        waited = other.wait_for(100ms) == std::future_status::timeout;
    };
    m_list.notify(progressOf("beauty"));
    // The subscription can finish only after notify has released the lock; get waits for it, so
    // count sees both observers.
    other.get();
    EXPECT_TRUE(waited);
    EXPECT_EQ(m_list.count(), 2u);
}

// Observers counting how many calls are inside them at once.
class Overlaps : public VessaObserver {
public:
    void onStart(String) override {}
    void onStatus(String, String) override {}
    void onError(String, String) override {}
    void onProgress(String, vessa_sdk::Progress) override {
        // fetch_add returns the value from before, so anything but 0 means another call is already
        // inside this observer.
        if (m_inside.fetch_add(1) != 0) m_overlaps.fetch_add(1);
        // Gives other threads a chance to enter while m_inside is still raised, which makes an
        // overlap easier to catch.
        std::this_thread::yield();
        m_inside.fetch_sub(1);
        m_calls.fetch_add(1);
    }
    void onImage(String, vessa_sdk::Image) override {}
    void onStopRequest(String) override {}
    void onAbortRequest(String) override {}
    void onEnd(String) override {}
    void doEvents() override {}

    int overlaps() const { return m_overlaps.load(); }
    int calls() const { return m_calls.load(); }

private:
    std::atomic<int> m_inside{0}, m_overlaps{0}, m_calls{0};
};

TEST(ObserverSystemConcurrency, NotificationsThroughOneListNeverOverlap) {
    ObserverSystem list;
    Overlaps first, second, late;
    list.subscribe(&first);
    list.subscribe(&second);
    constexpr int kThreads = 8, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&list, &late, t] {
            for (int i = 0; i < kRounds; ++i) {
                list.notify(progressOf("beauty"));
                // One thread keeps changing the list while the others notify.
                if (t == 0) i % 2 ? list.unsubscribe(&late) : list.subscribe(&late);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(first.overlaps(), 0);
    EXPECT_EQ(second.overlaps(), 0);
    EXPECT_EQ(late.overlaps(), 0);
    // Both stay subscribed throughout, so each gets 8 * 2000 = 16000 calls. The count for `late`
    // depends on how the threads interleave and is not compared.
    EXPECT_EQ(first.calls(), kThreads * kRounds);
    EXPECT_EQ(second.calls(), kThreads * kRounds);
}

}  // namespace
}  // namespace qm::vessa
