// The colour ramp as a host sees it: stops set through the node's own array, the value stored,
// the colours read from the standard outputs.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;

using ColorRamp = TextureScene;

const math::Rgba kStopBlack(0, 0, 0, 1);
const math::Rgba kStopWhite(1, 1, 1, 1);
const math::Rgba kStopRed(1, 0, 0, 1);
const math::Rgba kStopBlue(0, 0, 1, 1);
constexpr double kSmallestNormalGap = 1.1754943508222875e-38;

struct RampStop {
    double position;
    math::Rgba color;
};

// The stops in place of those the ramp holds. An object array keeps its first element when
// cleared: it takes the first stop, or is removed when there is none.
void addRampStops(Node& ramp, const std::vector<RampStop>& stops) {
    Input array = ramp.input("stops");
    array.clearInputs();
    if (stops.empty()) array.removeInput(uint64{0});
    for (size_t i = 0; i < stops.size(); ++i) {
        Input element = i == 0 ? array.input(uint64{0}) : array.appendElement();
        element.input("position") = stops[i].position;
        element.input("color") = stops[i].color;
    }
}

struct RampTableRow {
    const char* name;
    const char* mode;
    std::vector<RampStop> stops;
    double value;
    math::Rgba expected;
};

TEST_F(ColorRamp, ColoursOfTheModesBetweenAndBeyondTheStops) {
    const std::vector<RampStop> blackWhite = {{0, kStopBlack}, {1, kStopWhite}};
    const std::vector<RampStop> redBlue = {{0.2, kStopRed}, {0.8, kStopBlue}};
    // At one position the earlier-listed stop ends the gradient below, the later one starts it
    // above.
    const std::vector<RampStop> hardEdge = {
        {0, kStopBlack}, {0.5, kStopRed}, {0.5, kStopBlue}, {1, kStopWhite}};
    const RampTableRow rows[] = {
        {"no stops", "linear", {}, 0.3, kStopBlack},
        {"one stop above it", "linear", {{0.4, kStopRed}}, 0.9, kStopRed},
        {"one stop below it", "smoothStep", {{0.4, kStopRed}}, 0.1, kStopRed},
        {"linear", "linear", blackWhite, 0.25, {0.25, 0.25, 0.25, 1}},
        {"smooth step", "smoothStep", blackWhite, 0.25, {0.15625, 0.15625, 0.15625, 1}},
        {"closest at the midpoint", "closest", blackWhite, 0.5, kStopBlack},
        {"closest past the midpoint", "closest", blackWhite, 0.5000001, kStopWhite},
        {"below the first", "linear", redBlue, 0.1, kStopRed},
        {"at the first", "linear", redBlue, 0.2, kStopRed},
        {"above the last", "linear", redBlue, 0.9, kStopBlue},
        {"a NaN value is past the last", "linear", redBlue, kNaN, kStopBlue},
        {"listed 1 then 0, at 0", "linear", {{1, kStopRed}, {0, kStopBlue}}, 0, kStopBlue},
        {"listed 1 then 0, at 1", "linear", {{1, kStopRed}, {0, kStopBlue}}, 1, kStopRed},
        {"listed 1 then 0, between",
         "linear",
         {{1, kStopRed}, {0, kStopBlue}},
         0.5,
         {0.5, 0, 0.5, 1}},
        {"hard edge at it", "linear", hardEdge, 0.5, kStopRed},
        {"hard edge above it", "linear", hardEdge, 0.75, {0.5, 0.5, 1, 1}},
        {"gap below the smallest normal",
         "linear",
         {{0, kStopRed}, {kSmallestNormalGap * 0.99, kStopBlue}},
         kSmallestNormalGap * 0.5,
         kStopRed},
        {"gap of the smallest normal",
         "linear",
         {{0, kStopRed}, {kSmallestNormalGap, kStopBlue}},
         kSmallestNormalGap * 0.5,
         {0.5, 0, 0.5, 1}},
        {"two infinite stops",
         "linear",
         {{-kInfinity, kStopRed}, {kInfinity, kStopBlue}, {kInfinity, kStopWhite}},
         kInfinity,
         kStopRed},
        {"'Closest' is linear", "Closest", blackWhite, 0.25, {0.25, 0.25, 0.25, 1}},
        {"'smoothstep' is linear", "smoothstep", blackWhite, 0.25, {0.25, 0.25, 0.25, 1}},
    };
    for (const RampTableRow& row : rows) {
        freshNode("colorRamp", [&](Node& ramp) {
            ramp.input("mode") = row.mode;
            ramp.input("value") = row.value;
            addRampStops(ramp, row.stops);
        });
        EXPECT_EQ(evaluated<math::Rgba>("n", "outColor"), row.expected) << row.name;
    }
}

TEST_F(ColorRamp, WithoutStopsTheAverageIsZero) {
    read("colorRamp r: .value = 0.7;");
    Node ramp = node("r");
    addRampStops(ramp, {});
    ASSERT_TRUE(ramp.nodePrep());
    EXPECT_EQ(evaluated<double>("r", "outAverage"), 0.0);
    EXPECT_EQ(evaluated<double>("r", "outAlpha"), 1.0);
}

// A connected stop colour is read through its connection at every evaluation.
TEST_F(ColorRamp, StopColoursFollowTheirConnections) {
    read(
        "color green: .color = rgba(0 1 0 1);\n"
        "colorRamp r: .value = 0.5; .stops[0].position = 0; .stops[0].color |= green.outColor;\n"
        "  .stops[1].position = 1; .stops[1].color = rgba(1 1 1 1);");
    EXPECT_EQ(evaluated<math::Rgba>("r", "outColor"), math::Rgba(0.5, 1, 0.5, 1));
    node("green").input("color") = math::Rgba(0, 0, 1, 1);
    ASSERT_TRUE(node("green").nodePrep());
    EXPECT_EQ(evaluated<math::Rgba>("r", "outColor"), math::Rgba(0.5, 0.5, 1, 1));
}

// A scene file may hold any number of stops: the first 256 are bound, with one warning.
TEST_F(ColorRamp, LongListsAreBoundToTheirFirstStops) {
    Node ramp = m_scene.createNode("colorRamp", "long");
    ramp.input("value") = 0.5;
    std::vector<RampStop> stops;
    for (int i = 0; i < 10000; ++i) stops.push_back({i / 10000.0, {i / 10000.0, 0, 0, 1}});
    addRampStops(ramp, stops);
    bool prepared = false;
    const std::string log = consoleOutputOf([&] { prepared = ramp.nodePrep(); });
    EXPECT_TRUE(prepared);
    EXPECT_NE(log.find("only the first 256 of the 10000 elements of 'stops'"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("only the first", log.find("only the first") + 1), std::string::npos);
    // 0.5 lies past every bound stop: the last bound one gives its colour.
    EXPECT_EQ(evaluated<math::Rgba>("long", "outColor"), math::Rgba(255 / 10000.0, 0, 0, 1));
}

// A stop without a colour or with a NaN position is left out, named in one warning each; the
// others still make the ramp.
TEST_F(ColorRamp, BrokenStopsAreLeftOut) {
    Node ramp = m_scene.createNode("colorRamp", "ramp");
    ramp.input("value") = 0.5;
    addRampStops(ramp, {{0, kStopBlack}, {0.5, kStopRed}, {0.25, kStopBlue}, {1, kStopWhite}});
    ramp.input("stops").input(uint64{1}).removeInput("color");
    ramp.input("stops").input(uint64{2}).input("position") = kNaN;
    bool prepared = false;
    const std::string log = consoleOutputOf([&] { prepared = ramp.nodePrep(); });
    EXPECT_TRUE(prepared);
    EXPECT_NE(log.find("colorRamp 'ramp': element 1 of 'stops' is left out: it has no 'color' "
                       "input of kind Rgba."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("element 2 of 'stops' is left out: its position is not a number."),
              std::string::npos)
        << log;
    EXPECT_EQ(evaluated<math::Rgba>("ramp", "outColor"), math::Rgba(0.5, 0.5, 0.5, 1));
}

// Adding and removing stops takes effect at the next Prep; the kept bindings move with the
// array's storage.
TEST_F(ColorRamp, EveryPrepRebuildsTheStops) {
    Node ramp = m_scene.createNode("colorRamp", "ramp");
    ramp.input("value") = 0.75;
    addRampStops(ramp, {{0, kStopBlack}});
    ASSERT_TRUE(ramp.nodePrep());
    EXPECT_EQ(evaluated<math::Rgba>("ramp", "outColor"), kStopBlack);
    for (const RampStop& stop :
         std::vector<RampStop>{{0.5, kStopRed}, {1, kStopBlue}, {1, kStopWhite}}) {
        Input element = ramp.input("stops").appendElement();
        element.input("position") = stop.position;
        element.input("color") = stop.color;
    }
    ASSERT_TRUE(ramp.nodePrep());
    EXPECT_EQ(evaluated<math::Rgba>("ramp", "outColor"), math::Rgba(0.5, 0, 0.5, 1));
    ramp.input("stops").removeLastInput();
    ramp.input("stops").removeLastInput();
    ASSERT_TRUE(ramp.nodePrep());
    EXPECT_EQ(evaluated<math::Rgba>("ramp", "outColor"), kStopRed);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
