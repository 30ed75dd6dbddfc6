/*
 * Exercises Vector through its public calls and compares contents, capacity and, where it matters,
 * the block's address with exact expectations. Small helpers build vectors with a chosen spare
 * capacity, copy them out for comparison and record how the capacity grows. Tests with String
 * elements read the reference counts of named local texts, so a slot that keeps or drops a handle
 * at the wrong moment shows as a wrong number. The later tests make allocations and element copies
 * fail and check that the vector still holds what it held.
 */
#include "corelib/ds_vector.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace {

using qm::uint64;
using qm::ds::Vector;

// The count includes `s` itself, so a text held by one local and no vector reads 1, and each
// element sharing it adds one.
int32_t references(const qm::String& s) {
    return static_cast<const qm::impl::String*>(s.impl())->refCount();
}

template <class T>
std::vector<T> contents(const Vector<T>& v) {
    return std::vector<T>(v.begin(), v.end());
}

// Holds 0 to count - 1. The capacity stays as requested while the count fits in it; numbers(5, 0)
// starts without a block and grows through 2 and 4 to 8.
Vector<int> numbers(int count, uint64 capacity) {
    Vector<int> v;
    v.reserve(capacity);
    for (int i = 0; i < count; ++i) v.push_back(i);
    return v;
}

template <class T>
std::vector<uint64> capacitiesWhileAppending(const T& value, int appends) {
    Vector<T> v;
    std::vector<uint64> seen;
    for (int i = 0; i < appends; ++i) {
        v.push_back(value);
        // Records a capacity when it differs from the last one seen, so nine appends give four
        // entries, taken at appends 1, 3, 5 and 9.
        if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
    }
    return seen;
}

TEST(DsVector, AppendsDoubleFromTwo) {
    // Nine appends are the fewest that reach 16. The element types differ in size, which shows
    // that growth counts elements and not bytes.
    const std::vector<uint64> expected{2, 4, 8, 16};
    EXPECT_EQ(capacitiesWhileAppending(7, 9), expected);
    EXPECT_EQ(capacitiesWhileAppending(qm::String("s"), 9), expected);
    EXPECT_EQ(capacitiesWhileAppending<unsigned char>(1, 9), expected);
}

TEST(DsVector, ConstructionAndAssignmentAllocateExactly) {
    Vector<int> filled(3, true, 9);
    EXPECT_EQ(contents(filled), (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(filled.capacity(), 3u);
    filled.push_back(1);
    EXPECT_EQ(filled.capacity(), 6u);  // growth doubles whatever the start

    Vector<int> listed{1, 2, 3, 4, 5};
    EXPECT_EQ(listed.capacity(), 5u);

    // Five elements in a block of eight: a copy that took over the source's capacity would show 8
    // below instead of 5.
    Vector<int> grown = numbers(5, 0);
    ASSERT_EQ(grown.capacity(), 8u);
    Vector<int> copy(grown);
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_EQ(contents(copy), contents(grown));
    Vector<int> assigned{7};
    assigned = grown;
    EXPECT_EQ(assigned.capacity(), 5u);
    EXPECT_EQ(contents(assigned), contents(grown));

    // Two fours, count first. The block of five would have room for them, yet the capacity still
    // drops to 2.
    assigned.assign(2, 4);
    EXPECT_EQ(contents(assigned), (std::vector<int>{4, 4}));
    EXPECT_EQ(assigned.capacity(), 2u);
}

TEST(DsVector, ReserveIsAnExactCapacityRequest) {
    struct Case {
        int count;
        uint64 capacity;
        uint64 n;
        std::vector<int> expected;
        uint64 expectedCapacity;
    };
    const Case cases[] = {
        {5, 8, 2, {0, 1}, 2},       // below the count: truncates
        {3, 8, 6, {0, 1, 2}, 6},    // below the capacity: shrinks
        {3, 4, 10, {0, 1, 2}, 10},  // above: grows
        {3, 8, 3, {0, 1, 2}, 3},    // exactly the count
        {0, 0, 4, {}, 4},           // empty vector
    };
    for (const Case& c : cases) {
        Vector<int> v = numbers(c.count, c.capacity);
        // Each row's expectation depends on this starting capacity, so a wrong start ends the test
        // instead of giving misleading failures.
        ASSERT_EQ(v.capacity(), c.capacity);
        v.reserve(c.n);
        EXPECT_EQ(contents(v), c.expected) << c.count << " reserve " << c.n;
        EXPECT_EQ(v.capacity(), c.expectedCapacity) << c.count << " reserve " << c.n;
    }
}

TEST(DsVector, ReserveZeroFreesAndSameCapacityKeepsTheBlock) {
    Vector<int> v = numbers(3, 8);
    // Kept as an integer because a pointer to a block that has been freed may not even be
    // compared.
    const auto block = reinterpret_cast<uintptr_t>(v.data());
    v.reserve(8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()), block);
    EXPECT_EQ(v.size(), 3u);

    v.reserve(0);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 0u);
    v.push_back(1);
    EXPECT_EQ(v.capacity(), 2u);

    v.clear();
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
}

TEST(DsVector, ReserveOfStringsKeepsAndReleasesHandles) {
    const qm::String a("a"), b("b"), c("c");
    Vector<qm::String> v;
    v.reserve(8);
    v << a << b << c;
    // One handle is the local, the other is the element; the String temporaries are gone by now.
    EXPECT_EQ(references(c), 2);

    v.reserve(5);
    EXPECT_EQ(v.capacity(), 5u);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(v[0] == a && v[1] == b && v[2] == c);
    EXPECT_TRUE(v.data()[4].isEmpty());  // unused slots hold empty Strings

    v.reserve(2);
    EXPECT_EQ(v.capacity(), 2u);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(v[0] == a && v[1] == b);
    EXPECT_EQ(references(c), 1);  // the truncated element let go of its text
    EXPECT_EQ(references(a), 2);
}

TEST(DsVector, MoveLeavesSourceEmptyAndFreesDestinationsBlock) {
    const qm::String kept("kept"), dropped("dropped");
    Vector<qm::String> source{kept};
    Vector<qm::String> destination{dropped, dropped};
    // The local and two elements; the initializer list's own copies ended with the declaration.
    EXPECT_EQ(references(dropped), 3);

    destination = std::move(source);
    // The old elements are released by the assignment itself, not later when `source` is
    // destroyed.
    EXPECT_EQ(references(dropped), 1);
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.capacity(), 0u);
    ASSERT_EQ(destination.size(), 1u);
    EXPECT_TRUE(destination[0] == kept);

    Vector<qm::String> constructed(std::move(destination));
    EXPECT_EQ(destination.size(), 0u);
    EXPECT_EQ(constructed.size(), 1u);
    // The local and one element: two moves in a row have added no handle.
    EXPECT_EQ(references(kept), 2);
}

TEST(DsVector, InsertAndRemovalKeepOrder) {
    Vector<int> v{1, 2, 3, 4};
    v.insert(0, 0);  // full: doubles, then shifts everything up
    EXPECT_EQ(v.capacity(), 8u);
    // An index equal to the size is valid for insert and appends, while erase_at refuses the same
    // index further down.
    v.insert(v.size(), 5);
    v.insert(3, 9);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2, 9, 3, 4, 5}));

    EXPECT_EQ(v.extract(3), 9);
    EXPECT_TRUE(v.erase_at(0));
    EXPECT_FALSE(v.erase_at(v.size()));
    EXPECT_EQ(contents(v), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(v.capacity(), 8u);  // removals never shrink

    v.pop_back();
    EXPECT_EQ(v.data()[4], 0);  // the freed slot reads as zero bytes
    Vector<int> empty;
    // Popping an empty vector leaves the count at 0 rather than wrapping it below zero.
    empty.pop_back();
    EXPECT_EQ(empty.size(), 0u);

    Vector<int> repeated{7, 8, 7, 7};
    // Returns the number of elements removed, here those at 0, 2 and 3; the one that stays moves
    // down to slot 0.
    EXPECT_EQ(repeated.erase(7), 3u);
    EXPECT_EQ(contents(repeated), (std::vector<int>{8}));
    EXPECT_EQ(repeated.erase(7), 0u);
    EXPECT_EQ(repeated.find(8), 0);
    EXPECT_EQ(Vector<int>().find(8), -1);
}

TEST(DsVector, RemovedHandlesAreReleasedAtOnce) {
    const qm::String a("a"), b("b"), c("c");
    Vector<qm::String> v{a, b, c};
    v.insert(1, c);
    // The local, the original last element and the inserted copy. The vector is now a, c, b, c, so
    // erase_at(1) takes out the copy.
    EXPECT_EQ(references(c), 3);
    EXPECT_TRUE(v.erase_at(1));
    EXPECT_EQ(references(c), 2);
    EXPECT_EQ(v.erase(a), 1u);
    EXPECT_EQ(references(a), 1);
    v.pop_back();
    EXPECT_EQ(references(c), 1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0] == b);
}

TEST(DsVector, ClearKeepingTheBlockEmptiesItsSlotsAndReleasesHandles) {
    Vector<int> v = numbers(5, 8);
    const int* block = v.data();
    v.clear_keeping_block();
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(v.data(), block);
    // These reads lie past the size and are valid because the block is still allocated.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(block[i], 0) << i;
    v.push_back(7);
    EXPECT_EQ(v.data(), block);
    EXPECT_EQ(contents(v), std::vector<int>{7});
    const qm::String a("a");
    Vector<qm::String> handles{a, a};
    EXPECT_EQ(references(a), 3);
    handles.clear_keeping_block();
    EXPECT_EQ(references(a), 1);
    EXPECT_EQ(handles.capacity(), 2u);
}

TEST(DsVector, ResizeSetsCountAndExactCapacity) {
    Vector<int> v = numbers(3, 8);
    v.resize(3, true, 5);
    EXPECT_EQ(v.capacity(), 8u);  // unchanged count: nothing happens
    // Five elements would fit in the eight slots, but a changed count sets the capacity to exactly
    // that count.
    v.resize(5, true, 5);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2, 5, 5}));
    EXPECT_EQ(v.capacity(), 5u);
    v.resize(1);
    EXPECT_EQ(contents(v), (std::vector<int>{0}));
    EXPECT_EQ(v.capacity(), 1u);

    Vector<qm::String> strings;
    strings.resize(3);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_TRUE(strings[2].isEmpty());
}

TEST(DsVector, ElementOfItsOwnBlockCanBeInserted) {
    Vector<qm::String> v{qm::String("a")};
    v.push_back(v[0]);  // full: the block is replaced while the value is read
    v.push_back(qm::String("b"));
    ASSERT_EQ(v.capacity(), 4u);
    // The vector is a, a, b here. Once the elements have shifted up, slot 2 holds "a", so a value
    // read that late would put the wrong text in front.
    v.insert(0, v[2]);  // not full: the elements shift under the value
    std::vector<qm::String> expected{"b", "a", "a", "b"};
    EXPECT_EQ(contents(v), expected);

    Vector<int> numbers{1, 2, 3};
    numbers.reserve(4);
    // The same with plain numbers: after the shift slot 2 holds 2, and a late read would give 1,
    // 2, 2, 3.
    numbers.insert(1, numbers[2]);
    EXPECT_EQ(contents(numbers), (std::vector<int>{1, 3, 2, 3}));
}

TEST(DsVector, SwapExchangesContents) {
    Vector<int> a{1, 2, 3}, b = numbers(1, 4);
    a.swap(b);
    EXPECT_EQ(contents(a), (std::vector<int>{0}));
    EXPECT_EQ(a.capacity(), 4u);
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2, 3}));
}

TEST(DsVector, FailedAllocationThrowsAndKeepsTheVector) {
    Vector<uint64> v{1, 2, 3};
    // 2^62 elements of 8 bytes make 2^65 bytes, which wraps to 0 in 64 bits; unchecked, a tiny
    // block would pass for a huge one.
    EXPECT_THROW(v.reserve(uint64(1) << 62), std::bad_alloc);  // byte size overflows
    EXPECT_THROW(v.reserve(uint64(1) << 59), std::bad_alloc);  // 4 EiB: no such memory
    EXPECT_EQ(contents(v), (std::vector<uint64>{1, 2, 3}));
    EXPECT_EQ(v.capacity(), 3u);

    Vector<qm::String> strings{qm::String("x")};
    EXPECT_THROW(strings.resize(uint64(1) << 62), std::bad_alloc);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_TRUE(strings[0] == "x");
}

// A value whose copies throw once `failAfter` more copies have been made; -1 never throws.
struct Fragile {
    static inline int failAfter = -1;
    // Constructed objects minus destroyed ones: above zero at the end means a leaked element,
    // below zero one destroyed twice.
    static inline int alive = 0;
    int value = 0;

    Fragile() { ++alive; }
    Fragile(int v) : value(v) { ++alive; }
    Fragile(const Fragile& other) : value(other.value) {
        // Comes before the increment because no destructor runs for an object whose constructor
        // threw; counting first would leave `alive` one too high.
        countCopy();
        ++alive;
    }
    Fragile& operator=(const Fragile& other) {
        // Throws before the value is written, so the target of a failed assignment keeps its old
        // value.
        countCopy();
        value = other.value;
        return *this;
    }
    ~Fragile() { --alive; }
    bool operator==(const Fragile& other) const { return value == other.value; }

    // Counts down to 0 and then throws on each further copy until reset: with 2, two copies
    // succeed and the third throws.
    static void countCopy() {
        if (failAfter == 0) throw std::runtime_error("copy failed");
        if (failAfter > 0) --failAfter;
    }
};

TEST(DsVector, ThrowingCopiesLeaveTheVectorAsItWas) {
    {
        // The enclosing braces end the lifetimes of `v` and `extra` before `alive` is checked.
        Vector<Fragile> v{Fragile(1), Fragile(2)};
        // Leaves one free slot, so the first append needs no new block and the next one after it
        // does.
        v.reserve(3);
        const Fragile extra(3);

        Fragile::failAfter = 0;  // in place: the slot's assignment throws
        EXPECT_THROW(v.push_back(extra), std::runtime_error);
        EXPECT_EQ(v.size(), 2u);

        Fragile::failAfter = 2;  // full after one append: growth copies the elements and throws
        v.push_back(extra);
        EXPECT_THROW(v.push_back(extra), std::runtime_error);
        Fragile::failAfter = -1;
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v.capacity(), 3u);
        EXPECT_EQ(v[2].value, 3);

        Fragile::failAfter = 1;  // a filled construction that fails midway frees its block
        EXPECT_THROW(Vector<Fragile>(4, true, extra), std::runtime_error);
        Fragile::failAfter = -1;
    }
    EXPECT_EQ(Fragile::alive, 0);
}

TEST(DsVector, EraseOfItsOwnElementRemovesOnlyThatValue) {
    Vector<qm::String> v{"a", "b", "b", "a", "c"};
    // The argument refers to slot 0, which receives "b" during the removal. Comparing the later
    // elements with that slot would then match the "b" texts and leave the second "a" in place.
    EXPECT_EQ(v.erase(v[0]), 2u);  // the argument's slot is overwritten as elements move down
    EXPECT_EQ(contents(v), (std::vector<qm::String>{"b", "b", "c"}));
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_TRUE(v.data()[3].isEmpty());  // freed slots release their handles
}

TEST(DsVector, CopyOfAnEmptyVectorAllocatesNothing) {
    // The source has a block of four unused slots, so the null data below shows that the copy goes
    // by the count and not by the capacity.
    Vector<int> empty = numbers(0, 4);
    const Vector<int> copy(empty);
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.capacity(), 0u);
}

}  // namespace
