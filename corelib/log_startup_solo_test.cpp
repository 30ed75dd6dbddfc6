// A host that flushes late: the start-up list is bounded, keeps every message but the oldest
// progress reports, and the flush says how many it dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "corelib/log_startup.h"

namespace {

using qm::LogType;
using qm::uint64;

struct Received {
    LogType type;
    // A copy of the characters, so the checks after the flush do not depend on how long the
    // callback's pointer stays valid.
    std::string text;
};
std::vector<Received> received;

void record(void*, LogType type, const char* text) {
    received.push_back({type, text});
}

// Rebuilds the line as logProgress() does, with the same number formatting, so the texts can be
// compared exactly.
std::string progressText(uint64 index, uint64 count) {
    return (qm::String::format(double(index) / double(count)) + "|load").buf();
}

TEST(LogStartupBound, KeepsTheNewestProgressAndEveryOtherMessage) {
    const uint64 limit = qm::impl::kStartupListLimit;
    // Three times the limit, 30000 reports, so that most of them have to be pushed out.
    const uint64 progressCount = 3 * limit;
    ::testing::internal::CaptureStdout();
    qm::logInfo("opening");
    for (uint64 i = 0; i < progressCount; ++i) {
        qm::logProgress(double(i) / double(progressCount), "load");
        // Falls among the last reports, so it must come out between two kept ones and not merely
        // before or after them all.
        if (i == progressCount - 10) qm::logWarning("nearly done");
    }
    qm::logError("closing");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[INFO] opening\n[WARN] nearly done\n[ERROR] closing\n");

    // Its address serves as the key that subscribes and later unsubscribes the recorder.
    static int host;
    qm::subscribeLog(&host, record);
    qm::flushStartupMessages();
    qm::unsubscribeLog(&host);

    // 30000 reports and three other messages make 30003; 10000 stay, so the notice must name 20003
    // dropped.
    const uint64 logged = progressCount + 3;
    // The extra element is the notice about dropped messages, which arrives ahead of the kept
    // ones.
    ASSERT_EQ(received.size(), limit + 1);
    EXPECT_EQ(received[0].type, LogType::Warning);
    EXPECT_EQ(received[0].text, std::to_string(logged - limit) +
                                    " start-up messages were dropped to keep the list within " +
                                    std::to_string(limit) + ".");
    EXPECT_EQ(received[1].text, "opening");
    // The kept progress reports are the newest ones, in order, with the other messages between.
    const uint64 firstKept = progressCount - (limit - 3);
    // Three places go to the other messages, which leaves 9997 for progress: the reports from
    // index 20003 on.
    std::vector<std::string> expected = {"opening"};
    for (uint64 i = firstKept; i < progressCount; ++i) {
        expected.push_back(progressText(i, progressCount));
        if (i == progressCount - 10) expected.push_back("nearly done");
    }
    expected.push_back("closing");
    std::vector<std::string> texts;
    // Starts at 1 to pass over the notice.
    for (uint64 i = 1; i < received.size(); ++i) texts.push_back(received[i].text);
    EXPECT_EQ(texts, expected);
}

}  // namespace
