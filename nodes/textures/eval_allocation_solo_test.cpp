// The texture nodes' Eval runs per shading sample on every render thread and must not allocate.
// This program counts every heap allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include <string>

#include "corelib/testing/allocation_counter_test_support.h"
#include "nodes/framework/named_uv_info.h"
#include "nodes/testing/spectral_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::allocationsOf;

using TextureEvalAllocation = TextureScene;

// Every output of every node, read with a shading point's context and through connections.
TEST_F(TextureEvalAllocation, EveryOutputOfEveryNodeAllocatesNothing) {
    // A count of zero proves something only if the counter really sees the heap, so the test stops
    // here when it is not hooked.
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    // The nodes are chained so that one read runs through several Evals: mapped reads layers,
    // which reads ramp and varied, and ramp in turn reads checks and instance. Many inputs are set
    // explicitly to reach particular modes.
    read(
        "defaultUVs uvs;\n"
        "namedUV named;\n"
        "texture base;\n"
        "texture3d projected: .uvCoord |= uvs.uv3; .projection = \"cubic\";\n"
        "texform transform: .uvCoord |= uvs.uv1; .rotate = 30; .mirrorU = true; .stagger = true;"
        " .autoAspect = true; .mode = \"decal\";\n"
        "placementTexform placement: .coverage = vec2(0.5 2); .translateFrame = vec2(3 1); "
        ".rotateFrame = 20; .repeat = vec2(2 3); .mirrorV = true; .rotate = 10;\n"
        "texture fed: .uvCoord |= transform.outUV;\n"
        "texture placed: .uvCoord |= placement.outUV;\n"
        "checker checks: .blur = 0.3;\n"
        "grid lines;\n"
        "noise fractal: .octaves = 8; .space = \"world\";\n"
        "randomColor instance;\n"
        "voronoi cells: .chromatic = true; .mode = \"watercolor\";\n"
        "flakes flakes: .distribution = \"vonMisesFisher\";\n"
        "scratches scratches;\n"
        "color varied: .variation = 0.5;\n"
        "colorRamp ramp: .value |= checks.outAverage; .stops[0].position = 0.9;\n"
        "  .stops[0].color |= instance.outColor; .stops[1].position = 0.1;\n"
        "colorBlend layers: .colors[0].color |= ramp.outColor; .colors[0].blendMode = \"screen\";\n"
        "  .colors[1].color |= varied.outColor;\n"
        "rgbXform adjusted: .map |= layers.outColor; .hue |= lines.outAlpha;\n"
        "invert inverse: .scalar |= layers.outAverage; .colorSpace = \"sRGB\";\n"
        "bumpMap bumped: .map |= fractal.outValue;\n"
        "bumpMap projectedBump: .map |= projected.outAverage; .projection = \"cubic\";\n"
        "normalMap mapped: .map |= layers.outVector; .normal |= bumped.outNormal;\n"
        "normalMap projectedMap: .map |= layers.outVector; .projection = \"planar\";\n"
        "displacementMap displaced: .map |= layers.outVector; .mode = \"relative\";\n"
        "thicknessMap thickness: .map |= checks.outAverage;");
    Node bound = m_scene.createNode("xform", "bound");
    // The entry is keyed by the same pointer that the context receives as its transform below, so
    // the two belong together; change one and the other must follow.
    static_cast<nodes::NamedUVInfo*>(node("named").data())->xformChannels.set(bound.impl(), 7);
    // Both coordinates lie outside 0 to 1, one above and one below.
    ShadingPoint point(math::Vec2f(1.3f, -0.4f));
    point.ctx.setXform(bound.impl());
    point.ctx.setLocalPosition(math::Pos3(0.2, -0.3, 0.4));
    // A fixed hash keeps draws seeded from it the same on every run, as in variedColour.
    point.ctx.setHash(42);
    // The last three numbers form a tilted direction with no zero component, unlike the rows of an
    // identity frame.
    point.ctx.setTangentFrame(math::MatT<3, double>(1, 0, 0, 0, 1, 0, 0.3, 0.5, 0.8));
    // The maps over a connected map answer their own outputs and a texture of the map, not the
    // file texture's outputs; the thickness map only its own.
    const struct {
        const char* name;
        // False drops only the check on the number of successful reads; the allocation check still
        // applies to the node's outputs.
        bool answersAll;
    } nodes[] = {{"uvs", true},        {"named", true},
                 {"base", true},       {"projected", true},
                 {"transform", true},  {"placement", true},
                 {"fed", true},        {"placed", true},
                 {"checks", true},     {"lines", true},
                 {"fractal", true},    {"instance", true},
                 {"cells", true},      {"flakes", true},
                 {"scratches", true},  {"varied", true},
                 {"ramp", true},       {"layers", true},
                 {"adjusted", true},   {"inverse", true},
                 {"bumped", false},    {"projectedBump", false},
                 {"mapped", false},    {"projectedMap", false},
                 {"displaced", false}, {"thickness", false}};
    for (const auto& [name, answersAll] : nodes) {
        const auto* model = static_cast<const impl::Node*>(node(name).impl());
        // Walking the model's outputs by index takes in an output added to a node later without a
        // change here.
        for (uint64 i = 0; i < model->outputCount(); ++i) {
            const interfaces::IOutput* output = model->output(i);
            // The path texts the maps take from the file texture are strings, made per read.
            if (static_cast<const impl::Output*>(output)->type() == AttrType_String) continue;
            // Each successful read adds 1, so an output that answers every time ends at 1000.
            long reads = 0;
            // Only the reads run inside the measured call; looking up the node and the output
            // happens before it and does not count.
            const long allocations = allocationsOf([&] {
                // The total is compared with 0 and not averaged, so a single allocation on the
                // first round, such as a lazily filled cache, still fails.
                for (int round = 0; round < 1000; ++round) {
                    // The buffer is on the stack, so the loop itself adds no heap use.
                    double value[4] = {};
                    reads += evaluateAnyOutput(*output, &point.ctx, value);
                }
            });
            // Built after the measurement, because joining these strings may allocate.
            const std::string which =
                std::string(name) + "." + static_cast<const impl::Output*>(output)->name().buf();
            // An EXPECT lets the loop go on, so one run names every output that allocates.
            EXPECT_EQ(allocations, 0) << which;
            // Without this check an output that refuses at once would pass, having allocated
            // nothing because it did no work.
            if (answersAll) EXPECT_EQ(reads, 1000) << which;
        }
    }
}

// The spectral nodes' curves and colours, the temperature's colour from a temperature that
// arrives through a connection at every read.
TEST_F(TextureEvalAllocation, SpectralNodesAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    // A read of driven passes through k and uv, while fixed has nothing connected; s takes its
    // points from the curve of fixed. The two spd nodes cover the default type and pasted data.
    read(
        "texture uv: .uvCoord = vec2(0.75 0);\n"
        "scalarOp k: .valueA |= uv.outR; .valueB = 10000; .operation = \"multiply\";\n"
        "temperature driven: .value |= k.outValue;\n"
        "temperature fixed;\n"
        "spectrum s: .points |= fixed.outSpectrum;\n"
        "spd lamp;\n"
        "spd pasted: .type = \"data\"; .data = \"400 1\";");
    ShadingPoint point(math::Vec2f(0.3f, 0.6f));
    for (const char* name : {"driven", "fixed", "s", "lamp", "pasted"}) {
        const auto* model = static_cast<const impl::Node*>(node(name).impl());
        for (uint64 i = 0; i < model->outputCount(); ++i) {
            const interfaces::IOutput* output = model->output(i);
            // Curves are answered into a BufRef and the other outputs into plain doubles, so the
            // kind decides which read is used below.
            const bool curve = static_cast<const impl::Output*>(output)->type() == AttrType_Buffer;
            long reads = 0;
            const long allocations = allocationsOf([&] {
                for (int round = 0; round < 1000; ++round) {
                    // Made anew in each round, so that creating, filling and releasing the
                    // reference all fall within the count.
                    BufRef pairs;
                    double value[4] = {};
                    reads += curve ? evaluateOutput(*output, &point.ctx, pairs)
                                   : evaluateAnyOutput(*output, &point.ctx, value);
                }
            });
            const std::string which =
                std::string(name) + "." + static_cast<const impl::Output*>(output)->name().buf();
            EXPECT_EQ(allocations, 0) << which;
            // No exemption here: every output of these five nodes must answer on all 1000 reads.
            EXPECT_EQ(reads, 1000) << which;
        }
    }
}

// Every output a complexIor node answers, of a built-in metal and of grids given on the node:
// curves and grids as views, the flag, the counts and the colour's outputs.
TEST_F(TextureEvalAllocation, ComplexIorNodesAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    // One node takes a built-in metal and the other its own data, with one column per grid, so
    // both sources of the values are read.
    read(
        "complexIor metal: .type = \"brass\";\n"
        "complexIor surface: .type = \"data\"; .ercCols = 1; .ircCols = 1; .tcCols = 1;");
    // Preparation comes before the measured loops, so whatever it allocates is not counted. The
    // ASSERT ends the test if it fails, since the reads below rely on a prepared node.
    ASSERT_TRUE(prepareWithOnePairGrids(node("surface")));
    ShadingPoint point(math::Vec2f(0.3f, 0.6f));
    // Counts over both nodes together, for the total checked at the end.
    int answered = 0;
    for (const char* name : {"metal", "surface"}) {
        const auto* model = static_cast<const impl::Node*>(node(name).impl());
        for (uint64 i = 0; i < model->outputCount(); ++i) {
            const auto* output = static_cast<const impl::Output*>(model->output(i));
            long reads = 0;
            const long allocations = allocationsOf([&] {
                for (int round = 0; round < 1000; ++round) {
                    // One variable for each kind of output; the switch passes the one that matches
                    // the output's type.
                    BufRef pairs;
                    bool flag = false;
                    uint64 count = 0;
                    double value[4] = {};
                    switch (output->type()) {
                        case AttrType_Buffer:
                            reads += evaluateOutput(*output, &point.ctx, pairs);
                            break;
                        case AttrType_Bool:
                            reads += evaluateOutput(*output, &point.ctx, flag);
                            break;
                        case AttrType_UInt:
                            reads += evaluateOutput(*output, &point.ctx, count);
                            break;
                        default:
                            // String outputs land here as well, since this test does not skip
                            // them; they answer nothing and leave reads at 0.
                            reads += evaluateAnyOutput(*output, &point.ctx, value);
                    }
                }
            });
            // Checked even for outputs that answer nothing, so a refused read must not allocate
            // either.
            EXPECT_EQ(allocations, 0) << name << '.' << output->name().buf();
            // Adds 1 only when all 1000 reads succeeded; an output with 999 adds 0. The total of
            // 52 therefore fails when an output stops answering, and also when a new one starts.
            answered += reads == 1000;
        }
    }
    // Ten outputs of its own and sixteen of the colour on each node; the path outputs answer
    // nothing.
    EXPECT_EQ(answered, 2 * 26);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
