/*
 * Exercises Scene::fillReservedMaterials, which fills the reserved entries at the front of the
 * scene's material table. The tests build environment and sun nodes through the fixture, let
 * setup() assign an environment to each of four slots, then run the fill and read back the table
 * and the emitters' light flags. Slot s owns entry 2 + 2 * s for its image emitter and 3 + 2 * s
 * for its sun, and an entry without an emitter holds the grey Lambert. The scene and its emitters
 * outlive one fill, so several tests fill twice to catch stale entries or marks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine_scene.h"
#include "core/testing/environment_test_support.h"

namespace qm::vessa {
namespace {

using testing::asEnvironment;

using ReservedMaterials = testing::EnvironmentSceneFixture;

// The bit the fill sets through kLightOtherSlot. It is written as a number here, so a new value
// for that flag has to be matched by hand.
constexpr uint16 kUnsampled = 0x40;

// Paths without a material of their own must render with the scene's default material.
TEST_F(ReservedMaterials, SlotZeroKeepsTheScenesDefaultMaterial) {
    Material* grey = scene->defaultLambert.get();
    scene->fillReservedMaterials();
    // Entry 1 is checked too, although the fill's own loop skips it.
    for (uint64 position = 0; position < Scene::kReservedMaterials; ++position)
        EXPECT_EQ(scene->materials[position], grey) << position;

    const vessa_sdk::Node paint = create("conductor", "paint");
    setSetting("defaultMaterial", paint);
    scene->fillReservedMaterials();
    EXPECT_EQ(scene->materials[0], grey) << "no material made for the node yet";
    Material* made = scene->createMaterial(paint);
    // Puts the grey Lambert back first, so that finding `made` below can only be the work of the
    // fill and not of createMaterial.
    scene->materials[0] = grey;
    scene->fillReservedMaterials();
    EXPECT_EQ(scene->materials[0], made);
    for (uint64 position = 2; position < Scene::kReservedMaterials; ++position)
        EXPECT_EQ(scene->materials[position], grey) << position;

    // A cleared scene gets its reserved slots back before they are filled.
    scene->clear(true);
    scene->fillReservedMaterials();
    EXPECT_EQ(scene->materials.size(), Scene::kReservedMaterials);
}

TEST_F(ReservedMaterials, ImageAndSunEmittersFillTheirSlots) {
    const vessa_sdk::Node dome = create("imageDome", "dome");
    setOverride(dome, "reflection", create("colorDome", "plain"));
    setSetting("sun", solar("sun", "sun"));
    ASSERT_TRUE(setup(dome));
    // Slot 3 is still served by the dome but has no image to offer, so its entry 2 + 2 * 3 = 8
    // must keep the default.
    asEnvironment(served(3)).hasImage = false;
    scene->fillReservedMaterials();

    Material* grey = scene->defaultLambert.get();
    EXPECT_EQ(scene->materials[2], &asEnvironment(served(0)).image);
    EXPECT_EQ(scene->materials[4], &asEnvironment(served(1)).image);
    EXPECT_EQ(scene->materials[6], grey) << "served by a colour dome";
    EXPECT_EQ(scene->materials[8], grey) << "a dome without image data";
    // A sun gets its entry whether or not its slot has an image: slots 2 and 3 have none here.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(scene->materials[uint64(3 + 2 * slot)], set(slot).sun.get()) << slot;

    // Only the reflection slot's environment differs from the illumination slot's.
    EXPECT_EQ(asEnvironment(served(0)).image.lightFlags & kUnsampled, 0);
    EXPECT_EQ(asEnvironment(served(1)).image.lightFlags & kUnsampled, 0);
    // Slot 2 is the reflection slot. It has no image emitter, so its sun alone can carry the mark.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ((set(slot).sun->lightFlags & kUnsampled) != 0, slot == 2) << slot;

    // The emitters persist: once the reflection slot shares the dome again, the mark goes.
    setOverride(dome, "reflection", vessa_sdk::Node());
    // The changed override reaches the served environments through setup(), so it has to run
    // before the fill.
    ASSERT_TRUE(setup(dome));
    scene->fillReservedMaterials();
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(set(slot).sun->lightFlags & kUnsampled, 0);
    EXPECT_EQ(scene->materials[6], &asEnvironment(served(2)).image);
}

TEST_F(ReservedMaterials, BackgroundOfAnotherDomeIsNotSampled) {
    const vessa_sdk::Node dome = create("imageDome", "dome");
    setOverride(dome, "background", create("imageDome", "backdrop"));
    ASSERT_TRUE(setup(dome));
    scene->fillReservedMaterials();
    EXPECT_EQ(asEnvironment(served(0)).updates, std::vector<std::string>{"backdrop||0"});
    // Slot 1 is the one the others are compared with: slot 0 is served by a different node, so its
    // image is marked.
    EXPECT_NE(asEnvironment(served(0)).image.lightFlags & kUnsampled, 0);
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_EQ(asEnvironment(served(slot)).image.lightFlags & kUnsampled, 0) << slot;
}

// Without environment classes every slot is empty; the fill still gives every reserved slot.
TEST_F(ReservedMaterials, NoEnvironmentsLeaveTheGreyLambert) {
    hideEnvironments();
    renew();
    ASSERT_EQ(served(0), nullptr);
    scene->fillReservedMaterials();
    for (uint64 position = 0; position < Scene::kReservedMaterials; ++position)
        EXPECT_EQ(scene->materials[position], scene->defaultLambert.get()) << position;
    // No expectation follows these calls: they only have to get through a scene whose slots have
    // no environment.
    scene->prepareMaterials();
    scene->bindEnvironmentSuns();
}

}  // namespace
}  // namespace qm::vessa
