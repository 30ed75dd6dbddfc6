// Preparing the engine scene for a render: the device made once, the messages, and a device that
// cannot be made.
#include "core/engine/scene_preparation.h"

#include <gmock/gmock.h>

#include <xmmintrin.h>

#include <string>

#include "core/testing/geometry_scene_test_support.h"
#include "corelib/os/processors.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The comparison is exact, so a space before or after the digit leaves the switch off, and so does
// an unset variable, which arrives as null.
TEST(DrawSwitch, OnlyExactlyOneTurnsItOn) {
    struct Case {
        const char* value;
        bool on;
    };
    for (const Case& c :
         {Case{"1", true}, Case{"true", false}, Case{" 1", false}, Case{"1 ", false},
          Case{"0", false}, Case{"", false}, Case{nullptr, false}}) {
        EXPECT_EQ(switchValueOn(c.value), c.on) << (c.value ? c.value : "(unset)");
    }
}

// The null override is engaged, so it wins over the high-priority text even in the test that turns
// high priority on.
struct Preparation : GeometrySceneFixture {
    // No affinity or thread settings for the kernel in a shared test process.
    ScopedDeviceConfig plainDevice{nullptr};

    // Runs also after a failed assertion has ended a test early, so high priority never stays on
    // for the next one.
    void TearDown() override {
        os::disableHighPriority();
        GeometrySceneFixture::TearDown();
    }
    // Returns what was logged and hands out the result only on request. The id 42 shows up in the
    // info line, and the true flag is what the first test finds in `korvel`.
    std::string prepare(bool* prepared = nullptr) {
        bool result = false;
        std::string log = logOf([&] { result = scene->prepare(42, true); });
        if (prepared) *prepared = result;
        return log;
    }
};

TEST_F(Preparation, TheDeviceIsMadeOnceAndTheSlotsAreReserved) {
    prepare();
    RTCDevice first = scene->embreeDevice;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(scene->spacePartition.scene, nullptr);
    EXPECT_TRUE(scene->korvel);
    EXPECT_EQ(scene->worldNode, world);
    EXPECT_EQ(scene->settingsNode, sdk.settings());
    // The update ran: the clear emptied the reserved slots and the update reserved them again.
    EXPECT_EQ(scene->instances.size(), Scene::kReservedInstances);

    // The same pointer after a second preparation shows that the clear at its start leaves the
    // device alone.
    prepare();
    EXPECT_EQ(scene->embreeDevice, first);
}

// The device is made with denormals flushed, and the preparing thread keeps its own modes.
TEST_F(Preparation, TheThreadKeepsItsFloatingPointModes) {
    constexpr unsigned int kFlushModes = 0x8040;  // flush-to-zero and denormals-are-zero
    const unsigned int saved = _mm_getcsr();
    // Both starting states are needed: modes left on after making the device would show only in
    // the false round, modes wrongly cleared only in the true one.
    for (const bool flushing : {true, false}) {
        SCOPED_TRACE(flushing);
        // A new engine scene makes its device again.
        scene = std::make_unique<Scene>();
        scene->sdkScene = sdk;
        _mm_setcsr(flushing ? (saved | kFlushModes) : (saved & ~kFlushModes));
        prepare();
        ASSERT_NE(scene->embreeDevice, nullptr);
        EXPECT_EQ((_mm_getcsr() & kFlushModes) != 0, flushing);
    }
    _mm_setcsr(saved);
}

// The preparing line needs high priority and a render that is not interactive; the override line
// needs only the latter.
TEST_F(Preparation, InfoLinesOnlyOutsideInteractiveRendering) {
    vessa_sdk::Node override = sdk.createNode("lambert", "plain");
    ASSERT_TRUE(sdk.settings(true).input("overrideMaterial").setNode(override));
    struct Case {
        bool interactive;
        bool highPriority;
        bool preparing;
        bool usingOverride;
    };
    // The second case turns high priority off and so loses just the preparing line; the third
    // keeps it on but is interactive, which silences both.
    for (const Case& c : {Case{false, true, true, true}, Case{false, false, false, true},
                          Case{true, true, false, false}}) {
        scene->interactive = c.interactive;
        c.highPriority ? os::enableHighPriority() : os::disableHighPriority();
        const std::string log = prepare();
        EXPECT_EQ(log.find("Preparing to render scene [42].") != std::string::npos, c.preparing)
            << log;
        EXPECT_EQ(log.find("Using override material 'plain'.") != std::string::npos,
                  c.usingOverride)
            << log;
    }
}

TEST_F(Preparation, WithoutADocumentEveryMissingPieceIsNamedAndTheUpdateStillRuns) {
    scene->sdkScene = vessa_sdk::Scene(nullptr);
    const std::string log = prepare();
    // From here on the local name hides the fixture's scene, which is why the slot check below
    // goes through `this`.
    const size_t scene = log.find("Cannot render, internal scene is null.");
    const size_t world = log.find("Cannot render, world node is null.");
    const size_t settings = log.find("Cannot render, settings node is null.");
    ASSERT_NE(scene, std::string::npos) << log;
    ASSERT_NE(world, std::string::npos) << log;
    ASSERT_NE(settings, std::string::npos) << log;
    EXPECT_LT(scene, world);
    EXPECT_LT(world, settings);
    // Either sign will do. The preparation cleared the instances first, so a full set of reserved
    // slots can only come from the update; an update that fails before reserving them leaves its
    // error in the log instead.
    const bool updateRan = this->scene->instances.size() == Scene::kReservedInstances ||
                           log.find("Errors occurred during scene update.") != std::string::npos;
    EXPECT_TRUE(updateRan) << log;
}

TEST_F(Preparation, ADeviceThatCannotBeMadeIsNamed) {
    const ScopedDeviceConfig invalid("threads=abc");
    // Starts as true so that the false expected below must have come from the preparation.
    bool prepared = true;
    const std::string log = prepare(&prepared);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(scene->embreeDevice, nullptr);
    EXPECT_THAT(log, HasSubstr("Cannot create ray-tracing device: "));
    EXPECT_THAT(log, Not(HasSubstr("Errors occurred during scene update.")));
    // The next preparation with a sound configuration makes the device.
    const ScopedDeviceConfig sound(nullptr);
    // The inner override hides the invalid one. At the end of the test they unwind in reverse
    // order, back to the fixture's null.
    prepare();
    EXPECT_NE(scene->embreeDevice, nullptr);
}

}  // namespace
}  // namespace qm::vessa::testing
