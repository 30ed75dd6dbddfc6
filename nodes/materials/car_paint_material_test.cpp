// The graph of the car paint: the paint and flakes under their coats, the candy tint, the orange
// peel and the scratches, resolved as the render world resolves a material.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "nodes/testing/material_test_support.h"
#include "sdk/prepare/scene_prepare.h"
#include "sdk/testing/python_rows_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// Reads without evaluation, so a check sees the number the build stored even where the input is
// also connected.
double real(Scene& scene, const char* node, const char* path) {
    return scene.findNode(node).findInput(path).asReal(false);
}

// One slot holds the paint; a second is expected only when every flake value is non-zero.
uint64 slotCount(Scene& scene) {
    return scene.findNode("m__blend__").input("materials").inputCount();
}

const math::Rgba kWhite(1.0, 1.0, 1.0, 1.0);

// Each entry has a test name, a change to the material (nullptr keeps the defaults) and the checks
// on the resolved scene. The material is called "m", and the generated nodes carry that name
// followed by the suffix the build gives them.
const GraphCase kCases[] = {
    {"Defaults", nullptr,
     [](Scene& scene) {
         EXPECT_EQ(slotCount(scene), 1u);
         EXPECT_EQ(scene.findNode("m__blend__").findInput("materials[0].material").asNode(false),
                   scene.findNode("m__paintMat__"));
         EXPECT_DOUBLE_EQ(real(scene, "m__blend__", "materials[0].opacity"), 100.0);
         for (const char* coat : {"m__paintLayer__", "m__flakesLayer__"}) {
             EXPECT_DOUBLE_EQ(real(scene, coat, "ior"), 1.35) << coat;
             // The flakes' coat is fixed at 0; the paint's coat is 0 here because its value
             // follows the material's roughness, which defaults to 0.
             EXPECT_DOUBLE_EQ(real(scene, coat, "roughness"), 0.0) << coat;
             EXPECT_EQ(scene.findNode(coat).input("transmittance").output(),
                       scene.findNode("m__candyRgb__").output("outColor"))
                 << coat;
         }
         EXPECT_DOUBLE_EQ(real(scene, "m__candyVal__", "valueA"), 0.6);
         EXPECT_DOUBLE_EQ(real(scene, "m__candyVal__", "valueB"), 0.35);
         EXPECT_EQ(scene.findNode("m__candyVal__").input("operation").asString(false),
                   String("power"));
         // The default metallic of 0.35 gives (1 - 0.35) * 60 + 20 = 59.
         EXPECT_DOUBLE_EQ(real(scene, "m__paintMat__", "roughness"), 59.0);
         // With neither peel nor scratches there is nothing to feed the paint's normal.
         EXPECT_FALSE(scene.findNode("m__paintMat__").input("normal").connected());
         for (const char* absent : {"m__flakes__", "m__orangePeelTex__", "m__scratches__"})
             EXPECT_FALSE(scene.findNode(absent)) << absent;
     }},
    {"NoCandy", setReal("candy", 0.0),
     [](Scene& scene) {
         for (const char* coat : {"m__paintLayer__", "m__flakesLayer__"}) {
             EXPECT_EQ(scene.findNode(coat).input("transmittance").asRgba(false), kWhite);
             // The white alone is not enough: a connection left on the input would still supply
             // the tint.
             EXPECT_FALSE(scene.findNode(coat).input("transmittance").connected());
         }
         EXPECT_FALSE(scene.findNode("m__candyRgb__"));
         EXPECT_FALSE(scene.findNode("m__candyVal__"));
     }},
    {"Flakes", setReal("flakes.strength", 0.5),
     [](Scene& scene) {
         EXPECT_EQ(slotCount(scene), 2u);
         EXPECT_EQ(scene.findNode("m__blend__").findInput("materials[1].material").asNode(false),
                   scene.findNode("m__flakesMat__"));
         // The strength of 0.5 times 100.
         EXPECT_DOUBLE_EQ(real(scene, "m__blend__", "materials[1].opacity"), 50.0);
         // The size is halved on its way to the texture, so 0.125 stands for a default of 0.25.
         // Density and deviation below arrive unscaled.
         EXPECT_DOUBLE_EQ(real(scene, "m__flakes__", "size"), 0.125);
         EXPECT_DOUBLE_EQ(real(scene, "m__flakes__", "density"), 0.75);
         EXPECT_DOUBLE_EQ(real(scene, "m__flakes__", "variation"), 0.5);
         EXPECT_DOUBLE_EQ(real(scene, "m__flakes__", "deviation"), 0.1);
         EXPECT_EQ(scene.findNode("m__flakes__").input("space").asString(false), String("world"));
         EXPECT_EQ(scene.findNode("m__flakesMat__").input("normal").output(),
                   scene.findNode("m__flakes__").output("outNormal"));
     }},
    {"FlakesWithoutDeviation",
     [](Scene&, Node material) {
         material.findInput("flakes.strength").setReal(0.5);
         // The strength alone would turn the flakes on; a zero in any of the four values turns
         // them off again, texture and slot together.
         material.findInput("flakes.deviation").setReal(0.0);
     },
     [](Scene& scene) {
         EXPECT_EQ(slotCount(scene), 1u);
         EXPECT_FALSE(scene.findNode("m__flakes__"));
     }},
    {"OrangePeel", setReal("orangePeel.strength", 0.4),
     [](Scene& scene) {
         // 0.4 * 0.25 * 1.25 = 0.125, the factor for a peel without scratches.
         EXPECT_DOUBLE_EQ(real(scene, "m__orangePeelBump__", "strength"), 0.4 * 0.25 * 1.25);
         EXPECT_EQ(scene.findNode("m__paintMat__").input("normal").output(),
                   scene.findNode("m__orangePeelBump__").output("outNormal"));
     }},
    {"OrangePeelWithScratches",
     [](Scene&, Node material) {
         material.findInput("orangePeel.strength").setReal(0.4);
         // The size is the only scratch value that has to be set, as width and depth already
         // default to non-zero values.
         material.findInput("scratches.size").setReal(0.5);
     },
     [](Scene& scene) {
         // Scratches raise the peel's factor from 1.25 to 1.75, giving 0.175, and their own depth
         // grows from 0.05 to 0.075.
         EXPECT_DOUBLE_EQ(real(scene, "m__orangePeelBump__", "strength"), 0.4 * 0.25 * 1.75);
         EXPECT_DOUBLE_EQ(real(scene, "m__scratches__", "depth"), 0.05 * 1.5);
         // The scratches reach the paint through the bump here, not directly.
         EXPECT_EQ(scene.findNode("m__orangePeelBump__").input("normal").output(),
                   scene.findNode("m__scratches__").output("outNormal"));
     }},
    {"FullyMetallic", setReal("metallic", 1.0),
     [](Scene& scene) { EXPECT_DOUBLE_EQ(real(scene, "m__paintMat__", "roughness"), 20.0); }},
    {"NotMetallic", setReal("metallic", 0.0),
     [](Scene& scene) { EXPECT_DOUBLE_EQ(real(scene, "m__paintMat__", "roughness"), 80.0); }},
    {"CandyConnected",
     [](Scene& scene, Node material) {
         // No value is set on the number node, so the 50 expected below is what its output gives
         // as created.
         material.input("candy").connect(scene.createNode("number", "n").output("outValue"));
     },
     [](Scene& scene) {
         EXPECT_EQ(scene.findNode("m__candyVal__").input("valueA").output(),
                   scene.findNode("n").output("outValue"));
         // The exponent is candy read through its connection at preparation.
         EXPECT_DOUBLE_EQ(real(scene, "m__candyVal__", "valueB"), 50.0);
     }},
};

class CarPaintGraphs : public MaterialGraphCases {};

// Runs once for each entry of kCases, with the mixer expected as the node the material resolves
// to.
TEST_P(CarPaintGraphs, ResolveToTheMixer) {
    checkGraph("carPaint", "m__blend__");
}

INSTANTIATE_TEST_SUITE_P(CarPaint, CarPaintGraphs, ::testing::ValuesIn(kCases), graphCaseName);

// The candy brightness against Python's pow, and the orange peel's cells turned by numpy's
// rotation of 45 degrees about z (rows as the pattern applies them).
TEST_F(MaterialScene, CarPaintCandyAndOrangePeelAgainstPython) {
    Node material = m_scene.createNode("carPaint", "m");
    material.findInput("orangePeel.strength").setReal(0.4);
    // The lookups below need the generated nodes, so a failed resolve ends the test here.
    ASSERT_TRUE(resolve(material));
    const Rows rows = pythonRows(
        "import math, numpy\n"
        "print(math.pow(0.6, 0.35))\n"
        "a = math.radians(45)\n"
        "r = numpy.identity(4)\n"
        "r[:2, :2] = [[math.cos(a), math.sin(a)], [-math.sin(a), math.cos(a)]]\n"
        "print(*r.flatten())\n");
    ASSERT_EQ(rows.size(), 2u);
    // Evaluates the node's output instead of reading a stored input, so the operation and both
    // operands are covered; the result is about 0.836.
    EXPECT_DOUBLE_EQ(m_scene.findNode("m__candyVal__").output("outValue").asReal(), rows[0][0]);
    const math::Mat4 xform = m_scene.findNode("m__orangePeelTex__").input("xform").asMat4(false);
    ASSERT_EQ(rows[1].size(), 16u);
    // Python computes the sine and cosine from a rounded angle, so the last digit may differ from
    // the constant in the build; the tolerance allows for that.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(xform.m[i], rows[1][i], 1e-15) << i;
}

// With flakes and scratches on, the graph's textures evaluate their normals at hits: the scene
// preparation connects their tangent frames to the hit's, which they tilt on a flake or in a
// groove and pass on elsewhere.
TEST_F(MaterialScene, CarPaintFlakesAndScratchesTiltTheNormalAtAHit) {
    Node material = m_scene.createNode("carPaint", "m");
    material.findInput("flakes.strength").setReal(0.5);
    material.findInput("scratches.size").setReal(0.5);
    ASSERT_TRUE(resolve(material));
    Node flakes = m_scene.findNode("m__flakes__");
    Node scratches = m_scene.findNode("m__scratches__");
    ASSERT_TRUE(flakes && scratches);
    // The tangent frames have to be connected before the nodes are prepared in the loop below,
    // which checks the connection first.
    connectContextInputs(m_scene, {flakes, scratches});
    for (Node texture : {flakes, scratches}) {
        EXPECT_TRUE(texture.input("tangentFrame").connected());
        ASSERT_TRUE(texture.nodePrep());
    }
    // Tangent along z, bitangent along x, normal along y.
    const math::Mat3 frame(0, 0, 1, 1, 0, 0, 0, 1, 0);
    // Equal to the frame's normal, so a texture that passes the normal on returns exactly this
    // vector.
    const math::Vec3 up(0, 1, 0);
    int tilted[2] = {0, 0};
    for (int i = 0; i < 400; ++i) {
        // The 400 hits step along a line in UV, from u = 0.013 to about 0.452, while the position
        // moves in the plane y = 0, perpendicular to the normal.
        math::Vec2f uvs[1] = {math::Vec2f(0.013f + 0.0011f * float(i), 0.4f + 0.0007f * float(i))};
        EvalCtx ctx;
        ctx.setTangentFrame(frame);
        ctx.setUVs(uvs);
        ctx.setNumUVs(1);
        ctx.setLocalPosition(math::Pos3(0.0113 * i, 0.0, 0.0071 * i));
        for (int which = 0; which < 2; ++which) {
            const math::Vec3 n = (which ? scratches : flakes).output("outNormal").asVec3(&ctx);
            // For a unit normal this means a tilt of less than 60 degrees from the surface normal.
            EXPECT_GT(n.y, 0.5) << i;
            // The comparison is exact, so the smallest deviation counts as a tilt; the bool adds 0
            // or 1.
            tilted[which] += n != up;
        }
    }
    // Flakes must tilt more than 20 of the 400 hits, whereas a single hit in a groove is enough
    // for the scratches.
    EXPECT_GT(tilted[0], 20);
    EXPECT_GT(tilted[1], 0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
