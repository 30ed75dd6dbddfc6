// The definitions of the pattern nodes (checker, grid, noise, randomColor): each input's kind,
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

TEST_F(PatternDefs, InputsHaveTheirDefaultsRangesAndSteps) {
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
         })
        expectRangeRow(scene(), row);

    for (const DefRow& row : {
             DefRow{"checker", "node texture texture3d", "color1", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"checker", "node texture texture3d", "color2", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"checker", "node texture texture3d", "invert", AttrType_Bool, "false"},
             DefRow{"grid", "node texture texture3d", "color", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"grid", "node texture texture3d", "background", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"grid", "node texture texture3d", "invert", AttrType_Bool, "false"},
             DefRow{"noise", "node texture texture3d", "space", AttrType_String, "uniform"},
             DefRow{"randomColor", "node texture", "uvCoord", AttrType_Vec2, "0 0"},
         })
        expectDefRow(scene(), row);
}

TEST_F(PatternDefs, LabelsAndHelpTexts) {
    const Node checker(def("checker"));
    EXPECT_EQ(std::string(checker.findInput("color1").label("en").buf()), "Color 1");
    EXPECT_EQ(std::string(checker.findInput("color2").label("en").buf()), "Color 2");
    EXPECT_EQ(std::string(checker.findInput("blur").help("en").buf()),
              "Blur between color 1 and 2.");
    const Node noise(def("noise"));
    EXPECT_EQ(std::string(noise.findOutput("outValue").help("en").buf()),
              "Unclamped scalar output.");
    EXPECT_EQ(std::string(noise.findOutput("outVector").help("en").buf()),
              "Unclamped vector output.");
    EXPECT_EQ(std::string(noise.findOutput("outVectorInv").help("en").buf()),
              "Note that this has no sense in cases where you do not know the output range is in "
              "[0, 1]");
    for (const char* input :
         {"octaves", "scale", "amplitude", "lacunarity", "persistence", "range", "offset"})
        EXPECT_FALSE(std::string(noise.findInput(input).help("en").buf()).empty()) << input;
    for (const char* type : {"checker", "grid", "noise", "randomColor"})
        EXPECT_FALSE(std::string(Node(def(type)).help("en").buf()).empty()) << type;
}

// The headers of a type's layout, each with the entries it shows ("-" for a separator).
std::vector<std::string> patternLayoutText(const char* type) {
    std::vector<std::string> lines;
    const Node node(CoreDefsFixture::scene().findDef(type));
    for (const Layout& entry : node.layout().layouts()) {
        std::string text = entry.isHeader()      ? entry.label("en").buf()
                           : entry.isSeparator() ? "-"
                                                 : entry.name().buf();
        for (const Layout& item : entry.layouts())
            text += " " + std::string(item.isSeparator() ? "-" : item.name().buf());
        lines.push_back(text);
    }
    return lines;
}

TEST_F(PatternDefs, LayoutsEndWithTheMapping) {
    EXPECT_THAT(patternLayoutText("checker"),
                ElementsAre("name", "color1", "color2", "invert", "blur",
                            "Mapping uvCoord projection space xform"));
    EXPECT_THAT(patternLayoutText("grid"),
                ElementsAre("name", "color", "background", "invert", "count", "thickness",
                            "Mapping uvCoord projection space xform"));
    EXPECT_THAT(patternLayoutText("noise"),
                ElementsAre("name", "scale", "octaves", "lacunarity", "persistence", "-",
                            "amplitude", "range", "offset", "Mapping space xform"));
    EXPECT_THAT(patternLayoutText("randomColor"), ElementsAre("name"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
