// The handles over real nodes whose outputs a node library computes: one row per family of
// methods, so that a method wired to the wrong operation of the node model shows.
#include <gtest/gtest.h>

#include <string>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/node.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/testdata/plugins/plugin_test_support.h"
#include "sdk/testing/typed_results_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using testing::describe;

// A scene of three nodes: "source" (a tstValue, whose Real output "out" answers the plug-in's
// next value), "image" (a tstTexture, whose Vec2 output "outRes" answers the plug-in's
// resolution) and "target", a plain node with inputs of every family.
struct NodesWithOutputs : ::testing::Test {
    // Members are destroyed in reverse order, so the node handles go first, while the library, the
    // scene and the plug-in they work with still exist.
    testing::TestPlugin plugin;
    testing::RecordingScene scene;
    testing::LibInfoRef lib;
    Node source, image, target;

    NodesWithOutputs() {
        plugin->nextValue = 0.5;
        plugin->resolution = math::Vec2(255, 128);
        const bool loaded = lib->load(testing::nodeLibraryPath()) &&
                            lib->bindNodeEntryPoints("tstValue") &&
                            lib->bindNodeEntryPoints("tstTexture");
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(loaded) << lib->status().buf();
        source = made("tstValue", "source");
        image = made("tstTexture", "image");
        target = made("target", "target");
        source.createOutput("out", AttrType_Real);
        image.createOutput("outRes", AttrType_Vec2);
    }
    ~NodesWithOutputs() override {
        // Drops the maker's reference through the handle; the handle's own reference keeps the
        // node alive until the member is destroyed after this body.
        for (Node* node : {&source, &image, &target}) node->impl()->decRef();
    }

    // A node of the scene bound to the library, with the reference its maker holds.
    Node made(const char* type, const char* name) {
        auto* node = new impl::Node(&scene, type, name);
        node->bindEntryPoints(lib.lib);
        node->nodeInit();
        return Node(node);
    }
    Input input(const char* name, AttrType type) { return target.createInput(name, type); }
};

TEST_F(NodesWithOutputs, ReadsConvertAsTheNodeModelDoes) {
    Input real = input("r", AttrType_Real);
    real = 2.5;
    int64 rounded = 0;
    // With evaluate false the conversion warns; the same read with evaluate true below gives the
    // same 3 and prints nothing. The 2.5 is rounded up, not cut to 2.
    EXPECT_EQ(consoleOutputOf([&] { rounded = real.asInt(false, nullptr); }),
              "[WARN] Reading Real 'r' as Int.\n");
    EXPECT_EQ(rounded, 3);
    EXPECT_EQ(consoleOutputOf([&] { rounded = real.asInt(true, nullptr); }), "");
    EXPECT_EQ(rounded, 3);

    Input vector = input("v", AttrType_Vec3);
    ASSERT_TRUE(vector.connect(source.output("out")));
    // A Real read as a vector fills all three components with its value.
    EXPECT_EQ(describe(vector.asVec3(true, nullptr)), "(0.5, 0.5, 0.5)");

    Input colour = input("c", AttrType_Rgba);
    ASSERT_TRUE(colour.connect(image.output("outRes")));
    // The Vec2 (255, 128) becomes red 1 and green 128 / 255, about 0.502; blue is filled with 0
    // and alpha with 1.
    EXPECT_EQ(describe(colour.asRgba(true, nullptr)), describe(math::Rgba(1, 128 / 255.0, 0, 1)));
}

TEST_F(NodesWithOutputs, WritesConvertOrRefuseAsTheNodeModelDoes) {
    Input flag = input("b", AttrType_Bool);
    EXPECT_TRUE(flag.setInt(7));
    EXPECT_TRUE(flag.asBool(false, nullptr));

    Input count = input("i", AttrType_Int);
    count = 4;
    // Starts as true so that the false checked below can only come from the refused write.
    bool accepted = true;
    EXPECT_EQ(consoleOutputOf([&] { accepted = count.set("text"); }),
              "[ERROR] Cannot set Int 'target.i' to 'text'.\n");
    EXPECT_FALSE(accepted);
    // A refused write leaves the earlier value in place.
    EXPECT_EQ(count.asInt(false, nullptr), 4);
}

TEST_F(NodesWithOutputs, ConnectionsFollowTheNodeModelsRules) {
    Input real = input("r", AttrType_Real);
    const Output out = source.output("out");
    EXPECT_TRUE(real.connect(out));
    // Connecting to the same output again succeeds but does not register the input twice, as the
    // count of 1 shows.
    EXPECT_TRUE(real.connect(out));
    EXPECT_EQ(out.inputCount(), 1u);
    EXPECT_TRUE(real.output() == out);
    EXPECT_TRUE(out.connectedTo(real));
    EXPECT_TRUE(out.inputs()[0] == real);

    // Connecting to an orphan counts as a success and removes the existing connection.
    EXPECT_TRUE(real.connect(Output()));
    EXPECT_FALSE(real.connected());
    EXPECT_EQ(out.inputCount(), 0u);

    Input text = input("s", AttrType_String);
    // The operator returns nothing, so a refusal shows only in the log and in the input staying
    // unconnected.
    const std::string log = consoleOutputOf([&] { text |= out; });
    EXPECT_EQ(log,
              "[ERROR] Cannot connect String 'target.s' to Real 'source.out', they have "
              "incompatible types.\n");
    EXPECT_FALSE(text.connected());
}

TEST_F(NodesWithOutputs, DisablingAnOutputParksTheConnection) {
    Input real = input("r", AttrType_Real);
    const Output out = source.output("out");
    ASSERT_TRUE(real.connect(out));
    EXPECT_TRUE(real.canDisableOutput());
    EXPECT_TRUE(real.disableOutput(true));
    EXPECT_TRUE(real.outputDisabled());
    // While disabled, the input reports no connection, and the output is reachable through
    // disabledOutput() alone. Enabling it again restores the same output.
    EXPECT_FALSE(real.connected());
    EXPECT_TRUE(real.disabledOutput() == out);
    EXPECT_TRUE(real.disableOutput(false));
    EXPECT_TRUE(real.connected());
    EXPECT_TRUE(real.output() == out);
    EXPECT_FALSE(real.outputDisabled());
    real.disconnect();
    // Once disconnected there is no output to park, so the request is refused.
    EXPECT_FALSE(real.disableOutput(true));
}

TEST_F(NodesWithOutputs, AMissingMemberIsMadeOnObjectsOnly) {
    Input object = input("o", AttrType_Object);
    Input member;
    // The capture keeps whatever the lookup prints out of the test's output; its text is not
    // checked here.
    consoleOutputOf([&] { member = object["missing"]; });
    ASSERT_FALSE(member.isNull());
    EXPECT_EQ(member.type(), AttrType_Null);
    EXPECT_TRUE(object.hasInput("missing"));
    EXPECT_TRUE(member.parent() == object);

    Input real = input("r", AttrType_Real);
    // The member still holds the input made above, so the null check afterwards proves that the
    // failed lookup returned an orphan.
    EXPECT_EQ(consoleOutputOf([&] { member = real["missing"]; }),
              "[ERROR] Cannot retrieve 'missing' from (non-array, non-object) Real 'r'.\n");
    EXPECT_TRUE(member.isNull());
}

// A read of another kind than the output's own evaluates into a value of the output's kind and
// converts it; nothing is written past the reader's result (the address sanitizer watches).
TEST_F(NodesWithOutputs, AnOutputReadOfAnotherKindConverts) {
    const Output vector = image.output("outRes");
    // A Vec2 has no reading as a Real or a Bool, so the reader gets the default of the type it
    // asked for, 0 and false.
    EXPECT_EQ(vector.asReal(nullptr), 0.0);
    EXPECT_EQ(vector.asBool(nullptr), false);
    EXPECT_EQ(describe(vector.asRgba(nullptr)), describe(math::Rgba(1, 128 / 255.0, 0, 1)));
    // The reads below must see the new resolution, so each has to evaluate the output again.
    // Components of 0.25 and 0.5 come through undivided.
    plugin->resolution = math::Vec2(0.25, 0.5);
    EXPECT_EQ(describe(vector.asVec3(nullptr)), "(0.25, 0.5, 0)");
    EXPECT_EQ(describe(vector.sample(math::Vec2(0, 0))), "(0.25, 0.5, 0, 1)");
    const Output real = source.output("out");
    EXPECT_EQ(describe(real.asVec3(nullptr)), "(0.5, 0.5, 0.5)");
    // The plug-in answers 0.5, which rounds up to 1.
    EXPECT_EQ(real.asInt(nullptr), 1);
}

TEST_F(NodesWithOutputs, ARealIntoAVectorStoresWhatTheRealReadsAs) {
    Input vector = input("v", AttrType_Vec3);
    EXPECT_TRUE(vector.setReal(0.5));
    EXPECT_EQ(describe(vector.asVec3(false, nullptr)), "(0.5, 0.5, 0.5)");
    Input colour = input("c", AttrType_Rgba);
    EXPECT_TRUE(colour.setReal(0.25));
    // The Real fills the three colour channels, while alpha becomes 1 and not 0.25.
    EXPECT_EQ(describe(colour.asRgba(false, nullptr)), "(0.25, 0.25, 0.25, 1)");
}

TEST_F(NodesWithOutputs, EnumItemsListEveryItemOfTheDescription) {
    Input mode = input("mode", AttrType_Int);
    // The input gets a description before any item is added, since addEnumItem gives an orphan
    // when there is none to write to. The cast relies on the target node making its inputs as
    // impl::Input.
    static_cast<impl::Input*>(mode.impl())->setAttrInfo(new impl::AttrInfo(AttrType_Int));
    EXPECT_FALSE(mode.addEnumItem(0, "Off").isNull());
    EXPECT_FALSE(mode.addEnumItem(1, "On").isNull());
    EXPECT_TRUE(mode.isEnum());
    const EnumItemVector items = mode.enumItems();
    ASSERT_EQ(items.size(), 2u);
    // The label was added without naming a language and is found under "en".
    EXPECT_EQ(items[1].label("en"), String("On"));
    EXPECT_TRUE(mode.findEnumItem(1) == items[1]);
}

}  // namespace
}  // namespace qm::vessa_sdk
