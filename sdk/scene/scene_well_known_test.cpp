/*
 * Checks how a scene finds, and on request creates, the chain from the global node through the
 * current state to its world and settings, and what it reads from them, such as the camera, the
 * passes, the thread count and the axis system. Most tests work on the scene object itself, with
 * fixture helpers to make nodes, reach inputs and set references; the last one goes through the
 * public handle. Asking without creating must leave the scene as it was, so node counts, array
 * sizes and console output are checked along with the answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corelib/os/processors.h"
#include "corelib/test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/model/input.h"
#include "sdk/testing/well_known_test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::namesOf;
using qm::vessa_sdk::testing::WellKnownFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;
namespace math = qm::math;

// Repeats a message that the scene's source keeps private to itself, so the two texts must be
// changed together.
const char* const kNoStatesArray = "Invalid core node defs: there is no global[\"states\"] array.";

qm::uint64 processors() {
    return qm::os::numLogicalProcessors(-1);
}

// Reads node references back out of inputs. The named input or element has to exist, as its
// pointer is used unchecked; one that holds no node answers null.
struct WellKnown : WellKnownFixture {
    interfaces::INode* elementNode(interfaces::INode* node, const char* array, qm::uint64 index) {
        interfaces::INode* held = nullptr;
        in(node, array)->input(index)->asNode(held, false, nullptr);
        return held;
    }
    interfaces::INode* heldBy(interfaces::INode* node, const char* name) {
        interfaces::INode* held = nullptr;
        in(node, name)->asNode(held, false, nullptr);
        return held;
    }
    qm::uint64 statesCount() { return in(scene.global(false), "states")->inputCount(); }
    math::Vec2 vec2(interfaces::INode* node, const char* name) {
        math::Vec2 value;
        in(node, name)->asVec2(value, false, nullptr);
        return value;
    }
};

// ---- The chain ----

TEST_F(WellKnown, AnEmptySceneHasNoWellKnownNodesAndNeutralSettings) {
    // With no global node the chain ends at its first link, before the search for "states", so the
    // error about a missing array must not appear.
    const std::string log = consoleOutputOf([&] {
        EXPECT_EQ(scene.global(false), nullptr);
        EXPECT_EQ(scene.state(false), nullptr);
        EXPECT_EQ(scene.world(false), nullptr);
        EXPECT_EQ(scene.settings(false), nullptr);
        EXPECT_EQ(scene.camera(), nullptr);
        EXPECT_EQ(scene.environment(), nullptr);
        EXPECT_EQ(scene.sun(), nullptr);
        EXPECT_EQ(scene.solarContext(), nullptr);
        EXPECT_EQ(scene.groundPlane(), nullptr);
        EXPECT_EQ(scene.beautyPass(), nullptr);
        EXPECT_EQ(scene.defaultMaterial(), nullptr);
        EXPECT_EQ(scene.overrideMaterial(), nullptr);
        EXPECT_THAT(namesOf(scene.allPasses()), IsEmpty());
        EXPECT_THAT(namesOf(scene.stateDependencies({}, false)), IsEmpty());
        // These are the neutral answers without a world or settings: the default matrix, a scale
        // of 1 on the three axes and one thread per logical processor.
        EXPECT_EQ(scene.axisSystem(), typedDefault<math::Mat4d>());
        EXPECT_EQ(scene.scale(), math::Vec3d(1, 1, 1));
        EXPECT_EQ(scene.numThreads(false), processors());
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(scene.nodeCount(), 0u);
}

TEST_F(WellKnown, SettingsThenWorldCreateTheChainOnce) {
    // One call builds the chain from the top: the global node, a first element in "states" because
    // "currentState" is 0, the state put into it, and the settings the state refers to. That makes
    // three nodes; the world is added only when asked for.
    interfaces::INode* settings = scene.settings(true);
    ASSERT_NE(settings, nullptr);
    interfaces::INode* global = scene.global(false);
    interfaces::INode* state = scene.state(false);
    ASSERT_NE(global, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(global->name(), "global");
    EXPECT_EQ(global->type(), "global");
    EXPECT_EQ(state->name(), "state");
    EXPECT_EQ(state->type(), "state");
    EXPECT_EQ(settings->name(), "settings");
    EXPECT_EQ(settings->type(), "settings");
    EXPECT_EQ(elementNode(global, "states", 0), state);
    EXPECT_EQ(heldBy(state, "settings"), settings);
    EXPECT_EQ(scene.nodeCount(), 3u);

    interfaces::INode* world = scene.world(true);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->name(), "world");
    EXPECT_EQ(world->type(), "xform");
    EXPECT_EQ(heldBy(state, "world"), world);
    EXPECT_EQ(scene.nodeCount(), 4u);

    // Asking again finds what is there.
    EXPECT_EQ(scene.settings(true), settings);
    EXPECT_EQ(scene.world(true), world);
    EXPECT_EQ(scene.state(true), state);
    EXPECT_EQ(scene.global(true), global);
    EXPECT_EQ(scene.nodeCount(), 4u);
}

// The creating form looks for a node under the input's name before it makes one, and takes it only
// when the type fits. Nothing refers to these two nodes yet, so the call has to link them under a
// new global node.
TEST_F(WellKnown, CreationReusesANodeOfTheRightTypeUnderTheName) {
    impl::Node* namedState = create("state", "state");
    impl::Node* namedSettings = create("settings", "settings");
    EXPECT_EQ(scene.settings(true), namedSettings);
    EXPECT_EQ(scene.state(false), namedState);
    EXPECT_EQ(scene.nodeCount(), 3u);  // only the global node is new
}

TEST_F(WellKnown, AWorldNameHeldByAnotherTypeGetsANewTransform) {
    // The mesh is passed over for its type but keeps its name, so the new transform becomes
    // "world0". The later lookup still finds it because it follows the state's reference, not the
    // name.
    create("mesh", "world");
    interfaces::INode* world = scene.world(true);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->type(), "xform");
    EXPECT_EQ(world->name(), "world0");
    EXPECT_EQ(scene.world(false), world);
}

TEST_F(WellKnown, GlobalIsTheNodeNamedGlobalElseTheFirstOfItsType) {
    impl::Node* first = create("global", "first");
    create("global", "second");
    // The scene remembers this answer. Adding a node named "global" must make it search again, or
    // the next check would still get "first".
    EXPECT_EQ(scene.global(false), first);
    impl::Node* named = create("mesh", "global");
    // The name wins over the type: a mesh named "global" is taken, and the creating form makes no
    // other node.
    EXPECT_EQ(scene.global(false), named);
    EXPECT_EQ(scene.global(true), named);
}

TEST_F(WellKnown, TheCurrentStateSelectsTheStateAndTheSettings) {
    interfaces::INode* firstSettings = scene.settings(true);
    interfaces::INode* global = scene.global(false);
    impl::Node* other = create("state", "other");
    impl::Node* otherSettings = create("settings", "otherSettings");
    refer(other, "settings", otherSettings);
    append(global, "states", other);
    // Index 1 is the appended state, index 0 the one that settings(true) made. The state is looked
    // up anew on each call, so the answers follow the input at once.
    ASSERT_TRUE(in(global, "currentState")->setUInt(1));
    EXPECT_EQ(scene.state(false), other);
    EXPECT_EQ(scene.settings(false), otherSettings);
    ASSERT_TRUE(in(global, "currentState")->setUInt(0));
    EXPECT_EQ(scene.settings(false), firstSettings);
}

// A "currentState" past the end of "states" (a file may hold any number) never grows the array
// when only asked; creating grows it to reach the index, within the bound of a path lookup.
TEST_F(WellKnown, ACurrentStatePastTheEndGrowsStatesOnlyWhenCreating) {
    impl::Node* global = create("global");
    // With "states" still empty, index 2 needs three elements. Elements 0 and 1 stay without a
    // node; only the selected one receives the state.
    ASSERT_TRUE(in(global, "currentState")->setUInt(2));
    EXPECT_EQ(consoleOutputOf([&] { EXPECT_EQ(scene.state(false), nullptr); }), "");
    EXPECT_EQ(statesCount(), 0u);

    interfaces::INode* state = scene.state(true);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(statesCount(), 3u);
    EXPECT_EQ(elementNode(global, "states", 0), nullptr);
    EXPECT_EQ(elementNode(global, "states", 1), nullptr);
    EXPECT_EQ(elementNode(global, "states", 2), state);

    // The index is checked against the bound before the first append, so a refused request leaves
    // the three elements as they were instead of growing the array part of the way.
    ASSERT_TRUE(in(global, "currentState")->setUInt(qm::uint64{1} << 40));
    const std::string log = consoleOutputOf([&] { EXPECT_EQ(scene.state(true), nullptr); });
    EXPECT_THAT(log, HasSubstr("Cannot append"));
    EXPECT_EQ(statesCount(), 3u);
}

TEST_F(WellKnown, AGlobalWithoutAStatesArrayFallsBackToTheNodeNamedState) {
    impl::Node* global = create("global");
    // Without the array no element can hold the state, so it is reached only by its name. The
    // error is logged as long as no node has that name, also by the creating call that then makes
    // one.
    ASSERT_TRUE(global->removeInput("states"));

    std::string log = consoleOutputOf([&] { EXPECT_EQ(scene.state(false), nullptr); });
    EXPECT_THAT(log, HasSubstr(kNoStatesArray));

    interfaces::INode* made = nullptr;
    log = consoleOutputOf([&] { made = scene.state(true); });
    EXPECT_THAT(log, HasSubstr(kNoStatesArray));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), "state");

    // Found by its name, without a type check and without the error.
    log = consoleOutputOf([&] { EXPECT_EQ(scene.state(false), made); });
    EXPECT_EQ(log, "");
}

// ---- What the settings refer to ----

struct Reader {
    const char* input;
    const char* rightType;
    interfaces::INode* (impl::Scene::*read)() const;
};

TEST_F(WellKnown, SettingsReadersAnswerOnlyNodesOfTheirType) {
    // The environment row uses a skyDome, which is accepted although its type has another name, so
    // comparing type names for equality would not be enough.
    const Reader readers[] = {
        {"camera", "camera", &impl::Scene::camera},
        {"environment", "skyDome", &impl::Scene::environment},
        {"sun", "sun", &impl::Scene::sun},
        {"groundPlane", "groundPlane", &impl::Scene::groundPlane},
        {"beautyPass", "beautyPass", &impl::Scene::beautyPass},
    };
    interfaces::INode* settings = settingsNode();
    impl::Node* sensor = create("sensor");
    // Each reader meets an unset input, a node that fits and a sensor, which none of them accepts.
    // A node of the wrong type is answered as null, just like an unset input.
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.input);
        EXPECT_EQ((scene.*reader.read)(), nullptr);
        impl::Node* right = create(reader.rightType);
        refer(settings, reader.input, right);
        EXPECT_EQ((scene.*reader.read)(), right);
        refer(settings, reader.input, sensor);
        EXPECT_EQ((scene.*reader.read)(), nullptr);
    }
}

// The mesh is answered as it is, so a caller that needs a material has to look at the type itself.
TEST_F(WellKnown, MaterialsAreAnsweredWhateverTheirType) {
    interfaces::INode* settings = settingsNode();
    impl::Node* material = create("material");
    impl::Node* mesh = create("mesh");
    refer(settings, "defaultMaterial", material);
    refer(settings, "overrideMaterial", mesh);
    EXPECT_EQ(scene.defaultMaterial(), material);
    EXPECT_EQ(scene.overrideMaterial(), mesh);
}

TEST_F(WellKnown, ANodeInputHoldingAnotherKindLogsTheReadErrorAndCountsAsEmpty) {
    interfaces::INode* state = scene.state(true);
    // With a string input in its place, the lookup finds "world" but cannot read a node from it.
    ASSERT_TRUE(static_cast<impl::Node*>(state)->removeInput("world"));
    ASSERT_TRUE(static_cast<impl::Node*>(state)->createInput("world", AttrType_String)->set("x"));
    const std::string log = consoleOutputOf([&] { EXPECT_EQ(scene.world(false), nullptr); });
    EXPECT_THAT(log, HasSubstr("'world' as Node"));
}

TEST_F(WellKnown, SolarContextPrefersTheSunThenTheSkyAnImageDomeLeadsTo) {
    interfaces::INode* settings = settingsNode();
    impl::Node* image = create("imageDome");
    impl::Node* sky = create("skyDome");
    refer(settings, "environment", image);
    EXPECT_EQ(scene.solarContext(), nullptr);  // no illumination override

    refer(in(image, "overrides")->input("illumination"), sky);
    EXPECT_EQ(scene.solarContext(), sky);

    impl::Node* outer = create("imageDome");
    refer(in(outer, "overrides")->input("illumination"), image);
    refer(settings, "environment", outer);
    EXPECT_EQ(scene.solarContext(), sky);  // through two domes

    refer(settings, "environment", sky);
    EXPECT_EQ(scene.solarContext(), sky);

    // The environment still refers to the sky here. The sun is asked first, so the domes no longer
    // matter.
    impl::Node* sun = create("sun");
    refer(settings, "sun", sun);
    EXPECT_EQ(scene.solarContext(), sun);
}

TEST_F(WellKnown, SolarContextEndsWithNoneOnACycleOfImageDomes) {
    interfaces::INode* settings = settingsNode();
    impl::Node* a = create("imageDome", "a");
    impl::Node* b = create("imageDome", "b");
    // First a loop of two domes, then one that refers to itself. The walk remembers the domes it
    // has passed, so it ends when it meets a for the second time: after a and b in the first
    // round, right after a in the second.
    refer(in(a, "overrides")->input("illumination"), b);
    refer(in(b, "overrides")->input("illumination"), a);
    refer(settings, "environment", a);
    EXPECT_EQ(scene.solarContext(), nullptr);
    refer(in(a, "overrides")->input("illumination"), a);
    EXPECT_EQ(scene.solarContext(), nullptr);
    // The references of the loop would keep both domes alive past the scene.
    refer(in(a, "overrides")->input("illumination"), nullptr);
    refer(in(b, "overrides")->input("illumination"), nullptr);
}

// ---- Passes ----

TEST_F(WellKnown, BeautyPassesPutTheSettingsPassFirstUnlessListed) {
    struct Case {
        const char* beautyPass;
        std::vector<std::string> beauty;
        std::vector<std::string> all;
    };
    // The extra passes are B1, A and B2 throughout. B0 is not among them and goes to the front; B2
    // is, so it keeps its place and is not listed twice. A is an albedoPass and shows up only
    // among all passes.
    const Case cases[] = {
        {"B0", {"B0", "B1", "B2"}, {"B0", "B1", "A", "B2"}},
        {"B2", {"B1", "B2"}, {"B1", "A", "B2"}},
        {"", {"B1", "B2"}, {"B1", "A", "B2"}},
    };
    interfaces::INode* settings = settingsNode();
    create("beautyPass", "B0");
    for (const char* name : {"B1", "A", "B2"})
        append(settings, "extraPasses", create(name[0] == 'A' ? "albedoPass" : "beautyPass", name));
    // An empty element is skipped.
    in(settings, "extraPasses")->appendElement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beautyPass);
        refer(settings, "beautyPass", scene.findNode(c.beautyPass));
        EXPECT_EQ(namesOf(scene.beautyPasses()), c.beauty);
        EXPECT_EQ(namesOf(scene.allPasses()), c.all);
        EXPECT_THAT(namesOf(scene.extraPasses()), ElementsAre("B1", "A", "B2"));
    }
}

TEST_F(WellKnown, ABeautyPassAloneIsTheOnlyPass) {
    interfaces::INode* settings = settingsNode();
    refer(settings, "beautyPass", create("beautyPass", "B0"));
    EXPECT_THAT(namesOf(scene.beautyPasses()), ElementsAre("B0"));
    EXPECT_THAT(namesOf(scene.allPasses()), ElementsAre("B0"));
    EXPECT_THAT(namesOf(scene.extraPasses()), IsEmpty());
}

// ---- Axis system, scale, threads, location ----

TEST_F(WellKnown, AxisSystemIsTheWorldsFirstStepAndScaleItsAxes) {
    interfaces::INode* world = scene.world(true);
    impl::Input* steps = in(world, "steps");
    ASSERT_NE(steps, nullptr);
    // A world whose steps have not been set yet gives the same answer as a missing world.
    EXPECT_EQ(scene.axisSystem(), typedDefault<math::Mat4d>());

    while (steps->inputCount() < 2) steps->appendElement();
    // The first three groups of four numbers are the axes, with lengths 2, 3 and 4, so the scale
    // is (2, 3, 4) even though the third axis points the negative way. The last group is the
    // translation and must not count. The second step gets a different matrix, so taking the last
    // step would fail.
    const math::Mat4d zUp(2, 0, 0, 0, 0, 0, 3, 0, 0, -4, 0, 0, 7, 8, 9, 1);
    const auto xformOf = [&](qm::uint64 step) {
        return static_cast<impl::Input*>(steps->input(step))->input("xform");
    };
    ASSERT_TRUE(xformOf(0)->setMat4(zUp));
    ASSERT_TRUE(xformOf(1)->setMat4(typedDefault<math::Mat4d>()));
    EXPECT_EQ(scene.axisSystem(), zUp);
    EXPECT_EQ(scene.scale(), math::Vec3d(2, 3, 4));
}

TEST_F(WellKnown, NumThreadsFollowsTheSettingsCount) {
    const qm::int64 p = static_cast<qm::int64>(processors());
    struct Case {
        qm::int64 threads;
        qm::uint64 expected;
    };
    // 0 means all processors, a positive number is taken as it is, and a negative one leaves that
    // many processors free, with 1 as the lowest result. With 8 processors, -2 gives 6, while -p
    // gives 0, which is raised to 1.
    const Case cases[] = {
        {0, qm::uint64(p)},
        {5, 5},
        {-2, qm::uint64(std::max<qm::int64>(1, p - 2))},
        {-p, 1},  // no processor left still runs one worker
        {-40, 1},
    };
    interfaces::INode* settings = settingsNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        ASSERT_TRUE(in(settings, "threads")->setInt(c.threads));
        // This input gets a count of its own so that a mix-up shows; the argument of numThreads()
        // chooses between the two.
        ASSERT_TRUE(in(settings, "iprThreads")->setInt(3));
        EXPECT_EQ(scene.numThreads(false), c.expected);
        EXPECT_EQ(scene.numThreads(true), 3u);
    }
}

TEST_F(WellKnown, SetLocationAnswersThePreviousOne) {
    EXPECT_EQ(scene.location(false), "");
    EXPECT_EQ(scene.setLocation("A"), "");
    EXPECT_EQ(scene.setLocation("B"), "A");
    EXPECT_EQ(scene.location(false), "B");
}

// ---- Camera and sensor minimums ----

TEST_F(WellKnown, CameraResolutionsAreRaisedToTheMinimumAfterRounding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        math::Vec2 stored;
        math::Vec2 expected;
        const char* warning;  // empty when the camera is left alone
    };
    // The minimum is tested on the rounded size, but a camera that passes keeps its fraction: 31.5
    // rounds to 32 and stays 31.5. Once one side fails, both are written back rounded: 31.4 x
    // 499.6 counts as 31 x 500 and becomes 32 x 500. A NaN counts as 0.
    const Case cases[] = {
        {{31.6, 500}, {31.6, 500}, ""},
        {{31.5, 500.2}, {31.5, 500.2}, ""},
        {{20, 500}, {32, 500}, "from 20 x 500 to"},
        {{31.4, 499.6}, {32, 500}, "from 31 x 500 to"},
        {{640, -3}, {640, 32}, "from 640 x -3 to"},
        {{nan, 500}, {32, 500}, "from 0 x 500 to"},
    };
    impl::Node* camera = create("camera", "cam");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        ASSERT_TRUE(in(camera, "resolution")->setVec2(c.stored));
        const std::string log = consoleOutputOf([&] { scene.correctCameraMinimums(); });
        EXPECT_EQ(vec2(camera, "resolution"), c.expected);
        if (*c.warning == 0) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_THAT(log, HasSubstr(std::string("Correcting camera 'cam' resolution ") +
                                       c.warning + " minimum of 32 x 32."));
        }
    }
}

TEST_F(WellKnown, SensorSizesAreRaisedToTheMinimum) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    impl::Node* small = create("sensor", "small");
    impl::Node* unknown = create("sensor", "unknown");
    impl::Node* fine = create("sensor", "fine");
    // The sides are raised one by one, so the 24 and the 36 stay. The NaN needs care, since a
    // plain "less than the minimum" is false for it. A side of exactly 0.001 is already large
    // enough.
    ASSERT_TRUE(in(small, "size")->setVec2(math::Vec2(0, 24)));
    ASSERT_TRUE(in(unknown, "size")->setVec2(math::Vec2(36, nan)));
    ASSERT_TRUE(in(fine, "size")->setVec2(math::Vec2(0.001, 24)));
    const std::string log = consoleOutputOf([&] { scene.correctCameraMinimums(); });
    EXPECT_EQ(vec2(small, "size"), math::Vec2(0.001, 24));
    EXPECT_EQ(vec2(unknown, "size"), math::Vec2(36, 0.001));
    EXPECT_EQ(vec2(fine, "size"), math::Vec2(0.001, 24));
    EXPECT_THAT(log, HasSubstr("Correcting sensor 'small' size from 0.000000 x 24.000000 to "
                               "minimum of 0.001 x 0.001."));
    // The expected text stops in front of the NaN, whose printed form can differ between C
    // libraries.
    EXPECT_THAT(log, HasSubstr("Correcting sensor 'unknown' size from 36.000000 x "));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("'fine'")));
}

TEST_F(WellKnown, DerivedCamerasAmongOtherTypesAreCorrectedInCreationOrderBeforeSensors) {
    // Runs of one type broken by others, a type deriving from camera, and a sensor made before
    // the last camera: every camera is found, cameras warn first and in creation order.
    ASSERT_TRUE(scene.parseDefs(R"({"probeCamera": {"bases": ["camera"]}})"));
    struct Made {
        const char* type;
        const char* name;
        math::Vec2 stored;
    };
    // The sensor is made before camera "c" but has to be reported after it. "p" is a camera only
    // through its base type, and "fine" is large enough to cause no message.
    const Made made[] = {
        {"camera", "a", {8, 500}},    {"xform", "x", {0, 0}},         {"xform", "y", {0, 0}},
        {"probeCamera", "p", {8, 8}}, {"camera", "fine", {640, 480}}, {"sensor", "s", {0, 24}},
        {"camera", "c", {640, 2}},
    };
    for (const Made& m : made) {
        impl::Node* node = create(m.type, m.name);
        impl::Input* value = in(node, node->isTypeOf("sensor") ? "size" : "resolution");
        // An xform has no "resolution" input, so its stored value goes unused.
        if (value) {
            ASSERT_TRUE(value->setVec2(m.stored));
        }
    }
    const std::string log = consoleOutputOf([&] { scene.correctCameraMinimums(); });
    std::vector<size_t> at;
    for (const char* name : {"camera 'a'", "camera 'p'", "camera 'c'", "sensor 's'"}) {
        at.push_back(log.find(std::string("Correcting ") + name));
        // A message that is missing gives npos, the largest size_t, which would still count as
        // sorted at the end of the list, so it has to be caught here.
        EXPECT_NE(at.back(), std::string::npos) << name;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
    EXPECT_THAT(log, ::testing::Not(HasSubstr("'fine'")));
    EXPECT_EQ(vec2(scene.findNode("p"), "resolution"), math::Vec2(32, 32));
    EXPECT_EQ(vec2(scene.findNode("c"), "resolution"), math::Vec2(640, 32));
}

// ---- Through the public handle ----

TEST_F(WellKnown, ThePublicHandleReachesTheScene) {
    // The handle wraps the scene the fixture works on, so both sides must answer the very same
    // nodes, compared here by their implementation pointers.
    qm::vessa_sdk::Scene host(handle.impl());
    interfaces::INode* settings = settingsNode();
    impl::Node* camera = create("camera");
    refer(settings, "camera", camera);
    refer(settings, "beautyPass", create("beautyPass", "B0"));
    EXPECT_EQ(host.camera().impl(), camera);
    EXPECT_EQ(host.settings().impl(), settings);
    EXPECT_EQ(host.allPasses().size(), 1u);
    EXPECT_EQ(host.setLocation("here"), "");
    EXPECT_EQ(host.location(), "here");

    // A handle without a scene gives the same thread count as a scene without settings.
    const qm::vessa_sdk::Scene orphan(nullptr);
    EXPECT_EQ(orphan.numThreads(), processors());
}

}  // namespace
