// bitmapTexture nodes as a host makes them: pixels handed over in buffers, read texel by texel.
#include <gtest/gtest.h>

#include <vector>

#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

class BitmapTexture : public TextureScene {
protected:
    // A node of `width` by `height` texels over the border colour `border`, reading its stored
    // coordinate (no context gives UV sets here).
    Node bitmap(uint64 width, uint64 height, const math::Rgba& border) {
        Node node = m_scene.createNode("bitmapTexture", "bitmap");
        node.input("xRes") = width;
        node.input("yRes") = height;
        node.input("borderColor") = border;
        return node;
    }
    template <class Element>
    static void give(Node node, const char* input, std::vector<Element>& texels, DataType type) {
        node.input(input) = BufRef{texels.data(), type, texels.size()};
    }
    math::Rgba at(Node node, math::Vec2 uv, const char* output = "outColor") {
        node.input("uvCoord") = uv;
        math::Rgba value;
        EXPECT_TRUE(node.output(output).impl()->asRgba(value, nullptr)) << output;
        return value;
    }
    double realAt(Node node, math::Vec2 uv, const char* output) {
        node.input("uvCoord") = uv;
        double value = -1;
        EXPECT_TRUE(node.output(output).impl()->asReal(value, nullptr)) << output;
        return value;
    }
};

// A half-transparent red texel over blue: 128/255 of the red and the rest of the border.
TEST_F(BitmapTexture, TransparentTexelsLieOverTheBorderColour) {
    Node node = bitmap(1, 1, math::Rgba(0, 0, 1, 1));
    std::vector<math::Rgba8> texels = {{255, 0, 0, 128}};
    give(node, "ldrRgba", texels, DataType::Rgba8);
    ASSERT_TRUE(node.nodePrep());
    const math::Rgba colour = at(node, {0.5, 0.5});
    const double a = 128 * 0.003921569;
    EXPECT_NEAR(colour.r, a, 1e-6);
    EXPECT_NEAR(colour.r, 0.502, 1e-3);
    EXPECT_NEAR(colour.b, 1 - a, 1e-6);
    EXPECT_NEAR(colour.a, a, 1e-6);
    EXPECT_NEAR(realAt(node, {0.5, 0.5}, "outAlpha"), a, 1e-6);
    // Outside, an unconnected border colour gives alpha 0 though its own alpha is 1.
    EXPECT_EQ(at(node, {1.5, 0.5}), math::Rgba(0, 0, 1, 1));
    EXPECT_EQ(realAt(node, {1.5, 0.5}, "outAlpha"), 0.0);
    EXPECT_EQ(realAt(node, {0.5, -0.1}, "outAlphaInv"), 1.0);
}

// Float texels are preferred over 8-bit ones; u = 1 and v = 1 read the last column and row, not
// the next row's first texel or a texel past the buffer.
TEST_F(BitmapTexture, FloatTexelsAreReadAndTheEdgesStayInTheirRow) {
    Node node = bitmap(2, 2, math::Rgba(0, 0, 0, 1));
    std::vector<math::Vec4f> hdr = {
        {0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0.7f, 0.8f, 0.9f, 1}, {1.5f, 2.5f, 3.5f, 1}};
    std::vector<math::Rgb8> ldr(4, math::Rgb8{255, 255, 255});
    give(node, "hdrRgba", hdr, DataType::Vec4f);
    give(node, "ldrRgb", ldr, DataType::Rgb8);
    ASSERT_TRUE(node.nodePrep());
    const struct {
        math::Vec2 uv;
        int texel;
    } cases[] = {
        {{0.25, 0.25}, 0}, {{1.0, 0.25}, 1}, {{0.25, 1.0}, 2}, {{1.0, 1.0}, 3}, {{0.75, 0.75}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.uv.x << ", " << c.uv.y);
        const math::Vec4f& texel = hdr[c.texel];
        const math::Rgba colour = at(node, c.uv);
        EXPECT_FLOAT_EQ(float(colour.r), texel.x);
        EXPECT_FLOAT_EQ(float(colour.b), texel.z);
    }
    // Unclamped: the bright texel's values pass as they are.
    EXPECT_FLOAT_EQ(float(realAt(node, {0.9, 0.9}, "outMax")), 3.5f);
    math::Vec2 size;
    EXPECT_TRUE(node.output("outRes").impl()->asVec2(size, nullptr));
    EXPECT_EQ(size, math::Vec2(2, 2));
}

// A buffer shorter than width times height: the texels it lacks give the border colour, and
// nothing is read past its end (the address sanitizer leg sees every byte).
TEST_F(BitmapTexture, TexelsBeyondAShortBufferGiveTheBorderColour) {
    const math::Rgba border(0.25, 0.5, 0.75, 1);
    const struct {
        uint64 width;
        uint64 height;
        math::Vec2 uv;
        bool inside;
    } cases[] = {
        {2, 2, {0.25, 0.25}, true}, {2, 2, {0.75, 0.25}, true},
        {2, 2, {0.25, 0.75}, true}, {2, 2, {0.75, 0.75}, false},
        {4, 4, {1.0, 1.0}, false},  {0, 3, {0.5, 0.5}, false},
        {3, 0, {0.5, 0.5}, false},  {uint64(1) << 40, 1, {0.5, 0.5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        fresh();
        Node node = bitmap(c.width, c.height, border);
        std::vector<math::Rgb8> texels(3, math::Rgb8{255, 0, 255});
        give(node, "ldrRgb", texels, DataType::Rgb8);
        ASSERT_TRUE(node.nodePrep());
        const math::Rgba colour = at(node, c.uv);
        const math::Rgba expected = c.inside ? math::Rgba(1, 0, 1, 1) : border;
        EXPECT_NEAR(colour.r, expected.r, 1e-6);
        EXPECT_NEAR(colour.g, expected.g, 1e-6);
        EXPECT_NEAR(colour.b, expected.b, 1e-6);
        EXPECT_EQ(colour.a, expected.a);
    }
    // No buffer at all: the border colour everywhere.
    fresh();
    Node empty = bitmap(2, 2, border);
    ASSERT_TRUE(empty.nodePrep());
    EXPECT_EQ(at(empty, {0.5, 0.5}), border);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
