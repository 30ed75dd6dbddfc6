// Floating-point traps with the developer switches on, in a child process: a trapped division
// ends it with SIGFPE.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "core/engine/floating_point.h"

namespace {

volatile double zero = 0.0;

TEST(FpTrapsInDeveloperMode, DivisionByZeroEndsTheProcessWithSigfpe) {
    for (const bool traps : {true, false}) {
        SCOPED_TRACE(traps ? "VESSA_DEV=1 VESSA_A=1" : "VESSA_DEV=1 only");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("VESSA_DEV", "1", 1);
            ::setenv("VESSA_A", traps ? "1" : "0", 1);
            std::signal(SIGFPE, SIG_DFL);  // a sanitizer's handler would exit instead
            qm::vessa::enableFpTraps();
            volatile double result = 1.0 / zero;
            ::_exit(result > 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (traps) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGFPE);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

}  // namespace
