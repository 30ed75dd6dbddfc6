// The definitions of the pattern nodes (checker, grid, noise, randomColor, and the cellular
// voronoi, flakes and scratches): each input's kind,
// default, range, slider range, precision and step, the labels and help an editor shows, and the
// layouts.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

using PatternDefs = CoreDefsFixture;

// The bases of the cellular patterns, which also give a normal.
constexpr const char* kCellular = "node texture3d texture normalTexture";

// The numbers after the default text run in the order range, slider range, precision, step. For
// grid's count that means a default of "4 4", a range of 1 to 1000000, a slider from 1 to 10,
// precision 2 and step 1. A Vec2 row holds one range for both components. The slider range may be
// much narrower than the range: noise's scale accepts 1e-11 to 1e11 but slides from 0.0001 to 1.
TEST_F(PatternDefs, InputsHaveTheirDefaultsRangesAndSteps) {
    // Each element spells out its type because a range-for over a braced list must deduce one
    // common element type; bare inner braces would not compile.
    for (const RangeRow& row : {
             RangeRow{"checker", "blur", AttrType_Real, "0", 0, 1, 0, 1, 3, 0.01},
             RangeRow{"grid", "count", AttrType_Vec2, "4 4", 1, 1000000, 1, 10, 2, 1},
             RangeRow{"grid", "thickness", AttrType_Vec2, "0.1 0.1", 0, 1, 0, 1, 2, 0.01},
             RangeRow{"noise", "octaves", AttrType_UInt, "3", 1, 10, 1, 10, 0, 0},
             RangeRow{"noise", "scale", AttrType_Real, "0.25", 1e-11, 1e11, 0.0001, 1, 4, 0.0001},
             RangeRow{"noise", "amplitude", AttrType_Real, "1", 0, 10, 0, 1, 3, 0.01},
             RangeRow{"noise", "lacunarity", AttrType_Real, "2", 0, 1e11, 0, 10, 3, 0.01},
             RangeRow{"noise", "persistence", AttrType_Real, "1", 0, 1e11, 0, 1, 3, 0.01},
             RangeRow{"noise", "range", AttrType_Real, "0.5", -10, 10, 0, 1, 3, 0.01},
             RangeRow{"noise", "offset", AttrType_Real, "0.5", -10, 10, 0, 1, 3, 0.01},
             RangeRow{"voronoi", "scale", AttrType_Real, "0.25", -1e11, 1e11, 0.0001, 1, 6, 0.0001},
             RangeRow{"voronoi", "jitter", AttrType_Real, "1", 0, 1, 0, 1, 2, 0.1},
             RangeRow{"voronoi", "deviation", AttrType_Real, "0.1", 0, 1, 0, 0.5, 3, 0.01},
             RangeRow{"voronoi", "saturation", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"voronoi", "brightness", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"voronoi", "contrast", AttrType_Real, "0", -1, 1, -1, 1, 3, 0.01},
             RangeRow{"voronoi", "min", AttrType_Real, "0", -1e11, 1e11, 0, 1, 3, 0.01},
             RangeRow{"voronoi", "max", AttrType_Real, "1", -1e11, 1e11, 0, 1, 3, 0.01},
             RangeRow{"flakes", "size", AttrType_Real, "0.25", -1e11, 1e11, 0.0001, 1, 4, 0.0001},
             RangeRow{"flakes", "density", AttrType_Real, "0.5", 0, 1, 0, 1, 2, 0.01},
             RangeRow{"flakes", "variation", AttrType_Real, "0.5", 0, 1, 0, 1, 2, 0.01},
             RangeRow{"flakes", "deviation", AttrType_Real, "0.1", 0, 1, 0, 0.5, 2, 0.01},
             RangeRow{"scratches", "scale", AttrType_Real, "0.5", -1e11, 1e11, 0, 1, 4, 0.0001},
             RangeRow{"scratches", "width", AttrType_Real, "0.25", 0, 1e11, 0, 1, 3, 0.001},
             RangeRow{"scratches", "depth", AttrType_Real, "0.5", -1, 1, 0, 0.25, 3, 0.001},
             RangeRow{"scratches", "rotation", AttrType_Real, "0", -1, 1, 0, 1, 2, 0.01},
         })
        expectRangeRow(scene(), row);

    // Inputs whose row has no numeric limits to state: colours, switches, strings, matrices, and a
    // few reals and vectors. The second field is the type's base list as text. Its order differs
    // between the groups: checker has "texture texture3d" where the cellular types have "texture3d
    // texture normalTexture", so the two strings are not interchangeable.
    for (const DefRow& row : {
             // A colour default is four numbers with alpha last. The two checker colours differ
             // there as well: color1 has alpha 0 and color2 alpha 1, and grid's background and
             // color repeat the same pair.
             DefRow{"checker", "node texture texture3d", "color1", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"checker", "node texture texture3d", "color2", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"checker", "node texture texture3d", "invert", AttrType_Bool, "false"},
             DefRow{"grid", "node texture texture3d", "color", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"grid", "node texture texture3d", "background", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"grid", "node texture texture3d", "invert", AttrType_Bool, "false"},
             DefRow{"noise", "node texture texture3d", "space", AttrType_String, "uniform"},
             DefRow{"randomColor", "node texture", "uvCoord", AttrType_Vec2, "0 0"},
             DefRow{"voronoi", kCellular, "smoothness", AttrType_Real, "0"},
             DefRow{"voronoi", kCellular, "dimension", AttrType_String, "3D"},
             DefRow{"voronoi", kCellular, "mode", AttrType_String, "closest"},
             DefRow{"voronoi", kCellular, "chromatic", AttrType_Bool, "false"},
             DefRow{"voronoi", kCellular, "invert", AttrType_Bool, "false"},
             DefRow{"voronoi", kCellular, "tangentFrame", AttrType_Mat3, nullptr},
             DefRow{"voronoi", kCellular, "projection", AttrType_String, "surface"},
             DefRow{"flakes", kCellular, "dimension", AttrType_String, "3D"},
             DefRow{"flakes", kCellular, "distribution", AttrType_String, "cellNoise"},
             DefRow{"scratches", kCellular, "projection", AttrType_String, "cubic"},
             DefRow{"scratches", kCellular, "anisotropy", AttrType_Real, "0"},
             DefRow{"scratches", kCellular, "dimension", AttrType_String, "3D"},
         })
        expectDefRow(scene(), row);
}

// The enumerations of the cellular patterns' modes, and the outputs their types add.
TEST_F(PatternDefs, CellularEnumerationsAndOutputs) {
    // ElementsAre fixes the number of values and their order, so a mode that is added, dropped or
    // moved fails here even when the rest are unchanged.
    EXPECT_THAT(enumTexts(def("voronoi"), "mode"),
                ElementsAre("closest", "edge", "voronoise", "watercolor"));
    // The streamed type tells which pass of the loop failed, since the line number is the same for
    // all three.
    for (const char* type : {"voronoi", "flakes", "scratches"})
        EXPECT_THAT(enumTexts(def(type), "dimension"), ElementsAre("2D", "3D")) << type;
    EXPECT_THAT(enumTexts(def("flakes"), "distribution"),
                ElementsAre("cellNoise", "vonMisesFisher"));
    const Node voronoi(def("voronoi"));
    // Outputs are looked up by name one at a time, so this requires their presence only. Unlike
    // the enumeration checks, it still passes when the type gains further outputs.
    for (const char* output : {"outValue", "outVector", "outVectorInv", "outNormal", "outColor"})
        EXPECT_TRUE(voronoi.findOutput(output)) << output;
    // The unnamed node lives until the end of the full expression, so the output found in it is
    // tested before the node is destroyed.
    for (const char* type : {"flakes", "scratches"})
        EXPECT_TRUE(Node(def(type)).findOutput("outNormal")) << type;
}

// Two strengths of check are mixed here: a few texts are compared in full, while the loops only
// require that a help text exists. Rewording a fully compared text therefore means changing its
// definition and this test together.
TEST_F(PatternDefs, LabelsAndHelpTexts) {
    const Node checker(def("checker"));
    // Wrapping the buffer in std::string makes the comparison one of characters, not of pointer
    // addresses.
    EXPECT_EQ(std::string(checker.findInput("color1").label("en").buf()), "Color 1");
    EXPECT_EQ(std::string(checker.findInput("color2").label("en").buf()), "Color 2");
    EXPECT_EQ(std::string(checker.findInput("blur").help("en").buf()),
              "Blur between color 1 and 2.");
    const Node noise(def("noise"));
    EXPECT_EQ(std::string(noise.findOutput("outValue").help("en").buf()),
              "Unclamped scalar output.");
    EXPECT_EQ(std::string(noise.findOutput("outVector").help("en").buf()),
              "Unclamped vector output.");
    // The two adjacent literals join into one string, and the space before the break belongs to
    // the text: without it the comparison would see "in[0, 1]".
    EXPECT_EQ(std::string(noise.findOutput("outVectorInv").help("en").buf()),
              "Note that this has no sense in cases where you do not know the output range is in "
              "[0, 1]");
    for (const char* input :
         {"octaves", "scale", "amplitude", "lacunarity", "persistence", "range", "offset"})
        EXPECT_FALSE(std::string(noise.findInput(input).help("en").buf()).empty()) << input;
    // This asks for the help of the node type itself, not of one of its inputs.
    for (const char* type :
         {"checker", "grid", "noise", "randomColor", "voronoi", "flakes", "scratches"})
        EXPECT_FALSE(std::string(Node(def(type)).help("en").buf()).empty()) << type;
    const Node voronoi(def("voronoi"));
    EXPECT_EQ(std::string(voronoi.findInput("jitter").help("en").buf()),
              "Adjusts points from a regular grid to randomized (typical euclidian-distance "
              "voronoi).");
    EXPECT_EQ(std::string(voronoi.findOutput("outValue").help("en").buf()),
              "Unclamped scalar output.");
    const Node flakes(def("flakes"));
    EXPECT_EQ(std::string(flakes.findInput("distribution").help("en").buf()),
              "The distribution used to generate normals deviation.");
    EXPECT_EQ(std::string(flakes.findInput("size").help("en").buf()),
              "The average size of each flake.");
    // The lists differ in length, 13 names for voronoi and 6 for each of the others, hence a
    // vector per row. The mapping inputs uvCoord, projection, space and xform are not listed, so
    // nothing is asserted about their help.
    const struct {
        const char* type;
        std::vector<const char*> inputs;
    } helped[] = {
        {"voronoi",
         {"scale", "jitter", "smoothness", "deviation", "dimension", "mode", "chromatic", "invert",
          "saturation", "brightness", "contrast", "min", "max"}},
        {"flakes", {"size", "density", "variation", "deviation", "dimension", "distribution"}},
        {"scratches", {"scale", "width", "depth", "anisotropy", "rotation", "dimension"}},
    };
    for (const auto& row : helped) {
        // One node per row serves the whole inner loop. A failure prints type and input joined by
        // a dot, such as voronoi.jitter.
        const Node node(def(row.type));
        for (const char* input : row.inputs)
            EXPECT_FALSE(std::string(node.findInput(input).help("en").buf()).empty())
                << row.type << '.' << input;
    }
}

// The headers of a type's layout, each with the entries it shows ("-" for a separator).
std::vector<std::string> patternLayoutText(const char* type) {
    // One string is built per top-level entry, in layout order, so that a whole layout can be
    // compared with a single ElementsAre.
    std::vector<std::string> lines;
    // This is a free function outside the fixture, so it reaches the scene through the class name
    // instead of through a test object.
    const Node node(CoreDefsFixture::scene().findDef(type));
    for (const Layout& entry : node.layout().layouts()) {
        // A header is named by its English label, while an ordinary entry gives its input name.
        // That is why "Mapping" and "Color" appear capitalised among the lower-case names.
        std::string text = entry.isHeader()      ? entry.label("en").buf()
                           : entry.isSeparator() ? "-"
                                                 : entry.name().buf();
        // Children are appended after a space, one level deep: a header Mapping holding space and
        // xform becomes "Mapping space xform". A header nested inside another would add its name
        // but not its own entries. The std::string around the item is needed because two character
        // pointers cannot be added.
        for (const Layout& item : entry.layouts())
            text += " " + std::string(item.isSeparator() ? "-" : item.name().buf());
        lines.push_back(text);
    }
    return lines;
}

// Both the order of entries and the grouping under headers are fixed, so moving an input into or
// out of a header fails as surely as removing it.
TEST_F(PatternDefs, LayoutsEndWithTheMapping) {
    EXPECT_THAT(patternLayoutText("checker"),
                ElementsAre("name", "color1", "color2", "invert", "blur",
                            "Mapping uvCoord projection space xform"));
    EXPECT_THAT(patternLayoutText("grid"),
                ElementsAre("name", "color", "background", "invert", "count", "thickness",
                            "Mapping uvCoord projection space xform"));
    // The lone "-" is a separator at the top level, between persistence and amplitude. Noise's
    // Mapping has neither uvCoord nor projection, unlike that of checker and grid.
    EXPECT_THAT(patternLayoutText("noise"),
                ElementsAre("name", "scale", "octaves", "lacunarity", "persistence", "-",
                            "amplitude", "range", "offset", "Mapping space xform"));
    // The one type here without a Mapping header: its uvCoord input exists, as the default check
    // above shows, but the layout does not list it.
    EXPECT_THAT(patternLayoutText("randomColor"), ElementsAre("name"));
    // The first word of the "Color" line is the header's label and the seven after it are inputs,
    // so chromatic to max sit inside the group while mode to deviation stay at the top level.
    EXPECT_THAT(patternLayoutText("voronoi"),
                ElementsAre("name", "mode", "scale", "jitter", "smoothness", "deviation",
                            "Color chromatic invert saturation brightness contrast min max",
                            "Mapping uvCoord dimension projection space xform"));
    EXPECT_THAT(patternLayoutText("flakes"),
                ElementsAre("name", "size", "variation", "density", "deviation", "distribution",
                            "Mapping uvCoord dimension projection space xform"));
    // Dimension is absent from this Mapping, though scratches has that input and voronoi and
    // flakes list theirs after uvCoord. An input can thus be defined without being shown in the
    // layout.
    EXPECT_THAT(patternLayoutText("scratches"),
                ElementsAre("name", "scale", "width", "depth", "-", "anisotropy", "rotation",
                            "Mapping uvCoord projection space xform"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
