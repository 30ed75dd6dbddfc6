#include "sdk/api/scene_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "corelib/os/processors.h"
#include "corelib/test_support.h"
#include "sdk/testing/handle_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/api/lib_info_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_observer.h"
#include "sdk/defs/vnf_parser.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::describe;
using testing::ResultRow;

std::string describe(const StringVector& list) {
    std::string text;
    for (const String& item : list) text += (text.empty() ? "" : ",") + std::string(item.buf());
    return "[" + text + "]";
}

std::string describe(const NodeVector& nodes) {
    return std::to_string(nodes.size()) + " nodes";
}

std::string describe(const math::Vec3d& v) {
    return "(" + describe(v.x) + ", " + describe(v.y) + ", " + describe(v.z) + ")";
}

const std::string kProcessors = std::to_string(os::numLogicalProcessors(-1));

TEST(SceneHandle, AnOrphanAnswersItsNeutralValues) {
    Scene orphan(nullptr);
    const ResultRow rows[] = {
        {"id", describe(orphan.id()), "-1"},
        {"undoLimit", describe(orphan.undoLimit()), "-1"},
        {"ocioConfig", describe(orphan.ocioConfig()), "\"OCIO\""},
        {"applyOcioConfig", describe(orphan.applyOcioConfig()), "\"Cannot apply OCIO config.\""},
        {"colorSpace", describe(orphan.colorSpace()), "\"sRGB\""},
        {"axisSystem", describe(orphan.axisSystem()), "identity"},
        {"scale", describe(orphan.scale()), "(1, 1, 1)"},
        {"numThreads", describe(orphan.numThreads(false)), kProcessors},
        {"clone", describe(orphan.clone()), "orphan"},
        {"cameraPath", describe(orphan.cameraPath()), "orphan"},
        {"sunPath", describe(orphan.sunPath()), "orphan"},
        {"nodeCount", describe(orphan.nodeCount()), "0"},
        {"createNode", describe(orphan.createNode("mesh")), "orphan"},
        {"findNode", describe(orphan.findNode("m1")), "orphan"},
        {"nodes", describe(orphan.nodes()), "0 nodes"},
        {"nodeTypes", describe(orphan.nodeTypes()), "[]"},
        {"removeNodes", describe(orphan.removeNodes(NodeVector(2, Node()))), "[]"},
        {"eventsEnabled", describe(orphan.eventsEnabled()), "false"},
        {"undoEnabled", describe(orphan.undoEnabled()), "false"},
    };
    const std::string log = qm::testing::consoleOutputOf([&] {
        for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
        orphan.pushUndoGroup();
        orphan.popEventGroup();
    });
    EXPECT_EQ(log, "");
}

// Answers every operation the handle forwards with a value no orphan gives, and hands out its
// one node only for the arguments the test passes, so a crossed wire or argument shows.
class AnsweringScene : public testing::SceneDouble {
public:
    AnsweringScene() { node->incRef(); }
    ~AnsweringScene() override { node->decRef(); }

    int64 id() const override { return 7; }
    uint64 fileVersion() const override { return 42; }
    String fileTime() const override { return "noon"; }
    StringVector fileComments() const override { return {"made", "here"}; }
    bool subscribe(SceneObserver* observer) override { return observer == expected; }
    bool unsubscribe(SceneObserver* observer) override { return observer == expected; }
    bool unsubscribeAll() override { return true; }
    uint64 nodeCount() const override { return 3; }
    interfaces::INode* defineNode(const String& type) override { return when(type == "mesh"); }
    interfaces::INode* findDef(const String& type) const override { return when(type == "mesh"); }
    interfaces::INode* createNode(const String& type, const String& name,
                                  const String& displayName) override {
        return when(type == "mesh" && name == "m1" && displayName == "Mesh");
    }
    interfaces::INode* convertNode(interfaces::INode* from, const String& type) override {
        return when(from == node && type == "sphere");
    }
    interfaces::INode* cloneNode(interfaces::INode* from, bool first, bool second) override {
        return when(from == node && first && !second);
    }
    interfaces::INode* findNode(const String& name) const override { return when(name == "m1"); }
    interfaces::INodeIterator* findNodes(const StringVector& names, bool first,
                                         bool second) const override {
        return list(names.size() == 1 && names[0] == "m1" && !first && second);
    }
    StringVector nodeTypes() const override { return {"mesh", "sphere"}; }
    StringVector nodeNames(const String& type) const override { return {type}; }
    StringVector nodeNames(const StringVector& types) const override { return types; }
    interfaces::INodeIterator* nodes(const String& type, bool ordered) const override {
        return list(type == "mesh" && ordered);
    }
    interfaces::INodeIterator* nodes(const StringVector& types, bool ordered) const override {
        return list(types.size() == 2 && !ordered);
    }
    bool undoEnabled() const override { return true; }
    bool inUndoGroup() const override { return true; }
    bool eventsEnabled() const override { return true; }
    bool inEventGroup() const override { return true; }

    interfaces::INode* node = new Counted<testing::NodeDouble>();
    SceneObserver* expected = nullptr;

private:
    interfaces::INode* when(bool matches) const { return matches ? node : nullptr; }
    interfaces::INodeIterator* list(bool matches) const {
        auto* nodes = new Counted<testing::NodeIteratorDouble>(
            nullptr, matches ? std::vector{node, node} : std::vector<interfaces::INode*>{});
        nodes->incRef();
        return nodes;
    }
};

TEST(SceneHandle, ForwardsEachMethodToItsOperation) {
    auto* object = new Counted<AnsweringScene>();
    SceneObserver observer;
    object->expected = &observer;
    Scene scene(object);
    const Node node(object->node);
    const ResultRow rows[] = {
        {"id", describe(scene.id()), "7"},
        {"fileVersion", describe(scene.fileVersion()), "42"},
        {"fileTime", describe(scene.fileTime()), "\"noon\""},
        {"fileComments", describe(scene.fileComments()), "[made,here]"},
        {"subscribe", describe(scene.subscribe(&observer)), "true"},
        {"unsubscribe", describe(scene.unsubscribe(&observer)), "true"},
        {"unsubscribeAll", describe(scene.unsubscribeAll()), "true"},
        {"nodeCount", describe(scene.nodeCount()), "3"},
        {"defineNode", describe(scene.defineNode("mesh")), "handle"},
        {"findDef", describe(scene.findDef("mesh")), "handle"},
        {"createNode", describe(scene.createNode("mesh", "m1", "Mesh")), "handle"},
        {"convertNode", describe(scene.convertNode(node, "sphere")), "handle"},
        {"cloneNode", describe(scene.cloneNode(node, true, false)), "handle"},
        {"findNode", describe(scene.findNode("m1")), "handle"},
        {"findNodes", describe(scene.findNodes({"m1"}, false, true)), "2 nodes"},
        {"nodeTypes", describe(scene.nodeTypes()), "[mesh,sphere]"},
        {"nodeNames type", describe(scene.nodeNames(String("mesh"))), "[mesh]"},
        {"nodeNames types", describe(scene.nodeNames(StringVector{"a", "b"})), "[a,b]"},
        {"nodes type", describe(scene.nodes("mesh", true)), "2 nodes"},
        {"nodes types", describe(scene.nodes(StringVector{"a", "b"}, false)), "2 nodes"},
        {"undoEnabled", describe(scene.undoEnabled()), "true"},
        {"inUndoGroup", describe(scene.inUndoGroup()), "true"},
        {"eventsEnabled", describe(scene.eventsEnabled()), "true"},
        {"inEventGroup", describe(scene.inEventGroup()), "true"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

TEST(SceneHandle, CameraAndSunPathsOfASceneWithoutThemAreOrphans) {
    Scene scene(new Counted<testing::SceneDouble>());
    qm::testing::consoleOutputOf([&] {
        EXPECT_TRUE(scene.cameraPath().isNull());
        EXPECT_TRUE(scene.sunPath().isNull());
    });
}

TEST(SceneHandle, ComputeNumThreadsCountsBackFromTheProcessorsButKeepsOne) {
    const auto processors = static_cast<int64>(os::numLogicalProcessors(-1));
    const struct {
        int64 requested;
        int64 expected;
    } cases[] = {
        {0, processors},
        {3, 3},
        {-2, std::max<int64>(1, processors - 2)},
        {-processors, 1},
        {-processors - 5, 1},
        {-1, std::max<int64>(1, processors - 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scene::computeNumThreads(c.requested), static_cast<uint64>(c.expected))
            << c.requested;
}

TEST(SceneHandle, MakingASceneChecksForTheBuiltInNodesAsTheDefinitionReaderDoes) {
    const int64 before = Scene::instanceCount();
    std::string log;
    {
        std::optional<Scene> scene;
        log = qm::testing::consoleOutputOf([&] { scene.emplace(); });
        EXPECT_TRUE(*scene);
        EXPECT_GT(scene->id(), 0);
        EXPECT_EQ(Scene::instanceCount(), before + 1);
    }
    EXPECT_EQ(Scene::instanceCount(), before);
    const bool warned = log.find("Core node implementations are not linked.") != std::string::npos;
    EXPECT_EQ(warned, !impl_vessaCoreNodesLinked()) << log;
}

}  // namespace
}  // namespace qm::vessa_sdk
