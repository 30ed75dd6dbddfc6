// With both developer switches on, a noise progress below zero reports frames per second. The
// switches are read once per process, so this program sets them before anything reads them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "corelib/dev_switches.h"
#include "sdk/api/progress.h"

namespace {

TEST(ProgressDeveloperSwitch, NegativeNoiseProgressIsFramesPerSecond) {
    setenv("VESSA_DEV", "1", 1);
    setenv("VESSA_A", "1", 1);
    ASSERT_TRUE(qm::vessa::isDevModeA());
    const qm::vessa_sdk::Progress progress("Korvel", -12.345, 3725, 9, 2);
    EXPECT_STREQ(progress.toString().buf(), "Korvel | FPS: 12.35");
    const qm::vessa_sdk::Progress started("Korvel", 0.5, 3725, 0, 2);
    EXPECT_STREQ(started.toString().buf(), "Korvel | Elapsed: 1h 2m 5s | Progress: 50.00%");
}

}  // namespace
