#include "core/sdk_engine/render_copy.h"

#include <gtest/gtest.h>

#include "sdk/api/input_handle.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

// The host's scene and a render copy cloned from it; edits made to the host afterwards are what
// the copy has to take. Without `create` the copy's own nodes and inputs are written, never made.
struct RenderCopy : testing::RenderSceneFixture {
    Node albedo, zPass, source, sink;
    Scene copy{nullptr};

    void SetUp() override {
        RenderSceneFixture::SetUp();
        albedo = scene.createNode("albedoPass", "albedo");
        zPass = scene.createNode("zPass", "depth");
        source = scene.createNode("number", "source");
        sink = scene.createNode("number", "sink");
        copy = scene.clone();
        ASSERT_FALSE(copy.isNull());
    }
    Node twin(const Node& node) { return copy.findNode(node.name()); }
};

TEST_F(RenderCopy, NodeValuesAndArrayElementsBecomeTheCopysOwnNodes) {
    settings.input("extraPasses").appendElement() = albedo;
    settings.input("extraPasses").appendElement() = zPass;
    const Input passes = findRenderCopyInput(copy, settings.input("extraPasses"), false);
    ASSERT_FALSE(passes.isNull());
    EXPECT_EQ(passes.inputCount(), 0u);
    copyInputValue(settings.input("extraPasses"), passes, false);
    ASSERT_EQ(passes.inputCount(), 2u);
    EXPECT_TRUE(passes.input(uint64(0)).asNode(false, nullptr) == twin(albedo));
    EXPECT_TRUE(passes.input(uint64(1)).asNode(false, nullptr) == twin(zPass));
    EXPECT_FALSE(passes.input(uint64(0)).asNode(false, nullptr) == albedo);

    // A node the copy does not hold becomes no node, never the host's.
    const Node late = scene.createNode("outputImagePath", "late");
    beauty.input("overridePath") = late;
    Input overridePath = twin(beauty).input("overridePath");
    copyInputValue(beauty.input("overridePath"), overridePath, false);
    EXPECT_TRUE(overridePath.asNode(false, nullptr).isNull());
}

TEST_F(RenderCopy, ValuesAndConnectionsAreCopiedAndKindsMustMatch) {
    sink.input("value") = 12.5;
    ASSERT_TRUE(sink.input("max").connect(source.output("outValue")));
    const Node copiedSink = twin(sink);
    copyInputValue(sink.input("value"), copiedSink.input("value"), false);
    copyInputValue(sink.input("max"), copiedSink.input("max"), false);
    EXPECT_EQ(copiedSink.input("value").asReal(false, nullptr), 12.5);
    ASSERT_TRUE(copiedSink.input("max").connected());
    EXPECT_TRUE(copiedSink.input("max").output() == twin(source).output("outValue"));

    // A real into a text: left alone.
    const String before = twin(beauty).input("outputName").asString(false, nullptr);
    copyInputValue(sink.input("value"), twin(beauty).input("outputName"), false);
    EXPECT_STREQ(twin(beauty).input("outputName").asString(false, nullptr).buf(), before.buf());
    // Missing inputs are nothing to copy.
    copyInputValue(Input(), copiedSink.input("value"), false);
    copyInputValue(sink.input("value"), Input(), false);
    EXPECT_EQ(copiedSink.input("value").asReal(false, nullptr), 12.5);
}

TEST_F(RenderCopy, InputsAreFoundAtTheirPlaceAndByPathWhereTheLayoutsPart) {
    Input object = sink.createInput("gains", AttrType_Object);
    object.createInput("low", AttrType_Real);
    object.createInput("high", AttrType_Real);
    Input list = sink.createInput("steps", AttrType_Array);
    ASSERT_FALSE(list.appendElement().isNull());
    ASSERT_FALSE(list.appendElement().isNull());
    copy = scene.clone();
    const Input cases[] = {object, object.input("high"), list.input(uint64(1))};
    for (const bool shifted : {false, true}) {
        // The copy loses inputs ahead of each case, so every position there moves.
        if (shifted) {
            ASSERT_TRUE(twin(sink).removeInput(uint64(0)));
            ASSERT_TRUE(twin(sink).input("gains").removeInput("low"));
        }
        for (const Input& input : cases) {
            const Input found = findRenderCopyInput(copy, input, false);
            ASSERT_FALSE(found.isNull()) << input.path().buf() << " shifted " << shifted;
            EXPECT_TRUE(found.node() == twin(sink));
            EXPECT_STREQ(found.path().buf(), input.path().buf());
        }
    }
    // An input the copy lacks has no twin.
    ASSERT_TRUE(twin(sink).removeInput("gains"));
    EXPECT_TRUE(findRenderCopyInput(copy, object.input("high"), false).isNull());
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
