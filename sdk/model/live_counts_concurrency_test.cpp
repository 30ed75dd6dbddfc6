#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sdk/model/input.h"
#include "sdk/model/node.h"

// The counts of live inputs and nodes are kept per thread and summed on reading: they stay exact
// across threads that make and destroy them, that destroy what others made, and that end while
// what they made lives on.
namespace {

using qm::int64;
using qm::String;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

// A node with `inputs` inputs of its own: one node and `inputs` inputs counted.
impl::Node* nodeWithInputs(int inputs) {
    auto* node = new impl::Node();
    for (int i = 0; i < inputs; ++i) node->createInput(String::format("in%d", i), AttrType_Real);
    return node;
}

TEST(LiveCountsConcurrency, ThreadsMakingAndDestroyingLeaveTheCountsAsTheyWere) {
    const int64 nodes = impl_nodeInstanceCount();
    const int64 inputs = impl_inputInstanceCount();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<bool> done{false};
    // A reader sums while the others count: its figures may be anything, but it races no one.
    std::thread reader([&] {
        while (!done.load()) {
            (void)impl_inputInstanceCount();
            (void)impl_nodeInstanceCount();
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([] {
            for (int round = 0; round < kRounds; ++round) nodeWithInputs(3)->decRef();
        });
    for (std::thread& worker : workers) worker.join();
    done.store(true);
    reader.join();
    EXPECT_EQ(impl_nodeInstanceCount(), nodes);
    EXPECT_EQ(impl_inputInstanceCount(), inputs);
}

// A thread's count goes on counting once it has ended, whether it made more than it destroyed
// (the nodes it hands over) or destroyed more than it made (the nodes it was handed).
TEST(LiveCountsConcurrency, EndedThreadsStayCounted) {
    const int64 nodes = impl_nodeInstanceCount();
    const int64 inputs = impl_inputInstanceCount();
    constexpr int kMade = 5;
    std::vector<impl::Node*> made;
    std::thread maker([&] {
        for (int i = 0; i < kMade; ++i) made.push_back(nodeWithInputs(2));
    });
    maker.join();
    EXPECT_EQ(impl_nodeInstanceCount(), nodes + kMade);
    EXPECT_EQ(impl_inputInstanceCount(), inputs + 2 * kMade);

    std::thread destroyer([&] {
        for (impl::Node* node : made) node->decRef();
    });
    destroyer.join();
    EXPECT_EQ(impl_nodeInstanceCount(), nodes);
    EXPECT_EQ(impl_inputInstanceCount(), inputs);

    // Made here and destroyed by a thread that is still running when the count is read.
    impl::Node* handed = nodeWithInputs(1);
    std::atomic<bool> destroyed{false}, readDone{false};
    std::thread holder([&] {
        handed->decRef();
        destroyed.store(true);
        while (!readDone.load()) std::this_thread::yield();
    });
    while (!destroyed.load()) std::this_thread::yield();
    EXPECT_EQ(impl_nodeInstanceCount(), nodes);
    EXPECT_EQ(impl_inputInstanceCount(), inputs);
    readDone.store(true);
    holder.join();
}

}  // namespace
