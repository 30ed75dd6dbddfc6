/*
 * Tests name shortening, naming outside developer mode, and the lowering of thread priority.
 * Priorities are changed on short-lived threads or in a forked child, so the test process keeps
 * its own nice value for the tests that follow.
 */
#include "corelib/thread_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>
#include <thread>

#include "corelib/dev_switches.h"
#include "corelib/test_support.h"
#include "corelib/thread.h"

namespace {

struct NameCase {
    const char* name;
    size_t length;
};

TEST(ThreadNames, ShortenedTo15BytesAtACharacterBoundary) {
    // The last two names would be cut inside a character at byte 15. Seven two-byte characters end
    // at 14; after the 7 bytes of "render ", two three-byte characters end at 13.
    const NameCase cases[] = {
        {"", 0},
        {"render", 6},
        {"exactly15bytes!", 15},
        {"Rendering thread 12", 15},
        {"\xce\xbd\xce\xae\xce\xbc\xce\xb1 \xce\xb1\xcf\x80\xcf\x8c\xce\xb4",
         15},  // a boundary at 15
        {"\xce\xbd\xce\xae\xce\xbc\xce\xb1\xce\xb1\xcf\x80\xcf\x8c\xce\xb4\xce\xb1", 14},
        {"render \xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 13},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(qm::vessa::threadNameLength(c.name), c.length) << c.name;
}

TEST(ThreadNames, OutsideDeveloperModeNothingIsNamed) {
    if (qm::vessa::isDevMode()) GTEST_SKIP() << "VESSA_DEV is 1 in this environment";
    qm::vessa::Thread worker;
    EXPECT_TRUE(worker.setDescription("no thread"));
    std::promise<void> named;
    // The thread waits on the future so that its handle stays valid until the name has been read.
    worker.thread = std::thread([future = named.get_future()]() mutable { future.wait(); });
    EXPECT_TRUE(worker.setDescription("render worker"));
    char name[16] = {};
    EXPECT_EQ(::pthread_getname_np(worker.thread.native_handle(), name, sizeof name), 0);
    EXPECT_STRNE(name, "render worker");
    named.set_value();
    worker.thread.join();
}

int niceOf(pid_t thread) {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, thread);
}

TEST(ThreadPriority, LowersTheCallingThreadFromTheProcessValue) {
    const int start = niceOf(::getpid());
    // From 9, a step of 10 just reaches 19, the weakest nice value. A higher start would be capped
    // and miss the expected sums.
    if (start > 9) GTEST_SKIP() << "the process already runs at nice " << start;
    std::thread([start] {
        const pid_t self = ::gettid();
        qm::vessa::setThreadPriorityBelowNormal();
        EXPECT_EQ(niceOf(self), start + 5);
        // The result is start + 10, not start + 15, because the step counts from the process's
        // value.
        qm::vessa::setThreadPriorityLowest();
        EXPECT_EQ(niceOf(self), start + 10);
        // New threads inherit the value of the thread that makes them.
        std::thread([start] { EXPECT_EQ(niceOf(::gettid()), start + 10); }).join();
    }).join();
    EXPECT_EQ(niceOf(::gettid()), start);
}

// Without privilege a lowered thread cannot be raised: the raise is refused quietly. A child
// process drops its privilege for this.
TEST(ThreadPriority, AnUnprivilegedRaiseChangesNothingAndIsNoError) {
    const int start = niceOf(::getpid());
    if (start > 9) GTEST_SKIP() << "the process already runs at nice " << start;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A failed expectation in the child would not reach the parent's test result, so the child
    // reports by exit code: 2 when privilege cannot be dropped, 3 to 5 for the checks below.
    if (child == 0) {
        const rlimit noRaise{0, 0};
        ::setrlimit(RLIMIT_NICE, &noRaise);
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // A thread other than the main one, whose value is the process's.
        int outcome = 0;
        std::thread([start, &outcome] {
            qm::vessa::setThreadPriorityLowest();
            if (niceOf(::gettid()) != start + 10) outcome = 3;
            // Going from start + 10 to start + 5 is a raise, so the value must stay and the log
            // must hold no error or warning.
            const std::string log =
                qm::testing::consoleOutputOf([] { qm::vessa::setThreadPriorityBelowNormal(); });
            if (niceOf(::gettid()) != start + 10) outcome = 4;
            if (log.find("[ERROR]") != std::string::npos || log.find("[WARN]") != std::string::npos)
                outcome = 5;
        }).join();
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
