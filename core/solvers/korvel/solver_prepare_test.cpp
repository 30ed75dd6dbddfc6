// A render's preparation: what each change of the frame rebuilds, and what a table that cannot
// be had does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/materials/shading_records.h"
#include "core/solvers/korvel/refused_tables.h"
#include "core/solvers/korvel/solver.h"
#include "core/testing/korvel_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::korvel::cpu {
namespace {

using Fixture = vessa::testing::KorvelSolverFixture;
using PrepareTest = Fixture;

// Compared before and after a preparation to tell threads that were kept from threads that were
// stopped and started again, which an equal worker count alone would not show.
std::vector<std::thread::id> threadIds(Solver& s) {
    std::vector<std::thread::id> ids;
    for (uint32 i = 0; i < s.renderThreads.workerCount(); ++i)
        ids.push_back(s.renderThreads.record(i).thread.get_id());
    return ids;
}

// The changes as one comparable word: passes, images, levels, groups, threads.
std::string rebuilt(const PrepareChanges& c) {
    std::string word;
    // The order of this list fixes each letter's place, and a dash holds the place of what was
    // kept: "pil-t" reads as everything rebuilt but the light groups.
    for (const auto& [flag, letter] :
         {std::pair{c.passes, 'p'}, std::pair{c.images, 'i'}, std::pair{c.levels, 'l'},
          std::pair{c.lightGroups, 'g'}, std::pair{c.threads, 't'}})
        word += flag ? letter : '-';
    return word;
}

TEST_F(PrepareTest, FirstPrepareBuildsEverythingForTheFrame) {
    Solver& s = solver();
    ASSERT_TRUE(s.prepare(frame(640, 480, 2)));
    // The group place stays a dash even on a first preparation: with no groups in the frame,
    // prepareLightGroups returns before it sets its flag.
    EXPECT_EQ(rebuilt(s.changes), "pil-t");
    // 1024 = 2^10 is the first power of two to reach 640 columns, and 729 = 3^6 the first power of
    // three to reach 480 rows, since 3^5 is only 243. The stride is their product.
    EXPECT_EQ(s.halton.m2, 10u);
    EXPECT_EQ(s.halton.m3, 6u);
    EXPECT_EQ(s.halton.stride, 1024u * 729u);
    // Sizes are rounded up to blocks of 8 x 8 pixels: (640 + 7) / 8 = 80 blocks a row and (480 +
    // 7) / 8 = 60 rows, at 64 pixels a block. Both sides divide by 8, so here the padding adds
    // nothing.
    EXPECT_EQ(s.paddedRow, 64u * 80);
    EXPECT_EQ(s.paddedPixelCount, 64u * 80 * 60);
    EXPECT_EQ(s.cellGrid.cellCount, (math::Vec2u{80, 60}));
    for (const ImageFloat& batch : s.batchLuminance)
        EXPECT_EQ(batch.size(), (math::Vec2u{1280, 960}));
    EXPECT_EQ(s.combinedLuminance.size(), (math::Vec2u{1280, 960}));
    EXPECT_EQ(s.xyz.size(), (math::Vec2u{640, 480}));
    EXPECT_EQ(s.sampleImage.sampleCounts.size(), (math::Vec2u{640, 480}));
    EXPECT_TRUE(s.previewLevels.levelled);
    ASSERT_EQ(s.renderThreads.workerCount(), 2u);
    for (uint32 i = 0; i < 2; ++i) {
        const Thread& t = s.renderThreads.record(i);
        EXPECT_EQ(t.solver, &s);
        EXPECT_FALSE(t.paths.empty());
        EXPECT_EQ(t.primary.division.divisor, 640u);
        EXPECT_EQ(t.primary.division.flags, 19);
        // The mark of a new record. The next test writes another value over it to tell a kept
        // record from a replaced one.
        EXPECT_EQ(t.stageMark, -1);
    }
}

// Each change rebuilds only what depends on it; an unchanged frame rebuilds nothing.
TEST_F(PrepareTest, OnlyWhatChangedIsRebuilt) {
    Solver& s = solver();
    ASSERT_TRUE(s.prepare(frame(16, 12, 2)));
    const std::vector<std::thread::id> first = threadIds(s);

    // prepare clears its changes on entry, so the dashes below speak of this call alone and not of
    // the first.
    ASSERT_TRUE(s.prepare(frame(16, 12, 2)));
    EXPECT_EQ(rebuilt(s.changes), "-----");
    EXPECT_EQ(threadIds(s), first);

    // A new resolution keeps the threads, whose divisors and work follow it.
    s.renderThreads.record(1).begin = 3;
    s.renderThreads.record(1).end = 9;
    // Resetting a thread's work clears its begin and end but leaves this mark, so finding 5 again
    // shows the same record was reused.
    s.renderThreads.record(1).stageMark = 5;
    ASSERT_TRUE(s.prepare(frame(40, 30, 2)));
    EXPECT_EQ(rebuilt(s.changes), "pil--");
    EXPECT_EQ(threadIds(s), first);
    const Thread& kept = s.renderThreads.record(1);
    EXPECT_EQ(kept.primary.division.divisor, 40u);
    EXPECT_EQ(kept.begin, 0u);
    EXPECT_EQ(kept.end, 0u);
    EXPECT_EQ(kept.stageMark, 5);
    EXPECT_EQ(s.previewLevels.map.size(), (math::Vec2u{40, 30}));

    // The resolution stays, so only the preview levels, which are built from the region, follow
    // the crop. The region's end is one past its last pixel: 4 + 10 = 14.
    FrameSetup cropped = frame(40, 30, 2);
    cropped.regionBegin = {4, 4};
    cropped.regionSize = {10, 10};
    ASSERT_TRUE(s.prepare(cropped));
    EXPECT_EQ(rebuilt(s.changes), "--l--");
    EXPECT_EQ(s.regionEnd, (math::Vec2u{14, 14}));

    // Two changes at once: the crop is dropped, which rebuilds the levels again, and a third
    // thread is asked for, which restarts the pool with new records.
    ASSERT_TRUE(s.prepare(frame(40, 30, 3)));
    EXPECT_EQ(rebuilt(s.changes), "--l-t");
    EXPECT_EQ(s.renderThreads.workerCount(), 3u);
    EXPECT_EQ(s.renderThreads.record(1).stageMark, -1);

    addExtraPass("zPass");
    ASSERT_TRUE(s.prepare(frame(40, 30, 3)));
    EXPECT_EQ(rebuilt(s.changes), "p----");
    EXPECT_EQ(s.passes.all.size(), 1u);
    // A second call shows that the passes just built match the scene; otherwise they would be
    // rebuilt by every preparation.
    ASSERT_TRUE(s.prepare(frame(40, 30, 3)));
    EXPECT_EQ(rebuilt(s.changes), "-----");

    // The mode is compared with the one the sample image was allocated with, so a change at the
    // same resolution still rebuilds passes, images and levels.
    s.alphaMode = "embedded";
    ASSERT_TRUE(s.prepare(frame(40, 30, 3)));
    EXPECT_EQ(rebuilt(s.changes), "pil--");
    EXPECT_EQ(s.sampleImage.alphaMode(), "embedded");
}

TEST_F(PrepareTest, LiveLightGroupsAreSizedOnceAndTheirMultipliersReadEveryTime) {
    const std::vector<vessa_sdk::Input> groups = liveLightGroups(2);
    vessa_sdk::Input a = groups[0], b = groups[1];
    a.input("multiplier").impl()->setReal(2);
    b.input("multiplier").impl()->setReal(3);
    FrameSetup f = frame(8, 6, 1);
    f.lightGroups.push_back(a);
    f.lightGroups.push_back(b);
    Solver& s = solver();
    ASSERT_TRUE(s.prepare(f));
    EXPECT_TRUE(s.changes.lightGroups);
    ASSERT_EQ(s.lightGroups.size(), 2u);
    // Luminance has 2 x 2 sub-pixels a pixel, so 8 x 6 becomes 16 x 12, while the XYZ images keep
    // the pixel resolution.
    EXPECT_EQ(s.lightGroups[1].luminance.size(), (math::Vec2u{16, 12}));
    EXPECT_EQ(s.lightGroups[1].xyz.size(), (math::Vec2u{8, 6}));
    EXPECT_EQ(s.groupXyz.size(), (math::Vec2u{8, 6}));
    EXPECT_EQ(s.lightGroups[0].multiplier, 2.0f);
    EXPECT_EQ(s.lightGroups[1].multiplier, 3.0f);

    // The same frame: the images are kept but zeroed, the multipliers read again.
    s.lightGroups[1].luminance.at(3, 4) = 7;
    s.lightGroups[1].xyz.at(1, 1) = {1, 2, 3};
    // Set through the local handle after it was copied into the frame; the copy refers to the same
    // input, so the preparation reads 5.
    b.input("multiplier").impl()->setReal(5);
    ASSERT_TRUE(s.prepare(f));
    // The group flag reports new images only. Zeroing them and reading the multipliers happen on
    // each preparation that has groups, and leave no mark here.
    EXPECT_EQ(rebuilt(s.changes), "-----");
    EXPECT_EQ(s.lightGroups[1].multiplier, 5.0f);
    EXPECT_EQ(s.lightGroups[1].luminance.at(3, 4), 0.0f);
    EXPECT_EQ(s.lightGroups[1].xyz.at(1, 1).z, 0.0f);

    // Going from two groups to one makes the images anew although the resolution is the same. The
    // remaining group moves to index 0 and brings its multiplier of 5 along.
    FrameSetup one = frame(8, 6, 1);
    one.lightGroups.push_back(b);
    ASSERT_TRUE(s.prepare(one));
    EXPECT_TRUE(s.changes.lightGroups);
    ASSERT_EQ(s.lightGroups.size(), 1u);
    EXPECT_EQ(s.lightGroups[0].multiplier, 5.0f);

    // Without groups, the images of the earlier ones are released rather than kept for later.
    ASSERT_TRUE(s.prepare(frame(8, 6, 1)));
    EXPECT_TRUE(s.lightGroups.empty());
    EXPECT_TRUE(s.groupXyz.isEmpty());
}

TEST_F(PrepareTest, ResolutionsTheTablesCannotIndexAreRefused) {
    Solver& s = solver();
    // The first is far too large and the second has no pixels. The third sits just past the limit:
    // 65536 x 16384 is 2^30 pixels, whose 2^32 sub-pixels are one more than 32 bits can hold.
    for (const math::Vec2u size :
         {math::Vec2u{100000, 100000}, math::Vec2u{0, 5}, math::Vec2u{65536, 16384}}) {
        bool prepared = true;
        const std::string log = logOf([&] { prepared = s.prepare(frame(size.x, size.y, 1)); });
        EXPECT_FALSE(prepared);
        const std::string expected = "Cannot prepare the render: no tables for an image of " +
                                     std::to_string(size.x) + " x " + std::to_string(size.y) +
                                     " pixels.";
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        // The size is checked before anything is built, so a refused frame starts no thread.
        EXPECT_EQ(s.renderThreads.workerCount(), 0u);
    }
}

// A table that cannot be had fails the preparation with one error naming it; nothing runs on
// what was half built, and the next preparation builds it again.
TEST_F(PrepareTest, ATableThatCannotBeHadFailsAndIsRebuiltNextTime) {
    // The last field follows from where the preparation stops. Path slots fail in the final step,
    // so only the thread count is forgotten. The other two forget the resolution and return before
    // the thread step, so images, levels and the still pending third thread all follow next time.
    struct Case {
        impl::Table table;
        const char* message;
        const char* rebuiltAfter;
    };
    for (const Case& c :
         {Case{impl::Table::PathSlots, "no memory for the path slots of render thread 0", "----t"},
          Case{impl::Table::LevelLists, "no memory for the preview levels", "pil-t"},
          Case{impl::Table::CellGrid, "no memory for the cell grid", "pil-t"}}) {
        Solver& s = solver();
        ASSERT_TRUE(s.prepare(frame(12, 12, 2)));
        impl::refuseTable(c.table);
        bool prepared = true;
        const std::string log = logOf([&] {
            // Path slots need only the new thread count, so the width stays 12. The other tables
            // are asked for again only when the resolution changes, hence 20.
            prepared = s.prepare(frame(c.table == impl::Table::PathSlots ? 12 : 20, 12, 3));
        });
        impl::refuseTable(impl::Table::None);
        EXPECT_FALSE(prepared);
        EXPECT_NE(log.find(std::string("[ERROR] Cannot prepare the render: ") + c.message + "."),
                  std::string::npos)
            << log;
        bool ran = false;
        const std::string refusal = logOf([&] {
            // In the other two cases the preparation returned before it touched the pool, which
            // still holds its two earlier threads, so no iteration is tried there.
            if (c.table == impl::Table::PathSlots) s.runIteration([&](Thread&) { ran = true; });
        });
        EXPECT_FALSE(ran);
        if (c.table == impl::Table::PathSlots)
            EXPECT_NE(refusal.find("the render threads are not prepared"), std::string::npos);
        ASSERT_TRUE(s.prepare(frame(c.table == impl::Table::PathSlots ? 12 : 20, 12, 3)));
        EXPECT_EQ(rebuilt(s.changes), c.rebuiltAfter) << c.message;
        EXPECT_EQ(s.renderThreads.workerCount(), 3u);
    }
}

// The shading states a render lends its threads start as default states whatever the memory
// held: the roughness floor, which no stage writes, turns every opaque lobe of a render diffuse
// when the block keeps what an earlier owner of its memory, or the solver's last render, left.
TEST_F(PrepareTest, LentShadingStatesStartAsDefaultStates) {
    constexpr uint32 kThreads = 2;
    Solver& s = solver();
    ASSERT_TRUE(s.prepare(frame(8, 8, kThreads)));
    // Reads the pool on each call, so the span follows the block if lending moves it. It covers
    // all of one thread's slots, in bytes.
    const auto states = [&](uint32 thread) {
        const PathPool& pool = s.renderThreads.record(thread).paths;
        return std::span(reinterpret_cast<std::byte*>(pool.shadingStates),
                         uint64(pool.shadingStride) * PathPool::kSlots);
    };
    // Freed heap blocks the size of the states' block, full of ones, for it to be made from.
    const uint64 blockBytes = kThreads * states(0).size();
    for (int i = 0; i < 4; ++i) {
        void* spent = std::malloc(blockBytes);
        ASSERT_NE(spent, nullptr);
        // A float with all its bits set is not a number and equals nothing, so a float field left
        // unwritten cannot pass for its default.
        std::memset(spent, 0xFF, blockBytes);
        std::free(spent);
    }
    // The first round lends the states for the first time; the second lends them again after every
    // byte was overwritten at the end of the first, so lending has to reset them each time.
    for (const char* lent : {"fresh", "after a render"}) {
        SCOPED_TRACE(lent);
        ASSERT_TRUE(s.lendShadingStates());
        const ShadingState defaults;
        for (uint32 t = 0; t < kThreads; ++t) {
            const PathPool& pool = s.renderThreads.record(t).paths;
            ASSERT_NE(pool.shadingStates, nullptr);
            for (uint32 k = 0; k < PathPool::kSlots; ++k) {
                // Slots lie shadingStride bytes apart, so the address is worked out in bytes and
                // not by indexing an array of states.
                const ShadingState& state = *reinterpret_cast<const ShadingState*>(
                    states(t).data() + uint64(k) * pool.shadingStride);
                ASSERT_EQ(state.roughnessFloor, defaults.roughnessFloor) << t << " " << k;
                ASSERT_EQ(state.lobeBlend, defaults.lobeBlend) << t << " " << k;
                ASSERT_EQ(state.opacity, defaults.opacity) << t << " " << k;
                ASSERT_EQ(state.flags, defaults.flags) << t << " " << k;
                ASSERT_EQ(state.spectral, defaults.spectral) << t << " " << k;
            }
        }
        // What a render's hits leave behind, in every byte.
        for (uint32 t = 0; t < kThreads; ++t) std::ranges::fill(states(t), std::byte{0xFF});
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
