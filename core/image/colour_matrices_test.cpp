// The colour-space functions of the tone mappers: the Rec.709 space against the published
// matrix, the degenerate inputs and their texts, and the clip into the unit cube.
#include "core/image/colour_matrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm::vessa {
namespace {

void expectNear(const float3& actual, const float3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// IEC 61966-2-1's RGB-to-XYZ matrix of the sRGB (Rec.709, D65) primaries, to four places.
TEST(ColourMatrices, Rec709AndD65GiveThePublishedMatrix) {
    constexpr float kIec[9] = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f,
                               0.0722f, 0.0193f, 0.1192f, 0.9505f};
    RgbColorSpace space;
    String error;
    ASSERT_TRUE(makeRgbColorSpace(space, {0.64f, 0.33f}, {0.3f, 0.6f}, {0.15f, 0.06f},
                                  {0.3127f, 0.329f}, error))
        << error.buf();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(space.rgbToXyz.m[i], kIec[i], 1e-4f) << i;
    const ColourMatrix product = space.rgbToXyz * space.xyzToRgb;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], i % 4 == 0 ? 1 : 0, 1e-6f) << i;
    // White RGB is the white at Y = 1.
    expectNear(mul3x3(space.rgbToXyz, float3(1, 1, 1)),
               float3(0.3127f / 0.329f, 1, (1 - 0.3127f - 0.329f) / 0.329f), 1e-5f);
}

TEST(ColourMatrices, DegenerateInputIsAFalseResultWithItsText) {
    const struct {
        const char* what;
        float2 red, green, blue, white;
    } spaces[] = {
        {"primaries on one line", {0.1f, 0.1f}, {0.3f, 0.3f}, {0.5f, 0.5f}, {0.3127f, 0.329f}},
        {"two primaries equal", {0.64f, 0.33f}, {0.64f, 0.33f}, {0.15f, 0.06f}, {0.3127f, 0.329f}},
        {"white at y = 0", {0.64f, 0.33f}, {0.3f, 0.6f}, {0.15f, 0.06f}, {0.3127f, 0}},
        {"not a number", {std::nanf(""), 0.33f}, {0.3f, 0.6f}, {0.15f, 0.06f}, {0.3127f, 0.329f}},
    };
    for (const auto& s : spaces) {
        SCOPED_TRACE(s.what);
        RgbColorSpace space;
        String error;
        EXPECT_FALSE(makeRgbColorSpace(space, s.red, s.green, s.blue, s.white, error));
        EXPECT_EQ(error, "Color space is close to degenerate.");
    }

    ColourMatrix adapted;
    String error;
    EXPECT_FALSE(adaptToWhite(adapted, ColourMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1), {0.3f, 0}, error));
    EXPECT_EQ(error, "Chroma cannot be converted.");

    ColourMatrix inverse;
    error = String();
    EXPECT_FALSE(inverse3x3(inverse, ColourMatrix(1, 2, 3, 2, 4, 6, 0, 1, 0), error));
    EXPECT_EQ(error, "Matrix determinant is zero.");
}

TEST(ColourMatrices, AdaptToWhiteDividesEachRowByItsWhiteResponse) {
    const ColourMatrix cone(1, 0, 0, 0, 2, 0, 1, 1, 1);
    ColourMatrix adapted;
    String error;
    ASSERT_TRUE(adaptToWhite(adapted, cone, {0.25f, 0.5f}, error));
    // The white at Y = 1 is (0.5, 1, 0.5): responses 0.5, 2 and 2.
    const ColourMatrix expected(2, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0.5f);
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(adapted.m[i], expected.m[i]) << i;
}

TEST(ColourMatrices, InverseOfAGeneralMatrix) {
    const ColourMatrix m(2, -1, 0.5f, 0.25f, 3, -2, 1, 0.5f, 4);
    ColourMatrix inverse;
    String error;
    ASSERT_TRUE(inverse3x3(inverse, m, error));
    const ColourMatrix product = m * inverse;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], i % 4 == 0 ? 1 : 0, 1e-6f) << i;
}

// Colours inside the cube stay; others move towards the grey until they meet the face they
// move towards, keeping their direction from the grey.
TEST(ColourMatrices, ClipToUnitCube) {
    const struct {
        const char* what;
        float3 grey, rgb, expected;
    } rows[] = {
        {"inside", {0.5f, 0.5f, 0.5f}, {0.2f, 0.9f, 0.4f}, {0.2f, 0.9f, 0.4f}},
        {"above 1", {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f}},
        {"two faces, the nearer one", {0.5f, 0.5f, 0.5f}, {1.5f, 2.5f, 0.5f}, {0.75f, 1, 0.5f}},
        {"below 0", {0.4f, 0.4f, 0.4f}, {-0.4f, 0.8f, 0.4f}, {0, 0.6f, 0.4f}},
        {"grey clamped first", {-1, 2, std::nanf("")}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
        // A grey on a face moving into the cube is not stopped at that face.
        {"black grey moving inwards", {0, 0, 0}, {0.3f, 0.2f, 0.1f}, {0.3f, 0.2f, 0.1f}},
        {"white grey moving inwards", {1, 1, 1}, {0.3f, 0.2f, 0.1f}, {0.3f, 0.2f, 0.1f}},
        {"black grey moving out", {0, 0, 0}, {-0.3f, 0.2f, 0.1f}, {0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expectNear(clipToUnitCube(row.grey, row.rgb), row.expected, 1e-6f);
    }
}

}  // namespace
}  // namespace qm::vessa
