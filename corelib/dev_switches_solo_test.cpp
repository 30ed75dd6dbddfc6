// The developer switches are read once per process, so every case runs in a child process of
// its own that sets the environment before anything reads a switch. This program itself never
// reads one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "corelib/dev_switches.h"

namespace {

struct SwitchCase {
    const char* dev;  // null: the variable is not set
    const char* a;
    const char* o;
    bool devMode, modeA, modeO;
};

void setOrUnset(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

int bits(bool devMode, bool modeA, bool modeO) {
    return (devMode ? 1 : 0) | (modeA ? 2 : 0) | (modeO ? 4 : 0);
}

// The child's exit code: the three switches as bits, or 8 when threads reading them at once, or
// a later change of the environment, saw other values than the first reader.
[[noreturn]] void readSwitchesAndExit(const SwitchCase& c) {
    setOrUnset("VESSA_DEV", c.dev);
    setOrUnset("VESSA_A", c.a);
    setOrUnset("VESSA_O", c.o);
    std::vector<int> seen(8);
    std::vector<std::thread> readers;
    for (int& slot : seen)
        readers.emplace_back([&slot] {
            slot = bits(qm::vessa::isDevMode(), qm::vessa::isDevModeA(), qm::vessa::isDevModeO());
        });
    for (std::thread& reader : readers) reader.join();
    for (const char* name : {"VESSA_DEV", "VESSA_A", "VESSA_O"}) ::setenv(name, "1", 1);
    const int kept = bits(qm::vessa::isDevMode(), qm::vessa::isDevModeA(), qm::vessa::isDevModeO());
    for (int value : seen)
        if (value != kept) ::_exit(8);
    ::_exit(kept);
}

TEST(DeveloperSwitches, EachCaseReadOnceInAProcessOfItsOwn) {
    const SwitchCase cases[] = {
        {nullptr, nullptr, nullptr, false, false, false},
        {"1", nullptr, nullptr, true, false, false},
        {nullptr, "1", "1", false, false, false},  // the refinements need developer mode
        {"0", "1", "1", false, false, false},
        {"1", "1", nullptr, true, true, false},
        {"1", nullptr, "1", true, false, true},
        {"1", "1", "1", true, true, true},
        {"true", "1", nullptr, false, false, false},  // only "1" switches on
        {"1", "yes", "01", true, false, false},
        {" 1", nullptr, nullptr, false, false, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "VESSA_DEV=" << (c.dev ? c.dev : "(unset)")
                                          << " VESSA_A=" << (c.a ? c.a : "(unset)")
                                          << " VESSA_O=" << (c.o ? c.o : "(unset)"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) readSwitchesAndExit(c);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), bits(c.devMode, c.modeA, c.modeO));
    }
}

// The sampler's seed: a decimal number, else the product's 0; the first read is kept.
TEST(DeveloperSwitches, TheSamplerSeedIsADecimalNumberReadOnce) {
    const struct {
        const char* text;  // null: the variable is not set
        qm::uint64 seed;
    } cases[] = {
        {nullptr, 0},
        {"42", 42},
        {"0", 0},
        {"18446744073709551615", ~qm::uint64(0)},
        {"18446744073709551616", 0},
        {"-3", 0},
        {"+3", 0},
        {" 3", 0},
        {"3x", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setOrUnset("VESSA_SEED", c.text);
            const qm::uint64 first = qm::vessa::samplerSeed();
            ::setenv("VESSA_SEED", "7", 1);
            ::_exit(first == c.seed && qm::vessa::samplerSeed() == first ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
