/*
 * Drives the counter step on files the tests plant, and checks that the public function gives 0
 * outside developer mode. Table cases compare both the returned number and the text left behind.
 * Threads sharing one file then show that no step is lost.
 */
#include "corelib/dev_render_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corelib/dev_switches.h"
#include "corelib/testing/os_test_support.h"

namespace {

using qm::vessa::impl::advanceRenderIdFile;

class RenderIdFile : public qm::testing::TempTree {};

struct CounterCase {
    std::optional<std::string> before;  // nullopt: no file
    qm::uint32 id;
};

TEST_F(RenderIdFile, AdvancesTheCounterAndLeavesItInTheFile) {
    // Text that is not wholly a number restarts the count, so "0x10" gives 1. A number already
    // past the limit stays as it is: 4000000000 comes back unchanged. The text holding a zero byte
    // is built with its length, as a plain C string would end at "4".
    const CounterCase cases[] = {
        {"41", 42},
        {"1000000", 1000000},  // the counter stops here
        {"999999", 1000000},
        {"4000000000", 4000000000u},
        {"abc", 1},
        {std::nullopt, 1},
        {"", 1},
        {" 7\r\n", 8},
        {"-3", 1},
        {"0x10", 1},
        {"4294967296", 1},  // beyond 32 bits
        {std::string("4\0"
                     "2",
                     3),
         1},
        {std::string(40, '0') + "5", 1},
    };
    const std::string path = at("idRender.txt");
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.before ? "'" + *c.before + "'" : "no file");
        // The cases share one path, so the nullopt case needs the previous file gone.
        std::filesystem::remove(path);
        if (c.before) write("idRender.txt", *c.before);
        EXPECT_EQ(advanceRenderIdFile(path.c_str()), c.id);
        EXPECT_EQ(read(path), std::to_string(c.id));
    }
}

TEST_F(RenderIdFile, WithoutAFileToOpenGivesZeroAndWritesNothing) {
    makeDir("idRender.txt");
    EXPECT_EQ(advanceRenderIdFile(at("idRender.txt").c_str()), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(at("idRender.txt")));
    // The step makes a missing file but not a missing folder.
    EXPECT_EQ(advanceRenderIdFile(at("missing/idRender.txt").c_str()), 0u);
    EXPECT_FALSE(present(at("missing")));
}

TEST_F(RenderIdFile, OutsideDeveloperModeThereIsNoId) {
    // The mode is kept from its first read, so it cannot be switched off here.
    if (qm::vessa::isDevMode()) GTEST_SKIP() << "VESSA_DEV is 1 in this environment";
    qm::testing::EnvScope user("VESSA_USER_DIR", root);
    EXPECT_EQ(qm::vessa::nextDevRenderId(), 0u);
    EXPECT_FALSE(present(at("output/idRender.txt")));
}

// Renders started at once, in this process or in others, never share a number.
class RenderIdConcurrency : public qm::testing::TempTree {};

TEST_F(RenderIdConcurrency, ThreadsDrawDistinctNumbers) {
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    const std::string path = at("idRender.txt");
    std::vector<std::vector<qm::uint32>> drawn(kThreads);
    std::vector<std::thread> threads;
    // Each thread appends to its own list and the outer vector keeps its size, so this needs no
    // lock.
    for (auto& ids : drawn)
        threads.emplace_back([&ids, &path] {
            for (int i = 0; i < kEach; ++i) ids.push_back(advanceRenderIdFile(path.c_str()));
        });
    for (std::thread& thread : threads) thread.join();
    std::set<qm::uint32> distinct;
    for (const auto& ids : drawn) distinct.insert(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
    EXPECT_EQ(*distinct.begin(), 1u);
    EXPECT_EQ(read(path), std::to_string(kThreads * kEach));
}

}  // namespace
