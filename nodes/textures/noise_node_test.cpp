// The noise node as a host sees it: its mapping of the fractal sum, the cases where the sum
// vanishes, the clamped and unclamped outputs, the pattern point in its three spaces and through
// the node's xform, and the fractal sums against a Python port of the simplex reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/testing/oracle_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;

class Noise : public TextureScene {
protected:
    // An output of node `name` at local position `p`, with the context's object transform.
    template <class T = double>
    T at(const char* name, const math::Pos3& p, const char* output = "outValue",
         const math::Mat4& transform = math::Mat4::scale(1, 1, 1)) {
        EvalCtx ctx;
        ctx.setLocalPosition(p);
        ctx.setTransform(transform);
        return evaluated<T>(name, output, &ctx);
    }
};

const math::Pos3 kOrigin(0, 0, 0);
const math::Pos3 kPoint(0.3, 0.7, -1.2);

// Where the sum is 0 the value is the mapping of 0: (2 offset - 1) 2 range.
TEST_F(Noise, WithoutASumTheValueIsTheMappedZero) {
    read(
        "noise plain;\n"
        "noise mapped: .range = 0.25; .offset = 1.0;\n"
        "noise flat: .amplitude = 0; .range = 0.3; .offset = 0.8;\n"
        "noise none: .octaves = 0; .range = 0.3; .offset = 0.8;\n"
        "noise far: .scale = 0;");
    // Every octave is 0 at the origin.
    EXPECT_EQ(at("plain", kOrigin), 0.0);
    EXPECT_EQ(at<math::Rgba>("plain", kOrigin, "outColor"), math::Rgba(0, 0, 0, 0));
    EXPECT_EQ(at("mapped", kOrigin), 0.5);
    EXPECT_EQ(at<math::Rgba>("mapped", kOrigin, "outColor"), math::Rgba(0.5, 0.5, 0.5, 0.5));
    const double mappedZero = (2 * 0.8 - 1) * (2 * 0.3);
    EXPECT_EQ(at("flat", kPoint), mappedZero);
    EXPECT_EQ(at("none", kPoint), mappedZero);
    // A scale of 0 takes the frequency 1e21, beyond which the noise is 0.
    EXPECT_EQ(at("far", kPoint), 0.0);
    EXPECT_NE(at("plain", kPoint), 0.0);
}

// Persistence 0 leaves the first octave alone; a count of octaves beyond the cap of 16 costs and
// gives what 16 do, also one whose low 32 bits are 0.
TEST_F(Noise, PersistenceZeroAndTheOctaveCap) {
    read(
        "noise first: .octaves = 1;\n"
        "noise damped: .octaves = 5; .persistence = 0;\n"
        "noise sixteen: .octaves = 16; .lacunarity = 1.7; .persistence = 0.9;\n"
        "noise fifteen: .octaves = 15; .lacunarity = 1.7; .persistence = 0.9;\n"
        "noise many: .octaves = 1000000000; .lacunarity = 1.7; .persistence = 0.9;\n"
        "noise wide: .lacunarity = 1.7; .persistence = 0.9;");
    Node wide = node("wide");
    wide.input("octaves") = uint64{1} << 32;
    ASSERT_TRUE(wide.nodePrep());
    for (const math::Pos3& p : {kPoint, math::Pos3(-4.1, 2.25, 0.6), math::Pos3(10, 11, 12)}) {
        EXPECT_EQ(at("damped", p), at("first", p));
        const double sixteen = at("sixteen", p);
        EXPECT_EQ(at("many", p), sixteen);
        EXPECT_EQ(at("wide", p), sixteen);
        EXPECT_NE(at("fifteen", p), sixteen);
    }
}

// The grey colour is the value clamped to [0, 1] in all four components; the node's own outputs
// keep it unclamped, and negative over about half of space with the default mapping.
TEST_F(Noise, ColourIsClampedWhileTheValueIsNot) {
    read("noise n;");
    int negatives = 0;
    int inside = 0;
    for (int i = 0; i < 40; ++i) {
        const math::Pos3 p(0.37 * i, 0.21 * i - 3, 1.5);
        const double v = at("n", p);
        const auto vector = at<math::Vec3>("n", p, "outVector");
        const auto inverse = at<math::Vec3>("n", p, "outVectorInv");
        EXPECT_EQ(vector, math::Vec3(v, v, v));
        EXPECT_EQ(inverse, math::Vec3(1 - v, 1 - v, 1 - v));
        const double c = std::clamp(v, 0.0, 1.0);
        EXPECT_EQ(at<math::Rgba>("n", p, "outColor"), math::Rgba(c, c, c, c));
        EXPECT_EQ(at<math::Rgba>("n", p, "outColorInv"), math::Rgba(1 - c, 1 - c, 1 - c, 1 - c));
        EXPECT_EQ(at("n", p, "outAlpha"), c);
        negatives += v < 0;
        inside += v > 0 && v < 1;
    }
    EXPECT_GT(negatives, 5);
    EXPECT_GT(inside, 5);
}

// A point that is not a number (here from a transform that scales to nothing) evaluates as the
// origin: the mapped zero, never NaN.
TEST_F(Noise, ANaNPatternPointIsTheOrigin) {
    read(
        "noise n: .amplitude = 0.5; .range = 0.3; .offset = 0.8;\n"
        "noise collapsed: .amplitude = 0.5; .range = 0.3; .offset = 0.8;");
    Node collapsed = node("collapsed");
    collapsed.input("xform") = math::Mat4();
    ASSERT_TRUE(collapsed.nodePrep());
    const double origin = at("n", kOrigin);
    EXPECT_EQ(origin, (2 * 0.8 - 1) * (2 * 0.3));
    EXPECT_EQ(at("n", math::Pos3(kNaN, 0.5, 0.5)), origin);
    EXPECT_EQ(at("collapsed", kPoint), origin);
    EXPECT_EQ(at<math::Rgba>("collapsed", kPoint, "outColor"),
              math::Rgba(origin, origin, origin, origin));
}

// The pattern point: the local position in object space, scaled by the object's transform in
// uniform space, carried by it in world space; then moved by the node's xform, whose scale
// enlarges the pattern. Each row's node at p gives what an object-space node gives at the point
// it names (dyadic numbers, so that both reach the same float point).
TEST_F(Noise, PatternPointFollowsSpaceAndXform) {
    const math::Mat4 shifted = math::Mat4::translation(2, -1, 0.5);
    const math::Mat4 grown(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5, 0, 7, 7, 7, 1);
    const struct {
        const char* name;
        const char* space;
        math::Mat4 transform;
        math::Mat4 xform;
        math::Pos3 equivalent;  // of the local position (0.25, 0.75, -1.5)
    } rows[] = {
        {"object", "object", shifted, math::Mat4::scale(1, 1, 1), math::Pos3(0.25, 0.75, -1.5)},
        {"world", "world", shifted, math::Mat4::scale(1, 1, 1), math::Pos3(2.25, -0.25, -1)},
        {"world scaled", "world", grown, math::Mat4::scale(1, 1, 1), math::Pos3(7.5, 10, 6.25)},
        {"uniform", "uniform", grown, math::Mat4::scale(1, 1, 1), math::Pos3(0.5, 3, -0.75)},
        {"xform moved", "object", shifted, math::Mat4::translation(1, 2, 3),
         math::Pos3(1.25, 2.75, 1.5)},
        {"xform larger", "object", shifted, math::Mat4::scale(4, 2, 0.5),
         math::Pos3(0.0625, 0.375, -3)},
    };
    const math::Pos3 local(0.25, 0.75, -1.5);
    for (const auto& row : rows) {
        fresh();
        read(("noise reference: .space = \"object\";\nnoise n: .space = \"" +
              std::string(row.space) + "\";")
                 .c_str());
        Node tested = node("n");
        tested.input("xform") = row.xform;
        ASSERT_TRUE(tested.nodePrep());
        EXPECT_EQ(at("n", local, "outValue", row.transform),
                  at("reference", row.equivalent, "outValue", row.transform))
            << row.name;
    }
}

// 10^3 points of a grid against the fractal sums of the Python port of the 2005 simplex
// reference; the port rounds to float32 where the kernel does, and the sums of four octaves in
// single precision keep within 1e-6 of its double sums.
TEST_F(Noise, FractalSumsMatchThePortOfTheSimplexReference) {
    read(
        "noise n: .octaves = 4; .scale = 0.8; .amplitude = 0.7; .lacunarity = 2.5; "
        ".persistence = 0.6; .range = 0.4; .offset = 0.45;");
    TempFolder folder;
    BinaryWriter out(folder / "fbm.bin");
    out.put(0.8).put(4.0).put(0.7).put(2.5).put(0.6).put(0.4).put(0.45);
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k) {
                EvalCtx ctx;
                ctx.setLocalPosition(math::Pos3(-2.3 + 0.51 * i, -1.7 + 0.43 * j, 0.2 + 0.37 * k));
                const math::Pos3 p = ctx.localPosition();
                out.put(p.x).put(p.y).put(p.z).put(evaluated<double>("n", "outValue", &ctx));
            }
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_TEXTURES_TESTDATA, "fbm_oracle.py", folder / "fbm.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
