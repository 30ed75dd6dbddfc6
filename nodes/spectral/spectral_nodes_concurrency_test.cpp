// The spectral nodes are evaluated on every render thread at once, each thread with its own
// context: Eval only reads the record, so every thread reads what it reads alone.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "nodes/testing/spectral_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using SpectralNodesConcurrency = TextureScene;
using ComplexIorConcurrency = TextureScene;

constexpr int kThreads = 16;
constexpr int kRounds = 2000;

// One output's answer: a colour's four doubles, a curve's pointer and count, a flag or a count.
std::array<double, 4> answerOf(const interfaces::IOutput& output, EvalCtx& ctx, bool& read) {
    const AttrType type = static_cast<const impl::Output&>(output).type();
    if (type == AttrType_Bool) {
        bool flag = false;
        read = evaluateOutput(output, &ctx, flag);
        return {double(flag), 0, 0, 0};
    }
    if (type == AttrType_UInt) {
        uint64 count = 0;
        read = evaluateOutput(output, &ctx, count);
        return {double(count), 0, 0, 0};
    }
    if (type == AttrType_Buffer) {
        BufRef curve;
        read = evaluateOutput(output, &ctx, curve);
        return {double(reinterpret_cast<uintptr_t>(curve.ptr)), double(curve.count),
                double(curve.stride), 0};
    }
    double value[4] = {};
    read = evaluateAnyOutput(output, &ctx, value);
    return {value[0], value[1], value[2], value[3]};
}

// The answers of `outputs` in each thread's context, read once before the threads start; an
// output that gives nothing is left out.
struct Readings {
    std::vector<const interfaces::IOutput*> outputs;
    std::vector<std::unique_ptr<ShadingPoint>> points;
    std::vector<std::vector<std::array<double, 4>>> expected;

    explicit Readings(const std::vector<Node>& nodes) {
        for (int t = 0; t < kThreads; ++t)
            points.push_back(std::make_unique<ShadingPoint>(math::Vec2f(0.05f * float(t), 0.0f)));
        for (const Node& node : nodes) {
            const auto* model = static_cast<const impl::Node*>(node.impl());
            for (uint64 i = 0; i < model->outputCount(); ++i) {
                bool read = false;
                answerOf(*model->output(i), points[0]->ctx, read);
                if (read) outputs.push_back(model->output(i));
            }
        }
        expected.resize(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            for (const interfaces::IOutput* output : outputs) {
                bool read = false;
                expected[t].push_back(answerOf(*output, points[t]->ctx, read));
                EXPECT_TRUE(read);
            }
        }
    }

    // Every thread reads every output in its own context, over and over; each read must succeed
    // and give the thread's first answer.
    void expectSixteenThreadsAgree() {
        std::vector<int> mismatches(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    for (size_t i = 0; i < outputs.size(); ++i) {
                        bool read = false;
                        const std::array<double, 4> got =
                            answerOf(*outputs[i], points[t]->ctx, read);
                        mismatches[t] += !read || got != expected[t][i];
                    }
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
};

// A temperature that follows each thread's coordinate, a spectrum of its curve, and lamps.
TEST_F(SpectralNodesConcurrency, SixteenThreadsReadTheSameNodesWithTheirOwnContexts) {
    read(
        "texture uv: .uvCoord = vec2(0.75 0);\n"
        "scalarOp k: .valueA |= uv.outR; .valueB = 10000; .operation = \"multiply\";\n"
        "temperature driven: .value |= k.outValue;\n"
        "temperature fixed: .value = 3200;\n"
        "spectrum s: .points |= fixed.outSpectrum;\n"
        "spd lamp;\n"
        "spd pasted: .type = \"data\"; .data = \"400 1\";");
    Readings readings({node("driven"), node("fixed"), node("s"), node("lamp"), node("pasted")});
    EXPECT_EQ(readings.outputs.size(), 5u * 17u);
    EXPECT_NE(readings.expected[2], readings.expected[12]) << "the threads' colours differ";
    readings.expectSixteenThreadsAgree();
}

// A metal, a glass and a surface's grids given on the node: every curve, grid, count, flag and
// colour the same in every thread.
TEST_F(ComplexIorConcurrency, SixteenThreadsReadTheSameNodes) {
    read(
        "complexIor metal: .type = \"copper\";\n"
        "complexIor glass: .type = \"bk7\";\n"
        "complexIor surface: .type = \"data\"; .ercCols = 1; .ircCols = 1; .tcCols = 1;");
    ASSERT_TRUE(prepareWithOnePairGrids(node("surface")));
    Readings readings({node("metal"), node("glass"), node("surface")});
    // Ten own outputs and sixteen of the colour; the path outputs answer nothing.
    EXPECT_EQ(readings.outputs.size(), 3u * 26u);
    readings.expectSixteenThreadsAgree();
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
