// A flush without any subscriber: the start-up messages are discarded, later messages are
// printed until a subscriber arrives, and from then on only delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/log.h"

namespace {

std::vector<std::string> received;

void record(void*, qm::LogType, const char* text) {
    received.push_back(text);
}

TEST(LogFlushedWithoutSubscribers, PrintsUntilASubscriberArrives) {
    qm::logInfo("early");
    qm::flushStartupMessages();

    ::testing::internal::CaptureStdout();
    qm::logInfo("printed");
    static int host;
    qm::subscribeLog(&host, record);
    qm::flushStartupMessages();  // the list is gone: nothing to deliver
    qm::logInfo("delivered");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[INFO] printed\n");
    EXPECT_EQ(received, std::vector<std::string>{"delivered"});
    qm::unsubscribeLog(&host);
}

}  // namespace
