// The scene update's choice of road, the modifier bits it turns into flags, and how it sums up
// failed sub-updates.
#include "core/engine/scene_update.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "core/shapes/cylinder_surface.h"
#include "core/testing/geometry_scene_test_support.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/modify_flags.h"
#include "sdk/testing/bound_types_test_support.h"

namespace {
// What the test modifier node reports from its Modify entry point.
qm::uint32 g_reportedBits = 0;
}  // namespace

// Adds its bits with an or, since the update passes one word through all modifiers and an
// assignment would drop what earlier ones reported.
QM_C_API bool bitModifierModify(const qm::vessa_sdk::interfaces::INode*,
                                qm::vessa_sdk::interfaces::ModifyFlags* flags,
                                const qm::vessa_sdk::interfaces::INode*) {
    flags->bits |= g_reportedBits;
    return true;
}

namespace qm::vessa::testing {
namespace {

using F = UpdateFlag;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ModifyBits, RaiseTheirFlagsAndIgnoreTheRest) {
    struct Case {
        uint32 bits;
        UpdateFlags expected;
    };
    // The first five rows together hit each of the sixteen entries of the bit table once.
    // 0xfffc0000 is every bit above 0x20000, the highest one with a flag, and the last row shows
    // that unknown bits do not keep 0x40 from raising its flag.
    const Case cases[] = {
        {0x2 | 0x40 | 0x4000, {F::Materials, F::Geometry, F::Modifiers}},
        {0x4 | 0x8 | 0x10 | 0x20, {F::MaterialReferences, F::Environment, F::Sun, F::GroundPlane}},
        {0x80 | 0x100 | 0x200, {F::Transforms, F::Visibility, F::References}},
        {0x400 | 0x800 | 0x2000, {F::Camera, F::CameraTransform, F::Generators}},
        {0x8000 | 0x10000 | 0x20000, {F::Lights, F::LiveLights, F::ExtraPasses}},
        // Bits without a flag, the ones a modifier from a file may report at random included.
        {0x1 | 0x1000, {}},
        {0xfffc0000u, {}},
        {0x1 | 0x40 | 0x80000000u, {F::Geometry}},
    };
    for (const Case& c : cases) {
        // Fresh for each case, because applying bits only raises flags and never lowers one.
        UpdateFlags flags;
        applyModifyBits(c.bits, flags);
        EXPECT_EQ(flags, c.expected) << std::hex << c.bits;
    }
}

// Quiet changes the log and not the result: the two rows with the same failures both return false,
// but only the first writes an error.
TEST(SubUpdates, AllRunAndOneErrorNamesEveryFailure) {
    struct Case {
        std::vector<std::string> failing;
        bool quiet;
        bool result;
        const char* logged;  // null: nothing
    };
    const Case cases[] = {
        {{}, false, true, nullptr},
        {{"materials", "geometry"}, false, false, "Scene-update failure(s): materials, geometry\n"},
        {{"camera"}, false, false, "Scene-update failure(s): camera\n"},
        {{"materials", "geometry"}, true, false, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ran;
        // The name is captured by value because the returned step outlives this call; the list of
        // steps run and the case are captured by reference and outlive the whole run.
        const auto step = [&](const char* name) {
            return [&ran, &c, name] {
                ran.push_back(name);
                return std::find(c.failing.begin(), c.failing.end(), name) == c.failing.end();
            };
        };
        // Starts as the opposite of the expected value, so the check fails if the result is never
        // assigned.
        bool result = !c.result;
        const std::string log = EngineSceneFixture::logOf([&] {
            result = runSubUpdates({{"camera", step("camera")},
                                    {"materials", step("materials")},
                                    {nullptr, step("cylinder")},
                                    {"geometry", step("geometry")}},
                                   c.quiet);
        });
        EXPECT_EQ(result, c.result);
        // The same list is expected in every case, which proves that a failure stops no later
        // step. The step called cylinder here is passed without a name and never fails.
        EXPECT_EQ(ran, (std::vector<std::string>{"camera", "materials", "cylinder", "geometry"}));
        if (c.logged)
            EXPECT_THAT(log, HasSubstr(c.logged));
        else
            EXPECT_THAT(log, Not(HasSubstr("Scene-update failure")));
    }
}

// Registers a modifier type of its own, derived from the base the update searches for, and starts
// from a cleared scene.
struct SceneUpdate : GeometrySceneFixture {
    void SetUp() override {
        GeometrySceneFixture::SetUp();
        vessa_sdk::testing::defineBoundTypes(sdk, R"({"bitModifier": {"bases": ["modifier"]}})");
        // Nothing reserved yet: a road that reaches the slot reservation leaves the slots.
        scene->clear(true);
    }
    // True once an update has got as far as reserving the fixed slots, provided the scene was
    // cleared before it.
    bool reserved() const { return scene->instances.size() == Scene::kReservedInstances; }
};

TEST_F(SceneUpdate, ShortRoadsEndBeforeThePreparation) {
    struct Case {
        const char* name;
        UpdateFlags flags;
        bool interactive;
        bool reserved;
        bool succeeds;  // whatever the sub-updates answer
    };
    // Empty flags match none of the short roads, so that case goes the full way, reserves the
    // slots and then skips every sub-update. The other four return earlier. The transform case
    // must also keep its flags as they were: had the refresh failed, the update would have raised
    // lights and geometry and gone on.
    const Case cases[] = {
        {"nothing changed", {}, false, true, true},
        {"live lights only", {F::LiveLights}, false, false, true},
        {"camera transform only", {F::CameraTransform}, true, false, false},
        {"camera only", {F::Camera, F::CameraTransform}, false, false, false},
        {"transforms of no instance", {F::Transforms}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->clear(true);
        scene->interactive = c.interactive;
        // A copy, because the update changes the flags in place and they are compared with the
        // case afterwards.
        UpdateFlags flags = c.flags;
        bool updated = false;
        const std::string log = logOf([&] { updated = scene->update(&flags, false); });
        EXPECT_EQ(reserved(), c.reserved);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(scene->surfaces.size() > 1 && scene->surfaces[1], false);
        // A camera that fails is named alone, and only outside interactive rendering.
        const bool named = log.find("Scene-update failure(s): camera xform") != std::string::npos;
        EXPECT_EQ(named, !updated && !c.interactive) << log;
        // Demands success only of the cases marked so; for the camera cases either answer passes,
        // and the check above ties the log to it.
        EXPECT_TRUE(updated || !c.succeeds);
    }
}

// Only a word of zero lowers the modifiers flag. With 0x40 | 0x1000 the flag stays up although its
// own bit, 0x4000, is not reported; 0x40 raises geometry and 0x1000 raises nothing.
TEST_F(SceneUpdate, ModifierBitsBecomeFlags) {
    vessa_sdk::Node mod = under(world, "bitModifier", "mod");
    ASSERT_TRUE(mod.hasNodeModify());
    ASSERT_EQ(sdk.nodes("modifier", false).size(), 1u);
    struct Case {
        uint32 bits;
        bool modifiers;
        bool geometry;
    };
    for (const Case& c : {Case{0, false, false}, Case{0x40 | 0x1000, true, true}}) {
        g_reportedBits = c.bits;
        UpdateFlags flags{F::Modifiers};
        // Result and log are dropped, since the test is about the flags the update leaves behind.
        logOf([&] { scene->update(&flags, false); });
        EXPECT_EQ(flags.has(F::Modifiers), c.modifiers) << c.bits;
        EXPECT_EQ(flags.has(F::Geometry), c.geometry) << c.bits;
        EXPECT_FALSE(flags.has(F::Transforms));
    }
    // The word is global, so it is set back to zero for whatever runs next in this process.
    g_reportedBits = 0;
}

TEST_F(SceneUpdate, WithoutDebugDrawingTheCylinderSlotIsEmptied) {
    // Creates the slots first, so that index 1 exists when the surface is put there.
    scene->reserveFixedSlots();
    scene->surfaces[1] = new CylinderSurface;
    // Geometry is the flag that runs the nameless cylinder step. With debug drawing off, that step
    // deletes the surface and leaves null, so the test must not delete it again.
    UpdateFlags flags{F::Geometry};
    logOf([&] { scene->update(&flags, false); });
    EXPECT_EQ(scene->surfaces[1], nullptr);
}

}  // namespace
}  // namespace qm::vessa::testing
