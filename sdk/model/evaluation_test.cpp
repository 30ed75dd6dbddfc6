/*
 * Reads inputs whose outputs are computed by a test plugin, and checks the converted values, the
 * outcome of a failure and the state of the evaluation context afterwards. The tests set one
 * number in the source node's data, and each read passes the graph's context through to the
 * plugin.
 */
#include <gtest/gtest.h>

#include "sdk/testdata/plugins/evaluation_graph.h"
#include "sdk/testdata/plugins/plugin_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::EvaluationGraph;
using testing::nodeLibraryPath;
using testing::TestPlugin;

class Evaluation : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a graph that did not load.
    void SetUp() override { ASSERT_TRUE(m_graph.ok()); }
    // The value the source node's Eval answers; a negative one makes it fail.
    void setSource(double value) { *static_cast<double*>(m_graph.source()->data()) = value; }

    // Declared before the graph, so it is set up earlier and torn down later.
    TestPlugin m_plugin;
    EvaluationGraph m_graph{nodeLibraryPath()};
};

TEST_F(Evaluation, ConnectedReadsConvertThePluginsReal) {
    setSource(2.6);
    double real = 0.0;
    EXPECT_TRUE(m_graph.input(AttrType_Real)->asReal(real, true, &m_graph.ctx()));
    EXPECT_EQ(real, 2.6);
    math::Vec3 vec;
    EXPECT_TRUE(m_graph.input(AttrType_Vec3)->asVec3(vec, true, &m_graph.ctx()));
    EXPECT_EQ(vec, math::Vec3(2.6, 2.6, 2.6));
    int64 integer = 0;
    EXPECT_TRUE(m_graph.input(AttrType_Int)->asInt(integer, true, &m_graph.ctx()));
    EXPECT_EQ(integer, 3);
    // 2.6 would round to 3 in any case; the half shows that 2.5 goes up to 3 and not to the even
    // 2.
    setSource(2.5);
    EXPECT_TRUE(m_graph.input(AttrType_Int)->asInt(integer, true, &m_graph.ctx()));
    EXPECT_EQ(integer, 3);
}

// A failed evaluation is the answer: the input's own stored value does not stand in for it.
TEST_F(Evaluation, FailingEvalGivesFalseWithoutFallback) {
    ASSERT_TRUE(m_graph.input(AttrType_Real)->setReal(7.0));
    setSource(-1.0);
    // Starts at 1 so that the 0 below proves a failed read overwrites the result, and with neither
    // this value nor the stored 7.
    double real = 1.0;
    EXPECT_FALSE(m_graph.input(AttrType_Real)->asReal(real, true, &m_graph.ctx()));
    EXPECT_EQ(real, 0.0);
    math::Vec3 vec(1.0, 1.0, 1.0);
    EXPECT_FALSE(m_graph.input(AttrType_Vec3)->asVec3(vec, true, &m_graph.ctx()));
    EXPECT_EQ(vec, math::Vec3(0.0, 0.0, 0.0));
}

TEST_F(Evaluation, ContextKeepsItsUVsAndOutput) {
    setSource(1.0);
    const math::Vec2f uvs[2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    EvalCtx& ctx = m_graph.ctx();
    ctx.setUVs(uvs);
    ctx.setNumUVs(2);
    const interfaces::IOutput* before = ctx.output();
    math::Rgba colour;
    EXPECT_TRUE(m_graph.input(AttrType_Rgba)->asRgba(colour, true, &ctx));
    // Compares addresses: the plugin saw the caller's own array, not a copy.
    EXPECT_EQ(m_plugin->seenUVs, uvs);
    EXPECT_EQ(ctx.uvs(), uvs);
    EXPECT_EQ(ctx.numUVs(), 2);
    // The evaluation may change the context's output on its way, but the caller gets it back as it
    // was.
    EXPECT_EQ(ctx.output(), before);
}

TEST_F(Evaluation, NodeEvalRefusesMissingArguments) {
    double out = 0.0;
    EXPECT_FALSE(m_graph.source()->nodeEval(nullptr, &out));
    EXPECT_FALSE(m_graph.source()->nodeEval(&m_graph.ctx(), nullptr));
}

}  // namespace
}  // namespace qm::vessa_sdk
