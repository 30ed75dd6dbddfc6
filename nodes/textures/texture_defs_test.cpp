// The definitions of the texture bases, the texture transforms and the UV channel nodes: each
// input's kind, default, range, slider range, precision, step, choices, labels and help, and the
// layouts an editor shows.
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using TextureDefs = CoreDefsFixture;

// Compares the definitions in the fixture's scene with tables of literal values and texts. Range
// rows and definition rows go through shared helpers; choices, labels, help and layouts are read
// through the SDK's Node wrapper and compared as strings. The tests change nothing in the scene,
// so they need no order among themselves. Texts are matched whole in most places, so rewording a
// help text or moving an input in a layout means editing the expectation here too.
constexpr double kBig = 1e11;

// A row reads: type, input, kind, default as text, lowest and highest value, slider start and end,
// precision, step. For texform's repeat that is -1e6 to 1e6 as the limits, 0 to 2 on the slider,
// precision 4 and step 0.01.
TEST_F(TextureDefs, TransformInputsHaveTheirDefaultsRangesAndSteps) {
    for (const RangeRow& row : {
             // The slider is often much narrower than the range, so the two pairs must not be
             // swapped: a repeat of 500 is within the limits but far off the slider's end at 2.
             RangeRow{"texform", "repeat", AttrType_Vec2, "1 1", -1e6, 1e6, 0, 2, 4, 0.01},
             RangeRow{"texform", "offset", AttrType_Vec2, "0 0", -1000, 1000, -1, 1, 4, 0.01},
             RangeRow{"texform", "rotate", AttrType_Real, "0", -360, 360, -180, 180, 2, 1},
             // The slider's range starts where the range does.
             RangeRow{"texform", "center", AttrType_Vec2, "0.5 0.5", 1e-11, 1e11, 1e-11, 1, 4,
                      0.01},
             RangeRow{"placementTexform", "coverage", AttrType_Vec2, "1 1", 0, 1000, 1, 2, 2, 0.01},
             RangeRow{"placementTexform", "translateFrame", AttrType_Vec2, "0 0", -1000, 1000, -1,
                      1, 2, 0.01},
             RangeRow{"placementTexform", "rotateFrame", AttrType_Real, "0", -360, 360, -180, 180,
                      1, 1},
             RangeRow{"placementTexform", "repeat", AttrType_Vec2, "1 1", -1e6, 1e6, 0, 2, 4, 0.01},
             RangeRow{"texture3d", "xform", AttrType_Mat4, "", -kBig, kBig, 0, 1, 3, 0.01},
         })
        expectRangeRow(scene(), row);

    // The range rows have no column for a unit, so the degree sign is checked apart. It is
    // compared byte for byte, which ties this literal to the encoding of the text in the
    // definition.
    for (const char* type : {"texform", "placementTexform"}) {
        const Node definition(def(type));
        EXPECT_EQ(std::string(definition.findInput("rotate").units().buf()), "°") << type;
    }
}

// A row reads: type, its bases from the root down, input, kind, default. placementTexform lists
// texform as its last base, and its wrapU and mode rows expect the same defaults as texform's own
// rows.
TEST_F(TextureDefs, TypesHaveTheirBasesSwitchesAndChoices) {
    // The bases are repeated on each row of a type, so a change to a type's bases has to be made
    // in all its rows, such as the nine of texform.
    for (const DefRow& row : {
             DefRow{"texture", "node", "uvCoord", AttrType_Vec2, "0 0"},
             DefRow{"texture3d", "node texture", "projection", AttrType_String, "surface"},
             DefRow{"texture3d", "node texture", "space", AttrType_String, "uniform"},
             DefRow{"normalTexture", "node texture", "tangentFrame", AttrType_Mat3, nullptr},
             DefRow{"texform", "node texture", "mode", AttrType_String, "standard"},
             DefRow{"texform", "node texture", "mirrorU", AttrType_Bool, "false"},
             DefRow{"texform", "node texture", "mirrorV", AttrType_Bool, "false"},
             DefRow{"texform", "node texture", "wrapU", AttrType_Bool, "true"},
             DefRow{"texform", "node texture", "wrapV", AttrType_Bool, "true"},
             DefRow{"texform", "node texture", "stagger", AttrType_Bool, "false"},
             DefRow{"texform", "node texture", "autoAspect", AttrType_Bool, "false"},
             DefRow{"texform", "node texture", "flipU", AttrType_Bool, "false"},
             DefRow{"texform", "node texture", "flipV", AttrType_Bool, "false"},
             DefRow{"placementTexform", "node texture texform", "wrapU", AttrType_Bool, "true"},
             DefRow{"placementTexform", "node texture texform", "mode", AttrType_String,
                    "standard"},
         })
        expectDefRow(scene(), row);

    // ElementsAre fixes the order as well as the names. Counted from 0, screen and screenFit stand
    // at 5 and 6, the two codes that projectsFromScreen in triplanar_node.cpp tests for, so a
    // choice inserted before them needs a look there.
    EXPECT_THAT(enumTexts(def("texture3d"), "projection"),
                ElementsAre("surface", "cubic", "planar", "spherical", "cylindrical", "screen",
                            "screenFit"));
    // The default, uniform, is the middle choice: the default is given by name and does not follow
    // from the order of the list.
    EXPECT_THAT(enumTexts(def("texture3d"), "space"), ElementsAre("object", "uniform", "world"));
    EXPECT_THAT(enumTexts(def("texform"), "mode"), ElementsAre("standard", "decal", "usd"));
    // Gathers the English labels in the order of the choices. Each text is copied into a
    // std::string at once, because the object that buf() points into may end with the statement.
    const auto labels = [](const char* type, const char* input) {
        std::vector<std::string> texts;
        for (const EnumItem& item : Node(def(type)).findInput(input).enumItems())
            texts.emplace_back(item.label("en").buf());
        return texts;
    };
    // Labels are separate from the stored values: a scene holds "screenFit" while the editor shows
    // "Screen Fit".
    EXPECT_THAT(labels("texture3d", "projection"),
                ElementsAre("Surface", "Cubic", "Planar", "Spherical", "Cylindrical", "Screen",
                            "Screen Fit"));
    // "usd" is shown as "USD", so a label cannot be made by raising the first letter of the value.
    EXPECT_THAT(labels("texform", "mode"), ElementsAre("Standard", "Decal", "USD"));
    // The list names texform alone. A placementTexform has texform among its bases, and the
    // concurrency test connects the outUV of one to a texture's uvCoord.
    for (const char* type : {"texture", "texform", "placementTexform"})
        EXPECT_THAT(acceptedTypes(def(type), "uvCoord"), ElementsAre("texform")) << type;
}

// The labels and help texts an editor shows for the standard outputs and the placement inputs.
TEST_F(TextureDefs, OutputsAndInputsCarryTheirLabelsAndHelp) {
    const Node texture(def("texture"));
    // The first eight rows leave the label null and compare the help only; the eight component
    // outputs, outR to outAInv, compare both.
    const struct {
        const char* output;
        const char* label;  // null: not compared
        const char* help;
    } outputs[] = {
        {"outColor", nullptr, "Provides an rgba output, to connect to any rgba input."},
        {"outColorInv", nullptr, "Provides an inverted rgba output, to connect to any rgba input."},
        {"outAlpha", nullptr, "The alpha value."},
        {"outAlphaInv", nullptr, "The inverse alpha value."},
        {"outAverage", nullptr, "The average value of outColor { r, g, b }."},
        {"outAverageInv", nullptr, "The inverse average value of outColor { r, g, b }."},
        {"outMin", nullptr, "The minimum value of outColor { r, g, b }."},
        {"outMax", nullptr, "The maximum value of outColor { r, g, b }."},
        {"outR", "Out R", "The R value."},
        {"outG", "Out G", "The G value."},
        {"outB", "Out B", "The B value."},
        {"outA", "Out A", "The A value, the same as outAlpha."},
        {"outRInv", "Out R Inv", "The inverse R value."},
        {"outGInv", "Out G Inv", "The inverse G value."},
        {"outBInv", "Out B Inv", "The inverse B value."},
        {"outAInv", "Out A Inv", "The inverse A value, the same as outAlphaInv."},
    };
    for (const auto& row : outputs) {
        const Output output = texture.findOutput(row.output);
        // The output's name is added to the message, since a failure inside the loop would
        // otherwise not tell which row it came from.
        EXPECT_EQ(std::string(output.help("en").buf()), row.help) << row.output;
        // The test for null is needed: comparing a std::string with a null pointer is undefined
        // behaviour, not a plain mismatch.
        if (row.label) EXPECT_EQ(std::string(output.label("en").buf()), row.label) << row.output;
    }
    // texform adds outputs of its own for the transformed coordinate: U, V and both together.
    const Node texform(def("texform"));
    EXPECT_EQ(std::string(texform.findOutput("outU").help("en").buf()),
              "The transformed uvCoord U value.");
    EXPECT_EQ(std::string(texform.findOutput("outV").help("en").buf()),
              "The transformed uvCoord V value.");
    EXPECT_EQ(std::string(texform.findOutput("outUV").help("en").buf()),
              "The transformed uvCoord.");
    EXPECT_EQ(std::string(texform.findInput("autoAspect").help("en").buf()),
              "If outUV is connected to a node with an outAspect attribute (usually a fileTexture "
              "node), its value will be used to set Repeat:V.");
    const Node texture3d(def("texture3d"));
    EXPECT_EQ(std::string(texture3d.findInput("projection").help("en").buf()),
              "Project UV coordinates using one of several primitives. The Surface mode does not "
              "project, and instead uses UV coords from the object.");
    EXPECT_EQ(std::string(texture3d.findInput("space").help("en").buf()),
              "Object projects in local object space, World projects in world space, and Uniform "
              "projects using world space size, but aligned with the object.");
    EXPECT_EQ(std::string(texture3d.findInput("xform").help("en").buf()),
              "A transform applied to the mapping. Scale of 1 projects textures at 1 meter in size "
              "when using the Uniform or World spaces.");
    // The label is not the input's name with a capital: xform is shown as "Transform".
    EXPECT_EQ(std::string(texture3d.findInput("xform").label("en").buf()), "Transform");
    EXPECT_EQ(std::string(texture.findInput("uvCoord").label("en").buf()), "UV Coord");
    // For these seven types a help text only has to exist, so its wording may change freely, apart
    // from the one phrase of placementTexform checked below.
    for (const char* type : {"texture", "texture3d", "normalTexture", "texform", "placementTexform",
                             "defaultUVs", "namedUV"})
        EXPECT_FALSE(std::string(Node(def(type)).help("en").buf()).empty()) << type;
    EXPECT_THAT(std::string(Node(def("placementTexform")).help("en").buf()),
                HasSubstr("a 2D placement node"));
}

// Gives a type's layout as strings, one for each top-level entry; a group is a single string of
// its header and its inputs. It is a free function, so it reaches the scene through the fixture's
// class name, which works only while scene() is static.
std::vector<std::string> layoutText(const char* type) {
    return layoutLines(CoreDefsFixture::scene().findDef(type));
}

TEST_F(TextureDefs, LayoutsGroupTheInputsUnderTheirHeaders) {
    EXPECT_THAT(layoutText("texture"), ElementsAre("name", "uvCoord"));
    // The four mapping inputs are one string behind their header, so texture3d has two lines where
    // a flat layout would have five.
    EXPECT_THAT(layoutText("texture3d"),
                ElementsAre("name", "Mapping uvCoord projection space xform"));
    // "(closed)" follows the header of a group that starts folded. A "-" inside a group stays
    // within the group's string, while one at the top level is a line of its own, as in
    // fileTexture's layout.
    EXPECT_THAT(layoutText("texform"),
                ElementsAre("name", "Transform autoAspect - repeat offset rotate",
                            "Tiling mirrorU mirrorV wrapU wrapV stagger",
                            "UV Space (closed) mode center flipU flipV"));
    // Compared with texform there is a Frame group, and UV Space leaves out mode and center. mode
    // is still an input of the type, as its row above shows, so a scene can set it though the
    // layout does not list it.
    EXPECT_THAT(
        layoutText("placementTexform"),
        ElementsAre("name", "Transform autoAspect - repeat offset rotate",
                    "Tiling mirrorU mirrorV wrapU wrapV stagger",
                    "Frame coverage translateFrame rotateFrame", "UV Space (closed) flipU flipV"));
}

// The image textures: the texts an editor shows and their layouts.
TEST_F(TextureDefs, ImageTexturesHaveTheirTextsAndLayouts) {
    // One table serves inputs and outputs; the flag tells which lookup a name needs, as outVector
    // is an output and blend an input.
    const struct {
        const char* type;
        const char* input;  // an output where `output` is set
        bool output;
        const char* help;
    } texts[] = {
        {"fileTexture", "interpolation", false, "Chooses the influence of the texel neighbours."},
        {"fileTexture", "borderColor", false,
         "Color used when evaluation point is out of the texture coordinates range."},
        {"bitmapTexture", "borderColor", false,
         "Color used when evaluation point is out of the texture coordinates range."},
        {"fileTexture", "outVector", true, "Unclamped vector output."},
        {"fileTexture", "outColorSpace", true, "The color space used to transform input."},
        {"triplanar", "blend", false, "Sets the amount of blending between the three planes."},
        {"triplanar", "outVector", true, "Unclamped vector output."},
    };
    for (const auto& row : texts) {
        const Node definition(def(row.type));
        // Both branches give a String by value, so help owns its text and buf() stays valid for
        // the comparison below.
        const String help = row.output ? definition.findOutput(row.input).help("en")
                                       : definition.findInput(row.input).help("en");
        EXPECT_EQ(std::string(help.buf()), row.help) << row.type << "." << row.input;
    }
    // Collected first and checked after, because what each text must say depends on its position
    // among the choices.
    std::vector<std::string> orientationHelp;
    for (const EnumItem& item : Node(def("fileTexture")).findInput("orientation").enumItems())
        orientationHelp.emplace_back(item.help("en").buf());
    // This must stop the test on a mismatch: the next line reads element 1, which a shorter list
    // might not have.
    ASSERT_EQ(orientationHelp.size(), 9u);
    EXPECT_EQ(orientationHelp[1], "Use the EXIF Orientation value, if it is found.");
    // The others name EXIF Orientation 1 to 8 in order.
    for (size_t i = 0, code = 1; i < orientationHelp.size(); ++i) {
        // The skip leaves code as it is, so the numbering has no gap: item 0 must name orientation
        // 1, item 2 orientation 2, and so on to item 8 with orientation 8.
        if (i == 1) continue;
        EXPECT_THAT(orientationHelp[i], HasSubstr("EXIF Orientation " + std::to_string(code++)));
    }

    using Lines = std::vector<std::string>;
    // The parentheses around the braced list are needed: the preprocessor would take its commas as
    // separators between the macro's arguments.
    EXPECT_EQ(layoutText("fileTexture"),
              (Lines{"name", "dir", "file", "ext", "colorSpace", "borderColor", "invert",
                     "variation", "-", "interpolation", "orientation", "strictAlpha",
                     "Mapping uvCoord projection space xform"}));
    // uvCoord stands here as a plain line after the separator, with no Mapping group around it.
    EXPECT_EQ(layoutText("bitmapTexture"), (Lines{"name", "xRes", "yRes", "colorSpace",
                                                  "interpolation", "borderColor", "-", "uvCoord"}));
    // The projection is not in this layout, yet a scene can set it, as the triplanar tests do.
    EXPECT_EQ(layoutText("triplanar"), (Lines{"name", "xAxis", "yAxis", "zAxis", "blend"}));
}

// The surface-detail maps: ranges, the texts of their switches, and their layouts, the file's
// own attributes under a closed header.
TEST_F(TextureDefs, SurfaceDetailMapsHaveTheirRangesTextsAndLayouts) {
    // The thickness rows are in the units a user types. The default max of 1000 becomes 1 when
    // thickness_map_node.cpp multiplies an unconnected value by 0.001.
    for (const RangeRow& row : {
             RangeRow{"bumpMap", "strength", AttrType_Real, "0.25", -1000, 1000, -1, 1, 3, 0.001},
             RangeRow{"normalMap", "strength", AttrType_Real, "1", -10, 10, -1, 1, 2, 0.01},
             RangeRow{"displacementMap", "height", AttrType_Real, "1", -1e6, 1e6, -2, 2, 4, 0.001},
             RangeRow{"displacementMap", "offset", AttrType_Real, "0", -1e6, 1e6, -1, 1, 4, 0.01},
             RangeRow{"thicknessMap", "map", AttrType_Real, "0", 0, 10000, 0, 1000, 0, 0},
             RangeRow{"thicknessMap", "max", AttrType_Real, "1000", 0, 10000, 0, 1000, 0, 0},
         })
        expectRangeRow(scene(), row);
    const auto bases = [](const char* type) {
        return std::string(Node(def(type)).bases().join(" ").buf());
    };
    // Compared with each other and not with a literal, so the two maps may gain or lose a base
    // together but not apart.
    EXPECT_EQ(bases("displacementMap"), bases("bumpMap"));
    EXPECT_EQ(bases("thicknessMap"), "node texture texture3d");
    EXPECT_THAT(enumTexts(def("displacementMap"), "mode"), ElementsAre("absolute", "relative"));
    EXPECT_FALSE(Node(def("displacementMap")).findInput("height").realtime());

    const Node normalMap(def("normalMap"));
    // The escape is the true minus sign, U+2212. A hyphen typed in its place would look almost the
    // same and fail the comparison.
    EXPECT_EQ(std::string(normalMap.findInput("flipGreen").help("en").buf()),
              "Flip the direction of the green channel. The native normal-map convention is "
              "green-up (Y+); enable this for green-down (Y\u2212) normal maps.");
    for (const char* type : {"bumpMap", "normalMap"}) {
        const Node definition(def(type));
        EXPECT_EQ(std::string(definition.findInput("normal").label("en").buf()), "Bump/normal");
        EXPECT_EQ(std::string(definition.findInput("normal").help("en").buf()),
                  "Accepts the outNormal of a bump or normal map.");
    }
    EXPECT_EQ(std::string(normalMap.findInput("fullRangeBlue").label("en").buf()), "Full-range B");
    const Node thickness(def("thicknessMap"));
    // This is the micro sign, U+00B5, not the Greek letter mu, U+03BC, which looks alike but has
    // other bytes.
    EXPECT_EQ(std::string(thickness.findInput("min").units().buf()), "\u00b5m");
    EXPECT_EQ(std::string(thickness.findOutput("outThickness").help("en").buf()),
              "Output value from Thickness Map.");

    // Shared by the three layouts that follow, so an attribute added to this group is added once
    // here. fileTexture shows the same six attributes unfolded at the top level.
    const std::string attributes =
        "File Attributes (closed) colorSpace borderColor invert variation - interpolation "
        "orientation";
    const std::string mapping = "Mapping uvCoord projection space xform";
    using Lines = std::vector<std::string>;
    EXPECT_EQ(layoutText("bumpMap"), (Lines{"name", "dir", "file", "ext", "map", "normal", "-",
                                            "strength", attributes, mapping}));
    // The layout of bumpMap with three switches more, placed between strength and the folded file
    // attributes.
    EXPECT_EQ(layoutText("normalMap"),
              (Lines{"name", "dir", "file", "ext", "map", "normal", "-", "strength", "flipRed",
                     "flipGreen", "fullRangeBlue", attributes, mapping}));
    // There is no normal input here, so the separator comes right after map.
    EXPECT_EQ(layoutText("displacementMap"),
              (Lines{"name", "dir", "file", "ext", "map", "-", "mode", "height", "offset",
                     attributes, mapping}));
    // No Mapping group appears, although texture3d is among this type's bases: a layout is not put
    // together from those of the bases.
    EXPECT_THAT(layoutText("thicknessMap"), ElementsAre("name", "map", "min", "max"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
