// Evaluated reads run per shading sample on every render thread and must not allocate. This
// program counts every heap allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "corelib/testing/allocation_counter_test_support.h"
#include "sdk/testdata/plugins/evaluation_graph.h"
#include "sdk/testdata/plugins/plugin_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::allocationsOf;
using testing::EvaluationGraph;
using testing::nodeLibraryPath;
using testing::TestPlugin;

TEST(EvaluationAllocation, CounterSeesAllocations) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    EXPECT_GT(allocationsOf([] { String("a text that needs its own block").buf(); }), 0);
}

TEST(EvaluationAllocation, EvaluatedReadsAllocateNothing) {
    TestPlugin plugin;
    EvaluationGraph graph(nodeLibraryPath());
    ASSERT_TRUE(graph.ok());
    *static_cast<double*>(graph.source()->data()) = 0.5;
    EvalCtx& ctx = graph.ctx();
    const interfaces::IInput* realInput = graph.input(AttrType_Real);
    const interfaces::IInput* vecInput = graph.input(AttrType_Vec3);
    const interfaces::IInput* intInput = graph.input(AttrType_Int);
    const interfaces::IInput* colourInput = graph.input(AttrType_Rgba);
    double sum = 0.0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 10000; ++i) {
            double real = 0.0;
            math::Vec3 vec;
            int64 integer = 0;
            math::Rgba colour;
            realInput->asReal(real, true, &ctx);
            vecInput->asVec3(vec, true, &ctx);
            intInput->asInt(integer, true, &ctx);
            colourInput->asRgba(colour, true, &ctx);
            sum += real + vec.x + double(integer) + colour.r;
        }
    });
    EXPECT_EQ(allocations, 0);
    // 0.5 for the real, the vector and the colour; 1 for the rounded integer.
    EXPECT_EQ(sum, 10000 * 2.5);
}

// What a node does per shading sample to evaluate an input of its own on the caller's context.
TEST(EvaluationAllocation, ContextScopesAllocateNothing) {
    TestPlugin plugin;
    EvaluationGraph graph(nodeLibraryPath());
    ASSERT_TRUE(graph.ok());
    EvalCtx& ctx = graph.ctx();
    const interfaces::IInput* input = graph.input(AttrType_Real);
    const interfaces::IOutput* output = input->output();
    int record = 0;
    long records = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 1000000; ++i) {
            EvalCtx::EvalScope scope(&ctx, output);
            EvalCtx::DataScope data(&ctx, &record);
            ctx.setInput(input);
            records += ctx.data() == graph.source()->data();
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(records, 1000000);
}

}  // namespace
}  // namespace qm::vessa_sdk
