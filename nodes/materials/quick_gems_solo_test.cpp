// The quick material's gem table is built on its first use, which here happens on several
// threads at once: each must see all seven gems, built once. A program of its own, so that no
// earlier test has built the table.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "nodes/materials/quick_presets.h"
#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

class QuickGemsConcurrency : public MaterialScene {};

TEST_F(QuickGemsConcurrency, FirstUseOnManyThreadsBuildsOneFullTable) {
    constexpr int kThreads = 8;
    const char* gems[] = {"amber",   "amethyst", "aquamarine", "diamond",
                          "emerald", "ruby",     "sapphire",   "Ruby"};
    std::vector<Node> materials;
    for (int index = 0; index < kThreads; ++index) {
        Node material = m_scene.createNode("quickMaterial", String::format("m%d", index));
        material.input("type").setString("gem");
        material.input("gemType").setString(gems[index]);
        materials.push_back(material);
    }
    std::barrier start(kThreads);
    std::vector<const nodes::GemPresets*> seen(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < kThreads; ++index)
            threads.emplace_back([&, index] {
                start.arrive_and_wait();
                seen[index] = &nodes::quickGems();
                EXPECT_TRUE(materials[index].nodePrep());
            });
    }
    for (const nodes::GemPresets* table : seen) EXPECT_EQ(table, &nodes::quickGems());
    EXPECT_EQ(nodes::quickGems().size(), 7u);
    const double iors[] = {1.546, 1.544, 1.577, 2.42, 1.576, 1.76, 1.76, 1.76};
    for (int index = 0; index < kThreads; ++index) {
        const String top = materials[index].output("outNode").asString();
        EXPECT_DOUBLE_EQ(m_scene.findNode(top).input("ior").asReal(false), iors[index])
            << gems[index];
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
