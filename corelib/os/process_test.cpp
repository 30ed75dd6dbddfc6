#include "corelib/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "corelib/os/environment.h"
#include "corelib/os/last_error.h"
#include "corelib/testing/os_test_support.h"

namespace {

using namespace qm::os;
using qm::String;
using qm::StringVector;

class Process : public qm::testing::TempTree {
protected:
    // Waits for a detached child to finish the line it writes. The bound only keeps a broken
    // start from hanging the run: a loaded machine under a sanitizer may take many seconds.
    std::string awaitFile(const std::string& path) const {
        std::string text;
        eventually(
            [&] { return present(path) && !(text = read(path)).empty() && text.back() == '\n'; });
        return text;
    }

    // Polls `condition` until it holds or two minutes have passed; whether it held.
    template <typename Condition>
    static bool eventually(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Runs `exe` with its standard output going to a file, and returns what it printed.
    std::string outputOf(const String& exe, const StringVector& args, const StringVector& env) {
        const std::string file = at("stdout.txt");
        const int saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::fflush(stdout);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        const qm::int64 rc = execV(exe, args, true, env);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        EXPECT_EQ(rc, 0);
        return read(file);
    }
};

TEST_F(Process, WaitingGivesTheExitCode) {
    EXPECT_EQ(execV("/bin/sh", {"-c", "exit 3"}, true, {}), 3);
    EXPECT_EQ(currentErrorCaller(), "execV");
    EXPECT_EQ(currentErrorCode(), 0);
    EXPECT_EQ(execV("/bin/sh", {"-c", "exit 0"}, true, {}), 0);
    EXPECT_EQ(execV("/bin/sh", {"-c", "kill -TERM $$"}, true, {}), 128 + SIGTERM);
}

TEST_F(Process, ArgumentsArriveOneByOne) {
    const std::string out = at("args.txt");
    const qm::int64 rc = execV(
        "/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out.c_str(), "-a", "b c", "", "'q'"},
        true, {});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read(out), "-a|b c||'q'|");
}

TEST_F(Process, ChildSeesOnlyTheGivenEnvironment) {
    qm::testing::EnvScope inherited("VESSA_TEST_INHERITED", "1");
    EXPECT_EQ(outputOf("/usr/bin/env", {},
                       {"A=1", "QT_PLUGIN_PATH=x", "qt_style=y", "Qt_x=z", "QTX=2", "B=a b"}),
              "A=1\nQTX=2\nB=a b\n");
    EXPECT_EQ(outputOf("/usr/bin/env", {}, {}), "");
}

TEST_F(Process, MissingProgramGivesTheErrorCode) {
    EXPECT_EQ(execV(at("no-such-program").c_str(), {}, true, {}), ENOENT);
    EXPECT_EQ(currentErrorCaller(), "execV");
    EXPECT_EQ(currentErrorCode(), ENOENT);
    EXPECT_EQ(execV(at("no-such-program").c_str(), {}, false, {}), ENOENT);
    // The search path is not consulted for the program.
    EXPECT_EQ(execV("sh", {"-c", "exit 0"}, true, {"PATH=/bin:/usr/bin"}), ENOENT);
}

// The child is this process's own (no intermediate copy of the host starts it), and once it ends
// it is reaped without anyone waiting for it: no zombie stays behind.
TEST_F(Process, WithoutWaitingTheChildIsStartedDirectlyAndReaped) {
    const std::string marker = at("ran.txt");
    EXPECT_EQ(
        execV("/bin/sh", {"-c", "sleep 0.2; echo $$ $PPID > \"$0\"", marker.c_str()}, false, {}),
        0);
    const std::string line = awaitFile(marker);
    long child = 0, parent = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld", &child, &parent), 2) << line;
    EXPECT_EQ(parent, long(::getpid()));
    const std::string entry = "/proc/" + std::to_string(child);
    EXPECT_TRUE(eventually([&] { return !present(entry); })) << "still listed: " << entry;
}

// Detached starts from several threads at once: each start hands its request to its own thread
// and back without touching another's.
TEST_F(Process, ConcurrentDetachedStarts) {
    constexpr int threads = 4, startsPerThread = 3;
    std::vector<std::thread> starters;
    for (int t = 0; t < threads; ++t) {
        starters.emplace_back([this, t] {
            for (int i = 0; i < startsPerThread; ++i) {
                const std::string marker = at(std::to_string(t) + "-" + std::to_string(i));
                EXPECT_EQ(execV("/bin/sh", {"-c", "echo ok > \"$0\"", marker.c_str()}, false, {}),
                          0);
            }
        });
    }
    for (std::thread& starter : starters) starter.join();
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < startsPerThread; ++i)
            EXPECT_EQ(awaitFile(at(std::to_string(t) + "-" + std::to_string(i))), "ok\n");
}

class OpenPath : public Process {
protected:
    void SetUp() override {
        Process::SetUp();
        // A stand-in for the desktop's opener that records its arguments.
        const std::string opener =
            write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + at("opened.txt") +
                                      "\"\nprintf '\\n' >> \"" + at("opened.txt") + "\"\n");
        ::chmod(opener.c_str(), 0755);
    }
};

TEST_F(OpenPath, HandsThePathOverAsOneArgument) {
    qm::testing::EnvScope path("PATH", at("bin"));
    const std::pair<const char*, const char*> cases[] = {
        {"file://C:\\help\\nodehelp.html", "file://C:/help/nodehelp.html|"},
        {" /a//b c.html ", "/a/b c.html|"},
        {"-rf", "./-rf|"},
        {"a;b $(x)", "a;b $(x)|"},
    };
    for (const auto& [input, expected] : cases) {
        std::remove(at("opened.txt").c_str());
        String error = "stale";
        EXPECT_TRUE(openPath(input, error)) << input;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(awaitFile(at("opened.txt")), std::string(expected) + "\n");
    }
}

TEST_F(OpenPath, SearchSkipsEntriesThatCannotRun) {
    // A folder and a file without execute permission of the opener's name come first.
    makeDir("folder/xdg-open");
    write("plain/xdg-open", "#!/bin/sh\nexit 0\n");
    qm::testing::EnvScope path("PATH", at("folder") + "::" + at("plain") + ":" + at("bin"));
    String error;
    EXPECT_TRUE(openPath("/x.html", error)) << error.buf();
    EXPECT_EQ(awaitFile(at("opened.txt")), "/x.html|\n");
}

TEST_F(OpenPath, MissingOpenerFails) {
    qm::testing::EnvScope path("PATH", at("empty"));
    String error;
    EXPECT_FALSE(openPath("/x.html", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(currentErrorCaller(), "openPath");
    EXPECT_EQ(currentErrorCode(), ENOENT);
    EXPECT_FALSE(openPath("", error));
}

TEST(MachineName, IsNeverEmpty) {
    const String name = machineName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(currentErrorCaller(), "machineName");
}

}  // namespace
