// The definitions of the colour nodes (color, colorRamp, colorBlend, rgbXform, invert): each
// input's kind, default, range and step, the choices, labels and help an editor shows, and the
// layouts.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using ColourDefs = CoreDefsFixture;

// Checks the node definitions as data: no node is created or evaluated here. The first test runs
// two tables through the fixture's row helpers, one for numeric limits and one for kinds and
// default texts; the rest compare choice lists, editor texts and layout lines. A path such as
// `stops[0].position` reaches a member of an array's first element. The constant is the wide bound
// shared by the inputs that accept values far outside [0, 1].
constexpr double kColourRange = 1e11;

TEST_F(ColourDefs, InputsHaveTheirDefaultsRangesAndSteps) {
    // Columns are matched by position. The two pairs of bounds are equal except for `min`, `max`
    // and `scalar`, which have the wide range first and 0 to 1 second.
    for (const RangeRow& row : {
             // The default of 0 lies below the color node's threshold of 1e-12, so an untouched
             // node returns its colour as given.
             RangeRow{"color", "variation", AttrType_Real, "0", -1, 1, -1, 1, 2, 0.01},
             RangeRow{"colorRamp", "value", AttrType_Real, "0", 0, 1, 0, 1, 3, 0.01},
             RangeRow{"colorRamp", "stops[0].position", AttrType_Real, "0", 0, 1, 0, 1, 3, 0.01},
             RangeRow{"colorBlend", "colors[0].opacity", AttrType_Real, "1", 0, 1, 0, 1, 2, 0},
             RangeRow{"rgbXform", "hue", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"rgbXform", "saturation", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"rgbXform", "brightness", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"rgbXform", "contrast", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"rgbXform", "min", AttrType_Real, "0", -kColourRange, kColourRange, 0, 1, 3,
                      0.01},
             RangeRow{"rgbXform", "max", AttrType_Real, "1", -kColourRange, kColourRange, 0, 1, 3,
                      0.01},
             RangeRow{"invert", "scalar", AttrType_Real, "0", -kColourRange, kColourRange, 0, 1, 0,
                      0.01},
         })
        expectRangeRow(scene(), row);

    for (const DefRow& row : {
             DefRow{"color", "node texture", "color", AttrType_Rgba, "0.5 0.5 0.5 1"},
             DefRow{"colorRamp", "node texture", "mode", AttrType_String, "linear"},
             DefRow{"colorRamp", "node texture", "stops[0].color", AttrType_Rgba, "0 0 0 1"},
             DefRow{"colorBlend", "node texture", "colors[0].color", AttrType_Rgba, "0 0 0 1"},
             DefRow{"colorBlend", "node texture", "colors[0].blendMode", AttrType_String, "normal"},
             DefRow{"rgbXform", "node texture", "map", AttrType_Rgba, "0.5 0.5 0.5 1"},
             DefRow{"rgbXform", "node texture", "invert", AttrType_Bool, "false"},
             DefRow{"invert", "node maths", "vector", AttrType_Vec4, nullptr},
             DefRow{"invert", "node maths", "colorSpace", AttrType_String, "linear"},
         })
        expectDefRow(scene(), row);
}

TEST_F(ColourDefs, ChoicesInTheirOrder) {
    // The spelling matters as much as the order: the ramp compares "closest" and "smoothStep"
    // exactly, so a choice renamed to "smoothstep" would quietly become linear.
    EXPECT_THAT(enumTexts(def("colorRamp"), "mode"),
                ElementsAre("closest", "linear", "smoothStep"));
    // The matcher compares position by position, and the label checks below index into this same
    // order: colorBurn is 2 and vividLight is 25.
    EXPECT_THAT(
        enumTexts(def("colorBlend"), "colors[0].blendMode"),
        ElementsAreArray({"add",        "average",   "colorBurn",  "colorDodge",  "darken",
                          "difference", "exclusion", "glow",       "hardLight",   "hardMix",
                          "ignore",     "lighten",   "linearBurn", "linearDodge", "linearLight",
                          "multiply",   "negation",  "normal",     "overlay",     "phoenix",
                          "pinLight",   "reflect",   "screen",     "softLight",   "subtract",
                          "vividLight"}));
    std::vector<std::string> labels;
    for (const EnumItem& item :
         Node(def("colorBlend")).findInput("colors[0].blendMode").enumItems())
        labels.emplace_back(item.label("en").buf());
    // An assertion that stops the test, because a shorter list would make the read of labels[25]
    // run past its end.
    ASSERT_EQ(labels.size(), 26u);
    EXPECT_EQ(labels[2], "Color Burn");
    EXPECT_EQ(labels[25], "Vivid Light");
}

TEST_F(ColourDefs, LabelsAndHelpTexts) {
    // The acronym stays in capitals; splitting and capitalising the type name, as "Color Burn"
    // does for its mode, would give "Rgb Xform". Wrapping in std::string compares characters,
    // where two raw pointers would compare addresses.
    EXPECT_EQ(std::string(Node(def("rgbXform")).label("en").buf()), "RGB Xform");
    EXPECT_EQ(std::string(Node(def("color")).findInput("variation").help("en").buf()),
              "Randomly varies color on each instance using this material. The variation is not "
              "truly random, such that it will remain consistent across sessions and machines.");
    EXPECT_EQ(std::string(Node(def("colorRamp")).findInput("stops[0].color").help("en").buf()),
              "The color for this stop.");
    EXPECT_EQ(std::string(Node(def("colorRamp")).findInput("stops[0].position").help("en").buf()),
              "The position for this stop.");
    EXPECT_EQ(std::string(Node(def("rgbXform")).findInput("map").help("en").buf()),
              "Connect a texture outColor here, to modify its output.");
    for (const char* type : {"colorBlend", "rgbXform"}) {
        const Node definition(def(type));
        EXPECT_EQ(std::string(definition.findOutput("outVector").help("en").buf()),
                  "Unclamped vector output.")
            << type;
        // The warning fits what the output does: it is 1 minus the unclamped vector, so a blend
        // result of 2 reads -1.
        EXPECT_EQ(std::string(definition.findOutput("outVectorInv").help("en").buf()),
                  "Note that this has no sense in cases where you do not know the output range "
                  "is in [0, 1]")
            << type;
    }
    // Only presence is required here, so these node help texts can be reworded without touching
    // the test.
    for (const char* type : {"color", "colorRamp", "colorBlend", "rgbXform", "invert"})
        EXPECT_FALSE(std::string(Node(def(type)).help("en").buf()).empty()) << type;
}

TEST_F(ColourDefs, Layouts) {
    // One string per layout line. An object array takes a single line, its own name followed by
    // its members in display order, as in "stops color position".
    const auto layout = [](const char* type) { return layoutLines(scene().findDef(type)); };
    EXPECT_THAT(layout("color"), ElementsAre("name", "color", "variation"));
    EXPECT_THAT(layout("colorRamp"), ElementsAre("name", "mode", "value", "stops color position"));
    EXPECT_THAT(layout("colorBlend"), ElementsAre("name", "colors color opacity blendMode"));
    // The "-" entries are lines of their own and part the inputs into three groups; moving an
    // input across one changes the list and fails the test.
    EXPECT_THAT(layout("rgbXform"), ElementsAre("name", "map", "invert", "-", "hue", "saturation",
                                                "brightness", "contrast", "-", "min", "max"));
    EXPECT_THAT(layout("invert"), ElementsAre("name", "scalar", "vector", "colorSpace"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
