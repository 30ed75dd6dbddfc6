// The colour blend as a host sees it: layers set through the node's `colors` array, top first,
// the composite read from the clamped standard outputs and the unclamped vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;

using ColorBlend = TextureScene;

// Drives the colorBlend node through its public inputs and outputs and compares the results with
// hand-worked composites. Each test fills `colors`, most of them through addBlendLayers, and reads
// the outputs by node name after a Prep. Element 0 is the top and the last bound element the
// bottom, whose own opacity and mode do not count, so the tables read top down while the
// arithmetic runs bottom up. The first test covers the modes; the others cover empty input,
// clamping, connections, faulty or overlong lists and floating-point flags.
struct BlendLayer {
    math::Rgba color;
    double opacity;
    const char* mode;
};

// The layers in place of those the blend holds. An object array keeps its first element when
// cleared: it takes the first layer, or is removed when there is none.
void addBlendLayers(Node& blend, const std::vector<BlendLayer>& layers) {
    // The zeros below are typed as uint64 because a plain 0 is also a null pointer constant, and
    // these calls take names as well as indices.
    Input array = blend.input("colors");
    array.clearInputs();
    if (layers.empty()) array.removeInput(uint64{0});
    for (size_t i = 0; i < layers.size(); ++i) {
        Input element = i == 0 ? array.input(uint64{0}) : array.appendElement();
        // All three members are written for each layer, so the reused first element carries
        // nothing over from what it held before.
        element.input("color") = layers[i].color;
        element.input("opacity") = layers[i].opacity;
        element.input("blendMode") = layers[i].mode;
    }
}

// 1e-15 allows a few rounding steps of a double near 1 (one is about 2.2e-16), while a detour
// through float, with errors near 6e-8, would fail.
void expectVectorNear(const math::Vec3& got, const math::Vec3& expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-15);
    EXPECT_NEAR(got.y, expected.y, 1e-15);
    EXPECT_NEAR(got.z, expected.z, 1e-15);
}

// Opaque primaries in separate channels let the weight of each layer be read straight from the
// result: half blue over red is (0.5, 0, 0.5).
const math::Rgba kLayerRed(1, 0, 0, 1);
const math::Rgba kLayerBlue(0, 0, 1, 1);

// Only the unclamped colour and the alpha are stored; the loop derives the clamped and inverted
// expectations from them.
struct BlendStackRow {
    const char* name;
    std::vector<BlendLayer> layers;
    math::Vec3 vector;
    double alpha;
};

// Worked from the bottom up, the three-layer row starts at red, adds green to get (1, 1, 0), takes
// half of that for (1, 0.5, 0), then mixes in half of blue for (0.5, 0.25, 0.5).
TEST_F(ColorBlend, CompositesOfTheLayerStack) {
    // Chosen so that channels meet the limits of a mode: add gives 1.1, held at 1, then 0.95 and
    // 0.4; linearBurn, a + b - 1, gives 0.1, then two negative values held at 0.
    const math::Rgba a(0.5, 0.9, 0.2, 1), b(0.6, 0.05, 0.2, 1);
    // As a bottom layer of alpha 0.5 it leaves room to see alphas add up: 0.3 on top gives 0.8,
    // the misspelled mode's 0.25 gives 0.75, and an ignored layer leaves 0.5.
    const math::Rgba halfAlpha(0.2, 0.4, 0.6, 0.5);
    const BlendStackRow rows[] = {
        {"one layer, whatever its opacity",
         {{{0.3, 0.6, 0.9, 0.5}, 0.2, "multiply"}},
         {0.3, 0.6, 0.9},
         0.5},
        {"normal at half opacity",
         {{kLayerBlue, 0.5, "normal"}, {kLayerRed, 1, "normal"}},
         {0.5, 0, 0.5},
         1},
        {"normal of alpha 0",
         {{{0.9, 0.9, 0.9, 0}, 1, "normal"}, {halfAlpha, 1, "normal"}},
         {0.2, 0.4, 0.6},
         0.5},
        {"multiply of alpha 0",
         {{{0.9, 0.9, 0.9, 0}, 1, "multiply"}, {halfAlpha, 1, "normal"}},
         {0.2, 0.4, 0.6},
         0.5},
        {"screen of alpha 0",
         {{{0.9, 0.9, 0.9, 0}, 1, "screen"}, {halfAlpha, 1, "normal"}},
         {0.2, 0.4, 0.6},
         0.5},
        {"normal of alpha 0.3",
         {{{0.2, 0.4, 0.6, 0.3}, 1, "normal"}, {halfAlpha, 1, "normal"}},
         {0.2, 0.4, 0.6},
         0.8},
        {"add", {{b, 1, "add"}, {a, 1, "normal"}}, {1, 0.95, 0.4}, 1},
        {"linearBurn", {{b, 1, "linearBurn"}, {a, 1, "normal"}}, {0.1, 0, 0}, 1},
        {"phoenix",
         {{{0.3, 0.1, 0.5, 1}, 1, "phoenix"}, {{0.2, 0.9, 0.5, 1}, 1, "normal"}},
         {0.9, 0.2, 1},
         1},
        {"colorDodge of 1",
         {{{1, 1, 1, 1}, 1, "colorDodge"}, {{0, 0, 0, 1}, 1, "normal"}},
         {1, 1, 1},
         1},
        {"colorBurn of 0",
         {{{0, 0, 0, 1}, 1, "colorBurn"}, {{1, 1, 1, 1}, 1, "normal"}},
         {0, 0, 0},
         1},
        {"SCREEN is screen",
         {{{0.5, 0.5, 0.5, 1}, 1, "SCREEN"}, {{0.5, 0, 1, 1}, 1, "normal"}},
         {0.75, 0.5, 1},
         1},
        {"a misspelled mode still adds its alpha",
         {{{0.9, 0.9, 0.9, 0.25}, 1, "scren"}, {halfAlpha, 1, "normal"}},
         {0.2, 0.4, 0.6},
         0.75},
        {"ignore leaves the layer out",
         {{{0.9, 0.9, 0.9, 0.25}, 1, "ignore"}, {halfAlpha, 1, "normal"}},
         {0.2, 0.4, 0.6},
         0.5},
        {"an ignored bottom layer leaves the next one bottom",
         {{kLayerRed, 1, "multiply"}, {kLayerBlue, 1, "ignore"}},
         {1, 0, 0},
         1},
        {"the first element is on top",
         {{kLayerRed, 1, "normal"}, {kLayerBlue, 1, "normal"}},
         {1, 0, 0},
         1},
        {"swapped", {{kLayerBlue, 1, "normal"}, {kLayerRed, 1, "normal"}}, {0, 0, 1}, 1},
        {"three layers, bottom up",
         {{kLayerBlue, 0.5, "normal"}, {{0, 1, 0, 1}, 0.5, "add"}, {kLayerRed, 1, "normal"}},
         {0.5, 0.25, 0.5},
         1},
        {"average above 1 stays unclamped",
         {{{1, 1, 1, 1}, 1, "average"}, {{3, 3, 3, 1}, 1, "normal"}},
         {2, 2, 2},
         1},
    };
    for (const BlendStackRow& row : rows) {
        freshNode("colorBlend", [&](Node& blend) { addBlendLayers(blend, row.layers); });
        SCOPED_TRACE(row.name);
        const math::Vec3 vector = evaluated<math::Vec3>("n", "outVector");
        expectVectorNear(vector, row.vector);
        // The inverse is taken from the unclamped vector, so the average row, with 2 in each
        // channel, expects -1 here and not 0.
        expectVectorNear(evaluated<math::Vec3>("n", "outVectorInv"),
                         math::Vec3(1 - row.vector.x, 1 - row.vector.y, 1 - row.vector.z));
        const math::Rgba colour = evaluated<math::Rgba>("n", "outColor");
        // The same row reads 1 from outColor, which shows the clamp sitting between the composite
        // and the standard outputs.
        EXPECT_NEAR(colour.r, std::clamp(row.vector.x, 0.0, 1.0), 1e-15);
        EXPECT_NEAR(colour.g, std::clamp(row.vector.y, 0.0, 1.0), 1e-15);
        EXPECT_NEAR(colour.b, std::clamp(row.vector.z, 0.0, 1.0), 1e-15);
        EXPECT_NEAR(colour.a, row.alpha, 1e-15);
        EXPECT_NEAR(evaluated<double>("n", "outAlpha"), row.alpha, 1e-15);
        EXPECT_NEAR(evaluated<double>("n", "outAlphaInv"), 1 - row.alpha, 1e-15);
    }
}

// Without layers each output is opaque black in its own kind.
TEST_F(ColorBlend, WithoutLayersEveryOutputIsOpaqueBlack) {
    read("colorBlend empty;");
    Node blend = node("empty");
    addBlendLayers(blend, {});
    // The edit of the array reaches the outputs through Prep; a failure stops the test before it
    // reads a stale state.
    ASSERT_TRUE(blend.nodePrep());
    EXPECT_EQ(evaluated<math::Rgba>("empty", "outColor"), math::Rgba(0, 0, 0, 1));
    // The inverse is black too, not white: with no layers nothing is inverted.
    EXPECT_EQ(evaluated<math::Rgba>("empty", "outColorInv"), math::Rgba(0, 0, 0, 1));
    EXPECT_EQ(evaluated<math::Vec3>("empty", "outVector"), math::Vec3(0, 0, 0));
    EXPECT_EQ(evaluated<double>("empty", "outAverage"), 0.0);
    // A Real output reads black as 0, so outAlpha is 0 even though the alpha of outColor is 1.
    EXPECT_EQ(evaluated<double>("empty", "outAlpha"), 0.0);
}

// The outputs of the clamped composite: the inverse colour inverts the clamped alpha too.
TEST_F(ColorBlend, StandardOutputsComeFromTheClampedComposite) {
    freshNode("colorBlend", [&](Node& blend) {
        // The opaque top layer hides the red entirely, and its channels lie above, inside and
        // below [0, 1]: (2, 0.5, -1) clamps to (1, 0.5, 0).
        addBlendLayers(blend, {{{2, 0.5, -1, 1}, 1, "normal"}, {kLayerRed, 1, "normal"}});
    });
    EXPECT_EQ(evaluated<math::Rgba>("n", "outColorInv"), math::Rgba(0, 0.5, 1, 0));
    EXPECT_NEAR(evaluated<double>("n", "outAverage"), 0.5, 1e-15);
    // This tells clamped from unclamped, as the raw maximum is 2; the average cannot, being 0.5
    // either way.
    EXPECT_EQ(evaluated<double>("n", "outMax"), 1.0);
    EXPECT_EQ(evaluated<double>("n", "outR"), 1.0);
}

// Connected layer colours and opacities are read through their connections.
TEST_F(ColorBlend, ConnectedLayersFollowTheirSources) {
    read(
        "color top: .color = rgba(0 0 1 1);\nnumber half: .value = 0.5;\n"
        "colorBlend b: .colors[0].color |= top.outColor; .colors[0].opacity |= half.outValue;\n"
        "  .colors[1].color = rgba(1 0 0 1);");
    EXPECT_EQ(evaluated<math::Vec3>("b", "outVector"), math::Vec3(0.5, 0, 0.5));
    node("top").input("color") = math::Rgba(0, 1, 0, 1);
    // Only the source is prepared again. The blend keeps its bindings and still sees green,
    // turning (0.5, 0, 0.5) into (0.5, 0.5, 0).
    ASSERT_TRUE(node("top").nodePrep());
    EXPECT_EQ(evaluated<math::Vec3>("b", "outVector"), math::Vec3(0.5, 0.5, 0));
}

// A layer without an opacity is left out with a warning naming the node; a long list binds its
// first 256 layers and says so once.
TEST_F(ColorBlend, BrokenAndLongLayerLists) {
    Node blend = m_scene.createNode("colorBlend", "stack");
    addBlendLayers(blend, {{kLayerBlue, 1, "normal"}, {kLayerRed, 1, "normal"}});
    blend.input("colors").input(uint64{0}).removeInput("opacity");
    // A faulty layer costs a warning, not the node: Prep must still succeed.
    std::string log = consoleOutputOf([&] { EXPECT_TRUE(blend.nodePrep()); });
    EXPECT_NE(log.find("colorBlend 'stack': element 0 of 'colors' is left out: it has no "
                       "'opacity' input of kind Real."),
              std::string::npos)
        << log;
    // Were the blue layer still bound, it would cover the red one completely.
    EXPECT_EQ(evaluated<math::Rgba>("stack", "outColor"), kLayerRed);

    Node tall = m_scene.createNode("colorBlend", "tall");
    std::vector<BlendLayer> layers(1000, BlendLayer{{0.01, 0, 0, 0}, 1, "add"});
    // The opaque black at index 999 lies past the limit; if it were bound, the alpha below would
    // be 1 instead of 0.
    layers.back() = BlendLayer{{0, 0, 0, 1}, 1, "normal"};
    addBlendLayers(tall, layers);
    log = consoleOutputOf([&] { EXPECT_TRUE(tall.nodePrep()); });
    EXPECT_NE(log.find("only the first 256 of the 1000 elements of 'colors'"), std::string::npos)
        << log;
    // The 256th layer, an add of alpha 0, is the bottom now: 255 more of them weigh nothing.
    EXPECT_EQ(evaluated<math::Rgba>("tall", "outColor"), math::Rgba(0.01, 0, 0, 0));
}

// The dodge and burn families divide by zero at their edges, and infinite colours overflow: none
// of it shows in the caller's floating-point flags.
TEST_F(ColorBlend, NoFloatingPointFlagLeaks) {
    freshNode("colorBlend", [&](Node& blend) {
        addBlendLayers(blend, {{{0.0, 0.0, 1.0, 1}, 1, "colorBurn"},
                               {{1.0, 1.0, 0.0, 1}, 1, "glow"},
                               {{0.4, kInfinity, 1.0, 1}, 1, "colorDodge"},
                               {{1.0, 0.0, 0.5, 1}, 1, "reflect"},
                               {{0.5, -kInfinity, 0.0, 1}, 1, "normal"}});
    });
    // Cleared after the node is set up, so that just the evaluations below are measured.
    std::feclearexcept(FE_ALL_EXCEPT);
    // Inexact is raised beforehand so that the final comparison fails both ways: when evaluation
    // adds a flag, and when it wipes the one the caller had.
    std::feraiseexcept(FE_INEXACT);
    // Room for the widest output read here, the four channels of outColor.
    double values[4];
    for (const char* output : {"outColor", "outVector", "outAlpha"})
        evaluateAnyOutput(*node("n").output(output).impl(), nullptr, values);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
