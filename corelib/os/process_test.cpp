#include "corelib/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "corelib/os/environment.h"
#include "corelib/os/last_error.h"
#include "corelib/os/os_test_support.h"

namespace {

using namespace qm::os;
using qm::String;
using qm::StringVector;

class Process : public qm::testing::TempTree {
protected:
    // Waits (up to about five seconds) for a detached child to finish the line it writes.
    std::string awaitFile(const std::string& path) const {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            if (present(path) && !(text = read(path)).empty() && text.back() == '\n') break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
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

TEST_F(Process, WithoutWaitingNoChildIsLeftBehind) {
    const std::string marker = at("ran.txt");
    EXPECT_EQ(execV("/bin/sh", {"-c", "sleep 0.2; echo done > \"$0\"", marker.c_str()}, false, {}),
              0);
    // The child was handed over to the system: this process has no child to reap, and none
    // turns into a zombie when it ends.
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(awaitFile(marker), "done\n");
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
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
