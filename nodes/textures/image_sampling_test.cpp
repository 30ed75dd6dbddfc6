#include "nodes/textures/image_sampling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

using vessa_sdk::testing::commandOutput;

// A 4 by 3 RGBA image whose every sample differs, so that a lookup reading the wrong texel,
// channel or neighbour shows.
constexpr int kWidth = 4, kHeight = 3, kChannels = 4;
std::vector<float> samples() {
    std::vector<float> values;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < kChannels; ++c)
                values.push_back(float(0.05 * x + 0.3 * y + 0.011 * c + 0.07 * (x * y % 3)));
    return values;
}

// The oracle's lookups of the image at the positions, one texel per position.
std::vector<Texel> oracle(const std::string& script, const std::string& arguments,
                          const std::vector<std::pair<float, float>>& positions) {
    qm::testing::TempFolder folder;
    const std::string raw = folder / "image.raw";
    vessa_sdk::testing::writeElements(raw, samples());
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    std::ostringstream command;
    command << "/usr/bin/python3 '" << (root ? root : ".") << "/nodes/testdata/textures/" << script
            << "' " << raw << ' ' << kWidth << ' ' << kHeight << ' ' << kChannels << ' '
            << arguments;
    for (const auto& [x, y] : positions) command << ' ' << x << ' ' << y;
    std::istringstream in(commandOutput(command.str()));
    std::vector<Texel> texels;
    Texel t;
    while (in >> t.r >> t.g >> t.b >> t.a) texels.push_back(t);
    return texels;
}

void expectNear(const Texel& got, const Texel& expected, double tolerance) {
    EXPECT_NEAR(got.r, expected.r, tolerance);
    EXPECT_NEAR(got.g, expected.g, tolerance);
    EXPECT_NEAR(got.b, expected.b, tolerance);
    EXPECT_NEAR(got.a, expected.a, tolerance);
}

// Positions inside the image: texel centres, edges of the first and last rows and columns (where
// the clamped rows and the wrapped columns show) and points between.
const std::vector<std::pair<float, float>> kPositions = {
    {0.5f, 0.5f}, {1.25f, 0.2f},  {0.1f, 0.1f}, {3.9f, 0.3f}, {0.3f, 2.8f},
    {2.5f, 1.7f}, {3.99f, 2.99f}, {1.6f, 1.4f}, {0.0f, 0.0f}, {2.0f, 1.0f},
};

TEST(ImageSampling, LookupsMatchNumpyAndScipy) {
    const std::vector<float> values = samples();
    const TexelGrid grid{values.data(), kWidth, kHeight, kChannels};
    const struct {
        const char* lookup;
        Texel (*sample)(const TexelGrid&, float, float);
    } lookups[] = {
        {"closest", closestTexel},
        {"bilinear", bilinearClampedRows},
        {"periodic", bilinearWrapped},
        {"bspline", bSplineWrapped},
    };
    for (const auto& row : lookups) {
        SCOPED_TRACE(row.lookup);
        const std::vector<Texel> expected = oracle("texel_sampling.py", row.lookup, kPositions);
        ASSERT_EQ(expected.size(), kPositions.size());
        for (size_t i = 0; i < kPositions.size(); ++i) {
            SCOPED_TRACE(::testing::Message()
                         << kPositions[i].first << ", " << kPositions[i].second);
            expectNear(row.sample(grid, kPositions[i].first, kPositions[i].second), expected[i],
                       1e-6);
        }
    }
}

// The image library's own bilinear lookup with periodic wrap, which the fallback stands in for,
// also at the far edges and outside the image.
TEST(ImageSampling, PeriodicBilinearEqualsTheImageLibrarysInterpolation) {
    const std::vector<float> values = samples();
    const TexelGrid grid{values.data(), kWidth, kHeight, kChannels};
    std::vector<std::pair<float, float>> positions = kPositions;
    positions.insert(positions.end(), {{4.0f, 3.0f}, {-0.7f, 1.2f}, {5.3f, -2.6f}});
    const std::vector<Texel> expected = oracle("oiio_interppixel.py", "", positions);
    ASSERT_EQ(expected.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        expectNear(bilinearWrapped(grid, positions[i].first, positions[i].second), expected[i],
                   1e-6);
}

// Near the left edge the B-spline reads the last columns, and near the top the bilinear filter
// repeats the first row: on a grey image these give the grey itself only when every weight is
// there (the weights sum to 1); the edges are then told apart by one bright texel.
TEST(ImageSampling, EdgesWrapOrClampAsEachFilterSays) {
    std::vector<float> grey(kWidth * kHeight, 0.5f);
    const TexelGrid plain{grey.data(), kWidth, kHeight, 1};
    EXPECT_FLOAT_EQ(bSplineWrapped(plain, 0.1f, 0.1f).r, 0.5f);
    EXPECT_FLOAT_EQ(bilinearClampedRows(plain, 0.1f, 0.1f).g, 0.5f);
    // The last column's texel of the first row: the B-spline and the bilinear filter near u = 0
    // see it through the wrap; the bilinear filter near v = 0 does not look above the first row.
    grey[kWidth - 1] = 1.5f;
    EXPECT_GT(bSplineWrapped(plain, 0.2f, 1.5f).r, 0.5f);
    EXPECT_GT(bilinearClampedRows(plain, 0.2f, 0.5f).r, 0.5f);
    grey[kWidth - 1] = 0.5f;
    grey[(kHeight - 1) * kWidth + 1] = 1.5f;
    EXPECT_FLOAT_EQ(bilinearClampedRows(plain, 1.5f, 0.1f).r, 0.5f);
    EXPECT_GT(bSplineWrapped(plain, 1.5f, 0.1f).r, 0.5f);
}

// The grids of the two image kinds: one channel is grey with alpha 1, and a buffer shorter than
// its size says is no grid at all.
TEST(ImageSampling, GridsReadOnlyWhatTheImageHolds) {
    vessa::ImageTexture image;
    ASSERT_TRUE(image.allocate(math::Vec2u(2, 1), vessa::ImageTextureFormat::Float));
    image.floats()[0] = 0.25f;
    image.floats()[1] = 0.75f;
    const TexelGrid grid = gridOf(&image);
    ASSERT_FALSE(grid.empty());
    const Texel second = closestTexel(grid, 1.5f, 0.5f);
    EXPECT_EQ(second.r, 0.75f);
    EXPECT_EQ(second.b, 0.75f);
    EXPECT_EQ(second.a, 1.0f);
    vessa::ImageTexture bytes;
    ASSERT_TRUE(bytes.allocate(math::Vec2u(2, 1), vessa::ImageTextureFormat::Rgb8));
    EXPECT_TRUE(gridOf(&bytes).empty());
    EXPECT_TRUE(gridOf(static_cast<const vessa::ImageTexture*>(nullptr)).empty());

    impl::ImagePixels pixels;
    pixels.width = 2, pixels.height = 2, pixels.channels = 2, pixels.type = impl::PixelType::Float;
    pixels.bytes.resize(2 * 2 * 2 * sizeof(float) - 1);
    EXPECT_TRUE(gridOf(pixels).empty());
    pixels.bytes.resize(2 * 2 * 2 * sizeof(float));
    reinterpret_cast<float*>(pixels.bytes.data())[1] = 0.5f;
    const Texel two = closestTexelOrBlack(gridOf(pixels), 0.5f, 0.5f);
    EXPECT_EQ(two.g, 0.5f);
    EXPECT_EQ(two.b, 0.5f);
    const Texel outside = closestTexelOrBlack(gridOf(pixels), 2.0f, 0.5f);
    EXPECT_EQ(outside.r, 0.0f);
    EXPECT_EQ(outside.a, 1.0f);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
