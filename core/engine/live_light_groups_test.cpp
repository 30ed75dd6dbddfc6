/*
 * Builds small Live Lights nodes in an SDK scene and checks which groups the light set reports and
 * what multiplier comes back for them. The fixture points the scene's settings at the node and
 * gives that scene to the light set, so a group added later is seen by the next query. Multipliers
 * are asked for by position in the filtered list, not in the node's own array, so the list has to
 * be fetched first. The last test repeats these queries from several threads.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

// Groups of the second type declare no multiplier input, which lets a test reach the case where
// the lookup finds none; groups of the first type have one that defaults to 1.
constexpr const char* kLiveLightTypes = R"({
    "liveLights": {
        "inputs": {
            "groups": {"type": "object[]", "inputs": {
                "elements": {"type": "node[]"},
                "multiplier": {"type": "real", "value": 1}}}
        }
    },
    "plainLiveLights": {
        "inputs": {"groups": {"type": "object[]", "inputs": {"elements": {"type": "node[]"}}}}
    }
})";

// The settings of the light set's scene point at a "liveLights" node without groups.
struct LiveLightGroups : ::testing::Test {
    vessa_sdk::Scene sdk;
    vessa_sdk::Node settings, liveLights, light;
    LightSet lights;

    void SetUp() override {
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(sdk.parseDefs(kLiveLightTypes));
        settings = sdk.settings(true);
        ASSERT_TRUE(settings.createInput("liveLights", vessa_sdk::AttrType_Node));
        liveLights = sdk.createNode("liveLights", "Live");
        settings.input("liveLights") = liveLights;
        light = sdk.createNode("directionalLight", "Light");
        lights.scene = sdk;
    }
    // A new group holding `elements` copies of the light, with its multiplier.
    vessa_sdk::Input addGroup(int elements, double multiplier = 1) {
        vessa_sdk::Input group = liveLights.input("groups").appendElement();
        for (int i = 0; i < elements; ++i) group.input("elements").appendElement() = light;
        group.input("multiplier").impl()->setReal(multiplier);
        return group;
    }
};

TEST_F(LiveLightGroups, OnlyGroupsWithElementsInArrayOrder) {
    EXPECT_TRUE(liveLightGroups(lights).empty());
    addGroup(0);
    addGroup(0);
    EXPECT_TRUE(liveLightGroups(lights).empty());

    // With the two groups above, the array now holds five, of which the third and fifth have
    // elements. Their multipliers 2 and 3 identify them in the result and show that the order is
    // kept.
    addGroup(1, 2);
    addGroup(0);
    addGroup(2, 3);
    const vessa_sdk::InputVector active = liveLightGroups(lights);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].input("multiplier").asReal(), 2.0);
    EXPECT_EQ(active[1].input("multiplier").asReal(), 3.0);
}

TEST_F(LiveLightGroups, NoLiveLightsNoGroups) {
    addGroup(1);
    // Three ways to have no groups follow: the input holds a null node, the input is gone, and the
    // light set has a default scene.
    settings.input("liveLights") = vessa_sdk::Node();
    EXPECT_TRUE(liveLightGroups(lights).empty());
    ASSERT_TRUE(settings.removeInput("liveLights"));
    EXPECT_TRUE(liveLightGroups(lights).empty());
    EXPECT_TRUE(liveLightGroups(LightSet()).empty());
}

TEST_F(LiveLightGroups, MultiplierClampedAndOutOfRangeIsOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double stored;
        float expected;
    } rows[] = {{2.5, 2.5f}, {1000, 1000}, {2500, 1000},   {1e300, 1000}, {infinity, 1000},
                {0, 0},      {-3, 0},      {-infinity, 0}, {nan, 0},      {1e-30, 1e-30f}};
    // Each group gets one element so that none is filtered out and index i in the list matches row
    // i.
    for (const auto& row : rows) addGroup(1, row.stored);
    const vessa_sdk::InputVector groups = liveLightGroups(lights);
    ASSERT_EQ(groups.size(), std::size(rows));
    for (int32 i = 0; i < int32(std::size(rows)); ++i)
        EXPECT_EQ(liveLightGroupMultiplier(groups, i), rows[i].expected) << rows[i].stored;

    // The size itself is the first index past the end.
    EXPECT_EQ(liveLightGroupMultiplier(groups, int32(groups.size())), 1.0f);
    EXPECT_EQ(liveLightGroupMultiplier(groups, -1), 1.0f);
    EXPECT_EQ(liveLightGroupMultiplier(vessa_sdk::InputVector(), 0), 1.0f);

    // A group without a multiplier of its own.
    liveLights = sdk.createNode("plainLiveLights", "Plain");
    settings.input("liveLights") = liveLights;
    liveLights.input("groups").appendElement().input("elements").appendElement() = light;
    const vessa_sdk::InputVector plain = liveLightGroups(lights);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(liveLightGroupMultiplier(plain, 0), 1.0f);
}

// The solvers read the groups from their own threads while the scene stands still.
using LiveLightGroupsConcurrency = LiveLightGroups;

TEST_F(LiveLightGroupsConcurrency, SolverThreadsReadTheSameGroups) {
    addGroup(1, 2);
    // This group is empty, so its 7 must not appear: index 1 is the group of 2500, clamped to
    // 1000.
    addGroup(0, 7);
    addGroup(2, 2500);
    // One counter per thread, so no two threads write the same element; they are read after the
    // joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const vessa_sdk::InputVector groups = liveLightGroups(lights);
                if (groups.size() != 2 || liveLightGroupMultiplier(groups, 0) != 2.0f ||
                    liveLightGroupMultiplier(groups, 1) != 1000.0f)
                    ++mismatches[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int count : mismatches) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace qm::vessa
