/*
 * Runs the scene's material factory on nodes of many types, with test doubles as materials, and
 * checks the class, id, slot and log output that result. A material is first created, which files
 * it under its node, and only then can it be refreshed, replaced or resolved to an index. The
 * scene starts with ten reserved slots, so the first material made gets id 10. The doubles count
 * their refreshes and deletions, which shows whether a call reached a material or stopped earlier.
 */
#include <gtest/gtest.h>

#include "core/engine/engine_scene.h"
#include "core/testing/engine_scene_test_support.h"

namespace qm::vessa {
namespace {

using testing::asDouble;
using testing::MaterialDouble;
using testing::smartTargets;

using MaterialFactory = testing::EngineSceneFixture;

// Asks the double which class it was made as, so the material must come from the fixture's makers.
MaterialClass classOf(Material* material) {
    return asDouble(material).madeAs;
}

TEST_F(MaterialFactory, IdsFollowCallOrderAndNodesShareOne) {
    const vessa_sdk::Node a = node("conductor", "a");
    const vessa_sdk::Node b = node("lambert", "b");
    Material* first = scene->createMaterial(a);
    Material* second = scene->createMaterial(b);
    EXPECT_EQ(first->id, 10);
    EXPECT_EQ(second->id, 11);
    EXPECT_EQ(scene->materials[10], first);
    EXPECT_EQ(scene->materials[11], second);
    EXPECT_EQ(first->node, a);
    // Two paths naming the same node get the same material and id.
    EXPECT_EQ(scene->createMaterial(a), first);
    // The path only feeds the warning text, so it has no influence on the index.
    EXPECT_EQ(scene->resolveMaterialIndex(a, "/world/one"), 10);
    EXPECT_EQ(scene->resolveMaterialIndex(a, "/world/two"), 10);
    EXPECT_EQ(scene->materials.size(), 12u);
}

TEST_F(MaterialFactory, TypeChoosesClass) {
    struct Case {
        const char* type;
        MaterialClass made;
        const char* logged;
    };
    // "sunLamp" is not named in the factory: it gets its class as a type derived from
    // directionalLight. "oddMaterial" matches no row and falls to Lambert with an error.
    const Case cases[] = {
        {"conductor", MaterialClass::Layer, ""},
        {"emitter", MaterialClass::EmitterArea, ""},
        {"sunLamp", MaterialClass::EmitterDirectional, ""},
        {"lambert", MaterialClass::Lambert, ""},
        {"oddMaterial", MaterialClass::Lambert, "Unrecognized material type: oddMaterial"},
    };
    for (const Case& c : cases) {
        Material* material = nullptr;
        const std::string log =
            logOf([&] { material = scene->createMaterial(node(c.type, c.type)); });
        ASSERT_NE(material, nullptr) << c.type;
        EXPECT_EQ(classOf(material), c.made) << c.type;
        // An empty `logged` demands an empty log, not merely the absence of some message.
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "") << c.type;
    }
    // A null node is the null key's Lambert material, silently.
    Material* none = nullptr;
    // The null node takes the same unrecognised row as "oddMaterial", but without the error.
    EXPECT_EQ(logOf([&] { none = scene->createMaterial(vessa_sdk::Node()); }), "");
    EXPECT_EQ(classOf(none), MaterialClass::Lambert);
    EXPECT_EQ(scene->createMaterial(vessa_sdk::Node()), none);
}

TEST_F(MaterialFactory, KorvelFlagChoosesLayeredClass) {
    for (const bool korvel : {false, true}) {
        // Each round starts from an empty scene with its fixed slots restored. The flag has to be
        // set before the material is made, or the update below would find another class and
        // replace it.
        scene->clear(true);
        scene->reserveFixedSlots();
        scene->korvel = korvel;
        Material* material = scene->createMaterial(node("dielectric", "d"));
        EXPECT_EQ(classOf(material), korvel ? MaterialClass::Std : MaterialClass::Layer);
        EXPECT_TRUE(scene->updateMaterial(material->node));
        EXPECT_EQ(asDouble(material).refreshes, 1);
    }
}

TEST_F(MaterialFactory, RefreshNeedsAMaterial) {
    const vessa_sdk::Node conductor = node("conductor", "c");
    // With nothing filed under the node, a refresh returns false and makes no material, so the
    // count stays at the ten reserved slots.
    EXPECT_FALSE(scene->updateMaterial(conductor));
    EXPECT_FALSE(scene->updateLambertMaterial(conductor));
    EXPECT_EQ(scene->materials.size(), 10u);
    Material* material = scene->createMaterial(conductor);
    EXPECT_TRUE(scene->updateMaterial(conductor));
    // A failed refresh is reported, except by a directional light, which renders as it was.
    refreshSucceeds = false;
    EXPECT_FALSE(scene->updateMaterial(conductor));
    const vessa_sdk::Node sun = node("sunLamp", "sun");
    scene->createMaterial(sun);
    EXPECT_TRUE(scene->updateMaterial(sun));
    // The failed refresh counts too: the update function was called both times, and only its
    // result differed.
    EXPECT_EQ(asDouble(material).refreshes, 2);
}

TEST_F(MaterialFactory, LambertRefreshFallsBackToBlack) {
    const vessa_sdk::Node lambert = node("lambert", "l");
    const vessa_sdk::Node odd = node("oddMaterial", "o");
    Material* plain = scene->createMaterial(lambert);
    Material* fallback = nullptr;
    // The capture keeps the expected error out of the test's output; the log is checked at the
    // refresh below.
    logOf([&] { fallback = scene->createMaterial(odd); });
    EXPECT_TRUE(scene->updateMaterial(lambert));
    EXPECT_EQ(asDouble(plain).colour, math::Vec3f(0, 0, 0));
    // The node still chooses Lambert, the class its material was filed with, so it is refreshed in
    // place, and the error is logged again.
    std::string log = logOf([&] { EXPECT_TRUE(scene->updateMaterial(odd)); });
    EXPECT_NE(log.find("Unrecognized material type: oddMaterial"), std::string::npos) << log;
    EXPECT_EQ(asDouble(fallback).refreshes, 1);
    // The Lambert refresh reads only Lambert materials.
    const vessa_sdk::Node conductor = node("conductor", "c");
    scene->createMaterial(conductor);
    EXPECT_FALSE(scene->updateLambertMaterial(conductor));
    EXPECT_TRUE(scene->updateLambertMaterial(lambert));
}

TEST_F(MaterialFactory, SmartNodesFollowTheirChain) {
    const vessa_sdk::Node inner = node("conductor", "inner");
    const vessa_sdk::Node outer = node("smartMaterial", "outer");
    const vessa_sdk::Node top = node("smartMaterial", "top");
    // Maps a smart node's name to the name of its target: top leads to outer, outer to inner.
    smartTargets() = {{"top", "outer"}, {"outer", "inner"}};
    Material* material = scene->createMaterial(top);
    // Three nodes but one material: only the conductor at the end of the chain takes a new slot,
    // and the outermost node becomes the material's node.
    EXPECT_EQ(material->id, 10);
    EXPECT_EQ(material->node, top);
    EXPECT_EQ(scene->materials.size(), 11u);
    for (const vessa_sdk::Node& filed : {inner, outer, top})
        EXPECT_EQ(scene->materialIndexOf(filed), 10) << filed.name().buf();
    // Succeeds without touching the material, since updateMaterial returns early for a smart node.
    EXPECT_TRUE(scene->updateMaterial(top));
    EXPECT_EQ(asDouble(material).refreshes, 0);
    // A smart node naming no node gets the null key's Lambert material.
    smartTargets()["lost"] = "nowhere";
    // No node is called "nowhere", so the search gives a null node and the recursion goes on with
    // that.
    Material* lost = scene->createMaterial(node("smartMaterial", "lost"));
    EXPECT_EQ(classOf(lost), MaterialClass::Lambert);
    EXPECT_EQ(scene->createMaterial(vessa_sdk::Node()), lost);
}

TEST_F(MaterialFactory, SmartCycleEndsInTheFallback) {
    for (const char* name : {"a", "b", "c"}) node("smartMaterial", name);
    // Starting at a, the fourth step meets a again while the chain holds a, b and c, so the error
    // names a. The one material made is the null key's Lambert, which brings the count to 11.
    smartTargets() = {{"a", "b"}, {"b", "c"}, {"c", "a"}};
    Material* material = nullptr;
    const std::string log =
        logOf([&] { material = scene->createMaterial(document.findNode("a")); });
    EXPECT_NE(log.find("Smart material cycle at 'a'."), std::string::npos) << log;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(classOf(material), MaterialClass::Lambert);
    EXPECT_EQ(scene->materials.size(), 11u);
}

// A node whose class changed since its material was made gets a new material of its new class
// in the same slot, under the same id; the old one lives on until clear, since instances may
// still point at it.
TEST_F(MaterialFactory, ClassChangeReplacesInPlace) {
    const vessa_sdk::Node conductor = node("conductor", "c");
    const vessa_sdk::Node smart = node("smartMaterial", "s");
    smartTargets() = {{"s", "c"}};
    // Creating through the smart node files the material under both nodes, so the replacement has
    // two map entries to move.
    Material* old = scene->createMaterial(smart);
    // Puts the same material in a reserved slot as well, to show that every slot holding it is
    // replaced, not just the one at its id.
    scene->materials[0] = old;
    ASSERT_EQ(classOf(old), MaterialClass::Layer);
    // Changes the class chosen for the conductor from Layer to Std while its node type stays the
    // same.
    scene->korvel = true;
    const int deletions = MaterialDouble::deletions();
    // The update goes through the conductor, because one through the smart node would return
    // before comparing classes.
    EXPECT_TRUE(scene->updateMaterial(conductor));
    Material* made = scene->materials[10];
    EXPECT_NE(made, old);
    EXPECT_EQ(classOf(made), MaterialClass::Std);
    EXPECT_EQ(made->id, 10);
    EXPECT_EQ(scene->materials[0], made);
    EXPECT_EQ(scene->materialMap.find(smart)->value, made);
    EXPECT_EQ(scene->materialMap.find(conductor)->value, made);
    EXPECT_EQ(asDouble(made).refreshes, 1);
    EXPECT_EQ(asDouble(old).refreshes, 0);
    EXPECT_EQ(MaterialDouble::deletions(), deletions);
    scene->clear(true);
    // Clearing deletes the retired material and its replacement, one each, although the
    // replacement sits in two slots.
    EXPECT_EQ(MaterialDouble::deletions(), deletions + 2);
}

TEST_F(MaterialFactory, ResolutionTable) {
    const vessa_sdk::Node conductor = node("conductor", "c");
    const vessa_sdk::Node unmade = node("conductor", "unmade");
    // Takes slot 10; the loop below fills 11 to 13 in its order, which the table relies on.
    // `unmade` is left without a material on purpose.
    scene->createMaterial(conductor);
    for (const char* type : {"emitter", "dielectric", "sheet"})
        scene->createMaterial(node(type, type));
    struct Case {
        const char* name;
        bool overrideValid;
        bool defaultValid;
        vessa_sdk::Node material;
        int32 index;
        const char* logged;
    };
    // Two rows give 0 for different reasons: a null node takes the default material silently,
    // while a material node with nothing filed logs an error. A node that is no material gives -1
    // even under a valid override.
    const Case cases[] = {
        {"override replaces a conductor", true, true, conductor, 20, ""},
        {"no override", false, true, conductor, 10, ""},
        {"emitter keeps its own", true, true, document.findNode("emitter"), 11, ""},
        {"dielectric keeps its own", true, true, document.findNode("dielectric"), 12, ""},
        {"sheet keeps its own", true, true, document.findNode("sheet"), 13, ""},
        {"null node, override", true, true, vessa_sdk::Node(), 20, ""},
        {"null node, default", false, true, vessa_sdk::Node(), 0, ""},
        {"null node, neither", false, false, vessa_sdk::Node(), -1, ""},
        {"no material made", false, true, unmade, 0,
         "Material unmade not found, will use default material."},
        {"not a material", true, true, node("plainNode", "p"), -1,
         "Expected material at /world/path, found 'plainNode' 'p', will use default material."},
    };
    for (const Case& c : cases) {
        scene->overrideMaterialRecord.valid = c.overrideValid;
        // Only 14 slots exist, so 20 cannot be mistaken for the index of a material made here.
        scene->overrideMaterialRecord.index = 20;
        scene->defaultMaterialRecord.valid = c.defaultValid;
        int32 index = 0;
        const std::string log =
            logOf([&] { index = scene->resolveMaterialIndex(c.material, "/world/path"); });
        EXPECT_EQ(index, c.index) << c.name;
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        else
            EXPECT_EQ(log, "") << c.name;
    }
}

struct MaterialFactoryWithoutMakers : testing::EngineSceneFixture {
    void SetUp() override {
        // Chosen before the base SetUp runs, so the makers are already hidden when the fixture
        // builds its scene.
        makerChoice = MakerChoice::Hidden;
        EngineSceneFixture::SetUp();
    }
};

// A class this build cannot make gives no material, so nothing renders as something else.
TEST_F(MaterialFactoryWithoutMakers, MissingClassIsAnError) {
    Material* material = nullptr;
    const vessa_sdk::Node conductor = node("conductor", "c1");
    const std::string log = logOf([&] { material = scene->createMaterial(conductor); });
    EXPECT_EQ(material, nullptr);
    EXPECT_NE(
        log.find("Cannot create MaterialLayer for material 'c1': not available in this build."),
        std::string::npos)
        << log;
    // The failure leaves no trace: no slot is taken and no map entry is written, so the update
    // below finds nothing to refresh.
    EXPECT_EQ(scene->materials.size(), 10u);
    EXPECT_EQ(scene->materialIndexOf(conductor), -1);
    EXPECT_FALSE(scene->updateMaterial(conductor));
}

}  // namespace
}  // namespace qm::vessa
