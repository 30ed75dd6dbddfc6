// The statistics report of developer mode, which the switch turns on once per process: this
// program sets it before anything reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/solvers/korvel/korvel_statistics.h"
#include "corelib/dev_switches.h"
#include "corelib/test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

// Runs before main, so before any switch is read.
const bool kDeveloperMode = [] {
    ::setenv("VESSA_DEV", "1", 1);
    return true;
}();

// The log's console lines without their level prefix and colour.
std::vector<std::string> messagesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const std::size_t mark = line.find("[INFO]");
        if (mark == std::string::npos) continue;
        std::string text = line.substr(mark + 6);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        lines.push_back(text);
    }
    return lines;
}

TEST(StatisticsReport, ListsEveryCounterInDeveloperMode) {
    ASSERT_TRUE(kDeveloperMode && isDevMode());
    KorvelStatistics statistics;
    statistics.rays = 1048576;
    statistics.prepareDirectLights = 2;
    statistics.computeDirectLights = 3;
    statistics.samples = 4;
    statistics.hits = 5;
    statistics.spare = 99;
    statistics.misses = 6;
    statistics.primaries = 18446744073709551615ull;
    statistics.refusedMediumEntries = 8;
    const std::string output = qm::testing::consoleOutputOf([&] { statistics.log(); });
    const std::vector<std::string> expected = {"=================",
                                               "Korvel Statistics",
                                               "=================",
                                               "Rays:1048576",
                                               "nPrepareDirectLights:2",
                                               "nComputeDirectLights:3",
                                               "nSamples:4",
                                               "nHits:5",
                                               "nMisses:6",
                                               "nPrimaries:18446744073709551615",
                                               "nRefusedMediumEntries:8"};
    EXPECT_EQ(messagesOf(output), expected) << output;
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
