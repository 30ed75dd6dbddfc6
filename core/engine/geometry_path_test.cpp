/*
 * Drives readPartMaterials and updateGeometryPath directly on a small scene, without the
 * surrounding geometry update. The part tests fill a parent's materials list with nodes and index
 * buffers, read it back as a map from render material to part numbers, and look entries up by
 * node. The path test sends one disk through as new, clean and changed, with the caller's unseen
 * keys, node lists and success flag kept between calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/shapes/disk_surface.h"
#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

// Holds the index arrays as members because the BufRefs that assign makes point straight into
// them.
struct PartMaterials : testing::GeometrySceneFixture {
    vessa_sdk::Node parent;
    std::vector<uint32> words{0, 2};
    std::vector<int32> signedWords{7};
    std::vector<int16> halves{1, 0, 3, 0};  // two 32-bit words on a little-endian machine
    std::vector<uint32> more{5};

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        parent = under(world, "xform", "parent");
    }
    // Making the render material here gives the node an index; a node made by sdk.createNode alone
    // has none.
    vessa_sdk::Node material(const char* type, const char* name) {
        vessa_sdk::Node made = sdk.createNode(type, name);
        scene->createMaterial(made);
        return made;
    }
    // The type must fit T, since the reader takes the element width from it and the count from the
    // vector's size.
    template <class T>
    void assign(const vessa_sdk::Node& node, std::vector<T>& indices, DataType type) {
        vessa_sdk::Input element = parent["materials"].appendElement();
        element["material"].setNode(node);
        element["indices"].setBuffer(BufRef{indices.data(), type, indices.size(), 0, 0, false});
    }
    // The node must have a render material, as the lookup in materialMap isn't tested. An absent
    // entry and one without parts both come back empty.
    std::vector<uint32> partsOf(const PartMaterialMap& map, const vessa_sdk::Node& node) {
        const auto* entry = map.find(scene->materialMap.find(node)->value);
        return entry ? std::vector<uint32>(entry->value.begin(), entry->value.end())
                     : std::vector<uint32>();
    }
};

TEST_F(PartMaterials, IndexBuffersOfEveryWidthAndMergedElements) {
    const vessa_sdk::Node red = material("emitter", "red");
    const vessa_sdk::Node blue = material("emitter", "blue");
    const vessa_sdk::Node green = material("emitter", "green");
    assign(red, words, DataType::UInt32);
    assign(blue, signedWords, DataType::Int32);
    assign(green, halves, DataType::Int16);
    // A second element for red: its 5 follows the 0 and 2 already held.
    assign(red, more, DataType::UInt32);
    std::vector<uint32> none;
    const vessa_sdk::Node unused = material("emitter", "unused");
    assign(unused, none, DataType::UInt32);
    const PartMaterialMap map = scene->readPartMaterials(parent);
    EXPECT_EQ(partsOf(map, red), (std::vector<uint32>{0, 2, 5}));
    EXPECT_EQ(partsOf(map, blue), std::vector<uint32>{7});
    uint32 expected[2];
    // Copied the way the reader does it, so the expected words hold for either byte order;
    // little-endian gives 1 and 3.
    std::memcpy(expected, halves.data(), sizeof(expected));
    EXPECT_EQ(partsOf(map, green), (std::vector<uint32>{expected[0], expected[1]}));
    // Looked up in the map itself, since partsOf would return an empty list either way.
    EXPECT_EQ(map.find(scene->materialMap.find(unused)->value), nullptr);
    EXPECT_EQ(map.size(), 3u);
}

TEST_F(PartMaterials, WrongNodesMissingMaterialsAndTheOverride) {
    const vessa_sdk::Node plain = sdk.createNode("xform", "notMaterial");
    assign(plain, words, DataType::UInt32);
    const vessa_sdk::Node orphan = sdk.createNode("emitter", "orphan");
    assign(orphan, more, DataType::UInt32);
    PartMaterialMap map;
    const std::string log = logOf([&] { map = scene->readPartMaterials(parent); });
    EXPECT_NE(log.find("Expected material node at parent.materials["), std::string::npos) << log;
    EXPECT_NE(log.find("found 'xform' 'notMaterial', skipping assignment."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Material orphan not found, will use default material."), std::string::npos)
        << log;
    // The xform adds nothing and the orphan falls back to index 0, so one entry is left.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_NE(map.find(scene->materials[0]), nullptr);

    // An active override takes the parts of every material it may replace.
    parent = under(world, "xform", "other");
    const vessa_sdk::Node glass = material("dielectric", "glass");
    const vessa_sdk::Node paint = material("emitter", "paint");
    const vessa_sdk::Node chalk = material("oddMaterial", "chalk");
    const vessa_sdk::Node over = material("oddMaterial", "over");
    assign(glass, words, DataType::UInt32);
    assign(chalk, more, DataType::UInt32);
    assign(paint, signedWords, DataType::Int32);
    // Set by hand, as no geometry update resolves the record here. Chalk may be replaced, so its 5
    // lands under over; the emitter and the dielectric keep their parts.
    scene->overrideMaterialRecord.valid = true;
    scene->overrideMaterialRecord.index = scene->materialIndexOf(over);
    map = scene->readPartMaterials(parent);
    EXPECT_EQ(partsOf(map, glass), (std::vector<uint32>{0, 2}));
    EXPECT_EQ(partsOf(map, paint), std::vector<uint32>{7});
    EXPECT_EQ(partsOf(map, over), std::vector<uint32>{5});
    EXPECT_TRUE(partsOf(map, chalk).empty());
}

using GeometryPath = testing::GeometrySceneFixture;

TEST_F(GeometryPath, AProcessedPathIsCleanAndKeepsItsInstancesUntilItChanges) {
    const vessa_sdk::Node disk = under(world, "disk", "disk");
    disk["radius"].setReal(2);
    const vessa_sdk::Path path = world.firstPathTo(disk);
    scene->fullRebuild = false;
    vessa_sdk::NodeVector updated, invalid;
    bool success = true;
    UnseenKeys unseen;
    EXPECT_TRUE(scene->updateGeometryPath(path, unseen, updated, invalid, false, success));
    EXPECT_TRUE(success);
    Instance* instance = scene->instanceMap.find(path.hash())->value;
    EXPECT_FLOAT_EQ(static_cast<DiskSurface*>(instance->surface)->radius, 2.0f);
    EXPECT_FALSE(disk.dirty());
    EXPECT_EQ(instance->flags, 0x17cu);

    // Clean: its key is seen, nothing is rebuilt.
    unseen.add(path.hash());
    const uint64 count = scene->instances.size();
    EXPECT_TRUE(scene->updateGeometryPath(path, unseen, updated, invalid, false, success));
    EXPECT_EQ(unseen.size(), 0u);
    EXPECT_EQ(scene->instances.size(), count);

    // Dirties the disk again; the same instance must then show the new radius, updated in place
    // and not made anew.
    disk["radius"].setReal(3);
    EXPECT_TRUE(scene->updateGeometryPath(path, unseen, updated, invalid, false, success));
    EXPECT_EQ(scene->instanceMap.find(path.hash())->value, instance);
    EXPECT_FLOAT_EQ(static_cast<DiskSurface*>(instance->surface)->radius, 3.0f);
}

}  // namespace
}  // namespace qm::vessa
