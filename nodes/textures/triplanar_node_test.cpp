// triplanar nodes read from scene text and evaluated at shading points of chosen normals.
#include <gtest/gtest.h>

#include <cmath>

#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/texture_coords.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using Triplanar = TextureScene;

const math::Rgba kX(0.2122, 0.0452, 0.0452, 1);
const math::Rgba kY(0.0452, 0.2122, 0.0452, 1);
const math::Rgba kZ(0.0452, 0.0452, 0.2122, 1);

// A shading point at `position` whose normal is `normal`.
struct Facing : ShadingPoint {
    Facing(const math::Vec3d& normal, const math::Pos3& position = math::Pos3(0.3, 0.6, 0.2)) {
        ctx.setTangentFrame(math::Mat3d(1, 0, 0, 0, 1, 0, normal.x, normal.y, normal.z));
        ctx.setLocalPosition(position);
    }
};

math::Rgba scaled(const math::Rgba& c, double s) {
    return math::Rgba(c.r * s, c.g * s, c.b * s, c.a * s);
}

// Without connections the planes show the three default colours: blend 0 gives the dominant
// one exactly, blend 1 the normal-weighted sum, and the caller's UV sets come back.
TEST_F(Triplanar, BlendMixesTheDominantPlaneWithTheWeightedSum) {
    read(
        "triplanar sharp: .projection = \"cubic\";\n"
        "triplanar soft: .projection = \"cubic\"; .blend = 1;");
    const double half = std::sqrt(0.5);
    const struct {
        math::Vec3d normal;
        const char* node;
        math::Rgba expected;
    } cases[] = {
        {{0, 0, 1}, "sharp", kZ},
        {{-1, 0, 0}, "sharp", kX},
        {{0, 0.8, 0.6}, "sharp", kY},
        {{1, 0, 0}, "soft", kX},
        {{half, half, 0},
         "soft",
         scaled(math::Rgba(kX.r + kY.r, kX.g + kY.g, kX.b + kY.b, 2), 0.7071067811865476)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.node << " " << c.normal.x << " " << c.normal.y);
        Facing point(c.normal);
        const math::Rgba colour = evaluated<math::Rgba>(c.node, "outColor", &point.ctx);
        if (std::string(c.node) == "sharp")
            EXPECT_EQ(colour, c.expected);
        else
            expectNear(colour, c.expected, 1e-12);
        EXPECT_EQ(point.ctx.uvs(), point.uvs.data());
    }
}

// Only xAxis connected: every plane shows that texture at its own plane coordinate. A connected
// yAxis (the inverted colour) keeps the y plane; the unconnected z plane still shows the xAxis
// texture.
TEST_F(Triplanar, ConnectedXAxisServesTheUnconnectedPlanes) {
    read(
        "texture across;\n"

        "triplanar onlyX: .projection = \"cubic\"; .xAxis |= across.outColor;\n"
        "triplanar xAndY: .projection = \"cubic\"; .xAxis |= across.outColor; "
        ".yAxis |= across.outColorInv;");
    const auto& record = *static_cast<const nodes::TriplanarInfo*>(node("onlyX").data());
    const struct {
        math::Vec3d normal;
        int axis;
    } facings[] = {{{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{0, 0, -1}, 2}};
    for (const auto& facing : facings) {
        SCOPED_TRACE(facing.axis);
        Facing point(facing.normal);
        impl::TextureCoords coords;
        impl::textureCoords(coords, &point.ctx, record);
        const math::Vec2d& plane =
            facing.axis == 0 ? coords.xPair : (facing.axis == 1 ? coords.yPair : coords.zPair);
        // The base texture's colour of the plane's coordinate, wrapped as it reads it.
        const math::Rgba planeColour(float(plane.x) - std::floor(float(plane.x)),
                                     float(plane.y) - std::floor(float(plane.y)), 0, 1);
        expectNear(evaluated<math::Rgba>("onlyX", "outColor", &point.ctx), planeColour, 1e-6);
        const math::Rgba inverted(1 - planeColour.r, 1 - planeColour.g, 1, 0);
        expectNear(evaluated<math::Rgba>("xAndY", "outColor", &point.ctx),
                   facing.axis == 1 ? inverted : planeColour, 1e-6);
    }
}

// The screen projections have no normal: no plane is weighted and the z plane is dominant.
TEST_F(Triplanar, ScreenProjectionsWeighNoPlane) {
    read(
        "triplanar sharp: .projection = \"screen\";\n"
        "triplanar soft: .projection = \"screenFit\"; .blend = 1;");
    Facing point({1, 0, 0});
    EXPECT_EQ(evaluated<math::Rgba>("sharp", "outColor", &point.ctx), kZ);
    EXPECT_EQ(evaluated<math::Rgba>("soft", "outColor", &point.ctx), math::Rgba(0, 0, 0, 0));
    EXPECT_EQ(evaluated<double>("sharp", "outAlphaInv", &point.ctx), 0.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
