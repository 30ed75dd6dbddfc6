// Every scene starts from copies of the same built-in definitions, and nodes and scene clones
// start from copies of their sources; the copies share the attribute descriptions until one of
// them is changed. Here a host edits a description through the handles in one place and looks
// for the edit everywhere else.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/testing/typed_results_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::describe;

constexpr const char* kType = "fileTexture";

Scene loadedScene() {
    Scene scene{impl_createScene()};
    EXPECT_TRUE(scene.loadDefs("load-core-nodes-only"));
    return scene;
}

// The first input of the built-in type's definition of the kind.
Input firstInputOf(const Node& node, AttrType kind) {
    for (uint64 i = 0; i < node.inputCount(); ++i)
        if (node.input(i).type() == kind) return node.input(i);
    return Input();
}

// Everything about a description a host can change through an input handle, as one text.
std::string descriptionOf(const Input& input) {
    return std::string(input.label().buf()) + "|" + input.help().buf() + "|" +
           describe(input.precision()) + "|" + describe(input.step()) + "|" +
           describe(input.realtime()) + "|" + input.units().buf() + "|" +
           describe(input.enumItemCount()) + "|" + describe(input.accepted().size());
}

std::string outputDescriptionOf(const Output& output) {
    return std::string(output.label().buf()) + "|" + output.help().buf() + "|" +
           describe(output.accepted().size());
}

struct Edit {
    const char* name;
    std::function<bool(Input&)> apply;
};

const Edit kEdits[] = {
    {"label", [](Input& in) { return in.setLabel("Edited", "en"); }},
    {"help", [](Input& in) { return in.setHelp("Edited help", "en"); }},
    {"precision", [](Input& in) { return in.setPrecision(9); }},
    {"step", [](Input& in) { return in.setStep(0.125); }},
    {"realtime", [](Input& in) { return in.setRealtime(!in.realtime()); }},
    {"units", [](Input& in) { return in.setUnits("parsecs"); }},
    {"enum item", [](Input& in) { return !in.addEnumItem(int64(77), "Extra").isNull(); }},
    {"accepted", [](Input& in) { return in.setAccepted(StringVector{"mesh"}); }},
};

// Where the edited input comes from: the scene's definition or a node made from it.
struct Holder {
    const char* name;
    std::function<Node(Scene&)> of;
};

const Holder kHolders[] = {
    {"definition", [](Scene& scene) { return scene.findDef(kType); }},
    {"node", [](Scene& scene) { return scene.createNode(kType, "edited"); }},
};

TEST(DescriptionEdits, AnEditInOneSceneStaysInIt) {
    for (const Holder& holder : kHolders)
        for (const Edit& edit : kEdits) {
            SCOPED_TRACE(std::string(holder.name) + ": " + edit.name);
            Scene first = loadedScene(), second = loadedScene();
            const Node secondDef = second.findDef(kType);
            const Input untouched = firstInputOf(secondDef, AttrType_Real);
            ASSERT_FALSE(untouched.isNull());
            const std::string before = descriptionOf(untouched);

            Node edited = holder.of(first);
            Input input = edited.input(untouched.name());
            ASSERT_TRUE(edit.apply(input));
            EXPECT_NE(descriptionOf(input), before);

            EXPECT_EQ(descriptionOf(untouched), before);
            EXPECT_EQ(descriptionOf(secondDef.input(untouched.name())), before);
            Scene third = loadedScene();
            EXPECT_EQ(descriptionOf(third.findDef(kType).input(untouched.name())), before);
            if (edited != first.findDef(kType)) {
                EXPECT_EQ(descriptionOf(first.findDef(kType).input(untouched.name())), before);
            }
        }
}

TEST(DescriptionEdits, AnEditInASceneCloneStaysInTheClone) {
    Scene original = loadedScene();
    Scene copy = original.clone();
    ASSERT_FALSE(copy.isNull());
    Input source = firstInputOf(original.findDef(kType), AttrType_Real);
    const std::string before = descriptionOf(source);
    Input cloned = copy.findDef(kType).input(source.name());
    ASSERT_TRUE(cloned.setLabel("Only in the clone", "en"));
    EXPECT_EQ(descriptionOf(source), before);
    EXPECT_EQ(std::string(cloned.label().buf()), "Only in the clone");
}

TEST(DescriptionEdits, AnOutputEditStaysInItsScene) {
    Scene first = loadedScene(), second = loadedScene();
    const Output untouched = second.findDef(kType).output(uint64(0));
    ASSERT_FALSE(untouched.isNull());
    const std::string before = outputDescriptionOf(untouched);
    Output edited = first.findDef(kType).output(untouched.name());
    ASSERT_TRUE(edited.setLabel("Edited", "en"));
    ASSERT_TRUE(edited.setHelp("Edited help", "en"));
    EXPECT_NE(outputDescriptionOf(edited), before);
    EXPECT_EQ(outputDescriptionOf(untouched), before);
    EXPECT_EQ(outputDescriptionOf(loadedScene().findDef(kType).output(untouched.name())), before);
}

}  // namespace
}  // namespace qm::vessa_sdk
