/*
 * Checks that a texture's standard outputs get the right value from a colour, and that other
 * requests are turned down before a colour is computed. BoundTexture supplies a record bound to a
 * real node, and the tests pass addresses of that record's outputs to answerTextureOutput with a
 * lambda as the colour source.
 */
#include "nodes/framework/texture_outputs.h"

#include <gtest/gtest.h>

#include <string>

#include "nodes/framework/node_info.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// A node with the sixteen outputs and a record bound to them.
struct BoundTexture {
    BoundTexture() {
        node->createInput("uvCoord", AttrType_Vec2);
        for (const char* name : {"outColor", "outColorInv"})
            node->createOutput(name, AttrType_Rgba);
        for (const char* name :
             {"outAlpha", "outAlphaInv", "outAverage", "outAverageInv", "outMin", "outMax", "outR",
              "outG", "outB", "outA", "outRInv", "outGInv", "outBInv", "outAInv"})
            node->createOutput(name, AttrType_Real);
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(nodes::initNodeInfo<nodes::TextureInfo>(node, &slot));
    }
    ~BoundTexture() {
        // The record is released while the node still exists, as the call takes the node; only
        // then is the reference dropped.
        nodes::freeNodeInfo<nodes::TextureInfo>(node, &slot);
        node->decRef();
    }
    const nodes::TextureInfo& record() const { return *static_cast<nodes::TextureInfo*>(slot); }

    // Declared before node, whose initialiser takes its address: members are initialised in this
    // order.
    RecordingScene scene;
    impl::Node* node = new impl::Node(&scene, "texture", "t");
    void* slot = nullptr;
};

TEST(TextureOutputs, EachOutputTakesItsValueOfTheColour) {
    BoundTexture texture;
    const nodes::TextureInfo& record = texture.record();
    const math::Rgba colour(0.2, 0.5, 0.9, 0.3);
    // The colour outputs write an Rgba of four doubles through the void pointer, so a single
    // double would be too small a destination.
    double four[4] = {};
    ASSERT_TRUE(nodes::answerTextureOutput(record, &record.outColor, four, [&] { return colour; }));
    EXPECT_EQ(math::Rgba(four[0], four[1], four[2], four[3]), colour);
    ASSERT_TRUE(
        nodes::answerTextureOutput(record, &record.outColorInv, four, [&] { return colour; }));
    EXPECT_EQ(math::Rgba(four[0], four[1], four[2], four[3]),
              math::Rgba(1 - 0.2, 1 - 0.5, 1 - 0.9, 1 - 0.3));
    // The expected values repeat the code's own operations in the same order, including the factor
    // 0.3333333333333333 in place of a division by 3, so that EXPECT_EQ can compare them exactly.
    const struct {
        const nodes::OutputInfo* output;
        double value;
    } reals[] = {
        {&record.outAlpha, 0.3},
        {&record.outAlphaInv, 1 - 0.3},
        {&record.outAverage, (0.2 + 0.5 + 0.9) * 0.3333333333333333},
        {&record.outAverageInv, ((1 - 0.2) + (1 - 0.5) + (1 - 0.9)) * 0.3333333333333333},
        {&record.outMin, 0.2},
        {&record.outMax, 0.9},
        {&record.outR, 0.2},
        {&record.outG, 0.5},
        {&record.outB, 0.9},
        {&record.outA, 0.3},
        {&record.outRInv, 1 - 0.2},
        {&record.outGInv, 1 - 0.5},
        {&record.outBInv, 1 - 0.9},
        {&record.outAInv, 1 - 0.3},
    };
    for (const auto& row : reals) {
        double value = -7;
        EXPECT_TRUE(nodes::answerTextureOutput(record, row.output, &value, [&] { return colour; }));
        EXPECT_EQ(value, row.value) << row.output->name.buf();
    }
    // Alpha takes no part in the minimum and maximum.
    const math::Rgba translucent(0.4, 0.6, 0.5, 0.0);
    double value = -7;
    nodes::answerTextureOutput(record, &record.outMin, &value, [&] { return translucent; });
    EXPECT_EQ(value, 0.4);
    nodes::answerTextureOutput(record, &record.outMax, &value, [&] { return translucent; });
    EXPECT_EQ(value, 0.6);
}

// For any other output, or without a destination, no colour is computed and nothing written:
// a node never reads its inputs for an output it does not have.
TEST(TextureOutputs, OtherOutputsComputeNoColourAndWriteNothing) {
    BoundTexture texture;
    BoundTexture other;
    const nodes::TextureInfo& record = texture.record();
    int computed = 0;
    const auto colourOf = [&] {
        ++computed;
        return math::Rgba(0.5, 0.5, 0.5, 0.5);
    };
    // Shares its name with a standard output but lies outside the record, so a search by name
    // would wrongly accept it.
    const nodes::OutputInfo unbound{nodes::bindingName<"outColor">()};
    double value = -7;
    for (const nodes::OutputInfo* output :
         {&other.record().outColor, &unbound, static_cast<const nodes::OutputInfo*>(nullptr)}) {
        EXPECT_EQ(nodes::textureOutputIndex(record, output), -1);
        EXPECT_FALSE(nodes::answerTextureOutput(record, output, &value, colourOf));
    }
    // Here the output is a valid one and only the destination is null; the counter below shows
    // that the colour is skipped in this case too.
    EXPECT_FALSE(nodes::answerTextureOutput(record, &record.outAlpha, nullptr, colourOf));
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(value, -7);
    // The last of the sixteen, counted from 0, which pins the end of the record order.
    EXPECT_EQ(nodes::textureOutputIndex(record, &record.outAInv), 15);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
