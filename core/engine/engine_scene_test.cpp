/*
 * Checks an engine scene through its open fields: which slots it reserves, what clearing deletes
 * or keeps, and how materials, surfaces and instances are filed. GoogleTest builds a new fixture
 * for each test, so none sees another's scene. A new scene starts with 10 material, 10 instance
 * and 2 surface slots, which is why a first created material lands at index 10 and why sizes below
 * count from those numbers. Material doubles record how they were made and count their deletions.
 */
#include "core/engine/engine_scene.h"

#include <gtest/gtest.h>

#include "core/shapes/sphere_surface.h"
#include "core/testing/engine_scene_test_support.h"

namespace qm::vessa {
namespace {

using testing::asDouble;
using testing::MaterialDouble;

using EngineScene = testing::EngineSceneFixture;

// Every slot a list reserves, with `expected` in each.
template <class T>
void expectSlots(const PtrVector<T>& list, uint64 count, const T* expected) {
    // A wrong size ends only this helper; the calling test goes on. Items are compared by address,
    // not by content.
    ASSERT_EQ(list.size(), count);
    for (const T* item : list) EXPECT_EQ(item, expected);
}

TEST_F(EngineScene, NewSceneHoldsReservedSlotsOnly) {
    ASSERT_NE(scene->defaultLambert, nullptr);
    expectSlots<Material>(scene->materials, 10, scene->defaultLambert.get());
    // The type must be spelled out here, because T cannot be deduced from a bare nullptr.
    expectSlots<Instance>(scene->instances, 10, nullptr);
    expectSlots<Surface>(scene->surfaces, 2, nullptr);
    EXPECT_EQ(scene->groundInstance(), nullptr);
    EXPECT_EQ(scene->groundSurface(), nullptr);
    EXPECT_EQ(scene->currentCamera, &scene->thinLens);
    EXPECT_TRUE(scene->fullRebuild);
    EXPECT_EQ(asDouble(scene->defaultLambert.get()).colour, math::Vec3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(asDouble(scene->blackLambert.get()).colour, math::Vec3f(0, 0, 0));
    EXPECT_EQ(asDouble(scene->booleanMaterial.get()).madeAs, MaterialClass::Boolean);
    EXPECT_EQ(asDouble(scene->shadowMaterial.get()).madeAs, MaterialClass::Shadow);
}

TEST_F(EngineScene, ClearReleasesRenderObjectsAndKeepsReferences) {
    const vessa_sdk::Node reference = node("plainNode", "ref");
    scene->referenceSceneMap.set(reference, document);
    scene->referenceUseMap.set(reference, vessa_sdk::PathVector());
    scene->sdkScene = document;
    scene->createMaterial(node("conductor", "c"));
    scene->spheres.push_back(new SphereSurface);
    scene->worldNode = reference;
    // The second round clears a scene that is already empty, so clearing has to be repeatable
    // without touching the kept references.
    for (int round = 0; round < 2; ++round) {
        scene->clear(true);
        EXPECT_TRUE(scene->materials.empty()) << round;
        EXPECT_TRUE(scene->instances.empty()) << round;
        EXPECT_TRUE(scene->surfaces.empty()) << round;
        EXPECT_TRUE(scene->spheres.empty()) << round;
        EXPECT_EQ(scene->materialMap.size(), 0u) << round;
        EXPECT_FALSE(scene->worldNode) << round;
        EXPECT_EQ(scene->groundInstance(), nullptr) << round;
        EXPECT_EQ(scene->referenceSceneMap.size(), 1u) << round;
        EXPECT_EQ(scene->referenceUseMap.size(), 1u) << round;
        EXPECT_EQ(scene->sdkScene, document) << round;
    }
    // With false the reference maps and the SDK scene go too, which the two rounds with true had
    // to leave alone.
    scene->clear(false);
    EXPECT_EQ(scene->referenceSceneMap.size(), 0u);
    EXPECT_EQ(scene->referenceUseMap.size(), 0u);
    EXPECT_FALSE(scene->sdkScene);
    // The built-in materials survive and fill the slots again.
    scene->reserveFixedSlots();
    expectSlots<Material>(scene->materials, 10, scene->defaultLambert.get());
}

// A material filed in several slots (and in the default slot) is deleted once; the built-in ones
// and those kept on clear are not the list's to delete.
TEST_F(EngineScene, ClearDeletesEachMaterialOnce) {
    Material* shared = scene->createMaterial(node("conductor", "c"));
    // The same pointer now sits in slots 10, 0 and 11, so deleting slot by slot would free it
    // three times.
    scene->materials[0] = shared;
    scene->materials.push_back(shared);
    scene->materials.push_back(scene->defaultLambert.get());
    auto* kept = new MaterialDouble(MaterialClass::Lambert);
    // This flag alone exempts the material from deletion; the scene has no other hold on it than
    // the list entry.
    kept->kindFlags |= Material::kKeepOnClear;
    scene->materials.push_back(kept);
    const int before = MaterialDouble::deletions();
    scene->clear(true);
    // Of the 14 entries only the shared material is deleted: one deletion for its three slots,
    // none for the default or the kept one.
    EXPECT_EQ(MaterialDouble::deletions(), before + 1);
    // Clearing dropped the list's pointer without freeing the object, so the test still owns it.
    delete kept;
    // One made while the reserved slots are gone sits in slot 0, and still goes.
    const Material* early = scene->createMaterial(node("conductor", "early"));
    EXPECT_EQ(early->id, 0);
    // Counted afresh, since the first clear and the delete above came after the earlier reading.
    const int beforeEarly = MaterialDouble::deletions();
    scene->clear(true);
    EXPECT_EQ(MaterialDouble::deletions(), beforeEarly + 1);
}

TEST_F(EngineScene, ForgetSurfaceTakesItOutOfTheReplacedLists) {
    // Null counts as already forgotten: the call succeeds and must not strip the reserved slots,
    // which hold null themselves.
    EXPECT_TRUE(scene->forgetSurface(nullptr));
    expectSlots<Surface>(scene->surfaces, 2, nullptr);
    auto* sphere = new SphereSurface;
    scene->surfaces.push_back(sphere);
    scene->surfaces.push_back(sphere);
    scene->spheres.push_back(sphere);
    scene->fractals.push_back(sphere);
    // Both entries in the surface list go, from 4 back to 2. The sphere itself is not deleted, as
    // the test goes on to use it.
    EXPECT_TRUE(scene->forgetSurface(sphere));
    EXPECT_EQ(scene->surfaces.size(), 2u);
    EXPECT_TRUE(scene->spheres.empty());
    // Fractal surfaces, grass and clip planes are replaced by other roads.
    EXPECT_EQ(scene->fractals.size(), 1u);
    // Hands the sphere back to one list and then drops the fractal entry, so that a single list
    // refers to it at teardown.
    scene->spheres.push_back(sphere);
    scene->fractals.reset();
}

TEST_F(EngineScene, PlaceFixedInstanceRemakesItsSlot) {
    auto* ground = new SphereSurface;
    scene->surfaces[0] = ground;
    // Slot 0 is the one groundInstance() reads. The 7 is the key and the 3 the flags, as checked
    // below.
    Instance* first = scene->placeFixedInstance(0, vessa_sdk::Path(), 7, ground, math::Mat4d(),
                                                nullptr, PartMaterialMap(), 3);
    EXPECT_EQ(scene->groundInstance(), first);
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(first->key, 7u);
    EXPECT_EQ(first->flags, 3u);
    Instance* second = scene->placeFixedInstance(0, vessa_sdk::Path(), 8, ground, math::Mat4d(),
                                                 scene->defaultLambert.get(), PartMaterialMap(), 3);
    // The address stays the same while the key goes from 7 to 8 and the material from null to the
    // default, so pointers to the slot's instance stay usable.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->key, 8u);
    EXPECT_EQ(second->material, scene->defaultLambert.get());
    EXPECT_EQ(scene->groundSurface(), ground);
    // Without its reserved slots the list has no place for it.
    scene->clear(true);
    const std::string log = logOf([&] {
        // Index 2 would fit the usual ten slots, but the cleared list has none; the call then logs
        // and returns null instead of growing the list.
        EXPECT_EQ(scene->placeFixedInstance(2, vessa_sdk::Path(), 9, nullptr, math::Mat4d(),
                                            nullptr, PartMaterialMap(), 0),
                  nullptr);
    });
    EXPECT_NE(log.find("Cannot place engine instance 2: the instance list has 0 slots."),
              std::string::npos)
        << log;
}

TEST_F(EngineScene, SharedSceneIsHeldItselfOtherwiseACopy) {
    // Both rounds use the same engine scene, so the second also replaces the SDK scene set by the
    // first.
    for (const bool shared : {false, true}) {
        vessa_sdk::Scene host;
        ASSERT_TRUE(host.parseDefs(testing::kMaterialTypes));
        if (shared) {
            // Defining a type of this name in the host is what makes setSdkScene hold the host
            // itself.
            ASSERT_TRUE(host.parseDefs(R"({"__cli__shared__scene__": {}})"));
        }
        // Gives the material map an entry, so the check for 0 after the switch proves it was
        // emptied.
        scene->createMaterial(node("conductor", "c"));
        ASSERT_TRUE(scene->setSdkScene(host));
        EXPECT_EQ(scene->materialMap.size(), 0u) << shared;
        EXPECT_EQ(scene->sdkScene == host, shared);
        // Undo and events are off in both cases.
        EXPECT_FALSE(scene->sdkScene.undoEnabled()) << shared;
        EXPECT_FALSE(scene->sdkScene.eventsEnabled()) << shared;
        // A later edit of the host reaches a shared scene only.
        host.createNode("conductor", "late");
        EXPECT_EQ(bool(scene->sdkScene.findNode("late")), shared);
    }
}

TEST_F(EngineScene, MaterialIndexOfNode) {
    const vessa_sdk::Node conductor = node("conductor", "c");
    // A null node and a node with no material yet both give -1, so the result must be tested
    // before it is used as an index.
    EXPECT_EQ(scene->materialIndexOf(vessa_sdk::Node()), -1);
    EXPECT_EQ(scene->materialIndexOf(conductor), -1);
    scene->createMaterial(conductor);
    EXPECT_EQ(scene->materialIndexOf(conductor), 10);
}

// Instance keys hash by FNV-1a over their eight bytes, least significant first (values from
// Python's struct); nodes by their implementation's address.
TEST_F(EngineScene, MapKeysHash) {
    // The third key is fed as ef, cd, ab and so on down to 01, so a hash that read the bytes in
    // the opposite order would fail on it.
    const std::pair<uint64, uint64> keys[] = {
        {0, 0xa8c7f832281a39c5},
        {1, 0x89cd31291d2aefa4},
        {0x0123456789abcdef, 0x37eb3f3347761c55},
        {~uint64(0), 0x8cf51a8bfca3883d},
    };
    for (const auto& [key, hash] : keys)
        EXPECT_EQ(decltype(scene->instanceMap)::keyHash(key), hash);
    const vessa_sdk::Node conductor = node("conductor", "c");
    EXPECT_EQ(NodeMaterialMap::keyHash(conductor), uint64(uintptr_t(conductor.impl())));
}

struct EngineSceneWithoutMakers : testing::EngineSceneFixture {
    void SetUp() override {
        // Must be set before the base SetUp, which builds the scene.
        makerChoice = MakerChoice::Hidden;
        EngineSceneFixture::SetUp();
    }
};

// Without a default material the ten slots are still reserved, but hold null, so code that reads a
// slot cannot count on a material there.
TEST_F(EngineSceneWithoutMakers, BuiltInMaterialsAreMissingAndSlotsEmpty) {
    EXPECT_EQ(scene->defaultLambert, nullptr);
    expectSlots<Material>(scene->materials, 10, nullptr);
}

}  // namespace
}  // namespace qm::vessa
