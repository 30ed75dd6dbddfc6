// The placementTexform node as a host sees it: nodes read from scene text, prepared and
// evaluated, with the worked values of the frame, the tiles and the wraps as the oracle.
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using PlacementTexformNode = TextureScene;

struct PlacementRow {
    const char* name;
    const char* inputs;  // the node's own, in scene text
    math::Vec2 expected;
};

void PrintTo(const PlacementRow& row, std::ostream* out) {
    *out << row.name;
}

// outUV is (U, 1 - V): V runs from the top inside the frame. Outside the frame both components
// are the marker 1.1, which the output shows as (1.1, -0.1).
TEST_F(PlacementTexformNode, FrameTilesAndWrapsPlaceTheCoordinate) {
    for (const PlacementRow& row : {
             PlacementRow{"defaults", ".uvCoord = vec2(0.25 0.75);", {0.25, 0.75}},
             PlacementRow{"flipV", ".uvCoord = vec2(0.25 0.75); .flipV = true;", {0.25, 0.25}},
             PlacementRow{"flipU", ".uvCoord = vec2(0.25 0.75); .flipU = true;", {0.75, 0.75}},
             PlacementRow{"half coverage, inside",
                          ".uvCoord = vec2(0.25 0.75); .coverage = vec2(0.5 0.5);",
                          {0.5, 0.5}},
             PlacementRow{"half coverage, outside",
                          ".uvCoord = vec2(0.75 0.25); .coverage = vec2(0.5 0.5);",
                          {1.1, -0.1}},
             PlacementRow{"repeat with mirrorU",
                          ".uvCoord = vec2(0.7 0.5); .repeat = vec2(2 1); .mirrorU = true;",
                          {0.6, 0.5}},
             PlacementRow{"no wrap, no mirror",
                          ".uvCoord = vec2(1.5 0.5); .wrapU = false; .wrapV = false;",
                          {1.5, 0.5}},
             PlacementRow{"rotateFrame 180",
                          ".uvCoord = vec2(0.25 0.75); .rotateFrame = 180;",
                          {0.75, 0.25}},
             // V = 2 (1 - 0.25) = 1.5 lies in an odd tile: U moves half a tile.
             PlacementRow{"stagger",
                          ".uvCoord = vec2(0.2 0.25); .repeat = vec2(1 2); .stagger = true;",
                          {0.7, 0.5}},
             // V = 2 (1 - 0.4) = 1.2, mirrored to -0.2 and wrapped to 0.8.
             PlacementRow{"mirrorV",
                          ".uvCoord = vec2(0.3 0.4); .repeat = vec2(1 2); .mirrorV = true;",
                          {0.3, 0.2}},
             PlacementRow{"no mirror for the same tile",
                          ".uvCoord = vec2(0.3 0.4); .repeat = vec2(1 2);",
                          {0.3, 0.8}},
             // (0.25, 0) turned by 90 degrees about (0.5, 0.5) is (0, 0.25).
             PlacementRow{"rotate 90", ".uvCoord = vec2(0.75 0.5); .rotate = 90;", {0.5, 0.25}},
             PlacementRow{"frame translation, inside",
                          ".uvCoord = vec2(0.5 0.5); .translateFrame = vec2(0.25 0);",
                          {0.25, 0.5}},
             // Frame U -0.15 lies in the frame's copy before it, so the wrap repeats it.
             PlacementRow{"frame translation, folded",
                          ".uvCoord = vec2(0.1 0.5); .translateFrame = vec2(0.25 0);",
                          {0.85, 0.5}},
             PlacementRow{
                 "frame translation without wrap",
                 ".uvCoord = vec2(0.1 0.5); .translateFrame = vec2(0.25 0); .wrapU = false;",
                 {1.1, -0.1}},
             PlacementRow{"both wraps off with a mirror, outside",
                          ".uvCoord = vec2(0.75 0.25); .coverage = vec2(0.5 0.5); .wrapU = false; "
                          ".wrapV = false; .mirrorV = true;",
                          {1.1, -0.1}},
             PlacementRow{"both wraps off without a mirror keeps the outside coordinate",
                          ".uvCoord = vec2(0.75 0.25); .coverage = vec2(0.5 0.5); .wrapU = false; "
                          ".wrapV = false;",
                          {1.5, -0.5}},
             // One axis wraps: the other keeps only coordinates strictly inside the frame.
             PlacementRow{"single wrap, the other axis inside",
                          ".uvCoord = vec2(0.3 0.6); .wrapV = false;",
                          {0.3, 0.6}},
             PlacementRow{"single wrap, the other axis at the frame's edge",
                          ".uvCoord = vec2(0.3 1); .wrapV = false;",
                          {0.3, -0.1}},
             // The wrapped axis at a frame coordinate of exactly 0 or 1 wraps like any other.
             PlacementRow{"single wrap, wrapped axis at 1",
                          ".uvCoord = vec2(1 0.5); .wrapV = false;",
                          {0, 0.5}},
             PlacementRow{"single wrap, wrapped axis at 0",
                          ".uvCoord = vec2(0 0.5); .wrapV = false;",
                          {0, 0.5}},
             PlacementRow{"single wrap, wrapped V at 1",
                          ".uvCoord = vec2(0.5 0); .wrapU = false;",
                          {0.5, 1}},
             // The inherited texform inputs that a placement does not read.
             PlacementRow{"mode, center and autoAspect are not read",
                          ".uvCoord = vec2(0.25 0.75); .mode = \"decal\"; .center = vec2(3 3); "
                          ".autoAspect = true; .repeat = vec2(1 2);",
                          {0.25, 0.5}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(row));
        fresh();
        read((std::string("placementTexform p: ") + row.inputs).c_str());
        expectTransformed("p", row.expected);
    }
}

// As a texform in the type hierarchy, the placement takes the context's coordinate unwrapped.
TEST_F(PlacementTexformNode, ContextCoordinateArrivesUnwrapped) {
    read("placementTexform p: .wrapU = false; .wrapV = false;");
    ShadingPoint point(math::Vec2f(1.5f, 0.25f));
    EXPECT_EQ(evaluated<math::Vec2>("p", "outUV", &point.ctx), math::Vec2(1.5, 0.25));
}

// Prep works out the turns of the stored angles once; connected angles turn by the values they
// give: a frame turned by 180 maps (0.25, 0.75) to (0.75, 0.25), and a texture turned by 90
// maps (0.75, 0.5) to (0.5, 0.25).
TEST_F(PlacementTexformNode, ConnectedAnglesTurnByTheirValues) {
    read(
        "number half: .value = 180; .max = 360;\n"
        "number quarter: .value = 90;\n"
        "placementTexform frame: .uvCoord = vec2(0.25 0.75); .rotateFrame = 30; "
        ".rotateFrame |= half.outValue;\n"
        "placementTexform texture: .uvCoord = vec2(0.75 0.5); .rotate = 30; "
        ".rotate |= quarter.outValue;");
    const struct {
        const char* node;
        math::Vec2 expected;
    } rows[] = {{"frame", {0.75, 0.25}}, {"texture", {0.5, 0.25}}};
    for (const auto& row : rows) expectTransformed(row.node, row.expected);
}

TEST_F(PlacementTexformNode, StandardOutputsGiveTheCoordinateItself) {
    read("placementTexform p: .uvCoord = vec2(0.2 0.6); .coverage = vec2(0.5 0.5);");
    EXPECT_DOUBLE_EQ(evaluated<double>("p", "outAlpha"), 0.4);
    EXPECT_EQ(evaluated<double>("p", "outB"), 0.0);
    EXPECT_EQ(evaluated<double>("p", "outR"), 0.2);
}

// A NaN or infinite coordinate lies in no tile and outside every frame: it gives the marker,
// whatever the wraps, rather than reaching an integer conversion.
TEST_F(PlacementTexformNode, NonFiniteCoordinatesGiveTheMarker) {
    for (const char* inputs : {
             ".uvCoord = vec2(-nan 0.5);",
             ".uvCoord = vec2(0.5 1e999); .mirrorU = true; .stagger = true;",
             ".uvCoord = vec2(0.5 0.5); .repeat = vec2(-nan 1); .mirrorU = true;",
             ".uvCoord = vec2(0.5 0.5); .repeat = vec2(1e999 1); .wrapU = false; .wrapV = false;",
             ".uvCoord = vec2(0.5 0.5); .coverage = vec2(-nan 1);",
             ".uvCoord = vec2(0.5 0.5); .translateFrame = vec2(1e999 0); .wrapV = false;",
         }) {
        SCOPED_TRACE(inputs);
        fresh();
        read((std::string("placementTexform p: ") + inputs).c_str());
        const math::Vec2 uv = evaluated<math::Vec2>("p", "outUV");
        EXPECT_EQ(uv.x, 1.1);
        EXPECT_EQ(uv.y, 1.0 - 1.1);
    }
}

// However far the frame is translated, its copies are found without a walk over them.
TEST_F(PlacementTexformNode, FarTranslationsFinishWithAWrappedOrMarkedCoordinate) {
    for (const char* translation : {"vec2(1e300 0)", "vec2(-4.5e15 1e18)", "vec2(1e9 -1e9)"}) {
        SCOPED_TRACE(translation);
        fresh();
        read((std::string("placementTexform p: .uvCoord = vec2(0.3 0.6); .coverage = vec2(2 3); "
                          ".translateFrame = ") +
              translation + ";")
                 .c_str());
        const math::Vec2 uv = evaluated<math::Vec2>("p", "outUV");
        const bool marked = uv.x == 1.1;
        EXPECT_TRUE(marked || (uv.x >= 0 && uv.x < 1)) << uv.x;
        EXPECT_TRUE(marked || (uv.y > 0 && uv.y <= 1)) << uv.y;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
