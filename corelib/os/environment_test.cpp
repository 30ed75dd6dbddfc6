/*
 * Checks reading, writing, removing and listing environment variables, together with the error
 * record and the messages that go with them. The tests change the real process environment, so
 * those that touch kName or PATH first open an EnvScope to fix the starting value.
 */
#include "corelib/os/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "corelib/os/last_error.h"
#include "corelib/testing/os_test_support.h"
#include "corelib/test_support.h"

namespace {

using namespace qm::os;
using qm::testing::consoleOutputOf;
using qm::testing::EnvScope;

constexpr const char* kName = "VESSA_TEST_ENV_A";

bool listed(const std::string& entry) {
    for (const qm::String& e : env())
        if (e == entry.c_str()) return true;
    return false;
}

bool listsName(const std::string& name) {
    // The '=' is part of the prefix, so a longer name that merely begins with this one does not
    // match.
    for (const qm::String& e : env())
        if (e.startsWith((name + "=").c_str())) return true;
    return false;
}

TEST(Environment, ReadsNothingForEmptyOrUnsetNames) {
    EnvScope clean(kName, std::nullopt);
    EXPECT_EQ(consoleOutputOf([] {
                  EXPECT_TRUE(getEnv("").isEmpty());
                  EXPECT_TRUE(getEnv(kName).isEmpty());
              }),
              "");
    // An unset variable is not an error: nothing is printed and the record stays clear.
    EXPECT_EQ(currentErrorCode(), 0);
    EXPECT_EQ(setEnv("", "x", true), -1);
    EXPECT_EQ(unsetEnv(""), -1);
}

TEST(Environment, SetKeepsOrOverwrites) {
    EnvScope clean(kName, std::nullopt);
    EXPECT_EQ(setEnv(kName, "x", false), 0);
    EXPECT_EQ(getEnv(kName), "x");
    // 0 does not mean that the value was written: without overwrite, the existing "x" stays and
    // the call still succeeds.
    EXPECT_EQ(setEnv(kName, "y", false), 0);
    EXPECT_EQ(getEnv(kName), "x");
    EXPECT_EQ(setEnv(kName, "y", true), 0);
    EXPECT_EQ(getEnv(kName), "y");
    EXPECT_TRUE(listed(std::string(kName) + "=y"));

    EXPECT_EQ(setEnv(kName, "", true), 0);
    EXPECT_TRUE(getEnv(kName).isEmpty());
    // getEnv reads an empty variable like an unset one, so only the listing can show that it was
    // really removed.
    EXPECT_FALSE(listsName(kName));
}

TEST(Environment, RefusedWriteIsRecorded) {
    // The name is not empty, so it gets as far as setenv, which refuses a name containing '='.
    EXPECT_EQ(setEnv("BAD=NAME", "x", true), -1);
    EXPECT_EQ(currentErrorCaller(), "setEnv");
    EXPECT_EQ(currentErrorCode(), EINVAL);
}

TEST(Environment, PutEnvAssignments) {
    EnvScope clean(kName, std::nullopt);
    // The split is at the first '=', so later ones belong to the value.
    EXPECT_EQ(putEnv((std::string(kName) + "=b=c").c_str()), 0);
    EXPECT_EQ(getEnv(kName), "b=c");
    EXPECT_EQ(putEnv((std::string(kName) + "=").c_str()), 0);
    EXPECT_FALSE(listsName(kName));

    // The first has no '=' and the second has no name before it.
    for (const char* bad : {"VESSA_TEST_ENV_A", "=x"}) {
        EXPECT_EQ(consoleOutputOf([&] { EXPECT_EQ(putEnv(bad), -1); }),
                  qm::testing::printedLine(qm::LogType::Error,
                                           std::string("Expected 'name=value' input for putEnv, "
                                                       "got '") +
                                               bad + "'."));
    }
}

TEST(Environment, SearchPath) {
    EnvScope keep("PATH", "/a:/b");
    EXPECT_EQ(getPath(), "/a:/b");
    EXPECT_EQ(setPath("/c"), 0);
    EXPECT_EQ(getPath(), "/c");
}

}  // namespace
