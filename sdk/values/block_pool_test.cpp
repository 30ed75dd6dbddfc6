#include "sdk/values/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/values/block_pool_region.h"
#include "sdk/values/value.h"

namespace {

using qm::uint64;
using qm::vessa_sdk::impl::BlockPool;
using qm::vessa_sdk::impl::BlockRegion;

// Fills every byte of each block with a tag of its own, then checks all tags survived: blocks
// that overlap, or that run past their region's end, overwrite a neighbour's tag.
void tagBlocks(const std::vector<void*>& blocks, std::size_t size, unsigned char first) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i], static_cast<unsigned char>(first + i), size);
}
bool tagsIntact(const std::vector<void*>& blocks, std::size_t size, unsigned char first) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        for (std::size_t b = 0; b < size; ++b)
            if (bytes[b] != static_cast<unsigned char>(first + i)) return false;
    }
    return true;
}

// Enough blocks of an input's size to fill more than one 2 MiB region.
constexpr std::size_t kBlocksOverRegions = 30000;

TEST(BlockPool, BlocksAreDisjointAlignedAndCountedAcrossRegions) {
    BlockPool pool(165);
    EXPECT_EQ(pool.blockSize(), 168u);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocksOverRegions; ++i) blocks.push_back(pool.allocate(165));
    EXPECT_EQ(pool.bytesInUse(), kBlocksOverRegions * 168);
    for (void* block : blocks) ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
    tagBlocks(blocks, pool.blockSize(), 1);
    EXPECT_TRUE(tagsIntact(blocks, pool.blockSize(), 1));
    for (void* block : blocks) pool.release(block, 165);
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

// Released blocks serve later requests, which must again get blocks of their own.
TEST(BlockPool, ReleasedBlocksServeLaterRequestsWithoutSharing) {
    BlockPool pool(48);
    std::vector<void*> first;
    for (int i = 0; i < 100; ++i) first.push_back(pool.allocate(48));
    for (std::size_t i = 0; i < first.size(); i += 2) pool.release(first[i], 48);
    std::vector<void*> kept;
    for (std::size_t i = 1; i < first.size(); i += 2) kept.push_back(first[i]);
    std::vector<void*> second;
    for (int i = 0; i < 200; ++i) second.push_back(pool.allocate(48));
    tagBlocks(kept, 48, 0);
    tagBlocks(second, 48, 100);
    EXPECT_TRUE(tagsIntact(kept, 48, 0));
    EXPECT_TRUE(tagsIntact(second, 48, 100));
    EXPECT_EQ(pool.bytesInUse(), (kept.size() + second.size()) * 48);
    for (void* block : kept) pool.release(block, 48);
    for (void* block : second) pool.release(block, 48);
    pool.release(nullptr, 48);
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

// Blocks that break the order the pool hands them out in: a block below its predecessor in the
// same region, or in a region the pool had left.
std::size_t outOfOrder(const std::vector<void*>& blocks) {
    std::size_t breaks = 0;
    std::set<const BlockRegion*> left;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const BlockRegion* before = BlockRegion::holding(blocks[i - 1]);
        const BlockRegion* region = BlockRegion::holding(blocks[i]);
        if (region != before) {
            left.insert(before);
            breaks += left.count(region);
        } else {
            breaks += blocks[i] < blocks[i - 1];
        }
    }
    return breaks;
}

// The regions that hold `blocks`.
std::set<const BlockRegion*> regionsOf(const std::vector<void*>& blocks) {
    std::set<const BlockRegion*> regions;
    for (const void* block : blocks) regions.insert(BlockRegion::holding(block));
    return regions;
}

// Blocks released in a shuffled order (as a scene's teardown gives them) come back in address
// order, one region used up before the next, and the pool maps no more memory for them.
TEST(BlockPool, BlocksReleasedInAnyOrderComeBackInAddressOrder) {
    BlockPool pool(136);
    if (pool.blocksFromHeap()) GTEST_SKIP() << "a checker watches: blocks from operator new";
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocksOverRegions; ++i) blocks.push_back(pool.allocate(136));
    EXPECT_EQ(outOfOrder(blocks), 0u);
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(3));
    for (void* block : blocks) pool.release(block, 136);
    std::vector<void*> again;
    for (std::size_t i = 0; i < kBlocksOverRegions; ++i) again.push_back(pool.allocate(136));
    EXPECT_EQ(outOfOrder(again), 0u);
    EXPECT_EQ(regionsOf(again), regionsOf(blocks));
    for (void* block : again) pool.release(block, 136);
}

// Once its region is used up, the pool goes on in the region given a block last, whose blocks are
// the likeliest still in the cache.
TEST(BlockPool, TheRegionGivenABlockLastServesNext) {
    BlockPool pool(1024);
    if (pool.blocksFromHeap()) GTEST_SKIP() << "a checker watches: blocks from operator new";
    std::vector<void*> blocks{pool.allocate(1024)};
    std::vector<void*> firsts = blocks;  // the first block of each region
    while (firsts.size() < 3) {
        blocks.push_back(pool.allocate(1024));
        if (BlockRegion::holding(blocks.back()) != BlockRegion::holding(blocks.end()[-2]))
            firsts.push_back(blocks.back());
    }
    pool.release(firsts[1], 1024);
    pool.release(firsts[0], 1024);
    std::vector<void*> later;
    while (later.empty() || BlockRegion::holding(later.back()) == BlockRegion::holding(firsts[2]))
        later.push_back(pool.allocate(1024));
    EXPECT_EQ(later.back(), firsts[0]);
    later.push_back(pool.allocate(1024));
    EXPECT_EQ(later.back(), firsts[1]);
    for (void* block : later) pool.release(block, 1024);
    for (void* block : blocks)
        if (block != firsts[0] && block != firsts[1]) pool.release(block, 1024);
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

// The same through a shared pool: only the few blocks the thread kept from the release come
// first, newest first.
TEST(BlockPool, SharedPoolsKeepTheAddressOrderPastTheThreadsBlocks) {
    BlockPool& pool = BlockPool::shared(1992);
    if (pool.blocksFromHeap()) GTEST_SKIP() << "a checker watches: blocks from operator new";
    ASSERT_TRUE(pool.keepsBlocksOnThreads());
    constexpr std::size_t kBlocks = 3000;  // over two regions
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) blocks.push_back(pool.allocate(1992));
    EXPECT_EQ(outOfOrder(blocks), 0u);
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(5));
    for (void* block : blocks) pool.release(block, 1992);
    EXPECT_EQ(pool.bytesInUse(), 0u);
    std::vector<void*> again;
    for (std::size_t i = 0; i < kBlocks; ++i) again.push_back(pool.allocate(1992));
    EXPECT_EQ(outOfOrder(std::vector<void*>(again.begin() + 64, again.end())), 0u);
    EXPECT_EQ(regionsOf(again), regionsOf(blocks));
    EXPECT_EQ(pool.bytesInUse(), kBlocks * 1992);
    for (void* block : again) pool.release(block, 1992);
}

// A larger object than the pool's blocks (a derived class) comes from the heap and goes back
// there, outside the pool's count.
TEST(BlockPool, LargerObjectsComeFromTheHeap) {
    BlockPool pool(32);
    void* large = pool.allocate(4096);
    std::memset(large, 7, 4096);
    EXPECT_EQ(pool.bytesInUse(), 0u);
    pool.release(large, 4096);
}

// Blocks too large for a region to hold many come from the heap, still counted as the pool's.
TEST(BlockPool, LargeBlocksComeFromTheHeapCounted) {
    BlockPool pool(BlockRegion::kBytes / 2);
    EXPECT_TRUE(pool.blocksFromHeap());
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) blocks.push_back(pool.allocate(pool.blockSize()));
    tagBlocks(blocks, pool.blockSize(), 9);
    EXPECT_TRUE(tagsIntact(blocks, pool.blockSize(), 9));
    EXPECT_EQ(pool.bytesInUse(), 3 * pool.blockSize());
    for (void* block : blocks) pool.release(block, pool.blockSize());
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

TEST(BlockPool, SharedPoolsAreOnePerBlockSize) {
    EXPECT_EQ(&BlockPool::shared(1001), &BlockPool::shared(1004));
    EXPECT_NE(&BlockPool::shared(1001), &BlockPool::shared(1016));
    EXPECT_EQ(BlockPool::shared(1001).blockSize(), 1008u);
}

// Nodes and inputs come from the shared pools and all go back when their scene goes.
TEST(BlockPool, SceneObjectsGoBackWithTheirScene) {
    using namespace qm::vessa_sdk;
    const auto loadedScene = [] {
        Scene scene;
        scene.loadDefs("load-core-nodes-only");
        return scene;
    };
    // The first load keeps the built-in definitions for the process.
    loadedScene();
    const uint64 before = impl::pooledBytesInUse();
    {
        Scene scene = loadedScene();
        const uint64 loaded = impl::pooledBytesInUse();
        for (int i = 0; i < 100; ++i) scene.createNode("xform").input("children").appendElement();
        EXPECT_GT(impl::pooledBytesInUse(), loaded);
    }
    EXPECT_EQ(impl::pooledBytesInUse(), before);
}

// Every way a matrix value gets its block (set, component write, copy, conversion) takes one
// from the pool, and clearing gives each back, whichever of the two sizes the value has.
TEST(BlockPool, MatrixValuesHoldOnePooledBlockEach) {
    using namespace qm::vessa_sdk;
    using qm::math::Mat3;
    using qm::math::Mat4;
    const uint64 before = impl::pooledBytesInUse();
    const Mat4 place(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    impl::Value wide(AttrType_Mat4), narrow(AttrType_Mat3), written(AttrType_Mat3);
    ASSERT_TRUE(wide.setMat4(place));
    ASSERT_TRUE(narrow.setMat3(Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9)));
    ASSERT_TRUE(written.setComponent(4, 2.5));
    impl::Value copy = wide;
    ASSERT_TRUE(copy.detachMatrix());
    impl::Value converted(AttrType_Mat3);
    ASSERT_TRUE(wide.convertTo(converted, nullptr));
    const uint64 held = impl::pooledBytesInUse() - before;
    EXPECT_EQ(held % 5, 0u);
    EXPECT_GE(held / 5, 16 * sizeof(double));
    Mat4 read;
    ASSERT_TRUE(copy.getMat4(read));
    EXPECT_EQ(read.m[12], 5.0);
    EXPECT_EQ(written.component(4), 2.5);
    EXPECT_EQ(written.component(0), 0.0);
    for (impl::Value* value : {&wide, &narrow, &written, &copy, &converted}) value->clear();
    EXPECT_EQ(impl::pooledBytesInUse(), before);
}

TEST(BlockPoolConcurrency, ThreadsGetBlocksOfTheirOwn) {
    constexpr int kThreads = 4;
    constexpr std::size_t kBlocks = 5000;
    BlockPool pool(64);
    std::vector<std::thread> threads;
    std::vector<int> intact(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                std::vector<void*> blocks;
                for (std::size_t i = 0; i < kBlocks; ++i) blocks.push_back(pool.allocate(64));
                const auto first = static_cast<unsigned char>(t * 61 + round);
                tagBlocks(blocks, 64, first);
                intact[t] += tagsIntact(blocks, 64, first);
                for (void* block : blocks) pool.release(block, 64);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(intact[t], 3) << "thread " << t;
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

// Blocks taken on one thread and released on another, as a scene built on one thread is torn
// down on another, through a shared pool whose blocks each thread keeps a few of.
TEST(BlockPoolConcurrency, BlocksReleasedOnOtherThreadsStayWholeAndCounted) {
    constexpr int kThreads = 4;
    constexpr std::size_t kBlocks = 20000;
    constexpr std::size_t kSize = 72;
    BlockPool& pool = BlockPool::shared(kSize);
    ASSERT_TRUE(pool.keepsBlocksOnThreads() || pool.blocksFromHeap());
    const uint64 before = pool.bytesInUse();
    // Each thread hands its blocks, tagged, to the next one, which checks and releases them.
    struct Handover {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<std::vector<void*>> batches;
        bool done = false;
    };
    std::vector<Handover> handovers(kThreads);
    std::vector<int> broken(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto tag = static_cast<unsigned char>(t + 1);
            Handover& out = handovers[(t + 1) % kThreads];
            for (std::size_t i = 0; i < kBlocks; i += 100) {
                std::vector<void*> batch;
                for (int b = 0; b < 100; ++b) batch.push_back(pool.allocate(kSize));
                for (void* block : batch) std::memset(block, tag, kSize);
                std::lock_guard lock(out.lock);
                out.batches.push_back(std::move(batch));
                out.ready.notify_one();
            }
            {
                std::lock_guard lock(out.lock);
                out.done = true;
                out.ready.notify_one();
            }
            Handover& in = handovers[t];
            const auto from = static_cast<unsigned char>((t + kThreads - 1) % kThreads + 1);
            for (;;) {
                std::unique_lock lock(in.lock);
                in.ready.wait(lock, [&] { return in.done || !in.batches.empty(); });
                if (in.batches.empty()) break;
                std::vector<void*> batch = std::move(in.batches.front());
                in.batches.pop_front();
                lock.unlock();
                for (void* block : batch) {
                    const auto* bytes = static_cast<const unsigned char*>(block);
                    broken[t] += bytes[0] != from || bytes[kSize - 1] != from;
                    pool.release(block, kSize);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(broken[t], 0) << "thread " << t;
    EXPECT_EQ(pool.bytesInUse(), before);
}

// Blocks a thread keeps are not in use, and go back to the pool when the thread ends: the next
// requests get them, the lowest free blocks, rather than blocks never used.
TEST(BlockPoolConcurrency, AThreadsKeptBlocksGoBackWhenItEnds) {
    constexpr std::size_t kSize = 2000;
    BlockPool& pool = BlockPool::shared(kSize);
    ASSERT_TRUE(pool.keepsBlocksOnThreads() || pool.blocksFromHeap());
    ASSERT_EQ(pool.bytesInUse(), 0u);
    std::vector<void*> held, released;
    std::mutex lock;
    std::condition_variable changed;
    bool kept = false, counted = false;
    std::thread thread([&] {
        for (int i = 0; i < 100; ++i) held.push_back(pool.allocate(kSize));
        released.assign(held.end() - 30, held.end());
        held.resize(70);
        for (void* block : released) pool.release(block, kSize);
        std::unique_lock wait(lock);
        kept = true;
        changed.notify_one();
        changed.wait(wait, [&] { return counted; });
    });
    {
        std::unique_lock wait(lock);
        changed.wait(wait, [&] { return kept; });
        EXPECT_EQ(pool.bytesInUse(), 70 * kSize);
        counted = true;
        changed.notify_one();
    }
    thread.join();
    EXPECT_EQ(pool.bytesInUse(), 70 * kSize);
    std::vector<void*> again;
    for (int i = 0; i < 30; ++i) again.push_back(pool.allocate(kSize));
    if (!pool.blocksFromHeap()) {
        EXPECT_EQ(again, released);
    }
    for (void* block : again) pool.release(block, kSize);
    for (void* block : held) pool.release(block, kSize);
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

}  // namespace
