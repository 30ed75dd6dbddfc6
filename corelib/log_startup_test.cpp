/*
 * Drives the bounded start-up list directly, without the log around it. Short labels are pushed,
 * the list is emptied from its oldest entry, and what comes out is compared with the labels that
 * should have survived. The drop count is read afterwards, and a second test covers clear().
 */
#include "corelib/log_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::LogType;
using qm::impl::LogEntry;
using qm::impl::StartupList;

// What a list of `limit` keeps of `pushed` (letters: "p" progress, "i" info, then a number),
// oldest first, and how many it dropped.
struct Case {
    qm::uint64 limit;
    std::vector<std::string> pushed;
    std::vector<std::string> kept;
    qm::uint64 dropped;
};

// In the third case p4 pushes out p1 and i5 pushes out p3, which leaves i2, p4, i5. In the fifth,
// p4 finds no progress to replace and costs i1, then p5 replaces p4.
TEST(LogStartupList, DropsTheOldestProgressFirstThenTheOldestOthers) {
    const Case cases[] = {
        {3, {"i1", "p2", "i3"}, {"i1", "p2", "i3"}, 0},
        {3, {"i1", "p2", "i3", "i4"}, {"i1", "i3", "i4"}, 1},
        {3, {"p1", "i2", "p3", "p4", "i5"}, {"i2", "p4", "i5"}, 2},
        {3, {"i1", "i2", "i3", "i4", "p5"}, {"i3", "i4", "p5"}, 2},
        {3, {"i1", "i2", "i3", "p4", "p5"}, {"i2", "i3", "p5"}, 2},
        {1, {"p1", "i2", "p3"}, {"p3"}, 2},
    };
    for (const Case& c : cases) {
        StartupList list(c.limit);
        for (const std::string& text : c.pushed)
            list.push(LogEntry{text[0] == 'p' ? LogType::Progress : LogType::Info, text.c_str()});
        EXPECT_EQ(list.size(), c.kept.size());
        std::vector<std::string> kept;
        while (!list.empty()) {
            const LogEntry entry = list.takeOldest();
            // The type has to stay with its text on the way through the two queues.
            EXPECT_EQ(entry.type == LogType::Progress, entry.text.buf()[0] == 'p');
            kept.push_back(entry.text.buf());
        }
        EXPECT_EQ(kept, c.kept) << c.pushed.size() << " pushed";
        EXPECT_EQ(list.takeDroppedCount(), c.dropped);
        EXPECT_EQ(list.takeDroppedCount(), 0u);  // said once
    }
}

TEST(LogStartupList, ClearForgetsEntriesAndDrops) {
    StartupList list(1);
    list.push(LogEntry{LogType::Info, "a"});
    // With a limit of 1 this pushes out "a", so clear() has both an entry and a drop to forget.
    list.push(LogEntry{LogType::Info, "b"});
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.takeDroppedCount(), 0u);
    // The list must still work after clear(), and the printed flag must come back with its entry.
    list.push(LogEntry{LogType::Warning, "c", true});
    const LogEntry entry = list.takeOldest();
    EXPECT_EQ(entry.text, "c");
    EXPECT_EQ(entry.type, LogType::Warning);
    EXPECT_TRUE(entry.printed);
}

}  // namespace
