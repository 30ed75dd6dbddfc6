// The texture nodes are evaluated on every render thread at once, each thread with its own
// context: the same nodes give each thread what they give it alone.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "nodes/framework/named_uv_info.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using TextureNodesConcurrency = TextureScene;

constexpr int kThreads = 16;
constexpr int kRounds = 2000;

TEST_F(TextureNodesConcurrency, SixteenThreadsReadTheSameNodesWithTheirOwnContexts) {
    read(
        "defaultUVs uvs;\n"
        "namedUV named;\n"
        "texture base;\n"
        "texture3d projected: .uvCoord |= uvs.uv3; .projection = \"planar\"; .space = \"object\";\n"
        "texform transform: .repeat = vec2(3 2); .rotate = 30; .mirrorU = true; .stagger = true;\n"
        "placementTexform placement: .coverage = vec2(0.5 2); .rotateFrame = 20; "
        ".repeat = vec2(2 3); .mirrorV = true; .wrapU = false;\n"
        "texture fed: .uvCoord |= placement.outUV;\n"
        "checker checks: .blur = 0.3;\n"
        "grid lines: .count = vec2(7 3);\n"
        "noise fractal: .octaves = 5; .space = \"world\";\n"
        "randomColor instance;");
    Node bound = m_scene.createNode("xform", "bound");
    static_cast<nodes::NamedUVInfo*>(node("named").data())->xformChannels.set(bound.impl(), 7);
    const std::vector<const interfaces::IOutput*> outputs = {
        node("uvs").output("uv5").impl(),
        node("named").output("uv").impl(),
        node("base").output("outColor").impl(),
        node("base").output("outAverage").impl(),
        node("projected").output("outColor").impl(),
        node("transform").output("outUV").impl(),
        node("transform").output("outAlpha").impl(),
        node("placement").output("outUV").impl(),
        node("fed").output("outColorInv").impl(),
        node("checks").output("outColor").impl(),
        node("lines").output("outAlpha").impl(),
        node("fractal").output("outValue").impl(),
        node("fractal").output("outVector").impl(),
        node("instance").output("outColor").impl(),
    };
    // Each thread's own shading point, and what the nodes give for it alone.
    std::vector<std::unique_ptr<ShadingPoint>> points;
    std::vector<std::vector<std::array<double, 4>>> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        points.push_back(
            std::make_unique<ShadingPoint>(math::Vec2f(0.1f + 0.37f * float(t), -0.2f * float(t))));
        EvalCtx& ctx = points.back()->ctx;
        ctx.setLocalPosition(math::Pos3(0.1 * t, 0.3, 0.0));
        ctx.setXform(t % 2 ? bound.impl() : nullptr);
        ctx.setTransform(math::Mat4::translation(0.5 * t, 0, 1));
        ctx.setHash(uint64(t) * 7919);
        for (const interfaces::IOutput* output : outputs) {
            double value[4] = {};
            EXPECT_TRUE(evaluateAnyOutput(*output, &ctx, value));
            expected[t].push_back({value[0], value[1], value[2], value[3]});
        }
    }
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            EvalCtx& ctx = points[t]->ctx;
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < outputs.size(); ++i) {
                    double value[4] = {};
                    const bool read = evaluateAnyOutput(*outputs[i], &ctx, value);
                    const std::array<double, 4> got{value[0], value[1], value[2], value[3]};
                    mismatches[t] += !read || got != expected[t][i];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        EXPECT_EQ(points[t]->ctx.uvs(), points[t]->uvs.data()) << "thread " << t;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
