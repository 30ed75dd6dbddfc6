// displacementMap nodes as a host sees them: the displacement along the shading normal in the
// absolute and relative modes, the texels and heights that move nothing, the colour outputs of a
// connected map.
#include <gtest/gtest.h>

#include <string>

#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

class DisplacementMap : public TextureScene {
protected:
    // One map "d" over the texel (0.25, 0.9, 0.9) of a vectorOp (or `texel`), with `inputs`.
    void make(const std::string& inputs, const char* texel = "vec3(0.25 0.9 0.9)") {
        fresh();
        read(("vectorOp texel: .valueA = " + std::string(texel) + ";\n" +
              "displacementMap d: .map |= texel.outVec3; " + inputs)
                 .c_str());
        node("d").input("tangentFrame") = math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
        ASSERT_TRUE(node("d").nodePrep());
    }
    // outDisplacement at a point of an object whose box measures 2 by 4 by 6; outNormal is the
    // same vector.
    math::Vec3 displacement() {
        ShadingPoint point(math::Vec2f(0.3f, 0.6f));
        point.ctx.setBbox(math::Aabb(math::Vec3(-1, 0, 1), math::Vec3(1, 4, 7)));
        const math::Vec3 moved = evaluated<math::Vec3>("d", "outDisplacement", &point.ctx);
        EXPECT_EQ(evaluated<math::Vec3>("d", "outNormal", &point.ctx), moved);
        return moved;
    }
};

// Only the red channel is the height: k = red + offset, times the height, along N; relative
// mode scales by a tenth of the box's mean extent, (2 + 4 + 6) / 30 = 0.4.
TEST_F(DisplacementMap, RedChannelMovesAlongTheNormal) {
    const struct {
        const char* inputs;
        double z;
    } rows[] = {
        {".height = 2;", 0.5},
        {".height = 2; .offset = -0.25;", 0.0},
        {".height = 2; .mode = \"relative\";", 0.2},
        {".height = 2; .mode = \"Absolute\";", 0.5},
        {".height = 2; .mode = \"sideways\";", 0.2},
        {".height = -1; .offset = 0.25;", -0.5},
    };
    for (const auto& row : rows) {
        make(row.inputs);
        const math::Vec3 moved = displacement();
        EXPECT_EQ(moved.x, 0.0) << row.inputs;
        EXPECT_EQ(moved.y, 0.0) << row.inputs;
        EXPECT_NEAR(moved.z, row.z, 1e-12) << row.inputs;
    }
}

// A black texel or a zero height moves nothing, and neither reads the offset or the frame (NaN
// here, which any use would spread).
TEST_F(DisplacementMap, BlackTexelsAndZeroHeightsMoveNothing) {
    const struct {
        const char* texel;
        const char* height;
    } rows[] = {{"vec3(0 0 0)", "2"}, {"vec3(0.25 0.9 0.9)", "0"}};
    for (const auto& row : rows) {
        make(std::string(".height = ") + row.height + ";", row.texel);
        node("d").input("offset") = kNaN;
        node("d").input("tangentFrame") = math::Mat3(kNaN, 0, 0, 0, kNaN, 0, 0, 0, kNaN);
        ASSERT_TRUE(node("d").nodePrep());
        EXPECT_EQ(displacement(), math::Vec3(0, 0, 0)) << row.texel << " " << row.height;
    }
    // Without a map or an image nothing moves, whatever the border colour says.
    fresh();
    read("displacementMap d: .height = 2;");
    ASSERT_TRUE(node("d").nodePrep());
    EXPECT_EQ(displacement(), math::Vec3(0, 0, 0));
}

TEST_F(DisplacementMap, OtherOutputsAreAColourTextureOfTheConnectedVector) {
    make("", "vec3(0.2 0.4 0.6)");
    expectNear(evaluated<math::Rgba>("d", "outColor"), math::Rgba(0.2, 0.4, 0.6, 1.0), 1e-12);
    EXPECT_NEAR(evaluated<double>("d", "outAverageInv"), 0.6, 1e-12);
}

class ThicknessMap : public TextureScene {};

// Values typed in are micrometres, the result millimetres; a connected map is a factor. The
// bounds may come in either order.
TEST_F(ThicknessMap, InterpolatesBetweenTheBoundsInMillimetres) {
    const struct {
        const char* inputs;
        double thickness;
    } rows[] = {
        {".min = 0;", 0.0},
        {".map = 500;", 0.5},
        {".map = 500; .min = 1000; .max = 0;", 0.5},
        {".map = 250; .min = 100; .max = 500;", 0.1 + 0.4 * 0.25},
        {".map |= factor.outValue;", 0.5},
        {".map |= factor.outValue; .min = 1000; .max = 0;", 0.5},
    };
    for (const auto& row : rows) {
        fresh();
        read((std::string("scalarOp factor: .valueA = 0.5;\nthicknessMap t: ") + row.inputs)
                 .c_str());
        EXPECT_NEAR(evaluated<double>("t", "outThickness"), row.thickness, 1e-12) << row.inputs;
    }
    math::Rgba colour;
    EXPECT_FALSE(evaluate("t", "outColor", nullptr, colour));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
