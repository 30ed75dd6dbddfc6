// The developer log with its switch on. The switch is read once per process, so this program
// sets it before anything can read it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace {

TEST(DeveloperLog, WritesToTheLogWhenSwitchedOn) {
    setenv("VESSA_LOG_DEV", "1", 1);
    EXPECT_TRUE(qm::vessa::logDevEnabled());
    setenv("VESSA_LOG_DEV", "0", 1);  // read once: later changes do not count
    EXPECT_TRUE(qm::vessa::logDevEnabled());

    ::testing::internal::CaptureStdout();
    qm::vessa::logDevInfo("---> %s", "Mesh::subdivide");
    qm::vessa::logDevWarning("SetThreadGroupAffinity failed");
    qm::vessa::logDevError("vQuads.create(%llu) failed.", 12ull);
    qm::vessa::logDevInfoTs("Update geometry.");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::regex expected(
        "\\[INFO\\] ---> Mesh::subdivide\n"
        "\\[WARN\\] SetThreadGroupAffinity failed\n"
        "\\[ERROR\\] vQuads.create\\(12\\) failed.\n"
        "\\[INFO\\] \\[\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\] Update geometry.\n");
    EXPECT_TRUE(std::regex_match(printed, expected)) << printed;
}

}  // namespace
