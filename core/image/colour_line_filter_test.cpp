// The colour-line filter against a double-precision numpy rebuild of its definition
// (core/image/testdata/colour_line_filter_oracle.py), and through the sample image's production
// generation.
#include "core/image/colour_line_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "core/image/vsi.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/tonemap_test_support.h"

namespace qm::vessa {
namespace {

using float3 = math::Vec3f;

// Only the upper bound is applied: infinity becomes 1, while a negative value would pass through;
// the fills below yield none.
float3 limited(const float3& v) {
    return {std::min(v.x, 1.0f), std::min(v.y, 1.0f), std::min(v.z, 1.0f)};
}

// Sub-pixels of a soft diagonal edge from a dark to a bright colour past 1 (one colour line, so
// the filter has something to rebuild), with a little noise.
void fillEdge(ImageFloat3& image, std::mt19937& random) {
    std::normal_distribution<float> noise(0.0f, 0.02f);
    // The channels pass 1 at different points of the blend: red at t = 0.36 (0.9 / 2.5), green
    // near 0.51, blue near 0.90. In between, the clamped colours bend off the straight line that
    // the unclamped ones follow.
    const float3 dark(0.1f, 0.08f, 0.05f), bright(2.6f, 1.9f, 1.1f);
    for (uint32 y = 0; y < image.height; ++y)
        for (uint32 x = 0; x < image.width; ++x) {
            // A logistic step whose middle moves right by 0.6 per row: t is 0.5 at x = 5 in row 0
            // and at x = 8 in row 5.
            const float t = 1 / (1 + std::exp(-(float(x) - 0.6f * float(y) - 5.0f)));
            const float3 c = dark * (1 - t) + bright * t;
            // Braces evaluate left to right, so the noise draws go to x, y and z in a fixed order.
            // The floor at 0 matters on the dark side, where blue is 0.05 and the noise deviation
            // 0.02.
            image.at(x, y) = {std::max(0.0f, c.x + noise(random)),
                              std::max(0.0f, c.y + noise(random)),
                              std::max(0.0f, c.z + noise(random))};
        }
}

// Independent channels below 3 follow no common line; neighbours can lie further from the axis
// than the filter's distance limit and be skipped.
void fillRandom(ImageFloat3& image, std::mt19937& random) {
    std::uniform_real_distribution<float> value(0.0f, 3.0f);
    for (uint64 i = 0; i < image.elementCount(); ++i)
        image.data[i] = {value(random), value(random), value(random)};
}

TEST(ColourLineFilter, MatchesTheDefinitionInDoublePrecision) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "filtered.bin";
    qm::testing::BinaryWriter out(path);
    // One generator runs through all cases, so adding or reordering a case changes the data of
    // those after it.
    std::mt19937 random(1333);
    const math::Vec2u size(20, 16);
    struct Case {
        void (*fill)(ImageFloat3&, std::mt19937&);
        math::Vec2u begin, region;
    };
    // The last region, 3 x 3, has a single sub-pixel that is not border, at (1, 1).
    for (const Case& c : {Case{fillEdge, {0, 0}, {20, 16}}, Case{fillEdge, {1, 2}, {17, 12}},
                          Case{fillRandom, {3, 1}, {15, 14}}, Case{fillRandom, {0, 0}, {3, 3}}}) {
        ImageFloat3 unclamped, clamped, filtered;
        ASSERT_TRUE(unclamped.resize(size) && clamped.resize(size) && filtered.resize(size));
        c.fill(unclamped, random);
        for (uint64 i = 0; i < unclamped.elementCount(); ++i) {
            clamped.data[i] = limited(unclamped.data[i]);
            // A value that neither input holds, so a sub-pixel the filter did not write stays
            // recognisable in the record, which takes the whole image and not just the region.
            filtered.data[i] = {-7, -7, -7};
        }
        // Two calls of uneven row shares: any split gives the same sub-pixels.
        const uint32 split = c.region.y / 3;
        // Rows count from the region's top, not the image's: 16 rows split into 0 to 4 and 5 to
        // 15.
        colourLineFilterRows(unclamped, clamped, filtered, c.begin, c.region, 0, split);
        colourLineFilterRows(unclamped, clamped, filtered, c.begin, c.region, split, c.region.y);
        out.put(size.x).put(size.y).put(c.begin.x).put(c.begin.y).put(c.region.x).put(c.region.y);
        for (const ImageFloat3* image : {&unclamped, &clamped, &filtered})
            out.put(image->data, image->elementCount());
    }
    // The file has to be complete on disk before the script, which reads it by path, is started.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "colour_line_filter_oracle.py",
                                     "filtered " + path),
              0);
}

TEST(ColourLineFilter, KeepsFlatRegionsAndRebuildsAClampedEdge) {
    const math::Vec2u size(12, 10);
    ImageFloat3 unclamped, clamped, filtered;
    ASSERT_TRUE(unclamped.resize(size) && clamped.resize(size) && filtered.resize(size));
    // A flat region past 1 has no gradient: the clamped value stays.
    for (uint64 i = 0; i < unclamped.elementCount(); ++i) {
        unclamped.data[i] = {2.0f, 1.5f, 0.5f};
        clamped.data[i] = limited(unclamped.data[i]);
    }
    colourLineFilterRows(unclamped, clamped, filtered, {0, 0}, size, 0, size.y);
    for (uint64 i = 0; i < filtered.elementCount(); ++i) {
        // Exact equality holds because zero gradient energy makes the filter's weight 1 - exp(0) =
        // 0, leaving the clamped centre times 1.
        EXPECT_EQ(filtered.data[i].x, 1.0f);
        EXPECT_EQ(filtered.data[i].z, 0.5f);
    }
    // A non-finite sub-pixel keeps its clamped value, and so do its neighbours.
    unclamped.at(5, 5) = {INFINITY, 1.0f, 1.0f};
    std::mt19937 random(7);
    fillEdge(unclamped, random);
    // Still a finite float, but its square overflows, so the gradient energy of all nine
    // neighbourhoods containing it is infinite.
    unclamped.at(5, 5) = {3e38f, 3e38f, 3e38f};
    for (uint64 i = 0; i < unclamped.elementCount(); ++i)
        clamped.data[i] = limited(unclamped.data[i]);
    colourLineFilterRows(unclamped, clamped, filtered, {0, 0}, size, 0, size.y);
    // Without this flag, a filter that merely copied the clamped image would pass the finiteness
    // check.
    bool changed = false;
    for (uint64 i = 0; i < filtered.elementCount(); ++i) {
        const float3 f = filtered.data[i], c = clamped.data[i];
        ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) << i;
        changed |= f.x != c.x || f.y != c.y || f.z != c.z;
    }
    EXPECT_TRUE(changed) << "the edge's clamped sub-pixels were all kept";
}

TEST(ColourLineFilter, ProductionGenerationFiltersTheClampedSubPixels) {
    const testing::IdentityTonemapping tm;
    vsi::Vsi line, clamped;
    // Separate objects keep the first run's pixels and scratch images from being overwritten by
    // the second.
    for (vsi::Vsi* v : {&line, &clamped}) {
        v->startPool(3);
        ASSERT_TRUE(v->allocate({6, 5}, "", nullptr, nullptr, nullptr));
    }
    ImageFloat3 colour;
    ASSERT_TRUE(colour.resize({6, 5}));
    ImageFloat luminance;
    // Twice the colour image's width and height: four sub-pixels to a pixel.
    ASSERT_TRUE(luminance.create({12, 10}));
    // A uniform image: nothing to rebuild, so the filtered road gives the clamped road's pixels.
    for (uint64 i = 0; i < colour.elementCount(); ++i) colour.data[i] = {0.4f, 0.5f, 0.6f};
    luminance.fill(3.0f);
    line.generateImageFromPRO_CPU(false, tm, colour, luminance, {0, 0}, {6, 5}, 1.0f,
                                  vsi::EnumTonemappingMode::ColorLineFiltered, false);
    clamped.generateImageFromPRO_CPU(false, tm, colour, luminance, {0, 0}, {6, 5}, 1.0f,
                                     vsi::EnumTonemappingMode::Clamped, false);
    for (uint64 i = 0; i < colour.elementCount(); ++i) {
        EXPECT_FLOAT_EQ(line.pixelColor.data[i].x, clamped.pixelColor.data[i].x) << i;
        EXPECT_FLOAT_EQ(line.pixelColor.data[i].z, clamped.pixelColor.data[i].z) << i;
    }
    // The scratch blocks held the sub-pixels unclamped and clamped.
    EXPECT_GT(line.auxAlbedo.at(3, 3).x, 1.0f);
    // Clamping leaves a sub-pixel past 1 at exactly 1, so equality has to be allowed.
    EXPECT_LE(line.auxNormal.at(3, 3).x, 1.0f);
}

}  // namespace
}  // namespace qm::vessa
