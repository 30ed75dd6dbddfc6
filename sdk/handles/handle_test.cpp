// What every public handle inherits: sharing by reference count, destruction by the last
// handle, identity comparison. Shown on Path over a counting double.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::PathDouble;

struct SharingCase {
    const char* name;
    // Works on `held`, a handle of the object; returns the count seen while the other handles
    // the operation made still live.
    std::function<int32(Path& held, Counted<PathDouble>* object)> operation;
    int32 countDuring;
};

TEST(Handle, CopiesMovesAndAssignmentsKeepTheObjectAndTheLastHandleDestroysIt) {
    const SharingCase cases[] = {
        {"copy construction",
         [](Path& held, auto* object) {
             Path copy(held);
             return object->refCount();
         },
         2},
        {"move construction is a copy",
         [](Path& held, auto* object) {
             Path moved(std::move(held));
             EXPECT_EQ(held.impl(), object);
             return object->refCount();
         },
         2},
        {"copy assignment",
         [](Path& held, auto* object) {
             Path other;
             other = held;
             return object->refCount();
         },
         2},
        {"move assignment is a copy",
         [](Path& held, auto* object) {
             Path other;
             other = std::move(held);
             EXPECT_EQ(held.impl(), object);
             return object->refCount();
         },
         2},
        {"self-assignment",
         [](Path& held, auto* object) {
             Path& same = held;
             held = same;
             return object->refCount();
         },
         1},
        {"self-move-assignment",
         [](Path& held, auto* object) {
             Path& same = held;
             held = std::move(same);
             return object->refCount();
         },
         1},
        {"assignment from another handle of the object",
         [](Path& held, auto* object) {
             Path other(object);
             held = other;
             return object->refCount();
         },
         2},
        {"assignment of its own pointer",
         [](Path& held, auto* object) {
             held = object;
             return object->refCount();
         },
         1},
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> destroyed{0};
        auto* object = new Counted<PathDouble>(&destroyed);
        {
            Path held(object);
            EXPECT_EQ(c.operation(held, object), c.countDuring);
            EXPECT_EQ(destroyed, 0);
            EXPECT_EQ(object->refCount(), 1);
            EXPECT_EQ(held.impl(), object);
        }
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(Handle, AssignmentReleasesTheOldObjectAfterTakingTheNew) {
    std::atomic<int> destroyed{0};
    auto* first = new Counted<PathDouble>(&destroyed);
    auto* second = new Counted<PathDouble>(&destroyed);
    Path a(first);
    Path b(second);
    a = b;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->refCount(), 2);
    a = Path();
    b = Path();
    EXPECT_EQ(destroyed, 2);
}

TEST(Handle, EqualityIsIdentityOfTheObject) {
    auto* object = new Counted<PathDouble>();
    auto* other = new Counted<PathDouble>();
    const Path a(object), b(object), c(other);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(Path() == Path());
    EXPECT_TRUE(a != Path());
    EXPECT_TRUE(Path().isNull());
    EXPECT_FALSE(static_cast<bool>(Path()));
    EXPECT_TRUE(static_cast<bool>(a));
}

// Two threads copy and release handles of one object while a third handle comes and goes;
// the count must neither lose an update nor reach zero early, and the last release, on
// whichever thread, destroys the object once.
TEST(HandleConcurrency, CopiesOnTwoThreadsDestroyTheObjectExactlyOnce) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        Path shared(new Counted<PathDouble>(&destroyed));
        std::atomic<bool> go{false};
        auto churn = [&go](Path own) {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) {
                Path copy(own);
                Path other;
                other = copy;
            }
        };
        std::thread first(churn, shared);
        std::thread second(churn, shared);
        shared = Path();
        go = true;
        first.join();
        second.join();
        EXPECT_EQ(destroyed, 1);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
