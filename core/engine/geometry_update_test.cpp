/*
 * Runs whole geometry updates on small scenes and compares the instance list, by key, order and
 * address, with what the visible paths should leave. Several tests first lower every dirty mark
 * and then raise one on the settings, so that the update gets past its early exit while the paths
 * are clean. Some set an instance's assigned to false beforehand: a path that is worked on sets it
 * back to true, one that is skipped doesn't. The last tests check the material records, the
 * refreshed flags and the override rule on their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

// Disks under the world, updated as the scene update does: the visible paths gathered anew for
// every update, the reserved slots at the front of the lists.
struct GeometryUpdate : testing::GeometrySceneFixture {
    void SetUp() override {
        GeometrySceneFixture::SetUp();
        scene->reserveFixedSlots();
    }
    vessa_sdk::Node disk(const char* name) { return under(world, "disk", name); }
    bool updateAll() {
        UpdateFlags flags;
        return scene->updateGeometry(&flags, sdk.paths("geometry", true));
    }
    // The keys behind the reserved slots, in list order. It also checks that each index equals its
    // position, which dropInstances has to restore after a deletion.
    std::vector<uint64> userKeys() const {
        std::vector<uint64> keys;
        for (uint64 i = Scene::kReservedInstances; i < scene->instances.size(); ++i) {
            EXPECT_EQ(scene->instances[i]->index, i);
            keys.push_back(scene->instances[i]->key);
        }
        return keys;
    }
    // The settings input naming the default or override material, made on first use.
    vessa_sdk::Input settingsMaterial(const char* name) {
        vessa_sdk::Node settings = sdk.settings(true);
        return settings.hasInput(name) ? settings.input(name)
                                       : settings.createInput(name, vessa_sdk::AttrType_Node);
    }
    // Every node clean but the settings: the update runs, every path (and the world) is clean.
    void leaveOnlySettingsDirty() {
        // The settings' mark is raised last, or the sweep over the nodes could lower it again;
        // with nothing dirty updateGeometry returns before its work.
        markAllClean();
        sdk.settings(true).setDirty(true);
    }
    void markAllClean() {
        for (vessa_sdk::Node node : sdk.nodes()) node.setDirty(false);
    }
};

TEST_F(GeometryUpdate, RightAfterPrepareNothingIsDeletedAndTheRebuildFlagClears) {
    const vessa_sdk::Node leaf = disk("a");
    const vessa_sdk::Path a = world.firstPathTo(leaf);
    ASSERT_TRUE(updateAll());
    EXPECT_FALSE(scene->fullRebuild);
    // An instance under a key no path makes any more.
    scene->createInstance(a, 777, scene->surfaceMap.find(leaf)->value, math::Mat4d::scale(1, 1, 1),
                          nullptr, {}, false, true);

    // Key 777 stays unseen in this update, but fullRebuild holds finalizeInstances back, so the
    // instance lives on until the next one.
    scene->fullRebuild = true;
    leaveOnlySettingsDirty();
    ASSERT_TRUE(updateAll());
    EXPECT_EQ(userKeys(), (std::vector<uint64>{a.hash(), 777}));
    EXPECT_FALSE(scene->fullRebuild);

    // Once the flag is clear the same update deletes it.
    leaveOnlySettingsDirty();
    ASSERT_TRUE(updateAll());
    EXPECT_EQ(userKeys(), std::vector<uint64>{a.hash()});
    EXPECT_EQ(scene->instanceMap.find(777), nullptr);
}

TEST_F(GeometryUpdate, ARemovedPathLosesItsInstanceAndTheOthersKeepTheirOrder) {
    const vessa_sdk::Path a = world.firstPathTo(disk("a"));
    const vessa_sdk::Node doomed = disk("b");
    const uint64 b = world.firstPathTo(doomed).hash();
    const vessa_sdk::Path c = world.firstPathTo(disk("c"));
    ASSERT_TRUE(updateAll());
    ASSERT_EQ(userKeys(), (std::vector<uint64>{a.hash(), b, c.hash()}));
    // c moves up from the third user slot to the second; the address shows it is the same
    // instance, only renumbered.
    Instance* last = scene->instanceMap.find(c.hash())->value;

    ASSERT_TRUE(sdk.removeNode(doomed));
    ASSERT_TRUE(updateAll());
    EXPECT_EQ(userKeys(), (std::vector<uint64>{a.hash(), c.hash()}));
    EXPECT_EQ(scene->instanceMap.find(b), nullptr);
    EXPECT_EQ(scene->instanceMap.find(c.hash())->value, last);
    for (uint64 i = 0; i < Scene::kReservedInstances; ++i) EXPECT_EQ(scene->instances[i], nullptr);

    // A clean scene: the early exit touches nothing.
    markAllClean();
    // A marker: had the path been refreshed, this would be true again.
    scene->instances[Scene::kReservedInstances]->assigned = false;
    ASSERT_TRUE(updateAll());
    EXPECT_FALSE(scene->instances[Scene::kReservedInstances]->assigned);
}

TEST_F(GeometryUpdate, AChangedOverrideMaterialRebuildsCleanPaths) {
    disk("a");
    ASSERT_TRUE(updateAll());
    Instance* instance = scene->instances[Scene::kReservedInstances];

    // Nothing about materials changed: the clean path is left as it is.
    leaveOnlySettingsDirty();
    // With both records unchanged, updateGeometryPath returns right after marking the path's keys
    // as seen, so the marker stays false.
    instance->assigned = false;
    ASSERT_TRUE(updateAll());
    EXPECT_FALSE(instance->assigned);
    EXPECT_FALSE(scene->overrideMaterialRecord.changed);

    const vessa_sdk::Node over = sdk.createNode("lambert", "over");
    settingsMaterial("overrideMaterial").setNode(over);
    // Cleans the path again, so that only the changed record can send it through the update.
    leaveOnlySettingsDirty();
    ASSERT_TRUE(updateAll());
    EXPECT_TRUE(scene->overrideMaterialRecord.changed);
    EXPECT_TRUE(instance->assigned);
    EXPECT_EQ(userKeys().size(), 1u);
}

TEST_F(GeometryUpdate, MaterialRecordsAreMadeOnFirstUseAndChangeOnlyWithTheirNode) {
    MaterialSlotRecord record;
    // No default is set: an empty node equals the empty one remembered, and nothing is made for
    // it.
    scene->resolveDefaultMaterial(record);
    EXPECT_FALSE(record.node);
    EXPECT_EQ(record.index, -1);
    EXPECT_FALSE(record.valid);
    EXPECT_FALSE(record.changed);

    scene->reserveFixedSlots();
    const vessa_sdk::Node chalk = sdk.createNode("lambert", "chalk");
    settingsMaterial("defaultMaterial").setNode(chalk);
    // Chalk has no render material yet, so its index is -1 at first; resolveSlot then makes one
    // and asks again.
    scene->resolveDefaultMaterial(record);
    EXPECT_EQ(record.node, chalk);
    EXPECT_TRUE(record.changed);
    EXPECT_TRUE(record.valid);
    EXPECT_EQ(record.index, scene->materialIndexOf(chalk));
    EXPECT_GE(record.index, int32(Scene::kReservedMaterials));
    EXPECT_EQ(scene->defaultMaterialNode, chalk);

    // changed compares with defaultMaterialNode, held by the scene and not by the record, so the
    // same node again counts as no change.
    scene->resolveDefaultMaterial(record);
    EXPECT_FALSE(record.changed);
    EXPECT_TRUE(record.valid);
    // The override record is its own: no override node, nothing resolved.
    scene->resolveOverrideMaterial(scene->overrideMaterialRecord);
    EXPECT_FALSE(scene->overrideMaterialRecord.valid);
}

TEST_F(GeometryUpdate, RefreshedFlagsFollowTheParentAndKeepTheMaterialBit) {
    const vessa_sdk::Node parent = under(world, "xform", "parent");
    const vessa_sdk::Node leaf = under(parent, "disk", "leaf");
    const vessa_sdk::Path path = world.firstPathTo(leaf);
    ASSERT_TRUE(updateAll());
    Instance* instance = scene->instanceMap.find(path.hash())->value;
    // Set by hand, as the disk has no material. The refresh builds 0x17c from the parent and must
    // carry this bit, 0x2000, over.
    instance->flags |= kHasMaterial;
    instance->assigned = false;

    UnseenKeys unseen;
    unseen.add(path.hash());
    // Belongs to no path here, so the refresh has to leave it in the list.
    unseen.add(42);
    scene->refreshPathInstanceFlags(path, unseen);
    EXPECT_EQ(instance->flags, 0x217cu);
    EXPECT_TRUE(instance->assigned);
    EXPECT_EQ(unseen.remaining(), std::vector<uint64>{42});
}

TEST(OverridableMaterial, EmittersDielectricsAndSheetsKeepTheirMaterial) {
    vessa_sdk::Scene document;
    ASSERT_TRUE(document.parseDefs(testing::kMaterialTypes));
    // Only the first three keep their own material; a light or an unrelated material type may be
    // replaced.
    const struct {
        const char* type;
        bool overridable;
    } cases[] = {{"sheet", false},  {"emitter", false},         {"dielectric", false},
                 {"lambert", true}, {"directionalLight", true}, {"oddMaterial", true}};
    for (const auto& c : cases)
        EXPECT_EQ(isOverridableMaterial(document.createNode(c.type, c.type)), c.overridable)
            << c.type;
    EXPECT_TRUE(isOverridableMaterial(vessa_sdk::Node()));

    // Derived types count as their base.
    ASSERT_TRUE(document.parseDefs(R"({"thinSheet": {"bases": ["sheet"]}})"));
    EXPECT_FALSE(isOverridableMaterial(document.createNode("thinSheet", "thin")));
}

}  // namespace
}  // namespace qm::vessa
