/*
 * Checks the renderer's array: its block sizes, what its slots hold at the start, who owns the
 * memory and what a failed allocation leaves behind. The element types are picked to reach
 * different paths of the template: plain bytes and numbers, records that need construction, and
 * over-aligned records. Growth is seen from outside through capacity(), and reuse or replacement
 * of a block through the address data() gives. Some tests read slots past size() through data() on
 * purpose, since spare slots are part of the promise. Several such errors show up only under a
 * memory checker.
 */
#include "corelib/vessa_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "corelib/string.h"

namespace {

using qm::uint64;
using qm::vessa::Vector;

template <size_t S>
struct Bytes {
    // Exactly S bytes with an alignment of 1, so the size alone decides the spare count and the
    // growth.
    unsigned char b[S];
};

// A record that needs construction: a handle and a zeroed field.
struct Named {
    qm::String name;
    int value = 0;
};

// Capacities seen while appending to an empty vector until its capacity reaches untilCapacity.
template <class T>
std::vector<uint64> capacitiesWhileAppending(uint64 untilCapacity) {
    Vector<T> v;
    std::vector<uint64> seen;
    // Stops at the first capacity that reaches the limit, or when an append fails, which leaves
    // the list short and the comparison failing.
    while (v.capacity() < untilCapacity) {
        if (!v.push_back()) break;
        if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
    }
    return seen;
}

TEST(VessaVector, SpareElementsAreThirtyTwoBytesAtLeastOne) {
    // The division rounds down: 12-byte elements get 2 spares (24 bytes), and sizes from 17 bytes
    // up get 1.
    const std::pair<uint64, uint64> cases[] = {
        {Vector<Bytes<1>>::kSpare, 32},  {Vector<Bytes<2>>::kSpare, 16},
        {Vector<Bytes<4>>::kSpare, 8},   {Vector<Bytes<8>>::kSpare, 4},
        {Vector<Bytes<12>>::kSpare, 2},  {Vector<Bytes<16>>::kSpare, 2},
        {Vector<Bytes<28>>::kSpare, 1},  {Vector<Bytes<32>>::kSpare, 1},
        {Vector<Bytes<36>>::kSpare, 1},  {Vector<Bytes<72>>::kSpare, 1},
        {Vector<Bytes<552>>::kSpare, 1}, {Vector<Bytes<1024>>::kSpare, 1},
    };
    for (const auto& [spare, expected] : cases) EXPECT_EQ(spare, expected);
}

TEST(VessaVector, GrowthToPowersOfTwoByElementSize) {
    using Capacities = std::vector<uint64>;
    EXPECT_EQ(capacitiesWhileAppending<Bytes<1>>(64), (Capacities{16, 32, 64}));
    EXPECT_EQ(capacitiesWhileAppending<float>(32), (Capacities{4, 8, 16, 32}));
    // Skips 4: the third element needs 24 bytes, which is not below three quarters of 32, so the
    // block becomes 64 bytes, or 8 elements.
    EXPECT_EQ(capacitiesWhileAppending<uint64>(64), (Capacities{2, 8, 16, 32, 64}));
    // Capacities round up to cover the whole block: 16 bytes give 2 elements of 12, 64 give 6 and
    // 128 give 11.
    EXPECT_EQ(capacitiesWhileAppending<Bytes<12>>(86), (Capacities{2, 6, 11, 22, 43, 86}));
    EXPECT_EQ(capacitiesWhileAppending<Bytes<16>>(16), (Capacities{1, 4, 8, 16}));
    EXPECT_EQ(capacitiesWhileAppending<Bytes<64>>(32), (Capacities{2, 8, 16, 32}));
}

TEST(VessaVector, GrowsInFixedStepsAboveEightMebibytes) {
    constexpr uint64 MiB = uint64(1) << 20;
    Vector<uint64> full;
    // create() leaves no free capacity, so the very next append has to grow the block. Doubling
    // would add 8 MiB, more than the 4 MiB allowed, so it gets 8 + 4 = 12 MiB.
    ASSERT_TRUE(full.create(8 * MiB / 8));
    ASSERT_NE(full.push_back(), nullptr);
    EXPECT_EQ(full.capacity(), 12 * MiB / 8);  // not 16 MiB
    EXPECT_EQ(full.size(), 8 * MiB / 8 + 1);

    // The step adds 2 more MiB when rounding down would leave less than 2 MiB of growth.
    const std::pair<uint64, uint64> steps[] = {
        {8 * MiB, 12 * MiB}, {12 * MiB, 16 * MiB}, {16 * MiB, 20 * MiB}, {11 * MiB, 14 * MiB},
        {9 * MiB, 12 * MiB}, {4 * MiB, 8 * MiB},   {3 * MiB, 6 * MiB},
    };
    // Asks for one 8-byte element more than the old block holds. From 11 MiB the power of two is
    // 16 MiB, 5 MiB more and so too much; 11 rounded down to 8 plus 4 is 12, a gain of only 1 MiB,
    // so 2 more make 14.
    for (const auto& [old, grown] : steps)
        EXPECT_EQ(qm::vessa::impl::grownBlockBytes(old + 8, old), grown) << old / MiB << " MiB";
}

// Large arrays grow their block in place (realloc); the capacities and contents must be those of
// growth by copying.
TEST(VessaVector, LargeGrowthKeepsStepsAndContents) {
    constexpr uint64 MiB = uint64(1) << 20;
    Vector<uint64> v;
    std::vector<uint64> capacities;
    // 21 MiB of elements is just enough to pass the 20 MiB block and bring on the step to 24 MiB.
    for (uint64 i = 0; i < 21 * MiB / 8; ++i) {
        uint64* slot = v.push_back();
        ASSERT_NE(slot, nullptr);
        *slot = i * 2654435761u;
        // Notes a capacity only when it changes, so the list holds one entry per growth.
        if (capacities.empty() || capacities.back() != v.capacity())
            capacities.push_back(v.capacity());
    }
    const std::vector<uint64> tail(capacities.end() - 5, capacities.end());
    EXPECT_EQ(tail, (std::vector<uint64>{8 * MiB / 8, 12 * MiB / 8, 16 * MiB / 8, 20 * MiB / 8,
                                         24 * MiB / 8}));
    for (uint64 i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i * 2654435761u) << i;
}

// A record that copies as bytes but starts with a value: slots gained by growth, spares
// included, hold that value as create() would give them.
TEST(VessaVector, GrownSlotsOfInitialisedRecordsStartInitialised) {
    // The initial value makes the type not plain, yet it still copies as bytes. That combination
    // takes the realloc path and must then construct the new slots itself.
    struct Tagged {
        int value = 7;
    };
    Vector<Tagged> v;
    for (int i = 0; i < 40; ++i) v.push_back()->value = -i;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(v[i].value, -i);
    // The 33rd append grows the block to 64 elements plus 8 spares, so this reads slots 40 to 71,
    // none of which was ever handed out.
    for (uint64 i = v.size(); i < v.capacity() + Vector<Tagged>::kSpare; ++i)
        EXPECT_EQ(v.data()[i].value, 7) << i;
}

TEST(VessaVector, PushBackKeepsElementsAcrossGrowth) {
    Vector<int> v;
    for (int i = 0; i < 100; ++i) *v.push_back() = i * 3;
    ASSERT_EQ(v.size(), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(v[i], i * 3);

    Vector<Named> named;
    for (int i = 0; i < 5; ++i) named.push_back()->name = qm::String(char('a' + i));
    ASSERT_EQ(named.size(), 5u);
    EXPECT_TRUE(named[4].name == "e" && named[0].name == "a");
}

TEST(VessaVector, PopBackDropsTheLastAndKeepsItsSlot) {
    Vector<int> v;
    v.pop_back();  // empty: nothing
    for (int i = 0; i < 3; ++i) *v.push_back() = i;
    // Three ints sit in a block of four, so neither the pop nor the next append has a reason to
    // move it.
    const int* block = v.data();
    v.pop_back();
    ASSERT_EQ(v.size(), 2u);
    *v.push_back() = 9;
    EXPECT_EQ(v.data(), block);
    EXPECT_EQ(v[2], 9);

    // A dropped record lets go of what it held.
    Vector<Named> named;
    named.push_back()->name = "kept";
    named.push_back()->name = "dropped";
    named.pop_back();
    ASSERT_EQ(named.size(), 1u);
    // Slot 1 now lies past the size but within the block, so it is read through data(); pop_back()
    // has put a new record there.
    EXPECT_TRUE(named.data()[1].name.isEmpty());
    EXPECT_TRUE(named[0].name == "kept");
}

TEST(VessaVector, CreateOfSameSizeKeepsPlainBlock) {
    Vector<int> v;
    ASSERT_TRUE(v.create(4));
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v.capacity(), 4u);
    for (int i = 0; i < 4; ++i) v[i] = i + 10;
    // Kept as a number, because a pointer value may no longer be used once its block has been
    // freed.
    const auto block = reinterpret_cast<uintptr_t>(v.data());

    ASSERT_TRUE(v.create(4));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()), block);
    // The shortcut for an unchanged capacity touches no element, so the old contents are still
    // there.
    EXPECT_EQ(v[3], 13);

    ASSERT_TRUE(v.create(7));
    EXPECT_EQ(v.size(), 7u);
    EXPECT_EQ(v.capacity(), 7u);
}

TEST(VessaVector, CreateOfRecordsAlwaysInitialisesAfresh) {
    Vector<Named> v;
    ASSERT_TRUE(v.create(3));
    v[0].name = "x";
    v[0].value = 5;
    // The same count again, but records do not take the shortcut: the old block is released and a
    // new one is value-initialised.
    ASSERT_TRUE(v.create(3));
    EXPECT_TRUE(v[0].name.isEmpty());
    EXPECT_EQ(v[0].value, 0);
    // The block has 3 + kSpare slots, so this is the very last one.
    const Named& lastSpare = v.data()[3 + Vector<Named>::kSpare - 1];
    EXPECT_TRUE(lastSpare.name.isEmpty());
    EXPECT_EQ(lastSpare.value, 0);
}

TEST(VessaVector, CreateOfImpossibleSizeReturnsFalse) {
    const uint64 sizes[] = {
        uint64(1) << 60,  // 8 EiB of 8-byte elements: no such memory
        UINT64_MAX / 8,   // the spare elements overflow the byte count
        UINT64_MAX,       // the element count itself overflows
    };
    for (uint64 n : sizes) {
        Vector<uint64> v;
        // Starts with a block in hand to show that a failed create() does not keep it: the release
        // comes before the size is checked.
        ASSERT_TRUE(v.create(16));
        EXPECT_FALSE(v.create(n)) << n;
        EXPECT_EQ(v.data(), nullptr);
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(v.capacity(), 0u);
        EXPECT_TRUE(v.create(2));  // still usable
    }
    Vector<Named> records;
    EXPECT_FALSE(records.create(uint64(1) << 58));
    EXPECT_EQ(records.size(), 0u);
}

TEST(VessaVector, BorrowedMemoryIsNeverFreedOrChanged) {
    std::vector<int> external{1, 2, 3};
    {
        Vector<int> v;
        ASSERT_TRUE(v.create(2));
        v.wrap(external.data(), external.size());  // owned block released first
        EXPECT_TRUE(v.borrowed());
        EXPECT_EQ(v.size(), 3u);
        // A view reports no capacity, which is what sends the first append to the copying path
        // instead of writing past the borrowed memory.
        EXPECT_EQ(v.capacity(), 0u);
        EXPECT_EQ(v.data(), external.data());
        v.release();
        EXPECT_FALSE(v.borrowed());
        EXPECT_EQ(v.data(), nullptr);

        v.wrap(external.data(), external.size());
    }  // destruction leaves it too
    EXPECT_EQ(external, (std::vector<int>{1, 2, 3}));

    Vector<int> v;
    v.wrap(external.data(), external.size());
    *v.push_back() = 4;  // copies the viewed elements into a block of its own
    EXPECT_FALSE(v.borrowed());
    EXPECT_NE(v.data(), external.data());
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(external, (std::vector<int>{1, 2, 3}));

    Vector<int> empty;
    // Zero elements make no view at all: the pointer is dropped and the vector is simply empty.
    empty.wrap(external.data(), 0);
    EXPECT_FALSE(empty.borrowed());
    EXPECT_EQ(empty.data(), nullptr);
}

TEST(VessaVector, BorrowedRecordsAreCopiedNotMoved) {
    // Appending to a view copies the elements into the new block; moving them could empty the
    // names that the lender still holds.
    Named external[2] = {{qm::String("a"), 1}, {qm::String("b"), 2}};
    Vector<Named> v;
    v.wrap(external, 2);
    v.push_back()->name = "c";
    EXPECT_TRUE(external[0].name == "a" && external[1].name == "b");
    EXPECT_TRUE(v[1].name == "b" && v[2].name == "c");
}

TEST(VessaVector, CreateOnBorrowedAllocatesOwnBlock) {
    int external[4] = {1, 2, 3, 4};
    Vector<int> v;
    v.wrap(external, 4);
    // Asks for as many elements as the view has, yet must not reuse the borrowed memory. The new
    // elements are not copies of the viewed ones.
    ASSERT_TRUE(v.create(4));
    EXPECT_FALSE(v.borrowed());
    EXPECT_NE(v.data(), external);
    EXPECT_EQ(external[3], 4);
}

// Records read as whole 32- or 64-byte vectors get blocks of their alignment, through creation,
// reuse and growth (which cannot use realloc); AddressSanitizer checks that each block is freed
// as it was allocated.
template <size_t A>
struct alignas(A) Aligned {
    // Fills the alignment exactly, so sizeof equals A and neighbouring elements are all aligned
    // once the block is.
    float values[A / 4];
};

template <size_t A>
void expectAlignedBlocks() {
    Vector<Aligned<A>> v;
    EXPECT_EQ(Vector<Aligned<A>>::kSpare, 1u);
    // The repeated 7 takes the path that keeps the block, while the other sizes replace it.
    for (uint64 n : {1u, 7u, 7u, 300u}) {
        ASSERT_TRUE(v.create(n));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % A, 0u) << n;
        v[n - 1].values[0] = float(n);
        // Writes the last float of the spare slot, the very end of the block, so a block that is
        // too short shows up under a memory checker.
        v.data()[n].values[A / 4 - 1] = 1;  // the spare slot is there too
    }
    // The vector is full at 300 elements, so the first append already moves everything to a new
    // aligned block.
    for (int i = 0; i < 100; ++i) {
        Aligned<A>* slot = v.push_back();
        ASSERT_NE(slot, nullptr);
        slot->values[0] = float(i);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(v.data()) % A, 0u) << i;
    }
    // Element 299 was written before the growth and 399 is the last one appended, so both the
    // copied and the new part are covered.
    EXPECT_EQ(v[299].values[0], 300.0f);
    EXPECT_EQ(v[399].values[0], 99.0f);
    v.release();
    EXPECT_EQ(v.data(), nullptr);
    // With 64-byte elements the spare slot pushes the byte count past 64 bits, so it is refused up
    // front; with 32-byte elements the count fits, at 2^63 bytes, and the allocation itself has to
    // fail.
    EXPECT_FALSE(v.create(UINT64_MAX / 64));
}

TEST(VessaVector, OverAlignedElementsGetAlignedBlocks) {
    expectAlignedBlocks<32>();
    expectAlignedBlocks<64>();
}

TEST(VessaVector, MoveTakesTheBlock) {
    Vector<int> a;
    ASSERT_TRUE(a.create(3));
    const int* block = a.data();
    Vector<int> b(std::move(a));
    EXPECT_EQ(b.data(), block);
    // The new vector starts empty and swaps with the source, so the source ends up empty and the
    // block has one owner.
    EXPECT_EQ(a.data(), nullptr);
    Vector<int> c;
    ASSERT_TRUE(c.create(1));
    // The target's own block is released before the swap, so b receives the empty state and not
    // the old element.
    c = std::move(b);
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(b.size(), 0u);
}

}  // namespace
