/*
 * Runs the scene's instance-path and dependency queries on small hand-built node graphs. The path
 * tests count what an iterator yields and tell a missing iterator from an empty one. The
 * dependency tests share one chain hanging off the state, plus two nodes nothing refers to, and
 * compare names, with order checked where the query fixes it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/testing/well_known_test_support.h"

namespace {

using qm::StringVector;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::namesOf;
using qm::vessa_sdk::testing::WellKnownFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;

// The number of paths an iterator lists; releases it. -1 for no iterator.
qm::int64 countOf(interfaces::IPathIterator* paths) {
    if (!paths) return -1;
    qm::int64 count = 0;
    for (interfaces::IPath* path = paths->first(); path; path = paths->next()) ++count;
    paths->decRef();
    return count;
}

using ScenePaths = WellKnownFixture;

TEST_F(ScenePaths, ASceneWithoutAWorldHasNoPaths) {
    // The mesh exists, so the null results come from the missing world and not from an unknown
    // node.
    impl::Node* mesh = create("mesh", "m");
    EXPECT_EQ(scene.paths("mesh", false), nullptr);
    EXPECT_EQ(scene.paths(StringVector{"mesh"}, false), nullptr);
    EXPECT_EQ(scene.pathsTo(mesh, false), nullptr);
    EXPECT_EQ(scene.pathsTo("m", false), nullptr);
    EXPECT_EQ(scene.firstPathTo(mesh, false), nullptr);
    EXPECT_EQ(scene.firstPathTo("m", false), nullptr);
}

TEST_F(ScenePaths, PathsWalkTheWorldsHierarchy) {
    interfaces::INode* world = scene.world(true);
    impl::Node* group = create("xform", "group");
    impl::Node* mesh = create("mesh", "m");
    create("mesh", "outside");
    append(world, "children", group);
    append(world, "children", mesh);
    // The mesh now hangs under both the world and the group, which gives it two paths: world/m and
    // world/group/m.
    append(group, "children", mesh);

    EXPECT_EQ(countOf(scene.paths("mesh", false)), 2);
    // The two mesh paths plus the one to the group make 3.
    EXPECT_EQ(countOf(scene.paths(StringVector{"mesh", "xform"}, false)), 3);
    EXPECT_EQ(countOf(scene.pathsTo(mesh, false)), 2);
    EXPECT_EQ(countOf(scene.pathsTo("m", false)), 2);
    // A node that exists but is not below the world gives an empty iterator, while an unknown name
    // gives no iterator at all.
    EXPECT_EQ(countOf(scene.pathsTo("outside", false)), 0);
    EXPECT_EQ(countOf(scene.pathsTo("nobody", false)), -1);

    interfaces::IPath* first = scene.firstPathTo("m", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->leaf(), mesh);
    EXPECT_EQ(first->root(), world);
    first->decRef();
    // With a single path as the result, an unreachable node can only be reported as null.
    EXPECT_EQ(scene.firstPathTo("outside", false), nullptr);
}

// state -> world, settings -> camera -> sensor; the global node refers to the state.
struct StateDependencies : WellKnownFixture {
    void SetUp() override {
        WellKnownFixture::SetUp();
        scene.world(true);
        interfaces::INode* settings = scene.settings(true);
        impl::Node* camera = create("camera", "cam");
        refer(settings, "camera", camera);
        refer(camera, "sensor", create("sensor", "film"));
        // Nothing refers to these two; spare shares its type with film, so a type filter alone
        // cannot tell them apart.
        create("mesh", "loose");
        create("sensor", "spare");
    }
};

TEST_F(StateDependencies, EndWithTheGlobalNodeThenTheState) {
    EXPECT_THAT(namesOf(scene.stateDependencies({}, false)),
                UnorderedElementsAre("world", "settings", "cam", "film", "global", "state"));
    const std::vector<std::string> all = namesOf(scene.stateDependencies({}, false));
    // The walk's own order is left open, but these two are appended after it because the state
    // does not refer to them.
    EXPECT_THAT(std::vector<std::string>(all.end() - 2, all.end()), ElementsAre("global", "state"));
    const std::vector<std::string> ordered = namesOf(scene.stateDependencies({}, true));
    EXPECT_THAT(std::vector<std::string>(ordered.end() - 2, ordered.end()),
                ElementsAre("global", "state"));
}

TEST_F(StateDependencies, KeepOnlyTheGivenTypes) {
    struct Case {
        StringVector types;
        std::vector<std::string> names;
    };
    // GLOBAL and State show that the two appended nodes match whatever the case; mesh finds
    // nothing because loose is outside the chain.
    const Case cases[] = {
        {{"state"}, {"state"}}, {{"GLOBAL"}, {"global"}},
        {{"sensor"}, {"film"}}, {{"camera", "State"}, {"cam", "state"}},
        {{"mesh"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.join(",").buf());
        EXPECT_EQ(namesOf(scene.stateDependencies(c.types, false)), c.names);
    }
}

TEST_F(StateDependencies, UnreferencedNodesAreTheOthersInCreationOrder) {
    EXPECT_THAT(namesOf(scene.unreferencedNodes({})), ElementsAre("loose", "spare"));
    // film is a sensor too, but the camera refers to it, so only spare is left.
    EXPECT_THAT(namesOf(scene.unreferencedNodes({"sensor"})), ElementsAre("spare"));
    EXPECT_THAT(namesOf(scene.unreferencedNodes({"camera"})), IsEmpty());
}

TEST_F(ScenePaths, WithoutAStateEveryNodeIsUnreferenced) {
    create("mesh", "a");
    create("camera", "b");
    // Having no state is an ordinary condition: the dependencies are an empty iterator, not null,
    // so every node counts as unreferenced and nothing may be logged.
    const std::string log = consoleOutputOf([&] {
        EXPECT_THAT(namesOf(scene.stateDependencies({}, false)), IsEmpty());
        EXPECT_THAT(namesOf(scene.unreferencedNodes({})), ElementsAre("a", "b"));
    });
    EXPECT_EQ(log, "");
}

}  // namespace
