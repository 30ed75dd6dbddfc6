// The developer log with its switch on. The switch is read once per process, so this program
// sets it before anything can read it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include <unistd.h>

#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "corelib/os/environment.h"

namespace {

// Whether the environment layer's lock was held while the switch was read: a writer through
// that layer, started from inside the read, could not finish meanwhile.
bool switchReadUnderLock = false;
std::atomic<bool> probeWritten{false};
std::thread probeWriter;

void probeEnvironmentLock() {
    probeWriter = std::thread([] {
        qm::os::setEnv("VESSA_LOG_DEV_PROBE", "1", true);
        probeWritten = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!probeWritten && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    switchReadUnderLock = !probeWritten;
}

}  // namespace

// This program's own getenv stands in for the C library's for every caller in it, so the test
// sees when and how the switch is read. It looks the name up in `environ` as the C library does.
extern "C" char* getenv(const char* name) noexcept {
    const size_t length = std::strlen(name);
    if (std::strcmp(name, "VESSA_LOG_DEV") == 0) probeEnvironmentLock();
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

namespace {

TEST(DeveloperLog, WritesToTheLogWhenSwitchedOn) {
    setenv("VESSA_LOG_DEV", "1", 1);
    EXPECT_TRUE(qm::vessa::logDevEnabled());
    ASSERT_TRUE(probeWriter.joinable());
    probeWriter.join();
    EXPECT_TRUE(switchReadUnderLock);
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
