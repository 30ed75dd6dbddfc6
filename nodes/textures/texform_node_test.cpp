// The texform node as a host sees it: nodes read from scene text, prepared and evaluated, with
// the worked values of each convention as the oracle.
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "nodes/framework/record_entry_points.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::testing {
namespace {

// A node type of the program's own with the image output a texform looks for: outAspect
// answers the input "aspect".
struct AspectInfo {
    auto bindings() { return std::tie(aspect, outAspect); }

    VESSA_NODE_INPUT(double, aspect);
    VESSA_NODE_OUTPUT(outAspect);
};

bool evaluate(const AspectInfo& record, EvalCtx& ctx, const nodes::OutputInfo* output, void* out) {
    return output == &record.outAspect && nodes::answer(out, record.aspect.current(&ctx));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

VESSA_NODE_ENTRY_POINTS(tstAspect, qm::vessa_sdk::testing::AspectInfo)

namespace qm::vessa_sdk::testing {
namespace {

class TexformNode : public TextureScene {
protected:
    // The program's aspect type beside the built-in ones, bound to its entry points.
    void defineAspectType() {
        ASSERT_TRUE(m_scene.parseDefs(
            R"({"tstAspect": {"inputs": {"uvCoord": {"type": "vec2"}, "aspect": {"type": "real"}},)"
            R"( "outputs": {"outAspect": {"type": "real"}}}})"));
        auto& document = *static_cast<impl::Scene*>(m_scene.impl());
        document.bindUnboundDefs(
            static_cast<impl::LibInfo*>(document.findDef(uint64(0))->libInfo()));
    }
};

struct TexformRow {
    const char* name;
    const char* inputs;  // the texform's own, in scene text
    math::Vec2 expected;
};

void PrintTo(const TexformRow& row, std::ostream* out) {
    *out << row.name;
}

TEST_F(TexformNode, EachConventionPlacesTheCoordinate) {
    for (const TexformRow& row : {
             TexformRow{"defaults", ".uvCoord = vec2(0.25 0.75);", {0.25, 0.75}},
             TexformRow{"repeat, odd U tile wrapped",
                        ".uvCoord = vec2(0.7 0.2); .repeat = vec2(2 2);",
                        {0.4, 0.4}},
             TexformRow{"repeat, odd U tile mirrored",
                        ".uvCoord = vec2(0.7 0.2); .repeat = vec2(2 2); .mirrorU = true;",
                        {0.6, 0.4}},
             TexformRow{"repeat without wrap",
                        ".uvCoord = vec2(0.7 0.2); .repeat = vec2(2 2); .wrapU = false;",
                        {1.4, 0.4}},
             TexformRow{"stagger in an odd V tile",
                        ".uvCoord = vec2(0.2 1.3); .stagger = true;",
                        {0.7, 0.3}},
             TexformRow{"stagger with mirrorU in an even U tile",
                        ".uvCoord = vec2(0.7 1.3); .stagger = true; .mirrorU = true;",
                        {0.8, 0.3}},
             TexformRow{"stagger with mirrorU in an odd U tile",
                        ".uvCoord = vec2(1.2 1.3); .stagger = true; .mirrorU = true;",
                        {0.3, 0.3}},
             TexformRow{"mirrorV in an odd V tile",
                        ".uvCoord = vec2(0.2 1.3); .mirrorV = true;",
                        {0.2, 0.7}},
             TexformRow{
                 "rotate 90 about the centre", ".uvCoord = vec2(1 0.5); .rotate = 90;", {0.5, 0}},
             TexformRow{
                 "offset", ".uvCoord = vec2(0.25 0.5); .offset = vec2(0.5 -0.25);", {0.75, 0.25}},
             TexformRow{"flipU", ".uvCoord = vec2(0.25 0.75); .flipU = true;", {0.75, 0.75}},
             TexformRow{"flipV", ".uvCoord = vec2(0.25 0.75); .flipV = true;", {0.25, 0.25}},
             // Offset and turn before the repeat: (0.6 - 0.2 / 2 - 0.5) * 2 + 0.5.
             TexformRow{"decal, any case, trimmed",
                        ".uvCoord = vec2(0.6 0.5); .repeat = vec2(2 2); .offset = vec2(0.2 0); "
                        ".mode = \" Decal \";",
                        {0.5, 0.5}},
             TexformRow{"standard for the same inputs",
                        ".uvCoord = vec2(0.6 0.5); .repeat = vec2(2 2); .offset = vec2(0.2 0);",
                        {0.4, 0.0}},
             // U = 2 0.1 + (0.6 - 1) 2 + 1, V = (0.5 - 1) 2 - 0.1 2 + 1 = -0.2, wrapped.
             TexformRow{"usd",
                        ".uvCoord = vec2(0.6 0.5); .repeat = vec2(2 2); .offset = vec2(0.1 0.1); "
                        ".mode = \"USD\";",
                        {0.4, 0.8}},
             TexformRow{"unknown mode is standard",
                        ".uvCoord = vec2(0.6 0.5); .repeat = vec2(2 2); .offset = vec2(0.2 0); "
                        ".mode = \"planar\";",
                        {0.4, 0.0}},
             // -0.25 lies in tile -1, which is odd.
             TexformRow{"negative odd tile mirrored",
                        ".uvCoord = vec2(-0.25 0.5); .mirrorU = true;",
                        {0.25, 0.5}},
             TexformRow{"negative odd tile wrapped", ".uvCoord = vec2(-0.25 0.5);", {0.75, 0.5}},
             // autoAspect without an image: repeat V follows repeat U.
             TexformRow{"autoAspect without a source",
                        ".uvCoord = vec2(0.3 0.3); .repeat = vec2(2 3); .autoAspect = true; "
                        ".wrapU = false; .wrapV = false;",
                        {0.6, 0.6}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(row));
        fresh();
        read((std::string("texform t: ") + row.inputs).c_str());
        expectTransformed("t", row.expected);
    }
}

// A texform takes the context's coordinate as it is: an unconnected uvCoord is not wrapped first.
TEST_F(TexformNode, ContextCoordinateArrivesUnwrapped) {
    read(
        "texform plain: .wrapU = false; .wrapV = false;\n"
        "texform mirrored: .mirrorU = true;");
    ShadingPoint point(math::Vec2f(-0.25f, 1.5f));
    EXPECT_EQ(evaluated<math::Vec2>("plain", "outUV", &point.ctx), math::Vec2(-0.25, 1.5));
    EXPECT_EQ(evaluated<math::Vec2>("mirrored", "outUV", &point.ctx), math::Vec2(0.25, 0.5));
}

// Prep works out the turn of the stored angle once; a connected angle turns by the value it
// gives: 90 turns (1, 0.5) about the centre to (0.5, 0), where the stored 30 would not.
TEST_F(TexformNode, ConnectedAngleTurnsByItsValue) {
    read(
        "number angle: .value = 90;\n"
        "texform t: .uvCoord = vec2(1 0.5); .rotate = 30; .rotate |= angle.outValue;");
    expectTransformed("t", math::Vec2(0.5, 0.0));
}

// The standard outputs give the untransformed coordinate as the colour (u, v, 0, (u + v) / 2).
TEST_F(TexformNode, StandardOutputsGiveTheCoordinateItself) {
    read("texform t: .uvCoord = vec2(0.2 0.6); .repeat = vec2(3 3); .rotate = 45;");
    EXPECT_DOUBLE_EQ(evaluated<double>("t", "outAlpha"), 0.4);
    EXPECT_EQ(evaluated<double>("t", "outB"), 0.0);
    EXPECT_EQ(evaluated<double>("t", "outMin"), 0.0);
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColor"), math::Rgba(0.2, 0.6, 0, (0.2 + 0.6) * 0.5));
}

// The repeat in V follows the fed image's aspect; an aspect of 0 or NaN, or one that cannot be
// read, would make the tiles vanish or the coordinate NaN, so the node's own repeat V stays.
TEST_F(TexformNode, AutoAspectFollowsTheFedImage) {
    const struct {
        double aspect;
        bool fed;  // whether the aspect node takes outUV
        double v;
    } rows[] = {
        {0.5, true, 0.3},        // ry = 2 x 0.5
        {0.0, true, 0.9},        // own ry, 3
        {kNaN, true, 0.9},       // own ry
        {kInfinity, true, 0.9},  // own ry
        {0.5, false, 0.6},       // not fed: ry = rx
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.aspect << (row.fed ? " fed" : ""));
        fresh();
        defineAspectType();
        read((std::string("texform t: .uvCoord = vec2(0.3 0.3); .repeat = vec2(2 3); "
                          ".autoAspect = true; .wrapU = false; .wrapV = false;\n"
                          "tstAspect a: ") +
              (row.fed ? ".uvCoord |= t.outUV;" : ""))
                 .c_str());
        Node aspect = node("a");
        aspect.input("aspect") = row.aspect;
        ASSERT_TRUE(aspect.nodePrep());
        const math::Vec2 uv = evaluated<math::Vec2>("t", "outUV");
        EXPECT_DOUBLE_EQ(uv.x, 0.6);
        EXPECT_DOUBLE_EQ(uv.y, row.v);
    }
}

// NaN and infinite coordinates reach the tile test, which is computed in floating point: the
// NaN is passed on, the other axis keeps its value.
TEST_F(TexformNode, NonFiniteCoordinatesArePassedOn) {
    const struct {
        const char* inputs;
        bool uIsNaN;
        double u;
    } rows[] = {
        {".uvCoord = vec2(-nan 0.5); .mirrorU = true; .stagger = true;", true, 0},
        {".uvCoord = vec2(1e999 0.5); .mirrorU = true;", true, 0},  // wrapped infinity
        {".uvCoord = vec2(1e999 0.5); .wrapU = false;", false, kInfinity},
        {".uvCoord = vec2(0.5 0.5); .repeat = vec2(-nan 1);", true, 0},
        {".uvCoord = vec2(0.5 0.5); .repeat = vec2(1e999 1); .mode = \"decal\";", true, 0},
        {".uvCoord = vec2(0.5 0.5); .repeat = vec2(0 1); .mode = \"decal\";", true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.inputs);
        fresh();
        read((std::string("texform t: ") + row.inputs).c_str());
        const math::Vec2 uv = evaluated<math::Vec2>("t", "outUV");
        if (row.uIsNaN) {
            EXPECT_TRUE(std::isnan(uv.x)) << uv.x;
        } else {
            EXPECT_EQ(uv.x, row.u);
        }
        EXPECT_EQ(uv.y, 0.5);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
