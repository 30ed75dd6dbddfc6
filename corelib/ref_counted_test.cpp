/*
 * Checks the counts that handles take and release, and the moment the object ends. Most tests hand
 * a new object, whose count is 0, to a handle and watch a counter outside the object. That counter
 * can still be read after the object has deleted itself.
 */
#include "corelib/ref_counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts destructor runs in the test's own variable; atomic because the concurrent test may end
// the object on either thread.
struct Counted : qm::RefCounted {
    explicit Counted(std::atomic<int>* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    std::atomic<int>* destroyed;
};

using Handle = qm::RefersTo<qm::RefCounted>;

TEST(RefersTo, EmptyHandles) {
    Handle a, b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.impl(), nullptr);
    Handle fromNull(nullptr);
    EXPECT_TRUE(fromNull.isNull());
}

TEST(RefersTo, FirstHandleTakesFirstReference) {
    std::atomic<int> destroyed = 0;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->refCount(), 0);
    {
        Handle h(object);
        EXPECT_EQ(object->refCount(), 1);
        Handle copy(h);
        EXPECT_EQ(object->refCount(), 2);
        EXPECT_TRUE(copy == h);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefersTo, SelfAssignmentKeepsOnlyReference) {
    std::atomic<int> destroyed = 0;
    Handle h(new Counted(&destroyed));
    Handle& alias = h;
    h = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(static_cast<Counted*>(h.impl())->refCount(), 1);
}

// The handle declares no move operations, so std::move still selects the copying ones: the count
// goes from 1 to 2 to 3 and no handle is emptied.
TEST(RefersTo, MoveSharesAndKeepsSource) {
    std::atomic<int> destroyed = 0;
    Handle source(new Counted(&destroyed));
    Handle moved(std::move(source));
    EXPECT_FALSE(source.isNull());
    EXPECT_TRUE(source == moved);
    EXPECT_EQ(static_cast<Counted*>(moved.impl())->refCount(), 2);
    Handle assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == moved);
    EXPECT_EQ(static_cast<Counted*>(assigned.impl())->refCount(), 3);
}

TEST(RefersTo, AssigningNullReleases) {
    std::atomic<int> destroyed = 0;
    Handle h(new Counted(&destroyed));
    h = nullptr;
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(h.isNull());
}

// Each round starts at count 2; whichever release sees the 1 deletes the object, whatever the
// order of the threads.
TEST(RefersTo, ConcurrentLastReleasesDestroyOnce) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> destroyed = 0;
        auto* a = new Handle(new Counted(&destroyed));
        auto* b = new Handle(*a);
        std::thread t1([&] { delete a; });
        std::thread t2([&] { delete b; });
        t1.join();
        t2.join();
        ASSERT_EQ(destroyed, 1);
    }
}

}  // namespace
