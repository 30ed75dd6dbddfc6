// One material prepared on several threads at once, as when two reference materials name it and
// are prepared in parallel, while outNode is read.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

class MaterialNodesConcurrency : public MaterialScene {};

TEST_F(MaterialNodesConcurrency, EightThreadsPrepareOneMaterialWithoutTearingIt) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    for (const char* type : {"ceramic", "urethane", "metal"}) {
        SCOPED_TRACE(type);
        Node material = m_scene.createNode(type, "m");
        const String top = resolve(material).id();
        std::barrier start(kThreads);
        std::atomic<int> prepared{0};
        std::atomic<int> unexpected{0};
        {
            std::vector<std::jthread> threads;
            for (int index = 0; index < kThreads; ++index)
                threads.emplace_back([&] {
                    start.arrive_and_wait();
                    for (int round = 0; round < kRounds; ++round) {
                        prepared += material.nodePrep();
                        // Between the start and the end of another thread's Prep the name is
                        // empty; it is never anything but empty or the top node's.
                        const String name = material.output("outNode").asString();
                        if (!name.isEmpty() && name != top) ++unexpected;
                    }
                });
        }
        EXPECT_EQ(prepared.load(), kThreads * kRounds);
        EXPECT_EQ(unexpected.load(), 0);
        EXPECT_EQ(resolve(material).id(), top);
        // Every thread found the nodes the first made.
        EXPECT_EQ(m_scene.nodeNames(StringVector{"conductor", "dielectric"}).size(), 1u);
        m_scene.removeNodes(m_scene.nodeNames(String()));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
