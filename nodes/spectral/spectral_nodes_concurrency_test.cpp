// The spectral nodes are evaluated on every render thread at once, each thread with its own
// context: Eval only reads the record, so every thread reads what it reads alone.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using SpectralNodesConcurrency = TextureScene;

constexpr int kThreads = 16;
constexpr int kRounds = 2000;

// One output's answer: a colour's four doubles, or a curve's pointer and count.
std::array<double, 4> answerOf(const interfaces::IOutput& output, EvalCtx& ctx, bool& read) {
    if (static_cast<const impl::Output&>(output).type() == AttrType_Buffer) {
        BufRef curve;
        read = evaluateOutput(output, &ctx, curve);
        return {double(reinterpret_cast<uintptr_t>(curve.ptr)), double(curve.count),
                double(curve.stride), 0};
    }
    double value[4] = {};
    read = evaluateAnyOutput(output, &ctx, value);
    return {value[0], value[1], value[2], value[3]};
}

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
    std::vector<const interfaces::IOutput*> outputs;
    for (const char* name : {"driven", "fixed", "s", "lamp", "pasted"}) {
        const auto* model = static_cast<const impl::Node*>(node(name).impl());
        for (uint64 i = 0; i < model->outputCount(); ++i) outputs.push_back(model->output(i));
    }
    std::vector<std::unique_ptr<ShadingPoint>> points;
    for (int t = 0; t < kThreads; ++t)
        points.push_back(std::make_unique<ShadingPoint>(math::Vec2f(0.05f * float(t), 0.0f)));
    std::vector<std::vector<std::array<double, 4>>> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (const interfaces::IOutput* output : outputs) {
            bool read = false;
            expected[t].push_back(answerOf(*output, points[t]->ctx, read));
            EXPECT_TRUE(read);
        }
    }
    EXPECT_NE(expected[2], expected[12]) << "the threads' colours differ";
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < outputs.size(); ++i) {
                    bool read = false;
                    const std::array<double, 4> got = answerOf(*outputs[i], points[t]->ctx, read);
                    mismatches[t] += !read || got != expected[t][i];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
