// The pbr material: the graph each texture set builds, its path outputs, and how a path change
// rewrites the overrides.
#include <gmock/gmock.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nodes/testing/material_test_support.h"
#include "sdk/api/pbr_texture_set_handle.h"

namespace qm::vessa_sdk::testing {
namespace {

// A temporary folder of tiny images written by OpenImageIO, named as a texture set names its
// channels.
class PbrImages {
public:
    // mkdtemp rewrites the six X characters in place, so the pattern has to be a mutable string.
    // If it fails, root stays empty and the destructor removes nothing.
    PbrImages() {
        std::string pattern = std::filesystem::temp_directory_path() / "vessa-pbr-XXXXXX";
        // canonical resolves symbolic links in the temporary path, so root is the real absolute
        // folder.
        if (::mkdtemp(pattern.data())) root = std::filesystem::canonical(pattern).string();
    }
    ~PbrImages() {
        // The error_code overload reports a failed removal here instead of throwing, since an
        // exception leaving a destructor would end the whole test run.
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

    // Writes all the named images in one Python run and returns root, which callers join to a name
    // with "/". A name may hold a subfolder, as "set/wood_color.png" does. With no names the
    // script still runs, but its loop writes nothing.
    std::string images(const std::vector<std::string>& names) const {
        std::string list;
        for (const std::string& name : names) {
            std::filesystem::create_directories(
                std::filesystem::path(root + "/" + name).parent_path());
            // Single quotes keep each path one shell word, so neither the folder nor a name may
            // contain a single quote.
            list += " '" + root + "/" + name + "'";
        }
        // With -c, sys.argv[0] is "-c" itself, so the paths start at index 1. Each image is 2 by 2
        // pixels of 0.5 in three channels, without alpha, and its extension picks the format.
        const std::string command =
            "/usr/bin/python3 -c 'import sys, OpenImageIO as o, numpy as n\n"
            "for p in sys.argv[1:]:\n"
            "    o.ImageBuf(n.full((2, 2, 3), 0.5, dtype=n.float32)).write(p)'" +
            list;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // A failed command is recorded and the test goes on.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return root;
    }

    // Absolute and without a trailing slash; empty when the folder could not be made.
    std::string root;
};

// Looks a node up by its full id and yields an empty Input when there is none. The tests name the
// material "m", so the nodes it generates are "m" plus a suffix, such as "m_blendMat".
Input at(Scene& scene, const char* node, const std::string& path) {
    const Node found = scene.findNode(node);
    return found ? found.findInput(path.c_str()) : Input();
}

// The node and output an input is connected to, as "node.output", or "" when unconnected.
std::string source(const Input& input) {
    const Output output = input.output();
    return output ? std::string(output.node().id().buf()) + "." + output.name().buf() : "";
}

// Each slot of the mixer: the layer's name ("" for none), its opacity and what feeds it.
std::vector<std::string> slots(Scene& scene) {
    // An entry is the name, the opacity and the source joined by spaces, and the spaces stay when
    // a part is empty: an unused slot reads " 0 ", a constant one "m_plasticMat 100 ". The cast to
    // int drops any fraction of the opacity.
    std::vector<std::string> held;
    for (int i = 0; i < 3; ++i) {
        const std::string slot = "materials[" + std::to_string(i) + "].";
        const Node layer = at(scene, "m_blendMat", slot + "material").asNode(false);
        const Input opacity = at(scene, "m_blendMat", slot + "opacity");
        held.push_back((layer ? std::string(layer.id().buf()) : "") + " " +
                       std::to_string(int(opacity.asReal(false))) + " " + source(opacity));
    }
    return held;
}

// One row of the Wiring test. The first of files becomes the material's path and the rest only lie
// beside it. setup may be null; it runs after the path is set and before the graph is resolved,
// and check runs last.
struct PbrCase {
    const char* name;
    std::vector<std::string> files;
    std::function<void(Scene&, Node)> setup;
    std::function<void(Scene&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PbrCase's namespace.
// Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const PbrCase& row, std::ostream* out) {
    *out << row.name;
}

// Each name becomes part of a test name, so it must be unique and hold only letters and digits.
const PbrCase kCases[] = {
    {"EmptyPath",
     {},
     nullptr,
     [](Scene& scene) {
         EXPECT_THAT(slots(scene), ::testing::ElementsAre(" 0 ", " 0 ", "m_plasticMat 100 "));
         EXPECT_FALSE(at(scene, "m_blendMat", "opacity").connected());
         EXPECT_FALSE(at(scene, "m_plasticMat", "reflectance").connected());
         EXPECT_EQ(at(scene, "m_plasticMat", "layer").asNode(false),
                   scene.findNode("m_specularLayer"));
     }},
    {"MetalRoughness",
     {"wood_color.png", "wood_roughness.png", "wood_metallic.png"},
     nullptr,
     [](Scene& scene) {
         // The metallic map drives the metal slot's opacity, while the plastic slot keeps a
         // constant 100 with no source.
         EXPECT_THAT(slots(scene),
                     ::testing::ElementsAre("m_metallicMat 100 m_metallicTex.outAlpha", " 0 ",
                                            "m_plasticMat 100 "));
         EXPECT_EQ(source(at(scene, "m_metallicMat", "reflectance")), "m_colorTex.outColor");
         EXPECT_EQ(source(at(scene, "m_plasticMat", "reflectance")), "m_colorTex.outColor");
         EXPECT_EQ(source(at(scene, "m_metallicMat", "roughness")), "m_roughnessTex.outAverage");
         // The coat reads the inverse of the output that feeds the metal slot, so its opacity
         // falls as the metal's rises.
         EXPECT_EQ(source(at(scene, "m_specularLayer", "surfaceOpacity")),
                   "m_metallicTex.outAlphaInv");
         EXPECT_EQ(source(at(scene, "m_specularLayer", "roughness")), "m_roughnessTex.outAverage");
         EXPECT_EQ(at(scene, "m_metallicTex", "borderColor").asRgba(false),
                   math::Rgba(0.5, 0.5, 0.5, 1.0));
         EXPECT_FALSE(at(scene, "m_colorTex", "strictAlpha").asBool(false));
     }},
    {"NoMetallic",
     {"wood_color.png", "wood_roughness.png"},
     nullptr,
     [](Scene& scene) {
         // The metal node is built even though no slot holds it. Its existence therefore doesn't
         // show that it is used; the slots do.
         EXPECT_TRUE(scene.findNode("m_metallicMat"));
         EXPECT_THAT(slots(scene), ::testing::ElementsAre(" 0 ", " 0 ", "m_plasticMat 100 "));
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "surfaceOpacity").asReal(false), 100.0);
         EXPECT_FALSE(at(scene, "m_specularLayer", "surfaceOpacity").connected());
     }},
    {"SpecularGlossiness",
     {"wood_color.png", "wood_gloss.png", "wood_specular.png"},
     nullptr,
     [](Scene& scene) {
         EXPECT_THAT(slots(scene),
                     ::testing::ElementsAre("m_metallicMat 100 m_specularTex.outAlpha", " 0 ",
                                            "m_plasticMat 100 "));
         // Here the metal takes its colour from the specular map, not from the colour map, and its
         // roughness is the glossiness inverted.
         EXPECT_EQ(source(at(scene, "m_metallicMat", "reflectance")), "m_specularTex.outColor");
         EXPECT_EQ(source(at(scene, "m_metallicMat", "roughness")),
                   "m_glossinessTex.outAverageInv");
         EXPECT_EQ(source(at(scene, "m_specularLayer", "roughness")),
                   "m_glossinessTex.outAverageInv");
         // Unlike the metallic set, the coat's opacity uses the same, uninverted output as the
         // metal slot.
         EXPECT_EQ(source(at(scene, "m_specularLayer", "surfaceOpacity")),
                   "m_specularTex.outAlpha");
     }},
    {"GlossinessAlone",
     {"wood_gloss.png", "wood_bump.png"},
     nullptr,
     [](Scene& scene) {
         EXPECT_TRUE(scene.findNode("m_glossinessTex"));
         EXPECT_FALSE(scene.findNode("m_metallicMat"));
         // With no map driving the coat, these are the midpoints of the ends checked by the two
         // specularity rows: 25 to 100 gives 62.5, and 45 to 0 gives 22.5.
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "surfaceOpacity").asReal(false), 62.5);
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "roughness").asReal(false), 22.5);
         EXPECT_FALSE(at(scene, "m_specularLayer", "surfaceOpacity").connected());
         EXPECT_FALSE(at(scene, "m_specularLayer", "roughness").connected());
     }},
    {"OcclusionWithoutColour",
     {"wood_ao.png", "wood_roughness.png"},
     nullptr,
     [](Scene& scene) {
         // The occlusion texture exists, but without a colour map there is nothing to multiply, so
         // neither a blend node nor a reflectance connection appears.
         EXPECT_TRUE(scene.findNode("m_aoTex"));
         EXPECT_FALSE(scene.findNode("m_blendColorAO"));
         EXPECT_FALSE(at(scene, "m_plasticMat", "reflectance").connected());
     }},
    {"OcclusionTimesColour",
     {"wood_ao.png", "wood_color.png"},
     nullptr,
     [](Scene& scene) {
         EXPECT_EQ(source(at(scene, "m_plasticMat", "reflectance")), "m_blendColorAO.outColor");
         // Layer 0 is the occlusion and carries the multiply mode; layer 1 beneath it is the
         // colour.
         EXPECT_EQ(at(scene, "m_blendColorAO", "colors[0].blendMode").asString(false),
                   String("multiply"));
         EXPECT_EQ(source(at(scene, "m_blendColorAO", "colors[0].color")), "m_aoTex.outColor");
         EXPECT_EQ(source(at(scene, "m_blendColorAO", "colors[1].color")), "m_colorTex.outColor");
     }},
    {"SpecularityNone",
     {},
     setReal("specularity", 0.0),
     [](Scene& scene) {
         // The low end of the range: no specularity still leaves a quarter of the coat's opacity,
         // at its roughest and with an ior of 1.
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "surfaceOpacity").asReal(false), 25.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "roughness").asReal(false), 45.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "ior").asReal(false), 1.0);
     }},
    {"SpecularityFull",
     {},
     setReal("specularity", 1.0),
     [](Scene& scene) {
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "surfaceOpacity").asReal(false), 100.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "roughness").asReal(false), 0.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_specularLayer", "ior").asReal(false), 2.0);
     }},
    {"BumpOnly",
     {"wood_bump.png", "wood_scattering.png"},
     setReal("normalStrength", 2.0),
     [](Scene& scene) {
         EXPECT_DOUBLE_EQ(at(scene, "m_bumpTex", "strength").asReal(false), 1.0);
         // The normal goes to each layer separately, and the mixer's own normal stays unconnected.
         for (const char* layer : {"m_plasticMat", "m_subsurfaceMat"})
             EXPECT_EQ(source(at(scene, layer, "normal")), "m_bumpTex.outNormal") << layer;
         EXPECT_FALSE(at(scene, "m_blendMat", "normal").connected());
     }},
    {"EmissionReportedOnly",
     {"wood_emission.png", "wood_bump.png"},
     nullptr,
     [](Scene& scene) {
         const Node pbr = scene.findNode("m");
         EXPECT_THAT(std::string(pbr.output("outEmissionPath").asString().buf()),
                     ::testing::EndsWith("/wood_emission.png"));
         EXPECT_EQ(pbr.output("outColorPath").asString(), String());
         // The one texture left is the bump map: the emission file is reported as a path but gets
         // no node.
         EXPECT_EQ(scene.nodes("texture", false).size(), 1u);
     }},
    {"ColourOverrideFromATexture",
     {"wood_roughness.png", "wood_bump.png"},
     [](Scene& scene, Node pbr) {
         // The override is connected to a texture's path output, which leads the material to use
         // that texture node itself.
         Node user = scene.createNode("fileTexture", "user");
         user.findInput("file").setString("mine");
         pbr.findInput("overrides.color").connect(user.output("outPath"));
         pbr.findInput("variation").setReal(0.25);
     },
     [](Scene& scene) {
         // No texture of the material's own is made. The user's node feeds the reflectance and
         // keeps its file, but the material writes its variation onto it.
         EXPECT_FALSE(scene.findNode("m_colorTex"));
         EXPECT_EQ(source(at(scene, "m_plasticMat", "reflectance")), "user.outColor");
         EXPECT_EQ(at(scene, "user", "file").asString(false), String("mine"));
         EXPECT_DOUBLE_EQ(at(scene, "user", "variation").asReal(false), 0.25);
     }},
    {"ColourOverrideFromANonTexture",
     {"wood_roughness.png", "wood_color.png", "other_color.png"},
     [](Scene& scene, Node pbr) {
         // A string node is no texture to wire in, so its value serves as the file name of a
         // generated one.
         Node text = scene.createNode("string", "text");
         text.findInput("value").setString("other_color.png");
         pbr.findInput("overrides.color").connect(text.output("outValue"));
     },
     [](Scene& scene) {
         // wood_color.png lies in the same folder, so finding the other name shows that the
         // override wins over the set's own file.
         EXPECT_THAT(std::string(at(scene, "m_colorTex", "file").asString(false).buf()),
                     ::testing::HasSubstr("other_color"));
     }},
    {"TransformOfAnotherTypeIgnored",
     {"wood_color.png", "wood_bump.png"},
     [](Scene& scene, Node pbr) {
         // A node of another type in rgbXform counts as none: the colour texture is wired straight
         // to the layer.
         pbr.findInput("rgbXform").setNode(scene.createNode("fileTexture", "notXform"));
     },
     [](Scene& scene) {
         EXPECT_FALSE(scene.findNode("m_rgbXform"));
         EXPECT_EQ(source(at(scene, "m_plasticMat", "reflectance")), "m_colorTex.outColor");
     }},
    {"ColourTransform",
     {"wood_color.png", "wood_bump.png"},
     [](Scene& scene, Node pbr) {
         // The user's node only supplies settings. They are copied to a generated m_rgbXform,
         // which sits between the colour texture and the layer.
         Node xform = scene.createNode("rgbXform", "grade");
         xform.findInput("hue").setReal(0.3);
         xform.findInput("saturation").setReal(-1.0);
         pbr.findInput("rgbXform").setNode(xform);
     },
     [](Scene& scene) {
         EXPECT_EQ(source(at(scene, "m_rgbXform", "map")), "m_colorTex.outColor");
         EXPECT_DOUBLE_EQ(at(scene, "m_rgbXform", "hue").asReal(false), 0.3);
         EXPECT_EQ(source(at(scene, "m_plasticMat", "reflectance")), "m_rgbXform.outColor");
         // The transform's value is the texture's colour greyed.
         const math::Rgba texel = scene.findNode("m_colorTex").output("outColor").asRgba();
         Node transform = scene.findNode("m_rgbXform");
         // The transform is prepared before its output is read. A failed ASSERT leaves only this
         // lambda, which is enough because the reads below are its last steps.
         ASSERT_TRUE(transform.nodePrep());
         const math::Rgba grey = transform.output("outColor").asRgba();
         EXPECT_NEAR(grey.g, grey.r, 1e-6);
         EXPECT_NEAR(grey.b, grey.r, 1e-6);
         // Black would pass the two equality checks above as well, so the grey must also be
         // brighter than zero.
         EXPECT_GT(grey.r, 0.0);
         EXPECT_EQ(grey.a, texel.a);
     }},
};

class PbrGraph : public MaterialScene, public ::testing::WithParamInterface<PbrCase> {
protected:
    // GoogleTest builds a new fixture for each test, so no two rows share a folder.
    PbrImages m_folder;
};

TEST_P(PbrGraph, Wiring) {
    const PbrCase& row = GetParam();
    const std::string folder = m_folder.images(row.files);
    Node pbr = m_scene.createNode("pbr", "m");
    ASSERT_TRUE(pbr);
    // Rows without files leave the path unset, which is the case they test.
    if (!row.files.empty()) {
        ASSERT_TRUE(pbr.setPath((folder + "/" + row.files.front()).c_str()));
    }
    // setup has to follow setPath, because a path change rewrites the overrides and would wipe any
    // that a row had set.
    if (row.setup) row.setup(m_scene, pbr);
    const Node resolved = resolve(pbr);
    ASSERT_TRUE(resolved);
    // Whatever the set holds, the material resolves to its mixer.
    EXPECT_EQ(std::string(resolved.id().buf()), "m_blendMat");
    row.check(m_scene);
}

INSTANTIATE_TEST_SUITE_P(Sets, PbrGraph, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PbrNode : public MaterialScene {
protected:
    PbrImages m_folder;
};

// Reading a text output before any Prep gives an empty string.
TEST_F(PbrNode, TextsBeforeTheFirstPrepAreEmpty) {
    Node pbr = m_scene.createNode("pbr", "m");
    EXPECT_EQ(pbr.output("outSummary").asString(), String());
    EXPECT_EQ(pbr.output("outColorPath").asString(), String());
}

TEST_F(PbrNode, PathWithoutADotInTheExtension) {
    Node pbr = m_scene.createNode("pbr", "m");
    pbr.findInput("dir").setString("/textures");
    pbr.findInput("file").setString("wood");
    pbr.findInput("ext").setString("png");
    ASSERT_TRUE(pbr.nodePrep());
    // A slash is put between dir and file, but nothing between file and ext: "wood" and "png" give
    // "woodpng". The extension has to bring its own dot.
    EXPECT_EQ(pbr.output("outPath").asString(), String("/textures/woodpng"));
}

// The node's Changed runs after each write of one of its inputs.
TEST_F(PbrNode, PathChangeRewritesTheOverridesInOneUndoStep) {
    const std::string folder =
        m_folder.images({"wood_color.png", "wood_roughness.png", "wood_normaldx.png"});
    // Undo is enabled before the node exists, so the writes below are recorded.
    m_scene.enableUndo();
    Node pbr = m_scene.createNode("pbr", "m");
    ASSERT_TRUE(pbr.setPath((folder + "/wood_color.png").c_str()));
    const auto member = [&](const char* channel) {
        return std::string(
            pbr.findInput((std::string("overrides.") + channel).c_str()).asString(false).buf());
    };
    EXPECT_EQ(member("color"), "wood_color.png");
    EXPECT_EQ(member("roughness"), "wood_roughness.png");
    EXPECT_EQ(member("normal"), "wood_normaldx.png");
    // The file is named "normaldx", and setting the path has turned the green flip on along with
    // the normal override.
    EXPECT_TRUE(pbr.findInput("normalFlipGreen").asBool(false));

    // Edits made by hand, none of them to a path input. The override must outlive the write to
    // specularity, which also triggers Changed.
    pbr.findInput("overrides.normal").setString("mine.png");
    pbr.findInput("normalFlipGreen").setBool(false);
    pbr.findInput("specularity").setReal(0.2);
    EXPECT_EQ(member("normal"), "mine.png");

    // No file of the set has the new extension: every member is rewritten, to nothing.
    const size_t stepsBefore = m_scene.undoList().size();
    pbr.findInput("ext").setString(".jpg");
    for (const char* channel :
         {"opacity", "color", "roughness", "metallic", "specular", "glossiness", "aniso",
          "anisoRotation", "bump", "normal", "displacement", "emission", "scattering", "ao"})
        EXPECT_EQ(member(channel), "") << channel;
    // The flip was set to false by hand; the rewrite puts it back to true even though no normal
    // map was found.
    EXPECT_TRUE(pbr.findInput("normalFlipGreen").asBool(false));
    EXPECT_EQ(pbr.findInput("ext").asString(false), String(".jpg"));
    EXPECT_EQ(pbr.findInput("file").asString(false), String("wood_color"));
    // The extension, the fourteen overrides and the flip together add a single step, so one undo
    // brings the old file names back.
    EXPECT_EQ(m_scene.undoList().size(), stepsBefore + 1);
    ASSERT_TRUE(m_scene.undo());
    EXPECT_EQ(member("color"), "wood_color.png");
    EXPECT_EQ(member("roughness"), "wood_roughness.png");
}

TEST_F(PbrNode, ZippedSetResolvesLikeItsFolder) {
    const std::string folder = m_folder.images({"set/wood_color.png", "set/wood_roughness.png"});
    // Changing into the folder first stores the images under their bare names, and "../wood.zip"
    // puts the archive beside the folder, not inside it.
    const std::string zip = "cd '" + folder + "/set' && zip -q ../wood.zip *.png";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    Node pbr = m_scene.createNode("pbr", "m");
    // The path is the archive itself, not an image within it; the set's files are found inside.
    ASSERT_TRUE(pbr.setPath((folder + "/wood.zip").c_str()));
    ASSERT_TRUE(resolve(pbr));
    EXPECT_THAT(std::string(pbr.output("outRoughnessPath").asString().buf()),
                ::testing::EndsWith("wood_roughness.png"));
    EXPECT_EQ(source(at(m_scene, "m_metallicMat", std::string("reflectance"))),
              "m_colorTex.outColor");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
