// The built-in node definitions: the embedded document parses cleanly, and its types carry the
// bases, inputs, kinds and defaults that the scene, its files and the renderer read.
#include "nodes/testing/core_defs_test_support.h"

#include <gmock/gmock.h>

#include "corelib/os/module.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(CoreDefsFixture, StructuralTypesHaveTheInputsTheSceneReads) {
    for (const DefRow& row : {
             DefRow{"node", "node", "name", AttrType_String, ""},
             DefRow{"node", "node", "_libID", AttrType_String, ""},
             DefRow{"node", "node", "_libPrefix", AttrType_String, ""},
             DefRow{"global", "node", "states", AttrType_Array, nullptr},
             DefRow{"global", "node", "currentState", AttrType_UInt, "0"},
             DefRow{"global", "node", "writeDefaults", AttrType_Bool, "false"},
             DefRow{"global", "node", "writeMinimalVsz", AttrType_Bool, "true"},
             DefRow{"global", "node", "usdzTempDir", AttrType_String, ""},
             DefRow{"global", "node", "nodeLibs[0].sdkVersion", AttrType_String, ""},
             DefRow{"global", "node", "nodeLibs[0].hash", AttrType_String, ""},
             DefRow{"state", "node", "world", AttrType_Node, nullptr},
             DefRow{"state", "node", "settings", AttrType_Node, nullptr},
             DefRow{"settings", "node", "camera", AttrType_Node, nullptr},
             DefRow{"settings", "node", "extraPasses", AttrType_Array, nullptr},
             DefRow{"settings", "node", "overrideMaterial", AttrType_Node, nullptr},
             DefRow{"settings", "node", "outputDir", AttrType_String, ""},
             DefRow{"settings", "node", "threads", AttrType_Int, "0"},
             DefRow{"settings", "node", "iprThreads", AttrType_Int, "0"},
             DefRow{"settings", "node", "ocioConfig", AttrType_String, "OCIO"},
             DefRow{"settings", "node", "colorSpace", AttrType_String, "sRGB"},
             DefRow{"settings", "node", "priority", AttrType_String, "normal"},
             DefRow{"settings", "node", "iprDenoise", AttrType_Bool, "false"},
             DefRow{"settings", "node", "useGpu", AttrType_Bool, "true"},
             DefRow{"xform", "node", "steps[0].xform", AttrType_Mat4, nullptr},
             DefRow{"xform", "node", "children", AttrType_Array, nullptr},
             DefRow{"xform", "node", "materials[0].indices", AttrType_Buffer, nullptr},
             DefRow{"xform", "node", "renderFlags", AttrType_Node, nullptr},
         })
        expectDefRow(scene(), row);
}

TEST_F(CoreDefsFixture, CameraTypesHaveTheirInputsAndDefaults) {
    for (const DefRow& row : {
             DefRow{"camera", "node", "resolution", AttrType_Vec2, "500 500"},
             DefRow{"camera", "node", "exposureMode", AttrType_String, "both"},
             DefRow{"camera", "node", "ev", AttrType_Real, "14"},
             DefRow{"camera", "node", "shutter", AttrType_Real, "522.45"},
             DefRow{"camera", "node", "pinhole", AttrType_Bool, "false"},
             DefRow{"camera", "node", "projection", AttrType_String, "perspective"},
             DefRow{"camera", "node", "sensor", AttrType_Node, nullptr},
             DefRow{"thinLens", "node lens", "shift", AttrType_Vec2, "0 0"},
             DefRow{"thinLens", "node lens", "steps[0].fStop", AttrType_Real, "5.6"},
             DefRow{"thinLens", "node lens", "steps[0].focalLen", AttrType_Real, "42"},
             DefRow{"thinLens", "node lens", "steps[0].focusDist", AttrType_Real, "8"},
             DefRow{"thinLens", "node lens", "filters", AttrType_Array, nullptr},
             DefRow{"sensor", "node", "bloom.apply", AttrType_String, "never"},
             DefRow{"sensor", "node", "bloom.uniform", AttrType_Real, "0.5"},
             DefRow{"sensor", "node", "bloom.vertical", AttrType_Real, "0"},
             DefRow{"ndFilter", "node lensFilter", "ndNumber", AttrType_Real, "1"},
             DefRow{"sensor", "node", "iso", AttrType_Real, "100"},
             DefRow{"sensor", "node", "size", AttrType_Vec2, "30 30"},
             DefRow{"sensor", "node", "pixelAspect", AttrType_Real, "1"},
             DefRow{"sensor", "node", "filmFit", AttrType_String, "horizontal"},
             DefRow{"sensor", "node", "tonemapping", AttrType_Node, nullptr},
             DefRow{"aces", "node tonemapping", "name", AttrType_String, ""},
             DefRow{"sensorNoise", "node", "type", AttrType_String, "poisson"},
             DefRow{"sensorNoise", "node", "weight", AttrType_Real, "0.25"},
             DefRow{"sensorNoise", "node", "chromaticity", AttrType_Real, "0"},
             DefRow{"filmGrain", "node", "averageRadius", AttrType_Real, "0.25"},
             DefRow{"filmGrain", "node", "deviation", AttrType_Real, "0.5"},
             DefRow{"filmGrain", "node", "chromaticity", AttrType_Real, "0"},
         })
        expectDefRow(scene(), row);
}

TEST_F(CoreDefsFixture, EnvironmentAndSunTypesHaveTheirInputsAndDefaults) {
    for (const DefRow& row : {
             DefRow{"imageDome", "node path inputPath inputImagePath environment", "ext",
                    AttrType_String, ".png"},
             DefRow{"imageDome", "node path inputPath inputImagePath environment", "xform",
                    AttrType_Mat3, nullptr},
             DefRow{"imageDome", "node path inputPath inputImagePath environment",
                    "overrides.illumination", AttrType_Node, nullptr},
             DefRow{"imageDome", "node path inputPath inputImagePath environment", "hemispherical",
                    AttrType_Bool, "false"},
             DefRow{"location", "node", "city", AttrType_String, "Barcelona"},
             DefRow{"location", "node", "latitude", AttrType_Real, "41.387"},
             DefRow{"dateTime", "node maths", "month", AttrType_String, "september"},
             DefRow{"dateTime", "node maths", "day", AttrType_UInt, "23"},
             DefRow{"dateTime", "node maths", "year", AttrType_Int, "2000"},
             DefRow{"dateTime", "node maths", "useDst", AttrType_Bool, "false"},
             DefRow{"sun", "node maths solarContext light directionalLight", "size", AttrType_Real,
                    "0.532746"},
             DefRow{"sun", "node maths solarContext light directionalLight", "direction",
                    AttrType_Node, nullptr},
             DefRow{"sun", "node maths solarContext light directionalLight", "hour", AttrType_UInt,
                    "16"},
             DefRow{"skyDome", "node maths solarContext environment", "lowerDome", AttrType_String,
                    "extend"},
             DefRow{"skyDome", "node maths solarContext environment", "longitude", AttrType_Real,
                    "2.17009"},
         })
        expectDefRow(scene(), row);
}

TEST_F(CoreDefsFixture, PassAndPathTypesHaveTheirInputsAndDefaults) {
    for (const DefRow& row : {
             DefRow{"beautyPass", "node renderPass", "outputExt", AttrType_String, ".png"},
             DefRow{"beautyPass", "node renderPass", "resume", AttrType_String, "byHash"},
             DefRow{"beautyPass", "node renderPass", "overridePath", AttrType_Node, nullptr},
             DefRow{"beautyPass", "node renderPass", "colorSpace", AttrType_String, "Auto"},
             DefRow{"albedoPass", "node renderPass", "outputName", AttrType_String, ""},
             DefRow{"albedoPass", "node renderPass", "outputDepth", AttrType_UInt, "8"},
             DefRow{"albedoPass", "node renderPass", "saveImage", AttrType_Int, "1"},
             DefRow{"albedoPass", "node renderPass", "saveVsi", AttrType_Int, "0"},
             DefRow{"albedoPass", "node renderPass", "denoisedOutputName", AttrType_String, ""},
             DefRow{"albedoPass", "node renderPass", "denoisedOverridePath", AttrType_Node,
                    nullptr},
             DefRow{"beautyPass", "node renderPass", "denoiseImage", AttrType_String, "never"},
             DefRow{"beautyPass", "node renderPass", "denoiserTextureStrength", AttrType_Real,
                    "100"},
             DefRow{"zPass", "node renderPass", "outputExt", AttrType_String, ".png"},
             DefRow{"path", "node", "ext", AttrType_String, ".vsa"},
             DefRow{"inputPath", "node path", "ext", AttrType_String, ".vsa"},
             DefRow{"outputPath", "node path", "file", AttrType_String, ""},
             DefRow{"inputImagePath", "node path inputPath", "ext", AttrType_String, ".png"},
             DefRow{"outputImagePath", "node path outputPath", "dir", AttrType_String, ""},
             DefRow{"dir", "node", "dir", AttrType_String, ""},
         })
        expectDefRow(scene(), row);
}

TEST_F(CoreDefsFixture, OnlyTheFamilyBasesAreAbstract) {
    for (const char* type : {"node", "lens", "tonemapping", "lensFilter", "environment", "maths",
                             "solarContext", "light", "renderPass", "path"}) {
        ASSERT_NE(def(type), nullptr) << type;
        EXPECT_TRUE(def(type)->isAbstract()) << type;
    }
    for (const char* type : {"global",
                             "state",
                             "settings",
                             "xform",
                             "camera",
                             "thinLens",
                             "sensor",
                             "aces",
                             "imageDome",
                             "groundPlane",
                             "location",
                             "dateTime",
                             "directionalLight",
                             "sun",
                             "skyDome",
                             "beautyPass",
                             "albedoPass",
                             "zPass",
                             "inputPath",
                             "outputPath",
                             "inputImagePath",
                             "outputImagePath",
                             "dir"}) {
        ASSERT_NE(def(type), nullptr) << type;
        EXPECT_FALSE(def(type)->isAbstract()) << type;
    }
}

TEST_F(CoreDefsFixture, ChoicesOfTheSceneTypesAreListedInOrder) {
    EXPECT_THAT(enumTexts(def("camera"), "exposureMode"),
                ElementsAre("aperture", "shutter", "both", "manual"));
    EXPECT_THAT(enumTexts(def("camera"), "projection"),
                ElementsAre("perspective", "parallel", "vertical"));
    EXPECT_THAT(enumTexts(def("sensor"), "filmFit"),
                ElementsAre("horizontal", "vertical", "fill", "overscan"));
    EXPECT_THAT(enumTexts(def("sensorNoise"), "type"), ElementsAre("gaussian", "poisson"));
    EXPECT_THAT(enumTexts(def("settings"), "priority"), ElementsAre("low", "normal", "high"));
    EXPECT_THAT(enumTexts(def("beautyPass"), "resume"),
                ElementsAre("byHash", "byName", "disabled"));
    EXPECT_EQ(enumTexts(def("path"), "ext").size(), 21u);
    EXPECT_EQ(enumTexts(def("path"), "ext").back(), "*");
    // The image paths offer only image extensions; their base keeps its own list.
    EXPECT_THAT(enumTexts(def("outputImagePath"), "ext"),
                ElementsAre(".png", ".jpg", ".jpeg", ".bmp", ".tga", ".tif", ".tiff", ".iff",
                            ".dpx", ".exr", ".hdr", "*"));
    EXPECT_EQ(enumTexts(def("inputImagePath"), "ext"), enumTexts(def("outputImagePath"), "ext"));
    // Colour spaces come from the configuration, through the functions the library exports.
    EXPECT_THAT(enumTexts(def("settings"), "colorSpace"), ::testing::Not(IsEmpty()));
    EXPECT_EQ(enumTexts(def("renderPass"), "colorSpace").front(), "Auto");
}

TEST_F(CoreDefsFixture, NodeInputsAcceptTheWellKnownTypes) {
    EXPECT_THAT(acceptedTypes(def("global"), "states"), ElementsAre("state"));
    EXPECT_THAT(acceptedTypes(def("state"), "world"), ElementsAre("xform"));
    EXPECT_THAT(acceptedTypes(def("state"), "settings"), ElementsAre("settings"));
    for (const char* input : {"camera", "environment", "sun", "groundPlane", "beautyPass"})
        EXPECT_THAT(acceptedTypes(def("settings"), input), ElementsAre(input)) << input;
    EXPECT_THAT(acceptedTypes(def("settings"), "extraPasses"), ElementsAre("renderPass"));
    EXPECT_THAT(acceptedTypes(def("sensor"), "tonemapping"), ElementsAre("tonemapping"));
    EXPECT_THAT(acceptedTypes(def("lens"), "filters"), ElementsAre("lensFilter"));
    EXPECT_THAT(acceptedTypes(def("settings"), "noiseAndGrain"),
                ElementsAre("sensorNoise", "filmGrain"));
    EXPECT_THAT(acceptedTypes(def("sun"), "direction"), ElementsAre("xform"));
}

TEST_F(CoreDefsFixture, TheLibraryBlockNamesThisLibrary) {
    EXPECT_EQ(s_defs->lib->version(), String("26.4.0.0"));
    EXPECT_EQ(s_defs->lib->sdkVersion(), String("26.4.0.0"));
    EXPECT_TRUE(s_defs->lib->url().isEmpty());
    EXPECT_TRUE(s_defs->lib->prefix().isEmpty());
    EXPECT_FALSE(s_defs->lib->name().isEmpty());
    EXPECT_TRUE(s_defs->lib->svgIcon().startsWith("<svg"));
}

// The built-in set's entry points are read through the module's own symbol table; each is what
// the loader itself answers for the name, found or missing, and at least some are found.
TEST_F(CoreDefsFixture, BuiltInEntryPointsAreThoseTheLoaderFinds) {
    impl::LibInfo* lib = s_defs->lib;
    StringVector types = s_defs->scene.nodeTypes();
    types.push_back("noSuchType");
    int found = 0;
    for (const String& type : types) {
        ASSERT_TRUE(lib->bindNodeEntryPoints(type));
        const struct {
            const char* suffix;
            void* bound;
        } points[] = {
            {"Init", reinterpret_cast<void*>(lib->findNodeInit(type))},
            {"Prep", reinterpret_cast<void*>(lib->findNodePrep(type))},
            {"Eval", reinterpret_cast<void*>(lib->findNodeEval(type))},
            {"Modify", reinterpret_cast<void*>(lib->findNodeModify(type))},
            {"Changed", reinterpret_cast<void*>(lib->findNodeChanged(type))},
            {"Free", reinterpret_cast<void*>(lib->findNodeFree(type))},
        };
        for (const auto& point : points) {
            EXPECT_EQ(point.bound, os::qmOwnSym(type + point.suffix, lib->module()))
                << type.buf() << point.suffix;
            found += point.bound != nullptr;
        }
    }
    EXPECT_GT(found, 100);
}

// The upgrade of old scene files recognises them by these inputs, so no created node has them.
TEST_F(CoreDefsFixture, CreatedSceneNodesLackTheInputsOfOldFiles) {
    const struct {
        const char* type;
        const char* input;
    } oldInputs[] = {
        {"imageDome", "heading"},     {"imageDome", "elevation"}, {"imageDome", "bank"},
        {"imageDome", "path"},        {"skyDome", "ground"},      {"camera", "parallel"},
        {"beautyPass", "denoise"},    {"albedoPass", "denoise"},  {"beautyPass", "stopAt"},
        {"beautyPass", "targetTime"},
    };
    for (const auto& old : oldInputs) {
        interfaces::INode* node = scene().createNode(old.type, String(), String());
        ASSERT_NE(node, nullptr) << old.type;
        EXPECT_EQ(static_cast<impl::Node*>(node)->findInput(old.input), nullptr)
            << old.type << "." << old.input;
    }
    EXPECT_EQ(def("filmic"), nullptr);
    EXPECT_EQ(def("__cli__shared__scene__"), nullptr);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
