/*
 * Tests how a scene turns an environment node and a sun node into four served slots and the
 * instances placed for them. Each test builds nodes, runs setup or updateEnvironment, then reads
 * back three things: the environment each slot serves, the reserved instances, and the update
 * histories kept by the environment and emitter doubles. Those histories show whether an object
 * was refreshed or merely kept, which the pointers alone cannot tell. Slots run 0 to 3 as
 * background, illumination, reflection and refraction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/render_world_flags.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using testing::asEnvironment;
using testing::EmitterDouble;
using testing::EnvironmentDouble;

using EnvironmentSetup = testing::EnvironmentSceneFixture;

// An entry reads node|override|slot: "dome|shiny|2" means slot 2 was re-read from dome with shiny
// as its image. A null node leaves its field empty. Entries pile up over repeated setups, so
// comparing the whole list also proves that no extra update happened.
const std::vector<std::string>& updatesOf(Environment* environment) {
    return asEnvironment(environment).updates;
}

// The cast is unchecked and the sun emitter is made only once a solar node drives the slot, so
// call this after a setup that placed a sun. An entry is the name of the node that drove one
// emitter update.
const std::vector<std::string>& sunDrivenBy(EnvironmentSet& set) {
    return static_cast<EmitterDouble&>(*set.sun).drivenBy;
}

// The reserved positions 2 to 9 that hold an instance.
std::vector<uint32> occupied(const Scene& scene) {
    // Slot s owns position 2 + 2 * s for its image and 3 + 2 * s for its sun, so an even entry is
    // an image and an odd one a sun. The list is indexed unchecked and needs at least ten entries;
    // do not call this on a cleared scene.
    std::vector<uint32> positions;
    for (uint32 position = 2; position < 10; ++position)
        if (scene.instances[position]) positions.push_back(position);
    return positions;
}

// Slot 1, illumination, owns positions 4 and 5, and setup marks the instances of the other three
// slots only. Empty positions are skipped, so this proves nothing about which ones are filled;
// pair it with an occupancy check.
void expectSeenBits(const Scene& scene) {
    for (uint32 position = 2; position < 10; ++position) {
        const Instance* instance = scene.instances[position];
        if (!instance) continue;
        const bool illumination = position == 4 || position == 5;
        EXPECT_EQ((instance->flags & kInstanceEnvironmentLight) != 0, !illumination) << position;
    }
}

// Before any setup all slots share the one fallback dome, which was read once, for slot 0. Setup
// then gives each slot a colour dome of its own, still read from a null node but with its own slot
// number.
TEST_F(EnvironmentSetup, WithoutEnvironmentEverySlotShowsItsDefaultDome) {
    ASSERT_NE(scene->fallbackDome, nullptr);
    EXPECT_EQ(updatesOf(scene->fallbackDome.get()), std::vector<std::string>{"||0"});
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(served(slot), scene->fallbackDome.get());

    EXPECT_TRUE(setup(vessa_sdk::Node()));
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_EQ(served(slot), set(slot).colorDome.get()) << slot;
        EXPECT_EQ(updatesOf(served(slot)), std::vector<std::string>{"||" + std::to_string(slot)});
        EXPECT_EQ(set(slot).sunInstance, nullptr);
        EXPECT_EQ(set(slot).sunDisk.radius, 0.0f);
        EXPECT_EQ(set(slot).sunSky, nullptr);
    }
    EXPECT_TRUE(occupied(*scene).empty());
}

// The sky drives the sun of every slot; the sun disk is placed by the sky's solar frame.
TEST_F(EnvironmentSetup, SkyDomeWithoutSunPlacesTheSunByTheSkysFrame) {
    const vessa_sdk::Node sky = solar("skyDome", "sky");
    EXPECT_TRUE(setup(sky));
    // Only the sun positions 3 + 2 * slot are filled, since a sky dome places no image instance.
    EXPECT_EQ(occupied(*scene), (std::vector<uint32>{3, 5, 7, 9}));
    expectSeenBits(*scene);

    qm::testing::TempFolder folder;
    const std::string path = folder / "sun.bin";
    qm::testing::BinaryWriter out(path);
    const math::Mat3 frame = sky.output("outXform").asMat3();
    // sunTransform transposes the frame into the instance's storage. With a symmetric frame a
    // missing transpose would pass unnoticed.
    ASSERT_NE(frame, math::Mat3::transpose(frame)) << "a frame whose transpose tells apart";
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EnvironmentSet& slotSet = set(slot);
        ASSERT_EQ(served(slot), slotSet.sky.get());
        EXPECT_EQ(updatesOf(served(slot)),
                  std::vector<std::string>{"sky||" + std::to_string(slot)});
        ASSERT_EQ(slotSet.sunInstance, reserved(uint32(3 + 2 * slot)));
        EXPECT_EQ(slotSet.sunInstance->surface, &slotSet.sunDisk);
        EXPECT_EQ(slotSet.sunInstance->material, slotSet.sun.get());
        EXPECT_EQ(slotSet.sunDisk.radius, 1.0f);
        EXPECT_EQ(slotSet.sunDisk.node, sky);
        EXPECT_EQ(sunDrivenBy(slotSet), std::vector<std::string>{"sky"});
        EXPECT_EQ(slotSet.sunSky, served(slot));
        // Each slot adds 25 numbers, the 9 of the frame and then the 16 of the placement; the
        // oracle script has to read them in this order.
        out.put(frame.m, 9).put(slotSet.sunInstance->transform.m, 16);
    }
    // The file must be closed before the oracle, which reads it by path, is started.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_ENGINE_TESTDATA, "environment_oracle.py", "sun " + path),
              0);
}

// A sun node takes precedence over the environment as the driver, so a dome that has no solar
// frame still gets a sun in every slot. sunSky then pairs that sun with the colour dome.
TEST_F(EnvironmentSetup, SceneSunFollowsTheSunNodeBesideAColourDome) {
    const vessa_sdk::Node sun = solar("sun", "theSun");
    setSetting("sun", sun);
    const vessa_sdk::Node dome = create("colorDome", "dome");
    EXPECT_TRUE(setup(dome));
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(served(slot), set(slot).colorDome.get());
        EXPECT_EQ(updatesOf(served(slot)),
                  std::vector<std::string>{"dome||" + std::to_string(slot)});
        ASSERT_NE(set(slot).sunInstance, nullptr);
        EXPECT_EQ(set(slot).sunDisk.node, sun);
        EXPECT_EQ(sunDrivenBy(set(slot)), std::vector<std::string>{"theSun"});
        EXPECT_EQ(set(slot).sunSky, served(slot));
    }
    expectSeenBits(*scene);
}

// An override that is itself an environment replaces the dome for its slot, while any other node
// is handed on as the image. Here slot 0 becomes a colour dome, slot 2 shows the dome with shiny,
// and slots 1 and 3 show the dome's own image.
TEST_F(EnvironmentSetup, ImageDomeSlotsFollowTheirOverrides) {
    const vessa_sdk::Node dome = create("imageDome", "dome");
    const vessa_sdk::Node background = create("colorDome", "backdrop");
    const vessa_sdk::Node image = create("imageFile", "shiny");
    setOverride(dome, "background", background);
    setOverride(dome, "reflection", image);
    EXPECT_TRUE(setup(dome));

    ASSERT_EQ(served(0), set(0).colorDome.get());
    EXPECT_EQ(updatesOf(served(0)), std::vector<std::string>{"backdrop||0"});
    EXPECT_EQ(set(0).iblInstance, nullptr);
    const std::string expected[] = {"", "dome||1", "dome|shiny|2", "dome||3"};
    for (int slot = 1; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(served(slot), set(slot).ibl.get());
        EXPECT_EQ(updatesOf(served(slot)), std::vector<std::string>{expected[slot]});
        Instance* placed = set(slot).iblInstance;
        ASSERT_EQ(placed, reserved(uint32(2 + 2 * slot)));
        EnvironmentDouble& ibl = asEnvironment(served(slot));
        EXPECT_EQ(placed->surface, &ibl.map);
        EXPECT_EQ(placed->material, &ibl.image);
        EXPECT_EQ(placed->transform, math::Mat4d::scale(1, 1, 1));
    }
    // Position 2 stays empty because slot 0 is served by a colour dome, and no odd position is
    // filled because nothing drives a sun.
    EXPECT_EQ(occupied(*scene), (std::vector<uint32>{4, 6, 8}));
    expectSeenBits(*scene);

    // A dome without image data has no image instance.
    asEnvironment(served(2)).hasImage = false;
    // Setup finds no image emitter for slot 2 and leaves position 2 + 2 * 2 = 6 empty, although
    // the slot is still served.
    EXPECT_TRUE(setup(dome));
    EXPECT_EQ(occupied(*scene), (std::vector<uint32>{4, 8}));
    EXPECT_EQ(set(2).iblInstance, nullptr);
}

TEST_F(EnvironmentSetup, SecondSetupKeepsSlotsAndSunsButRebuildsInstances) {
    const vessa_sdk::Node sky = solar("skyDome", "sky");
    ASSERT_TRUE(setup(sky));
    std::array<Environment*, 4> first{};
    for (int slot = 0; slot < 4; ++slot) {
        first[slot] = served(slot);
        // The key marks the old instance. Comparing addresses would not do, as the allocator may
        // hand the same one out again.
        reserved(uint32(3 + 2 * slot))->key = 77;
    }
    ASSERT_TRUE(setup(sky));
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(served(slot), first[slot]);
        EXPECT_EQ(sunDrivenBy(set(slot)).size(), 1u) << "the sun is not refreshed again";
        ASSERT_NE(reserved(uint32(3 + 2 * slot)), nullptr);
        EXPECT_EQ(reserved(uint32(3 + 2 * slot))->key, 0u) << "a new instance";
    }
    expectSeenBits(*scene);

    // The sun flag forces a refresh even though neither the served environment nor the sun's
    // driver has changed.
    ASSERT_TRUE(setup(sky, UpdateFlags{UpdateFlag::Sun}));
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(sunDrivenBy(set(slot)).size(), 2u) << slot;

    // Another sky in the same slots, without the sun flag: each sun follows the new sky.
    ASSERT_TRUE(setup(solar("skyDome", "dusk")));
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(served(slot), first[slot]) << slot;
        EXPECT_EQ(sunDrivenBy(set(slot)).back(), "dusk") << slot;
    }

    // Dropping the sky switches every sun off and frees its instance.
    ASSERT_TRUE(setup(vessa_sdk::Node()));
    EXPECT_TRUE(occupied(*scene).empty());
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(sunDrivenBy(set(slot)).back(), "") << slot;
        EXPECT_EQ(set(slot).sunDisk.radius, 0.0f) << slot;
        EXPECT_FALSE(set(slot).sunDisk.node) << slot;
    }
}

// The walk goes from a to b and meets a again, so a serves the slot. Its override is b, an
// environment and not an image, so the choice carries no override and a shows its own image.
TEST_F(EnvironmentSetup, OverrideCycleStopsAtTheRepeatedDome) {
    const vessa_sdk::Node a = create("imageDome", "a");
    const vessa_sdk::Node b = create("imageDome", "b");
    setOverride(a, "illumination", b);
    setOverride(b, "illumination", a);
    const EnvironmentChoice choice = resolveEnvironmentOverride(a, "illumination");
    EXPECT_EQ(choice.environment, a);
    EXPECT_FALSE(choice.override);

    const std::string logged = logOf([&] { EXPECT_TRUE(setup(a)); });
    EXPECT_NE(logged.find("Environment override cycle at 'a'."), std::string::npos) << logged;
    EXPECT_EQ(updatesOf(served(1)), std::vector<std::string>{"a||1"});
    // The loop's references would keep both domes alive past the scene.
    setOverride(a, "illumination", vessa_sdk::Node());
    setOverride(b, "illumination", vessa_sdk::Node());
}

// The walk moves from a to b, then stops because image is no environment. The image is therefore
// taken from b, the dome that serves, and not from a, where the walk began.
TEST_F(EnvironmentSetup, OverrideChainEndsAtTheLastDomeWithItsImage) {
    const vessa_sdk::Node a = create("imageDome", "a");
    const vessa_sdk::Node b = create("imageDome", "b");
    const vessa_sdk::Node image = create("imageFile", "pic");
    setOverride(a, "refraction", b);
    setOverride(b, "refraction", image);
    const EnvironmentChoice choice = resolveEnvironmentOverride(a, "refraction");
    EXPECT_EQ(choice.environment, b);
    EXPECT_EQ(choice.override, image);
    EXPECT_FALSE(resolveEnvironmentOverride(a, "background").override);
}

// What a scene sends through the environment update with a given environment and sun.
struct UpdateCase {
    const char* environment;  // node type, or null
    bool sun;
    bool emitterPath;
    bool lightPath;
    bool warns;
};

// Without an environment, a sun or one emitting path is enough to keep the warning away; with one,
// updateEnvironment returns before it looks at the paths. The update succeeds in every row,
// warning or not.
TEST_F(EnvironmentSetup, UpdateWarnsOnlyWhenNothingEmits) {
    const UpdateCase cases[] = {
        {nullptr, false, false, false, true},      {nullptr, true, false, false, false},
        {nullptr, false, true, false, false},      {nullptr, false, false, true, false},
        {"colorDome", false, false, false, false},
    };
    for (const UpdateCase& row : cases) {
        SCOPED_TRACE(std::to_string(&row - cases));
        renew();
        vessa_sdk::Node world = sdk.world(true);
        if (row.environment) setSetting("environment", create(row.environment, "env"));
        if (row.sun) setSetting("sun", solar("sun", "sun"));
        vessa_sdk::Node mesh = create("mesh", "mesh");
        ASSERT_TRUE(mesh.parentTo(world));
        if (row.emitterPath) {
            vessa_sdk::Input material = world.input("material");
            material = create("emitter", "glow");
        }
        if (row.lightPath) {
            ASSERT_TRUE(create("pointLight", "bulb").parentTo(world));
        }
        // Collected after the nodes are parented, so that the paths include whatever the row
        // added.
        const vessa_sdk::PathVector paths = world.paths(String(), true);
        ASSERT_GT(paths.size(), 0u);
        UpdateFlags flags;
        const std::string logged =
            logOf([&] { EXPECT_TRUE(scene->updateEnvironment(&flags, paths)); });
        EXPECT_EQ(logged.find("Rendering with no emitters or environment.") != std::string::npos,
                  row.warns)
            << logged;
    }
}

// Without the classes a slot needs, the update fails naming what could not be set up.
TEST_F(EnvironmentSetup, MissingClassesFailTheUpdateWithTheirNode) {
    struct Case {
        const char* environment;
        bool environments, emitters;
        const char* named;
    };
    // In row 2 the sky itself can be set up but its sun emitter cannot, and the message names the
    // node driving the sun. A null environment is reported as default.
    const Case cases[] = {
        {nullptr, false, true, "default"},
        {"skyDome", false, true, "sky"},
        {"skyDome", true, false, "sky"},
        {"imageDome", false, true, "sky"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(&row - cases));
        if (row.environments) {
            // The rows before this one ran with the environments hidden, so they have to be
            // registered again here.
            environmentMakers.clear();
            registerEnvironments();
        } else {
            hideEnvironments();
        }
        // Registered last, so it goes first when the fixture ends.
        std::unique_ptr<ScopedMaterialMaker> noEmitters;
        if (!row.emitters)
            noEmitters = std::make_unique<ScopedMaterialMaker>(MaterialClass::EmitterDirectional,
                                                               MaterialMaker{});
        // Comes after the makers are arranged, because whether the scene gets a fallback dome
        // depends on the classes available when it is made.
        renew();
        EXPECT_EQ(scene->fallbackDome != nullptr, row.environments);
        if (row.environment) setSetting("environment", solar(row.environment, "sky"));
        UpdateFlags flags;
        const std::string logged =
            logOf([&] { EXPECT_FALSE(scene->updateEnvironment(&flags, vessa_sdk::PathVector())); });
        EXPECT_NE(logged.find(std::string("Cannot set up environment '") + row.named +
                              "': environments are not available in this build."),
                  std::string::npos)
            << logged;
        // Destroys the scene while this row's emitter registration still stands; noEmitters goes
        // only at the end of the iteration.
        scene.reset();
    }
}

// The render-world build frees its reserved instances through these; a cleared scene has no
// slots left and must not be written past.
TEST_F(EnvironmentSetup, ReleasesEmptyTheirSlotsAndToleratePositionsPastTheList) {
    ASSERT_TRUE(setup(solar("skyDome", "sky")));
    // Position 5 is the sun of slot 1, so the other three suns must remain.
    scene->releaseReservedInstance(5);
    EXPECT_EQ(occupied(*scene), (std::vector<uint32>{3, 7, 9}));
    scene->releaseSunInstances();
    EXPECT_TRUE(occupied(*scene).empty());
    scene->clear(true);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(set(slot).sunInstance, nullptr);
    scene->releaseImageInstances();
    // The list is empty now, so position 3 lies past its end and the call must return without
    // touching it.
    scene->releaseReservedInstance(3);
    EXPECT_TRUE(scene->instances.empty());
}

}  // namespace
}  // namespace qm::vessa
