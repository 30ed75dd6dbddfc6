/*
 * Checks the two steps that ready a scene's materials and environments for rendering.
 * prepareMaterials orders the materials, hands emitters the world and camera measures, and fills
 * in missing display colours; bindEnvironmentSuns gives the environments their suns and sizes the
 * image lights. Both read `lights` and the current camera or environment slots, so the tests fill
 * those in before the call. The doubles record the order in which they were prepared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using testing::asEnvironment;
using testing::EmitterDouble;
using testing::PreparedMaterial;
using testing::preparedOrder;

using MaterialPreparation = testing::EnvironmentSceneFixture;

TEST_F(MaterialPreparation, CompositionsComeAfterEveryOtherMaterial) {
    // Distinct objects in the reserved slots, so that the order shows each position.
    std::vector<std::unique_ptr<PreparedMaterial>> reserved;
    for (uint64 position = 0; position < Scene::kReservedMaterials; ++position) {
        reserved.push_back(std::make_unique<PreparedMaterial>(MaterialClass::Lambert));
        scene->materials[position] = reserved.back().get();
    }
    // Made before the conductors, so it has the lower slot 10 and would come ahead of them if slot
    // order were kept.
    Material* blend = scene->createMaterial(create("blendMaterial", "blend"));
    Material* first = scene->createMaterial(create("conductor", "first"));
    Material* second = scene->createMaterial(create("conductor", "second"));
    ASSERT_EQ(scene->materials.size(), 13u);
    ASSERT_EQ(scene->materials[10], blend);
    ASSERT_EQ(scene->materials[11], first);
    ASSERT_EQ(scene->materials[12], second);
    for (Material* material : scene->materials) material->changed = 1;

    scene->prepareMaterials();
    // Materials other than compositions are pushed to the front one by one, which reverses them:
    // slots 12, 11, then 9 down to 0. The reserved objects have no recorded class and so count as
    // ordinary materials.
    std::vector<const void*> expected = {second, first};
    for (int position = 9; position >= 0; --position) expected.push_back(reserved[position].get());
    expected.push_back(blend);
    EXPECT_EQ(preparedOrder(), expected);
    for (Material* material : scene->materials) EXPECT_EQ(material->changed, 0);
}

TEST_F(MaterialPreparation, BlackDisplayColoursGetAStableColourByNodeName) {
    struct Case {
        const char* name;
        math::RgbaT<float> colour;
        bool chosen;
    };
    // A colour is chosen only for pure black with an alpha above 0: "clear" fails on its alpha and
    // "red" on its colour.
    const Case cases[] = {
        {"paint", {0, 0, 0, 1}, true},
        {"other", {0, 0, 0, 0.5f}, true},
        {"clear", {0, 0, 0, 0}, false},
        {"red", {1, 0, 0, 1}, false},
    };
    std::vector<Material*> made;
    for (const Case& row : cases) {
        made.push_back(scene->createMaterial(create("conductor", row.name)));
        made.back()->displayColor = row.colour;
    }
    scene->prepareMaterials();
    std::vector<math::RgbaT<float>> chosen;
    for (uint64 k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const math::RgbaT<float> colour = made[k]->displayColor;
        chosen.push_back(colour);
        EXPECT_EQ(colour.a, cases[k].colour.a);
        if (!cases[k].chosen) {
            EXPECT_EQ(colour, cases[k].colour);
            continue;
        }
        // Each component is 0.025 plus 0.85 times a number from 0 to 1, so it lies between 0.025
        // and 0.875.
        for (float component : {colour.r, colour.g, colour.b}) {
            EXPECT_GE(component, 0.025f);
            EXPECT_LE(component, 0.875f);
        }
    }
    EXPECT_NE(chosen[0], chosen[1]) << "another name, another colour";

    // The next render of the same scene draws the same colours; a node of another name another
    // one.
    for (uint64 k = 0; k < made.size(); ++k) made[k]->displayColor = cases[k].colour;
    // The colours were set back to black just above, because a colour once chosen is no longer
    // black and would be kept whatever the node's name.
    made[0]->node = create("conductor", "renamed");
    scene->prepareMaterials();
    EXPECT_NE(made[0]->displayColor, chosen[0]);
    EXPECT_EQ(made[1]->displayColor, chosen[1]);
}

TEST_F(MaterialPreparation, EmittersLearnTheWorldAndTheCameraDistance) {
    auto* emitter = dynamic_cast<EmitterDouble*>(scene->createMaterial(create("emitter", "glow")));
    ASSERT_NE(emitter, nullptr);
    LensSettings settings;
    settings.transform = math::Mat4::translation(1, 2, 3);
    // The camera's target lies at the focus distance from its position, so the emitter should
    // learn a distance of 5.
    settings.focusDistance = 5;
    testing::setFilm(scene->thinLens.sensor(), 0.036f, 0.024f, 300, 200);
    scene->thinLens.setUp(settings, Projection::perspective);
    scene->lights.center = math::Vec3d(1, -2, 0.5);
    scene->lights.radius = 2;
    // The extents are 3, 4 and 0, which gives a diagonal of 5. A box flat along one axis still
    // counts as measured, because the test accepts min equal to max.
    scene->lights.geometryBounds = math::Aabbf({-1, 0, 2}, {2, 4, 2});

    scene->prepareMaterials();
    EXPECT_EQ(emitter->worldDiagonal, 5.0);
    EXPECT_EQ(emitter->worldCenter, math::Vec3d(1, -2, 0.5));
    EXPECT_EQ(emitter->worldRadius, 2.0);
    // The disc has the world's radius 2, hence an area of 4 pi.
    EXPECT_DOUBLE_EQ(emitter->inverseWorldDiscArea, 1 / (4 * std::numbers::pi));
    EXPECT_EQ(scene->thinLens.position(), float3(1, 2, 3));
    EXPECT_NEAR(emitter->cameraDistance, 5.0, 1e-5);
}

// The image lights of all four slots cover the world sphere, the refraction slot's included.
TEST_F(MaterialPreparation, ImageRecordsGetTheAreaOfTheWorldSphere) {
    ASSERT_TRUE(setup(create("imageDome", "dome")));
    LightRecord records[4];
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_NE(set(slot).iblInstance, nullptr) << slot;
        set(slot).iblInstance->lightRecord = &records[slot];
    }
    qm::testing::TempFolder folder;
    const std::string path = folder / "areas.bin";
    qm::testing::BinaryWriter out(path);
    // Radii 0 and 1e-13 give areas below 1e-24, and 1e12 gives an area near 1.3e25 whose inverse
    // is below it; the inverse is then stored as 0. Radii 1 and 2.5 take the ordinary path.
    for (double radius : {1.0, 0.0, 1e-13, 2.5, 1e12}) {
        scene->lights.radius = radius;
        scene->bindEnvironmentSuns();
        for (const LightRecord& record : records) {
            EXPECT_EQ(record.totalArea, records[0].totalArea) << radius;
            EXPECT_EQ(record.inverseArea, records[0].inverseArea) << radius;
        }
        // One slot's record is enough, since the loop above found all four equal.
        out.put(radius).put(records[3].totalArea).put(records[3].inverseArea);
        if (radius == 1.0) {
            EXPECT_FLOAT_EQ(records[3].totalArea, 12.566371f);
            EXPECT_FLOAT_EQ(records[3].inverseArea, 0.0795775f);
        }
    }
    // The file has to be closed, and so complete, before the script reads it.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_ENGINE_TESTDATA, "environment_oracle.py", "areas " + path), 0);
}

TEST_F(MaterialPreparation, SlotsDrivenByTheIlluminationSunShareItsInstance) {
    setSetting("sun", solar("sun", "sun"));
    ASSERT_TRUE(setup(create("colorDome", "dome")));
    scene->bindEnvironmentSuns();
    Instance* illumination = set(1).sunInstance;
    ASSERT_NE(illumination, nullptr);
    for (int slot = 0; slot < 4; ++slot) {
        // Slots 0, 2 and 3 take over slot 1's instance because their suns come from the same node.
        EXPECT_EQ(asEnvironment(served(slot)).sun, illumination) << slot;
        EXPECT_NE(std::find(preparedOrder().begin(), preparedOrder().end(), served(slot)),
                  preparedOrder().end())
            << slot;
    }
}

TEST_F(MaterialPreparation, ASunOfAnotherNodeKeepsItsOwnInstance) {
    const vessa_sdk::Node dome = create("imageDome", "dome");
    // Only the background gets a sun, so the illumination slot has none to share and slot 0 keeps
    // its own.
    setOverride(dome, "background", solar("skyDome", "sky"));
    ASSERT_TRUE(setup(dome));
    scene->bindEnvironmentSuns();
    ASSERT_NE(set(0).sunInstance, nullptr);
    EXPECT_EQ(asEnvironment(served(0)).sun, set(0).sunInstance);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_EQ(set(slot).sunInstance, nullptr) << slot;
        EXPECT_EQ(asEnvironment(served(slot)).sun, nullptr) << slot;
    }
}

}  // namespace
}  // namespace qm::vessa
