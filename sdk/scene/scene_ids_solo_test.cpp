// The scene counter is process-wide: only a program of its own sees its first values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "sdk/scene/scene.h"

namespace {

namespace interfaces = qm::vessa_sdk::interfaces;

TEST(SceneIdsConcurrency, TheFirstScenesAreOneTwoAndThreadsGetDistinctIds) {
    {
        // Released at the end of this block, yet the next scene gets 2: an id is not handed out
        // again.
        qm::RefersTo<interfaces::IScene> first(impl_createScene());
        EXPECT_EQ(first->id(), 1);
    }
    qm::RefersTo<interfaces::IScene> second(impl_createScene());
    EXPECT_EQ(second->id(), 2);

    constexpr int kThreads = 8;
    constexpr int kScenesEach = 50;
    // Sized before the threads start and indexed by thread, so each thread appends to a list of
    // its own without a lock.
    std::vector<std::vector<qm::int64>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kScenesEach; ++i) {
                qm::RefersTo<interfaces::IScene> scene(impl_createScene());
                ids[t].push_back(scene->id());
            }
        });
    for (std::thread& thread : threads) thread.join();
    std::set<qm::int64> distinct;
    for (const std::vector<qm::int64>& list : ids) {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        distinct.insert(list.begin(), list.end());
    }
    // 8 threads with 50 scenes each make 400 ids. Being distinct, with 3 the lowest and 402 the
    // highest, they leave no gap.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kScenesEach));
    EXPECT_EQ(*distinct.begin(), 3);
    EXPECT_EQ(*distinct.rbegin(), 2 + kThreads * kScenesEach);
    // Just `second` is still held; the threads released their scenes as they went.
    EXPECT_EQ(impl_sceneInstanceCount(), 1);
}

}  // namespace
