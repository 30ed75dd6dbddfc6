// The grating filter as diffraction reads it: the line image behind "outBuffer" for each
// pattern, its grey and thickness, and the values from scene files that once looped, divided by
// zero or thickened the wrong way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corelib/pcg_rng.h"
#include "corelib/test_support.h"
#include "nodes/camera/grating_lines.h"
#include "sdk/api/vessa.h"
#include "sdk/values/eval_ctx.h"

QM_C_API bool gratingFilterEval(qm::vessa_sdk::EvalCtx* ctx, void* out);

namespace qm::vessa_sdk {
namespace {

using nodes::GratingImage;

bool dark(const math::Rgb8& texel) {
    return texel.r != 255;
}

class GratingFilter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
        m_node = m_scene.createNode("gratingFilter", "grating");
        ASSERT_TRUE(m_node);
    }
    // Sets the inputs, prepares the node and reads its buffer; the log goes to `log`.
    void prepare(const char* type, uint64 resolution, uint64 spacing, uint64 thickness = 1,
                 double opacity = 100, uint64 randomLines = 1000) {
        m_node.input("type") = type;
        m_node.input("resolution") = resolution;
        m_node.input("lineSpacing") = spacing;
        m_node.input("lineThickness") = thickness;
        m_node.input("opacity") = opacity;
        m_node.input("randomLines") = randomLines;
        log = qm::testing::consoleOutputOf([&] { EXPECT_TRUE(m_node.nodePrep()); });
        buffer = m_node.output("outBuffer").asBuffer();
        ASSERT_EQ(buffer.type, DataType::Rgb8);
        ASSERT_EQ(buffer.stride, 3u);
        side = uint32(std::sqrt(double(buffer.count)));
        ASSERT_EQ(uint64(side) * side, buffer.count);
    }
    const math::Rgb8& texel(uint32 x, uint32 y) const {
        return static_cast<const math::Rgb8*>(buffer.ptr)[uint64(y) * side + x];
    }
    uint32 darkInRow(uint32 y) const {
        uint32 count = 0;
        for (uint32 x = 0; x < side; ++x) count += dark(texel(x, y));
        return count;
    }

    Scene m_scene;
    Node m_node;
    BufRef buffer;
    uint32 side = 0;
    std::string log;
};

TEST_F(GratingFilter, StarAndParallelLinesEverySpacing) {
    const struct {
        const char* type;
        uint64 resolution, spacing;
        uint32 side, lastLine;
        bool vertical;
    } rows[] = {
        {"4star", 1024, 128, 1024, 896, true},
        // The star patterns round the side up to a whole number of spacings.
        {"4star", 1024, 1000, 2000, 1000, true},
        // "parallel" never rounds: the last line is the last multiple inside.
        {"parallel", 1000, 128, 1000, 896, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.resolution) + "/" +
                     std::to_string(row.spacing));
        prepare(row.type, row.resolution, row.spacing);
        ASSERT_EQ(side, row.side);
        for (uint32 y = 0; y < side; ++y) {
            const bool line = y % row.spacing == 0;
            const uint32 crossings =
                row.vertical ? (side + uint32(row.spacing) - 1) / uint32(row.spacing) : 0;
            ASSERT_EQ(darkInRow(y), line ? side : crossings) << y;
        }
        EXPECT_TRUE(dark(texel(side - 1, row.lastLine)));
        EXPECT_EQ(texel(0, 0), math::Rgb8(0, 0, 0));
        if (row.vertical) EXPECT_TRUE(dark(texel(row.lastLine, side - 1)));
    }
}

TEST_F(GratingFilter, GreyFollowsTheOpacity) {
    const struct {
        double opacity;
        unsigned char grey;
    } rows[] = {{100, 0}, {50, 127}, {0, 255}, {-20, 255}, {1e9, 0}};
    for (const auto& row : rows) {
        prepare("parallel", 64, 8, 1, row.opacity);
        EXPECT_EQ(texel(10, 8), math::Rgb8(row.grey, row.grey, row.grey)) << row.opacity;
        EXPECT_EQ(texel(10, 9), math::Rgb8(255, 255, 255)) << row.opacity;
    }
}

// Star diagonals run corner to corner: "6star" adds two families, "8star" four.
TEST_F(GratingFilter, StarDiagonals) {
    prepare("6star", 64, 16);
    EXPECT_TRUE(dark(texel(33, 33)));   // (0, 0) to (63, 63)
    EXPECT_TRUE(dark(texel(33, 49)));   // (0, 16) to (47, 63)
    EXPECT_FALSE(dark(texel(30, 33)));  // the anti-diagonal is "8star"'s
    prepare("8star", 64, 16);
    EXPECT_TRUE(dark(texel(30, 33)));  // (63, 0) to (0, 63)
    EXPECT_TRUE(dark(texel(5, 11)));   // (16, 0) to (0, 16)
}

TEST_F(GratingFilter, ThickLinesAreAboutAsWideAsAsked) {
    const struct {
        uint64 thickness;
        uint32 width;
    } rows[] = {{1, 1}, {4, 3}, {8, 7}, {16, 15}};
    for (const auto& row : rows) {
        prepare("parallel", 128, 64, row.thickness);
        uint32 width = 0;
        for (uint32 y = 40; y < 90; ++y) width += darkInRow(y) == side;
        EXPECT_EQ(width, row.width) << row.thickness;
    }
}

TEST_F(GratingFilter, RandomLinesKeepAwayFromTheBorderAndRepeat) {
    prepare("random", 256, 128, 1, 100, 1);
    // The first line's end points from the fixed generator, as the pattern draws them.
    PcgRng random;
    random.state = 0x6147d0b53255fcb7ULL;
    random.inc = 3;
    int64 ends[4];
    for (int64& end : ends) end = int64(double(random.uniformUInt()) * 0x1p-32 * (256 - 51) + 25);
    const auto grey = uint8(double(random.uniformUInt()) * 5.937181e-8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(ends[i], 25);
        EXPECT_LE(ends[i], 256 - 26);
    }
    EXPECT_EQ(texel(uint32(ends[0]), uint32(ends[1])), math::Rgb8(grey, grey, grey));
    EXPECT_EQ(texel(uint32(ends[2]), uint32(ends[3])), math::Rgb8(grey, grey, grey));
    // A line at most 10 thick leaves the outer 18 texels white.
    for (uint32 y = 0; y < side; ++y)
        for (uint32 x = 0; x < side; ++x)
            if (x < 18 || y < 18 || x >= side - 18 || y >= side - 18)
                ASSERT_FALSE(dark(texel(x, y))) << x << ", " << y;
    std::vector<math::Rgb8> before(static_cast<const math::Rgb8*>(buffer.ptr),
                                   static_cast<const math::Rgb8*>(buffer.ptr) + buffer.count);
    prepare("random", 256, 128, 1, 100, 1);
    for (uint64 i = 0; i < buffer.count; ++i)
        ASSERT_EQ(static_cast<const math::Rgb8*>(buffer.ptr)[i], before[i]) << i;
}

// Values from scene files: spacing 0 once looped forever, an unknown type keeps the image.
TEST_F(GratingFilter, BadValuesAreTakenInRange) {
    prepare("parallel", 64, 0);
    EXPECT_NE(log.find("line spacing of 0 is taken as 1"), std::string::npos) << log;
    for (uint32 y = 0; y < side; ++y) EXPECT_EQ(darkInRow(y), side) << y;
    prepare("4star", 64, 0);
    EXPECT_EQ(side, 64u);
    prepare("parallel", 64, 8);
    const void* drawn = buffer.ptr;
    prepare("hexagonal", 128, 8);
    EXPECT_NE(log.find("Invalid gratingFilter type: hexagonal"), std::string::npos) << log;
    EXPECT_EQ(buffer.ptr, drawn);
    EXPECT_EQ(side, 64u);
    EXPECT_EQ(nodes::gratingSide({nodes::GratingPattern::sixStar, 1000000000, 128}), 8192u);
    EXPECT_EQ(nodes::gratingSide({nodes::GratingPattern::fourStar, 8000, 3000}), 8192u);
    // Rounding up to the largest spacing once wrapped around to an empty image.
    EXPECT_EQ(nodes::gratingSide({nodes::GratingPattern::fourStar, 64, UINT64_MAX}), 8192u);
    EXPECT_EQ(nodes::gratingSide({nodes::GratingPattern::parallel, 64, UINT64_MAX}), 64u);
}

TEST_F(GratingFilter, EvalAnswersOnlyItsBuffer) {
    prepare("parallel", 64, 8);
    Node other = m_scene.createNode("gratingFilter", "other");
    EvalCtx ctx;
    BufRef out;
    ctx.setOutput(m_node.output("outBuffer").impl());
    EXPECT_TRUE(gratingFilterEval(&ctx, &out));
    EXPECT_EQ(out.count, 64u * 64u);
    EXPECT_FALSE(gratingFilterEval(&ctx, nullptr));
    // Another node's output asked of this node's record.
    ctx.setOutput(other.output("outBuffer").impl());
    ctx.setData(m_node.data());
    EXPECT_FALSE(gratingFilterEval(&ctx, &out));
    EXPECT_FALSE(gratingFilterEval(nullptr, &out));
}

// Lines drawn alone: a steep line of negative slope thickens across x, one texel per copy in
// each row; a point is not thickened; no thickness draws without end.
TEST(GratingLines, ThickeningAcrossTheMinorAxis) {
    GratingImage image;
    ASSERT_TRUE(image.resize({64, 64}));
    const auto clear = [&] {
        for (uint64 i = 0; i < image.elementCount(); ++i) image.data[i] = {255, 255, 255};
    };
    const auto darkCount = [&](uint32 y0, uint32 y1) {
        uint32 count = 0;
        for (uint32 y = y0; y < y1; ++y)
            for (uint32 x = 0; x < 64; ++x) count += dark(image.at(x, y));
        return count;
    };
    clear();
    nodes::drawLine(image, 30, 0, 25, 40, 0, 8);
    for (uint32 y = 0; y <= 40; ++y) EXPECT_EQ(darkCount(y, y + 1), 7u) << y;
    EXPECT_EQ(darkCount(41, 64), 0u);
    clear();
    nodes::drawLine(image, 5, 5, 5, 5, 0, 8);
    EXPECT_EQ(darkCount(0, 64), 1u);
    clear();
    nodes::drawLine(image, 0, 32, 63, 32, 0, 1e300);
    EXPECT_EQ(darkCount(0, 64), 64u * 64u);
    clear();
    // Outside the image nothing is written.
    nodes::drawLine(image, -100, -5, 200, -1, 0, 1);
    EXPECT_EQ(darkCount(0, 64), 0u);
}

}  // namespace
}  // namespace qm::vessa_sdk
