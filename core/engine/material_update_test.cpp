#include <gtest/gtest.h>

#include <string>

#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

// A scene with one node of each collected type, a sun among the lights, and a reference whose
// scene holds one more material.
struct MaterialsUpdate : testing::GeometrySceneFixture {
    vessa_sdk::Scene referenced;
    vessa_sdk::Node conductor, point, spot, directional, ies, sun, referencedMaterial;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        conductor = sdk.createNode("conductor", "Metal");
        point = sdk.createNode("pointLight", "Point");
        spot = sdk.createNode("spotLight", "Spot");
        directional = sdk.createNode("directionalLight", "Directional");
        ies = sdk.createNode("iesLight", "Ies");
        sun = sdk.createNode("sun", "Sun");
        ASSERT_TRUE(referenced.loadDefs("load-core-nodes-only"));
        referencedMaterial = referenced.createNode("dielectric", "Glass");
    }
    // Files the referenced scene under `count` reference nodes.
    void addReferences(int count) {
        for (int i = 0; i < count; ++i)
            scene->referenceSceneMap.set(sdk.createNode("reference"), referenced);
    }
    int refreshesOf(const vessa_sdk::Node& node) {
        const auto* entry = scene->materialMap.find(node);
        return entry && entry->value ? testing::asDouble(entry->value).refreshes : -1;
    }
};

// Every material and light of the scene and of the referenced scenes is made and read once, even
// when two references share a scene; the sun is left to the environment.
TEST_F(MaterialsUpdate, EveryMaterialAndLightReadOnceButTheSun) {
    addReferences(2);
    bool result = false;
    const std::string log = logOf([&] { result = scene->updateMaterials(); });
    EXPECT_TRUE(result) << log;
    for (const vessa_sdk::Node& node :
         {conductor, point, spot, directional, ies, referencedMaterial})
        EXPECT_EQ(refreshesOf(node), 1) << node.name().buf();
    EXPECT_EQ(scene->materialMap.find(sun), nullptr);
    EXPECT_EQ(scene->materialIndexOf(sun), -1);

    // A second update makes nothing new and reads everything again.
    const uint64 count = scene->materials.size();
    EXPECT_TRUE(scene->updateMaterials());
    EXPECT_EQ(scene->materials.size(), count);
    EXPECT_EQ(refreshesOf(spot), 2);
}

TEST_F(MaterialsUpdate, SlotZeroHoldsTheDefaultMaterial) {
    Material* const builtIn = scene->materials[0];
    ASSERT_TRUE(scene->updateMaterials());
    EXPECT_EQ(scene->materials[0], builtIn);

    sdk.settings(true).input("defaultMaterial") = conductor;
    ASSERT_TRUE(scene->updateMaterials());
    EXPECT_EQ(scene->materials[0], scene->materialMap.find(conductor)->value);
    EXPECT_EQ(scene->materials[0]->node, conductor);
}

// One message naming the node, and a false result, when a material can be neither made nor read.
TEST_F(MaterialsUpdate, FailuresNameTheNode) {
    for (const vessa_sdk::Node& light : {point, spot, directional, ies})
        ASSERT_TRUE(sdk.removeNode(light));
    refreshSucceeds = false;
    bool result = true;
    std::string log = logOf([&] { result = scene->updateMaterials(); });
    EXPECT_FALSE(result);
    EXPECT_NE(log.find("Failed to update material 'Metal'."), std::string::npos) << log;

    // Without a maker for its class the material cannot be made at all.
    hideMakers();
    scene->clear(true);
    scene->reserveFixedSlots();
    log = logOf([&] { result = scene->updateMaterials(); });
    EXPECT_FALSE(result);
    EXPECT_NE(log.find("Failed to find/add material 'Metal'."), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa
