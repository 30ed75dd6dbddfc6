/*
 * Checks how ChangeRecords grows, hands over and finds its records without an engine, by appending
 * records built from inputs of the fixture's scene.
 */
#include "core/sdk_engine/change_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using ChangeRecordsTest = testing::RenderSceneFixture;

TEST_F(ChangeRecordsTest, StorageDoublesFromTwoAndKeepsOrder) {
    ChangeRecords records;
    EXPECT_EQ(records.capacity(), 0u);
    std::vector<uint64> capacities;
    for (const char* name : {"iso", "size", "pixelAspect", "filmFit", "tonemapping"}) {
        Node sensor = scene.createNode("sensor");
        records.append({ChangeKind::InputChanged, sensor, sensor.input(name)});
        capacities.push_back(records.capacity());
    }
    // Append 1 finds capacity 0 and reserves 2, append 3 finds the storage full and reserves 4,
    // append 5 reserves 8.
    EXPECT_EQ(capacities, (std::vector<uint64>{2, 2, 4, 4, 8}));
    const std::vector<ChangeRecord> taken = records.take();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[4].input.name(), "tonemapping");
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(records.capacity(), 0u);
}

TEST_F(ChangeRecordsTest, OnlyInputChangesOfTheSameInputAreFound) {
    ChangeRecords records;
    const Input iso = camera.input("zoom");
    const Input other = scene.createNode("camera").input("zoom");
    // An InputConnected record joins the list but not the index of changed inputs, so it cannot
    // swallow a later value change.
    records.append({ChangeKind::InputConnected, camera, iso});
    EXPECT_FALSE(records.hasChangeOf(iso));
    records.append({ChangeKind::InputChanged, camera, iso});
    // A handle fetched anew still matches, because the index keys on the input's impl; the same
    // name on another camera does not.
    EXPECT_TRUE(records.hasChangeOf(camera.input("zoom")));
    EXPECT_FALSE(records.hasChangeOf(other));
    records.clear();
    EXPECT_FALSE(records.hasChangeOf(iso));
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
