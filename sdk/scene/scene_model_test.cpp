// The node model and the definition parser, run on the real scene instead of the recording
// double: a representative subset, compared with what the double makes of the same input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::JournalSceneObserver;
using qm::vessa_sdk::testing::RecordingScene;
using qm::vessa_sdk::testing::SceneFixture;
using ::testing::ElementsAre;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace vt = qm::vessa_sdk::testing;

// Going through a set drops the listing order, so two scenes that define the same types in a
// different order still compare equal.
std::set<std::string> typeSet(const qm::StringVector& types) {
    const std::vector<std::string> listed = qm::testing::texts(types);
    return {listed.begin(), listed.end()};
}

using ModelOnScene = SceneFixture;

// Each fixture parsed into a fresh real scene and a fresh double: the same outcome, the same
// log and alike definitions.
class FixtureOnScene : public ::testing::TestWithParam<const char*> {};

// The parameter is the fixture's file name. Both parsers get the same text, and the double's
// results serve as the expected values, so a change in behaviour has to show up on both sides to
// pass.
TEST_P(FixtureOnScene, DefinesTheSameTypesAsOnTheDouble) {
    qm::RefersTo<interfaces::IScene> scene(impl_createScene());
    RecordingScene twin;
    const std::string text = vt::vnfFixtureText(GetParam());
    bool realOk = false;
    // The parse runs inside the capture and hands its result out through realOk, because
    // consoleOutputOf itself returns the log. That log is then also the failure message if the
    // parse is refused.
    const std::string realLog =
        consoleOutputOf([&] { realOk = impl::parseVnf(scene.impl(), text.c_str(), nullptr); });
    const vt::VnfParse twinParse = vt::parseVnfText(twin, text);
    EXPECT_TRUE(realOk) << realLog;
    EXPECT_EQ(realOk, twinParse.ok);
    EXPECT_EQ(realLog, twinParse.log);
    // This has to be fatal: the loop looks up each of the real scene's types in the twin, which
    // only makes sense once both hold the same set.
    ASSERT_EQ(typeSet(scene->nodeTypes()), typeSet(twin.nodeTypes()));
    for (const qm::String& type : scene->nodeTypes()) {
        SCOPED_TRACE(type.buf());
        auto* real = static_cast<impl::Node*>(scene->findDef(type));
        impl::Node* expected = vt::definition(twin, type.buf());
        EXPECT_EQ(vt::inputNames(real), vt::inputNames(expected));
        EXPECT_EQ(vt::outputNames(real), vt::outputNames(expected));
        EXPECT_EQ(qm::testing::texts(real->bases()), qm::testing::texts(expected->bases()));
        EXPECT_EQ(real->isAbstract(), expected->isAbstract());
    }
}

INSTANTIATE_TEST_SUITE_P(Scene, FixtureOnScene, ::testing::Values("core.vnf", "inputs.vnf"),
                         [](const auto& info) {
                             // Google Test allows only letters, digits and underscores in a
                             // parameter's name, so the name is cut at the first dot: "core.vnf"
                             // becomes "core".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(ModelOnScene, NodesOfParsedTypesCopyTheirDefinitions) {
    ASSERT_TRUE(impl::parseVnf(&scene, vt::vnfFixtureText("core.vnf").c_str(), nullptr));
    for (const qm::String& type : scene.nodeTypes()) {
        auto* definition = static_cast<impl::Node*>(scene.findDef(type));
        // Abstract definitions are passed over, so the test expects a node only from the concrete
        // types.
        if (definition->isAbstract()) continue;
        impl::Node* node = create(type.buf());
        ASSERT_NE(node, nullptr) << type.buf();
        EXPECT_EQ(vt::inputNames(node), vt::inputNames(definition));
        EXPECT_EQ(node->type(), type);
    }
}

TEST_F(ModelOnScene, ContainersReportToTheScene) {
    std::vector<std::string> journal;
    JournalSceneObserver observer(journal);
    impl::Node* node = create("holder", "h");
    // Subscribing after the node exists keeps its creation out of the journal, which then starts
    // with the array.
    scene.subscribe(&observer);
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
    list->appendElement();
    node->createInput("x", AttrType_Real);
    static_cast<impl::Input*>(node->findInput("x"))->setReal(2.0);
    node->removeInput("x");
    // The order matters as well as the content. Creating x reports only inputAdded; the changed
    // entry comes from setReal. The appended element is reported under its index, as h.list[0].
    EXPECT_THAT(journal, ElementsAre("inputAdded h.list", "inputAdded h.list[0]", "inputAdded h.x",
                                     "changed h.x", "inputRemoved h.x"));
    // A path with an index leads to the very input the array holds at that place, compared here by
    // pointer.
    EXPECT_EQ(scene.parseInputPath("h.list[0]"), list->input(qm::uint64(0)));
}

}  // namespace
