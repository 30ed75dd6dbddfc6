// The texture nodes are evaluated on every render thread at once, each thread with its own
// context: the same nodes give each thread what they give it alone.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/named_uv_info.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using TextureNodesConcurrency = TextureScene;

// Evaluates shared nodes from sixteen threads and compares each result with one read before the
// threads started. Both tests build their nodes first, then make one ShadingPoint per thread and
// pass the points and a list of outputs to the same checking function. The outputs are shared by
// the threads; the contexts are not. The nodes must be fully set up before that call, since
// nothing in it guards a later change to them.
constexpr int kThreads = 16;
// With the 34 outputs of the first test this makes 68,000 evaluations on each thread, and 14,000
// with the 7 outputs of the second. More rounds give a rare clash more chances to show, at the
// cost of time.
constexpr int kRounds = 2000;

// Each thread evaluates every output with its own context kRounds times: what it reads must be
// what the same context read alone, before the threads started.
void expectEveryThreadReadsWhatItReadsAlone(
    std::vector<std::unique_ptr<ShadingPoint>>& points,
    const std::vector<const interfaces::IOutput*>& outputs) {
    // Indexed by point and then by position in outputs, so the threads must walk outputs in this
    // same order.
    std::vector<std::vector<std::array<double, 4>>> expected(points.size());
    for (size_t t = 0; t < points.size(); ++t) {
        for (const interfaces::IOutput* output : outputs) {
            // Zeroed before each call here and in the threads, so a component that an output
            // leaves unwritten compares as 0 with 0.
            double value[4] = {};
            // A failed read is reported but does not stop the loop, so expected[t] still gets one
            // entry per output and the index i stays valid below.
            EXPECT_TRUE(evaluateAnyOutput(*output, &points[t]->ctx, value));
            expected[t].push_back({value[0], value[1], value[2], value[3]});
        }
    }
    // One counter per thread. Separate int elements can be written at once without a lock; the
    // packed bits of a std::vector<bool> could not.
    std::vector<int> mismatches(points.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < points.size(); ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest is captured by reference and outlives the threads, which are joined before this
        // function returns.
        threads.emplace_back([&, t] {
            EvalCtx& ctx = points[t]->ctx;
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < outputs.size(); ++i) {
                    double value[4] = {};
                    const bool read = evaluateAnyOutput(*outputs[i], &ctx, value);
                    const std::array<double, 4> got{value[0], value[1], value[2], value[3]};
                    // The comparison is exact, with no tolerance: the same input must give the
                    // same numbers. A NaN never equals itself, so it counts as a mismatch too.
                    // Counting keeps a broken node to one message per thread instead of thousands.
                    mismatches[t] += !read || got != expected[t][i];
                }
            }
        });
    }
    // The counters may be read only after this, as joining makes each thread's writes visible
    // here. Destroying a thread that was not joined would end the program.
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < points.size(); ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        // Compares the address, not the coordinates. A node may point the context at sets of its
        // own during a call, as triplanarColour does, and has to put the caller's back, or the
        // context would keep a pointer to storage that is gone.
        EXPECT_EQ(points[t]->ctx.uvs(), points[t]->uvs.data()) << "thread " << t;
    }
}

TEST_F(TextureNodesConcurrency, SixteenThreadsReadTheSameNodesWithTheirOwnContexts) {
    // The nodes are chained so that one evaluation passes through many shared ones: adjusted reads
    // layers and lines, layers reads ramp, fractal and varied, and ramp reads checks and instance.
    // ramp also lists its stops out of order, 0.9 before 0.1.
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
        "randomColor instance;\n"
        "voronoi cells: .mode = \"edge\"; .scale = 0.1;\n"
        "voronoi colours: .chromatic = true; .mode = \"voronoise\"; .dimension = \"2D\"; "
        ".smoothness = 0.4;\n"
        "flakes flakes: .dimension = \"2D\"; .size = 1000; .distribution = \"vonMisesFisher\";\n"
        "flakes flakes3d: .size = 10; .space = \"object\";\n"
        "scratches scratches: .projection = \"surface\"; .scale = 5; .width = 10;\n"
        "color varied: .color = rgba(0.2 0.5 0.7 1); .variation = 0.5;\n"
        "colorRamp ramp: .value |= checks.outAverage; .mode = \"smoothStep\";\n"
        "  .stops[0].position = 0.9; .stops[0].color |= instance.outColor;\n"
        "  .stops[1].position = 0.1; .stops[1].color = rgba(0 0 1 1);\n"
        "colorBlend layers: .colors[0].color |= ramp.outColor; .colors[0].blendMode = "
        "\"overlay\";\n"
        "  .colors[1].color |= fractal.outColor; .colors[1].opacity = 0.5;\n"
        "  .colors[2].color |= varied.outColor;\n"
        "rgbXform adjusted: .map |= layers.outColor; .hue |= lines.outAlpha; .saturation = 0.3;\n"
        "invert inverse: .scalar |= fractal.outValue; .colorSpace = \"sRGB\";\n"
        "bumpMap bumped: .map |= fractal.outValue; .strength = 0.5;\n"
        "normalMap mapped: .map |= layers.outVector; .normal |= bumped.outNormal; "
        ".projection = \"cubic\";\n"
        "displacementMap displaced: .map |= layers.outVector; .mode = \"relative\";\n"
        "thicknessMap thickness: .map |= checks.outAverage;");
    Node bound = m_scene.createNode("xform", "bound");
    // Enters 7 for the bound xform in the record of named. The cast is unchecked, so that node
    // must be a namedUV, and the entry is made here because the threads may only read the record.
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
        node("cells").output("outValue").impl(),
        node("cells").output("outNormal").impl(),
        node("colours").output("outColor").impl(),
        node("flakes").output("outNormal").impl(),
        node("flakes").output("outColor").impl(),
        node("flakes3d").output("outAlpha").impl(),
        node("scratches").output("outNormal").impl(),
        node("scratches").output("outAlpha").impl(),
        node("varied").output("outColor").impl(),
        node("ramp").output("outColor").impl(),
        node("layers").output("outColor").impl(),
        node("layers").output("outVector").impl(),
        node("adjusted").output("outColor").impl(),
        node("adjusted").output("outVectorInv").impl(),
        node("inverse").output("outVec3").impl(),
        node("bumped").output("outNormal").impl(),
        node("bumped").output("outColor").impl(),
        node("mapped").output("outNormal").impl(),
        node("displaced").output("outDisplacement").impl(),
        node("thickness").output("outThickness").impl(),
    };
    // Each thread's own shading point.
    std::vector<std::unique_ptr<ShadingPoint>> points;
    // The points are held by pointer, so they do not move when the vector grows; each context
    // refers to the uvs array inside its own point.
    for (int t = 0; t < kThreads; ++t) {
        // The coordinates differ per thread and leave the unit square: thread 3 gets about (1.21,
        // -0.6).
        points.push_back(
            std::make_unique<ShadingPoint>(math::Vec2f(0.1f + 0.37f * float(t), -0.2f * float(t))));
        EvalCtx& ctx = points.back()->ctx;
        ctx.setLocalPosition(math::Pos3(0.1 * t, 0.3, 0.0));
        // Odd threads carry the bound xform and even ones none, so both cases run side by side on
        // the same nodes.
        ctx.setXform(t % 2 ? bound.impl() : nullptr);
        ctx.setTransform(math::Mat4::translation(0.5 * t, 0, 1));
        // Gives 0, 7919, 15838 and so on, a different hash for each thread, so a value taken from
        // another thread's context can show as a mismatch.
        ctx.setHash(uint64(t) * 7919);
    }
    expectEveryThreadReadsWhatItReadsAlone(points, outputs);
}

// File textures of one file share the loader's one image; each filter reads it on every thread,
// and so does a bump map of the same file.
TEST_F(TextureNodesConcurrency, SixteenThreadsSampleOneSharedImage) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "shared.exr";
    // The corners differ in all four channels, alpha running through 1, 0.5, 0.25 and 0, so reads
    // at different places give different colours. Without the file the rest has no meaning, hence
    // the assertion that stops the test.
    ASSERT_TRUE(runOiiotool(
        "--pattern fill:topleft=0.1,0.6,0.9,1:topright=0.9,0.2,0.4,0.5:bottomleft=0.3,0.95,"
        "0.05,0.25:bottomright=0.7,0.1,0.6,0 64x48 4 -d float -o " +
        path));
    const char* filters[] = {"none", "bilinear", "bicubic"};
    std::vector<const interfaces::IOutput*> outputs;
    // The filter's name serves as the node's name too, which is how node("none") finds the first
    // texture further down.
    for (const char* filter : filters) {
        Node texture = m_scene.createNode("fileTexture", filter);
        ASSERT_TRUE(texture.setPath(String(path.c_str())));
        texture.input("interpolation") = filter;
        // Prepared after the path and the filter are set, and before any thread evaluates the
        // node.
        ASSERT_TRUE(texture.nodePrep());
        outputs.push_back(texture.output("outColor").impl());
        outputs.push_back(texture.output("outAlpha").impl());
    }
    Node bump = m_scene.createNode("bumpMap", "bump");
    ASSERT_TRUE(bump.setPath(String(path.c_str())));
    bump.input("interpolation") = "bilinear";
    ASSERT_TRUE(bump.nodePrep());
    outputs.push_back(bump.output("outNormal").impl());
    const auto* first = static_cast<const nodes::FileTextureInfo*>(node("none").data());
    // Stops the test on a null texture, which the next line would dereference.
    ASSERT_TRUE(first->texture);
    // Four users of one image: the three file textures and the bump map. Had each node loaded its
    // own copy, this count would not reach 4.
    EXPECT_EQ(first->texture->useCount.load(), 4);
    std::vector<std::unique_ptr<ShadingPoint>> points;
    // The points stay inside the image: u runs from 0.03 to about 0.945 and v from 0.9 down to
    // about 0.15.
    for (int t = 0; t < kThreads; ++t)
        points.push_back(std::make_unique<ShadingPoint>(
            math::Vec2f(0.03f + 0.061f * float(t), 0.9f - 0.05f * float(t))));
    expectEveryThreadReadsWhatItReadsAlone(points, outputs);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
