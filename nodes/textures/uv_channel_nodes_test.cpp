// The UV channel nodes as the renderer and the scene preparation use them: "defaultUVs" hands on
// the set of each output, "namedUV" the set bound to the shaded object's transform, both as the
// renderer filled them.
#include <gmock/gmock.h>

#include <string>

#include "corelib/test_support.h"
#include "nodes/framework/named_uv_info.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;

using UVChannelNodes = TextureScene;

TEST_F(UVChannelNodes, DefaultUVsHandsOnEachSetUnwrapped) {
    read("defaultUVs uvs;");
    ShadingPoint point(math::Vec2f(1.25f, -0.25f));
    for (int channel = 0; channel < 16; ++channel) {
        const std::string output = "uv" + std::to_string(channel);
        EXPECT_EQ(evaluated<math::Vec2>("uvs", output.c_str(), &point.ctx),
                  widened(point.uvs[channel]))
            << output;
    }
}

// Without the set asked for, defaultUVs gives (0, 0) and succeeds; namedUV gives (0, 0) and
// fails. A context that holds fewer sets than a channel asks is never read past its sets.
TEST_F(UVChannelNodes, WithoutTheSetBothGiveZero) {
    read("defaultUVs uvs;\nnamedUV named;");
    auto* record = static_cast<nodes::NamedUVInfo*>(node("named").data());
    Node bound = m_scene.createNode("xform", "bound");
    record->xformChannels.set(bound.impl(), 5);
    ShadingPoint point(math::Vec2f(0.5f, 0.5f));
    struct Row {
        const char* name;
        const math::Vec2f* uvs;
        uint8 numUVs;
        const char* output;
        bool namedEvaluates;
    };
    for (const Row& row : {Row{"no UV array", nullptr, 16, "uv0", false},
                           Row{"two sets, channel 3", point.uvs.data(), 2, "uv3", true},
                           Row{"two sets, bound channel 5", point.uvs.data(), 2, "uv5", false}}) {
        SCOPED_TRACE(row.name);
        EvalCtx ctx;
        ctx.setUVs(row.uvs);
        ctx.setNumUVs(row.numUVs);
        ctx.setXform(std::string(row.output) == "uv5" ? bound.impl() : nullptr);
        math::Vec2 value(-7, -7);
        EXPECT_TRUE(evaluate("uvs", row.output, &ctx, value));
        EXPECT_EQ(value, math::Vec2(0, 0));
        value = math::Vec2(-7, -7);
        EXPECT_EQ(evaluate("named", "uv", &ctx, value), row.namedEvaluates);
        const math::Vec2 expected = row.namedEvaluates ? widened(point.uvs[0]) : math::Vec2(0, 0);
        EXPECT_EQ(value, expected);
    }
}

// An output of none of the sixteen, asked of the entry point, gives (0, 0) with success.
TEST_F(UVChannelNodes, DefaultUVsAnswersAnyOtherOutputWithZero) {
    read("defaultUVs uvs;\ntexform other;");
    ShadingPoint point(math::Vec2f(0.5f, 0.5f));
    point.ctx.setOutput(node("other").output("outUV").impl());
    point.ctx.setData(node("uvs").data());
    math::Vec2 value(-7, -7);
    EXPECT_TRUE(defaultUVsEval(&point.ctx, &value));
    EXPECT_EQ(value, math::Vec2(0, 0));
    EXPECT_FALSE(defaultUVsEval(&point.ctx, nullptr));
    EXPECT_FALSE(defaultUVsEval(nullptr, &value));
}

TEST_F(UVChannelNodes, NamedUVReadsTheChannelBoundToTheContextsTransform) {
    Node named = m_scene.createNode("namedUV");
    Node bound = m_scene.createNode("xform", "bound");
    Node unbound = m_scene.createNode("xform", "unbound");
    auto* record = static_cast<nodes::NamedUVInfo*>(named.data());
    ASSERT_NE(record, nullptr) << "Init made the record";
    record->xformChannels.set(bound.impl(), 3);
    ASSERT_TRUE(named.nodePrep());
    // A repeated Init keeps what the scene preparation assigned.
    ASSERT_TRUE(static_cast<impl::Node*>(named.impl())->nodeInit());
    ASSERT_EQ(named.data(), record);

    ShadingPoint point;
    const interfaces::IOutput* uv = named.output("uv").impl();
    ASSERT_NE(uv, nullptr);
    struct Row {
        const char* name;
        const interfaces::INode* xform;
        int64 channel;
    };
    for (const Row& row :
         {Row{"bound transform", bound.impl(), 3},
          Row{"transform without entry", unbound.impl(), 0}, Row{"no transform", nullptr, 0}}) {
        point.ctx.setXform(row.xform);
        math::Vec2 value;
        EXPECT_TRUE(evaluateOutput(*uv, &point.ctx, value)) << row.name;
        EXPECT_EQ(value, widened(point.uvs[row.channel])) << row.name;
    }
    // Channels the map may hold beyond the context's sets are never read.
    for (const int64 channel : {int64(-1), int64(16), int64(1) << 40}) {
        record->xformChannels.set(bound.impl(), channel);
        point.ctx.setXform(bound.impl());
        math::Vec2 value(-7, -7);
        EXPECT_FALSE(evaluateOutput(*uv, &point.ctx, value)) << channel;
        EXPECT_EQ(value, math::Vec2(0, 0)) << channel;
    }
}

// Init binds the outputs by name, stopping at the first missing one; Prep checks only its
// arguments.
TEST(UVChannelNodeSteps, InitAndPrepReportWithTheFrameworksMessages) {
    RecordingScene scene;
    auto* defaults = new impl::Node(&scene, "defaultUVs", "d");
    for (int channel = 0; channel < 7; ++channel)
        defaults->createOutput(("uv" + std::to_string(channel)).c_str(), AttrType_Vec2);
    auto* named = new impl::Node(&scene, "namedUV", "n");
    void* defaultsSlot = nullptr;
    void* namedSlot = nullptr;
    std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(defaultUVsInit(defaults, &defaultsSlot));
        EXPECT_FALSE(namedUVInit(named, &namedSlot));
    });
    EXPECT_THAT(log, HasSubstr("Output 'uv7' not found on node 'd'."));
    EXPECT_THAT(log, HasSubstr("nodeInit() failed for uv7"));
    EXPECT_THAT(log, HasSubstr("Output 'uv' not found on node 'n'."));
    EXPECT_THAT(log, HasSubstr("nodeInit() failed for uv"));
    log = qm::testing::consoleOutputOf([&] {
        EXPECT_TRUE(defaultUVsPrep(defaults, defaultsSlot));
        EXPECT_TRUE(namedUVPrep(named, namedSlot));
    });
    EXPECT_EQ(log, "");
    log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(defaultUVsPrep(nullptr, defaultsSlot));
        EXPECT_FALSE(namedUVPrep(named, nullptr));
        EXPECT_FALSE(namedUVInit(nullptr, &namedSlot));
    });
    EXPECT_THAT(log, HasSubstr("Null node passed to getNodeInfo."));
    EXPECT_THAT(log, HasSubstr("Null data passed to getNodeInfo."));
    EXPECT_THAT(log, HasSubstr("Null node passed to initNodeInfo."));
    EXPECT_TRUE(defaultUVsFree(defaults, &defaultsSlot));
    EXPECT_TRUE(namedUVFree(named, &namedSlot));
    EXPECT_EQ(defaultsSlot, nullptr);
    EXPECT_EQ(namedSlot, nullptr);
    defaults->decRef();
    named->decRef();
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
