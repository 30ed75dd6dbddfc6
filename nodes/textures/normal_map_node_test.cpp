// normalMap nodes as a host sees them: texels from a connected vector (so each row of the decode
// table names its texel), the channel conventions, the strength, the texels that leave the
// normal alone, mirrored instances, the turn of the texture coordinates measured at Prep, and the
// face frames of projected mappings.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

constexpr double kHalfSqrt2 = 0.7071067811865476;

class NormalMap : public TextureScene {
protected:
    // One normal map "n" over the texel `texel` (through a vectorOp), its other inputs set by
    // `inputs`, in the frame `frame`; with `incoming`, its normal input is connected to it.
    Node make(const math::Vec3& texel, const std::string& inputs,
              const math::Mat3& frame = kIdentityFrame, const math::Vec3* incoming = nullptr) {
        fresh();
        const auto vec3 = [](const math::Vec3& v) {
            return "vec3(" + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
                   std::to_string(v.z) + ")";
        };
        std::string vsa = "vectorOp texel: .valueA = " + vec3(texel) + ";\n";
        if (incoming) vsa += "vectorOp incoming: .valueA = " + vec3(*incoming) + ";\n";
        vsa += "normalMap n: .map |= texel.outVec3; " + inputs;
        if (incoming) vsa += " .normal |= incoming.outVec3;";
        read(vsa.c_str());
        Node made = node("n");
        made.input("tangentFrame") = frame;
        EXPECT_TRUE(made.nodePrep());
        return made;
    }
    math::Vec3 normal(const math::Mat4& transform = math::Mat4::scale(1, 1, 1)) {
        ShadingPoint point(math::Vec2f(0.3f, 0.6f));
        point.ctx.setTransform(transform);
        return evaluated<math::Vec3>("n", "outNormal", &point.ctx);
    }
};

// The decode table in the identity frame: T = x, B = y, N_F = z.
TEST_F(NormalMap, TexelsDecodeIntoTheTangentFrame) {
    const math::Vec3 lean(0.0, 0.6, 0.8);
    const struct {
        const char* what;
        math::Vec3 texel;
        const char* inputs;
        bool connectedNormal;
        math::Vec3 expected;
    } rows[] = {
        {"flat", {0.5, 0.5, 1}, "", false, {0, 0, 1}},
        {"flat over a normal", {0.5, 0.5, 1}, "", true, {0, 0.6, 1.8}},
        {"red", {1, 0.5, 1}, "", false, {1, 0, 1}},
        {"green is up", {0.5, 1, 1}, "", false, {0, -1, 1}},
        {"green flipped", {0.5, 1, 1}, ".flipGreen = true;", false, {0, 1, 1}},
        {"red flipped", {1, 0.5, 1}, ".flipRed = true;", false, {-1, 0, 1}},
        {"strength 0", {1, 0.5, 1}, ".strength = 0;", false, {0, 0, 1}},
        {"strength 2", {1, 0.75, 0.75}, ".strength = 2;", false, {2, -1, 0.5}},
        {"full-range blue", {0.5, 0.5, 1}, ".fullRangeBlue = true;", false, {0, 0, 0.5}},
        // Texels that give no direction leave the incoming normal alone.
        {"black", {0, 0, 0}, "", false, {0, 0, 1}},
        {"black over a normal", {0, 0, 0}, "", true, {0, 0.6, 0.8}},
        {"no direction", {0.5, 0.5, 0.5}, "", true, {0, 0.6, 0.8}},
        {"none after strength", {1, 0.5, 0.5}, ".strength = 0;", false, {0, 0, 1}},
    };
    for (const auto& row : rows) {
        make(row.texel, row.inputs, kIdentityFrame, row.connectedNormal ? &lean : nullptr);
        expectNear(normal(), row.expected, 1e-9, row.what);
    }
}

// A frame that is not the identity: x' T + y' B + z' N_F through its inverse transpose.
TEST_F(NormalMap, AnOrthonormalFrameCarriesTheDecodedVector) {
    make(math::Vec3(1, 0.5, 1), "", math::Mat3(0, 1, 0, 0, 0, 1, 1, 0, 0));
    expectNear(normal(), math::Vec3(1, 1, 0), 1e-9, "T + N_F");
}

// A mirrored instance negates y (and the turn, zero here).
TEST_F(NormalMap, MirroredInstancesNegateTheBitangentPart) {
    make(math::Vec3(0.5, 1, 1), "");
    expectNear(normal(math::Mat4::scale(1, 1, -1)), math::Vec3(0, 1, 1), 1e-9, "mirrored");
    expectNear(normal(), math::Vec3(0, -1, 1), 1e-9, "plain");
}

// The map's source reads its coordinate through a texform that turns it by a quarter: moving
// along the surface's u moves the coordinate along +v, so the turn is -pi/2 and a decoded
// (1, 0, z) becomes (0, -1, z). The source is a file texture without an image, whose raw texel
// is its border colour.
TEST_F(NormalMap, TheTurnOfTheTextureCoordinatesIsUndone) {
    fresh();
    read(
        "texform turn: .rotate = -90;\n"
        "fileTexture source: .uvCoord |= turn.outUV; .borderColor = rgba(1 0.5 1 1);\n"
        "normalMap n: .map |= source.outVector;");
    node("n").input("tangentFrame") = kIdentityFrame;
    ASSERT_TRUE(node("n").nodePrep());
    const auto& record = *static_cast<const nodes::NormalMapInfo*>(node("n").data());
    EXPECT_NEAR(record.uvRotation, -std::numbers::pi / 2, 1e-6);
    expectNear(normal(), math::Vec3(0, -1, 1), 1e-9, "turned");
    // A mirrored instance turns the other way: (1, 0, 1) becomes (0, 1, 1).
    expectNear(normal(math::Mat4::scale(1, 1, -1)), math::Vec3(0, 1, 1), 1e-9, "mirrored");
}

// Projected mappings take the frame of the face the projection reads from.
TEST_F(NormalMap, ProjectedMappingsUseTheFaceFrame) {
    const struct {
        const char* what;
        math::Vec3 texel;
        math::Mat3 frame;
        math::Vec3 expected;
    } rows[] = {
        {"flat on +z", {0.5, 0.5, 1}, kIdentityFrame, {0, 0, 1}},
        {"red on +z", {1, 0.5, 1}, kIdentityFrame, {kHalfSqrt2, 0, kHalfSqrt2}},
        {"red on +x",
         {1, 0.5, 1},
         math::Mat3(0, 1, 0, 0, 0, 1, 1, 0, 0),
         {kHalfSqrt2, kHalfSqrt2, 0}},
        {"red on -z",
         {1, 0.5, 1},
         math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, -1),
         {-kHalfSqrt2, 0, -kHalfSqrt2}},
    };
    for (const auto& row : rows) {
        make(row.texel, ".projection = \"cubic\"; .space = \"world\";", row.frame);
        expectNear(normal(), row.expected, 1e-9, row.what);
    }
    // In object space the object's turn carries the face: a quarter turn about z takes the
    // surface's +y normal to the texture's +x face, and the face frame back.
    make(math::Vec3(0.5, 0.5, 1), ".projection = \"cubic\"; .space = \"object\";",
         math::Mat3(1, 0, 0, 0, 0, 1, 0, 1, 0));
    const math::Mat4 quarter(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    expectNear(normal(quarter), math::Vec3(0, 1, 0), 1e-9, "object space, flat");
}

// With a connected map the other outputs are a colour texture of the vector.
TEST_F(NormalMap, OtherOutputsAreAColourTextureOfTheConnectedVector) {
    make(math::Vec3(0.2, 0.4, 0.6), "");
    expectNear(evaluated<math::Rgba>("n", "outColor"), math::Rgba(0.2, 0.4, 0.6, 1.0), 1e-12);
    expectNear(evaluated<math::Rgba>("n", "outColorInv"), math::Rgba(0.8, 0.6, 0.4, 0.0), 1e-12);
    EXPECT_NEAR(evaluated<double>("n", "outAverage"), 0.4, 1e-12);
    EXPECT_NEAR(evaluated<double>("n", "outMin"), 0.2, 1e-12);
}

// The node's own 8-bit image gives its stored codes, never decoded from sRGB as a colour would be:
// the green 128 / 255 tilts the normal by 1 - 2 x 128 / 255 along B, where a decoded 0.216 would
// give 0.57.
TEST_F(NormalMap, OwnImageTexelsAreReadAsStored) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "normals.png";
    ASSERT_TRUE(runOiiotool("--pattern constant:color=1,0.50196,1 2x2 3 -d uint8 -o " + path));
    fresh();
    read("normalMap n;");
    ASSERT_TRUE(node("n").setPath(String(path.c_str())));
    node("n").input("tangentFrame") = kIdentityFrame;
    ASSERT_TRUE(node("n").nodePrep());
    expectNear(normal(), math::Vec3(1, 1 - 2 * 128.0 / 255.0, 1), 1e-6, "own image");
}

// Without a map or an image the normal is flat, whatever the border colour says.
TEST_F(NormalMap, WithoutAnImageTheNormalIsFlat) {
    fresh();
    read("normalMap n: .borderColor = rgba(1 0 1 1);");
    node("n").input("tangentFrame") = kIdentityFrame;
    ASSERT_TRUE(node("n").nodePrep());
    expectNear(normal(), math::Vec3(0, 0, 1), 1e-9, "no image");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
