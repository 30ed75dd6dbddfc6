// The library without its private modules: this program is built into a folder of its own that has
// no "vessa" folder beside it, as a library whose modules were removed or renamed away. Image,
// colour-configuration and SVG operations fail with one clear error; everything else works. A
// program of its own, since each module is looked for once per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/private_module.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/color_config.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/svg_handle.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::TempFolder;
using ::testing::HasSubstr;
using ::testing::Not;

std::string moduleBesideThisProgram(const char* file) {
    return qm::Path::join(qm::Path::dir(os::modulePath(nullptr), false), String("vessa/") + file)
        .buf();
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// First, since the colour-space list is read once per process.
TEST(ModulesMissing, ColourSpacesAreTheBuiltInOnesAfterOneErrorNamingTheModule) {
    const std::string path = moduleBesideThisProgram("vessa_color_config.so");
    StringVector first, second;
    const std::string log = consoleOutputOf([&] {
        first = ColorConfig::colorSpaces();
        second = ColorConfig::colorSpaces();
    });
    for (const StringVector& spaces : {first, second})
        EXPECT_EQ(qm::testing::texts(spaces),
                  (std::vector<std::string>{"linear", "sRGB", "Rec709"}));
    EXPECT_EQ(ColorConfig::findColorSpace(" srgb "), "sRGB");
    EXPECT_EQ(occurrences(log, "Cannot load the module " + path + ": "), 1u) << log;
    EXPECT_THAT(log, HasSubstr("cannot open shared object file")) << log;
}

TEST(ModulesMissing, ImageOperationsFailWithOneErrorNamingTheModuleAndTheLoadersReason) {
    std::vector<math::Rgba8> rgba(4, math::Rgba8(10, 20, 30, 40));
    std::vector<math::Rgbf> rgbf(4);
    const Image image(2, 2, rgba.data(), rgbf.data());
    const std::string path = moduleBesideThisProgram("vessa_image_io.so");
    bool first = true, second = true;
    const std::string log = consoleOutputOf([&] {
        first = ColorConfig::transform(image, "linear", "ACEScg");
        second = ColorConfig::colorSpaceToLinear(image, "sRGB");
    });
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(occurrences(log, "Cannot load the module " + path + ": "), 1u) << log;
    EXPECT_THAT(log, HasSubstr("cannot open shared object file")) << log;
    EXPECT_EQ(rgba[0].r, 10);

    // What needs no image library still works: the built-in spaces and their formulas.
    EXPECT_EQ(qm::testing::texts(ColorConfig::colorSpaces()),
              (std::vector<std::string>{"linear", "sRGB", "Rec709"}));
    EXPECT_NEAR(ColorConfig::transform(math::RgbaT<double>(1, 1, 1, 1), "sRGB", "linear").g, 1,
                1e-6);
}

TEST(ModulesMissing, SvgRenderingFailsWithOneErrorAndAStatus) {
    const std::string path = moduleBesideThisProgram("vessa_svg_render.so");
    Svg first, second;
    const std::string log = consoleOutputOf([&] {
        first = Scene::renderSvg("sphere", 16, 16);
        second = Scene::renderSvg("areaLight", 16, 16);
    });
    for (const Svg& svg : {first, second}) {
        EXPECT_FALSE(svg.ok());
        EXPECT_THAT(svg.status().buf(), HasSubstr("module"));
        EXPECT_EQ(svg.buf().ptr, nullptr);
    }
    EXPECT_EQ(occurrences(log, "Cannot load the module " + path + ": "), 1u) << log;
}

TEST(ModulesMissing, ScenesAreBuiltWrittenAndReadBack) {
    TempFolder folder;
    Scene scene;
    std::string log = consoleOutputOf([&] {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        Node camera = scene.createNode("camera", "cam");
        camera.input("resolution") = math::Vec2(640, 480);
        ASSERT_TRUE(scene.write((folder / "scene.vsa").c_str()));
    });
    Scene back;
    log += consoleOutputOf([&] {
        back.loadDefs("load-core-nodes-only");
        back.read((folder / "scene.vsa").c_str());
    });
    EXPECT_FALSE(back.findNode("cam").isNull());
    EXPECT_THAT(std::string(back.serialize().buf()), HasSubstr("vec2(640 480)"));
    EXPECT_THAT(log, Not(HasSubstr("module")));
}

}  // namespace
}  // namespace qm::vessa_sdk
