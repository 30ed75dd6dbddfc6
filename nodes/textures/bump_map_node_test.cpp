// bumpMap nodes as a host sees them: heights from connected texture-coordinate nodes (so that the
// height differences one texel apart are known exactly), the slope law, the repeats and
// coverages found up the chain, mirrored instances, the fallbacks, and a sine height field of
// the node's own image against the analytic normal of its surface (numpy).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// With nothing reporting a resolution, the slopes are taken one 2048th apart.
constexpr double kTexel = 1.0 / 2048.0;

class BumpMap : public TextureScene {
protected:
    // Reads `vsa`, gives every bump map the identity frame and prepares them again.
    void make(const std::string& vsa) {
        read(vsa.c_str());
        for (Node each : m_scene.nodes()) {
            if (!each.isTypeOf("bumpMap")) continue;
            each.input("tangentFrame") = kIdentityFrame;
            ASSERT_TRUE(each.nodePrep()) << each.name().buf();
        }
    }
    math::Vec3 normalAt(const char* name, math::Vec2f uv,
                        const math::Mat4& transform = math::Mat4::scale(1, 1, 1)) {
        ShadingPoint point(uv);
        point.ctx.setTransform(transform);
        return evaluated<math::Vec3>(name, "outNormal", &point.ctx);
    }
    nodes::BumpMapInfo& record(const char* name) {
        return *static_cast<nodes::BumpMapInfo*>(node(name).data());
    }
};

// The height u rises by one texel along u: dU = -texel 10 s^3, dV = 0, and the bump vector is
// (dU, dV, 0.5) in the identity frame: it leans towards -T. The context comes back as it was.
TEST_F(BumpMap, SlopesScaleByTenTimesTheStrengthCubed) {
    const struct {
        double strength;
        double factor;
    } rows[] = {{0.25, 0.15625}, {-0.25, -0.15625}, {1.0, 10.0}, {0.0, 0.0}};
    for (const auto& row : rows) {
        fresh();
        make("texform t;\nbumpMap b: .map |= t.outU; .strength = " + std::to_string(row.strength) +
             ";");
        ShadingPoint point(math::Vec2f(0.125f, 0.125f));
        point.ctx.setLocalPosition(math::Pos3(0.5, 0.25, 2.0));
        const math::Vec3 n = evaluated<math::Vec3>("b", "outNormal", &point.ctx);
        expectNear(n, math::Vec3(-kTexel * row.factor, 0.0, 0.5), 1e-12,
                   "strength " + std::to_string(row.strength));
        EXPECT_EQ(point.ctx.uvs(), point.uvs.data());
        EXPECT_EQ(point.ctx.numUVs(), EvalCtx::kScratchUVCount);
        EXPECT_EQ(point.ctx.localPosition(), math::Pos3(0.5, 0.25, 2.0));
    }
}

// A constant height gives 0.5 N_F, or N + 0.5 N_F with a connected normal; without UV sets the
// incoming normal comes back untouched; so it does for a bump without an image or a map.
TEST_F(BumpMap, FlatHeightsAndContextsWithoutSetsGiveTheIncomingNormal) {
    make(
        "scalarOp level: .valueA = 0.7;\n"
        "vectorOp lean: .valueA = vec3(0 0.6 0.8);\n"
        "bumpMap flat: .map |= level.outValue;\n"
        "bumpMap stacked: .map |= level.outValue; .normal |= lean.outVec3;\n"
        "bumpMap empty;");
    node("flat").input("tangentFrame") = math::Mat3(0, 1, 0, 0, 0, 1, 1, 0, 0);
    ASSERT_TRUE(node("flat").nodePrep());
    expectNear(normalAt("flat", math::Vec2f(0.3f, 0.6f)), math::Vec3(0.5, 0.0, 0.0), 1e-12, "flat");
    expectNear(normalAt("stacked", math::Vec2f(0.3f, 0.6f)), math::Vec3(0.0, 0.6, 1.3), 1e-12,
               "stacked");
    expectNear(normalAt("empty", math::Vec2f(0.3f, 0.6f)), math::Vec3(0.0, 0.0, 0.5), 1e-12,
               "no image");
    EvalCtx withoutSets;
    EXPECT_EQ(evaluated<math::Vec3>("flat", "outNormal", &withoutSets), math::Vec3(1.0, 0.0, 0.0));
    EXPECT_EQ(evaluated<math::Vec3>("stacked", "outNormal", &withoutSets),
              math::Vec3(0.0, 0.6, 0.8));
    // A context reading sets of its own count, but fewer than sixteen, has no full set either.
    ShadingPoint few(math::Vec2f(0.3f, 0.6f));
    few.ctx.setNumUVs(4);
    EXPECT_EQ(evaluated<math::Vec3>("flat", "outNormal", &few.ctx), math::Vec3(1.0, 0.0, 0.0));
}

// The repeats and coverages up the chain divide the slopes; a zero repeat or coverage component
// scales nothing (a coverage of 0 would divide by zero).
TEST_F(BumpMap, RepeatsAndCoveragesUpTheChainScaleTheSlopes) {
    make(
        "texform tiles: .repeat = vec2(4 2);\n"
        "texform flat: .repeat = vec2(0 0);\n"
        "texform halfZero: .repeat = vec2(0 3);\n"
        "placementTexform frame: .coverage = vec2(0.5 0.5);\n"
        "placementTexform thin: .coverage = vec2(0 0.5);\n"
        "texform fedByFrame: .uvCoord |= frame.outUV;\n"
        "bumpMap alongU: .map |= tiles.outU; .strength = 1;\n"
        "bumpMap alongV: .map |= tiles.outV; .strength = 1;\n"
        "bumpMap ignored: .map |= flat.outU;\n"
        "bumpMap halfIgnored: .map |= halfZero.outU;\n"
        "bumpMap framed: .map |= fedByFrame.outU;\n"
        "bumpMap thinFrame: .map |= thin.outU;");
    const struct {
        const char* name;
        math::Vec2 uvScale;
    } rows[] = {{"alongU", {4, 2}},
                {"ignored", {1, 1}},
                {"halfIgnored", {1, 3}},
                {"framed", {2, 2}},
                {"thinFrame", {1, 2}}};
    for (const auto& row : rows) {
        EXPECT_EQ(record(row.name).uvScale, row.uvScale) << row.name;
        EXPECT_EQ(record(row.name).texelSize, math::Vec2(kTexel, kTexel)) << row.name;
    }
    // The height 4u rises by four texels and the repeat takes them back to one; so do 2v and 2.
    const math::Vec2f uv(0.125f, 0.125f);
    expectNear(normalAt("alongU", uv), math::Vec3(-10.0 * kTexel, 0.0, 0.5), 1e-9, "u");
    expectNear(normalAt("alongV", uv), math::Vec3(0.0, -10.0 * kTexel, 0.5), 1e-9, "v");
}

// A mirrored instance turns the v slope around, the u slope stays.
TEST_F(BumpMap, MirroredInstancesFlipTheVSlope) {
    make(
        "texform t;\n"
        "bumpMap alongU: .map |= t.outU; .strength = 1;\n"
        "bumpMap alongV: .map |= t.outV; .strength = 1;");
    const math::Mat4 mirror = math::Mat4::scale(1, 1, -1);
    const math::Vec2f uv(0.125f, 0.125f);
    expectNear(normalAt("alongV", uv), math::Vec3(0.0, -10.0 * kTexel, 0.5), 1e-9, "plain");
    expectNear(normalAt("alongV", uv, mirror), math::Vec3(0.0, 10.0 * kTexel, 0.5), 1e-9, "v");
    expectNear(normalAt("alongU", uv, mirror), math::Vec3(-10.0 * kTexel, 0.0, 0.5), 1e-9, "u");
}

// The slope samples also move the local position, along the frame's rows, so that a height
// projected from the position rises too: a planar projection's (u, v) = (x + 1/2, 1/2 - y)
// averages to (u + v) / 3. A projected bump first takes the frame into object space (a quarter
// turn here), so its samples move along other axes than the surface bump's.
TEST_F(BumpMap, PositionOffsetsReachProjectedHeights) {
    make(
        "texture3d projected: .projection = \"planar\"; .space = \"object\";\n"
        "bumpMap surface: .map |= projected.outAverage; .strength = 1;\n"
        "bumpMap cubic: .map |= projected.outAverage; .strength = 1; .projection = \"cubic\";");
    const math::Mat4 quarter(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const double d = 10.0 * kTexel / 3.0;
    const math::Vec2f uv(0.3f, 0.6f);
    expectNear(normalAt("surface", uv, quarter), math::Vec3(-d, d, 0.5), 1e-9, "surface");
    expectNear(normalAt("cubic", uv, quarter), math::Vec3(-d, -d, 0.5), 1e-9, "cubic");
}

// A chain longer than the walk follows reports nothing: neither its repeats nor a resolution. A
// shorter one is followed to its end.
TEST_F(BumpMap, OverlongChainsFallBack) {
    const auto chainOf = [](int length) {
        std::string vsa = "texform t0: .repeat = vec2(2 2);\n";
        for (int i = 1; i < length; ++i)
            vsa += "texform t" + std::to_string(i) + ": .repeat = vec2(2 2); .uvCoord |= t" +
                   std::to_string(i - 1) + ".outUV;\n";
        return vsa + "bumpMap b: .map |= t" + std::to_string(length - 1) + ".outU;";
    };
    make(chainOf(10));
    EXPECT_EQ(record("b").uvScale, math::Vec2(1024, 1024));
    fresh();
    make(chainOf(100));
    EXPECT_EQ(record("b").uvScale, math::Vec2(1, 1));
    EXPECT_EQ(record("b").texelSize, math::Vec2(kTexel, kTexel));
}

// With a connected map the other outputs are a grey texture of the height.
TEST_F(BumpMap, OtherOutputsAreAGreyTextureOfTheConnectedHeight) {
    make("scalarOp level: .valueA = 0.3;\nbumpMap b: .map |= level.outValue;");
    expectNear(evaluated<math::Rgba>("b", "outColor"), math::Rgba(0.3, 0.3, 0.3, 0.3), 1e-12);
    expectNear(evaluated<math::Rgba>("b", "outColorInv"), math::Rgba(0.7, 0.7, 0.7, 0.7), 1e-12);
    EXPECT_NEAR(evaluated<double>("b", "outAlphaInv"), 0.7, 1e-12);
    EXPECT_NEAR(evaluated<double>("b", "outMax"), 0.3, 1e-12);
}

// The node's own image, 256 by 2 texels of h(u) = 0.5 + 0.25 sin(2 pi u), read bilinearly: the
// bump vector over 0.5 is the normal of the surface z = c h(u) with c = 2 x 10 s^3 / 256, the
// difference one texel apart being the slope half a texel on. The finite difference of the
// interpolated sine departs from the slope there by (2 pi / 256)^2 / 8 of it, below 1e-4 of the
// normal: 2e-4 bounds it with room for the float coordinates.
TEST_F(BumpMap, SineHeightFieldMatchesTheAnalyticSurfaceNormal) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "sine.exr";
    const double width = 256.0, strength = 1.0;
    const double scale = 2.0 * 10.0 * strength * strength * strength / width;
    const float us[] = {0.1f, 0.3f, 0.55f, 0.8f};
    std::string arguments = path + " 256 0.25 " + std::to_string(scale);
    for (float u : us) arguments += " " + std::to_string(double(u) + 0.5 / width);
    std::istringstream expected(commandOutput(
        "/usr/bin/python3 " VESSA_TEXTURES_TESTDATA "/bump_sine_oracle.py " + arguments));
    make("bumpMap b: .interpolation = \"bilinear\"; .strength = 1;");
    Node bump = node("b");
    ASSERT_TRUE(bump.setPath(String(path.c_str())));
    ASSERT_TRUE(bump.nodePrep());
    EXPECT_EQ(record("b").texelSize, math::Vec2(1.0 / 256.0, 0.5));
    for (float u : us) {
        math::Vec3 oracle;
        ASSERT_TRUE(expected >> oracle.x >> oracle.y >> oracle.z) << u;
        math::Vec3 n = normalAt("b", math::Vec2f(u, 0.25f));
        n = n * (1.0 / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z));
        expectNear(n, oracle, 2e-4, "u " + std::to_string(u));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
