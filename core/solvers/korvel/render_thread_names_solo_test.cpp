// Developer mode, which the switches turn on once per process: this program sets them before
// anything reads them. The render threads carry their names, the developer log the full ones,
// and a GPU context that does not start leaves the render to go on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <string>

#include "core/solvers/korvel/solver.h"
#include "core/testing/korvel_test_support.h"
#include "corelib/dev_switches.h"

namespace qm::vessa::korvel::cpu {
namespace {

// Runs before main, so before any switch is read.
const bool kDeveloperMode = [] {
    ::setenv("VESSA_DEV", "1", 1);
    ::setenv("VESSA_LOG_DEV", "1", 1);
    return true;
}();

using RenderThreadNames = vessa::testing::KorvelSolverFixture;

TEST_F(RenderThreadNames, EveryRenderThreadCarriesItsNameAndTheLogTheFullOne) {
    ASSERT_TRUE(kDeveloperMode && isDevMode());
    Solver& s = solver();
    bool prepared = false;
    const std::string log = logOf([&] { prepared = s.prepare(frame(8, 8, 12)); });
    ASSERT_TRUE(prepared) << log;
    ASSERT_EQ(s.renderThreads.workerCount(), 12u);
    for (uint32 i = 0; i < 12; ++i) {
        char name[16] = {};
        ASSERT_EQ(pthread_getname_np(s.renderThreads.record(i).thread.native_handle(), name,
                                     sizeof(name)),
                  0);
        // From index 10 on the names are cut to the system's 15 bytes.
        const std::string full = "Korvel Thread " + std::to_string(i);
        EXPECT_EQ(name, full.substr(0, 15));
        EXPECT_NE(log.find("[INFO] " + full + "\n"), std::string::npos) << full << "\n" << log;
    }
}

TEST_F(RenderThreadNames, AGpuContextThatDoesNotStartLeavesThePreparationToGoOn) {
    Solver& s = solver();
    bool initialised = false;
    const std::string log = logOf([&] { initialised = s.initOnce(); });
    EXPECT_TRUE(initialised);
    EXPECT_FALSE(s.vulkanReady);
    EXPECT_FALSE(s.wavelengths.empty());
    const size_t start = log.find("Initializing Vulkan.");
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_NE(log.find("Error initializing vulkan!", start), std::string::npos) << log;
    EXPECT_EQ(log.find("Vulkan initialized correctly"), std::string::npos) << log;
    EXPECT_TRUE(s.prepare(frame(8, 8, 1)));
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
