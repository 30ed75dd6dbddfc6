// The colour configuration is process-wide, so the scene's colour-space choices are checked in a
// program of their own. The program exports its symbols, as the library does, so that the
// colour-space enum functions are found in its own module.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "corelib/string_vector.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/enum_item_handle.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::TempFolder;
using qm::testing::writeBytes;
using Names = std::vector<std::string>;

// Version 2.1 syntax; one name repeats a built-in space in other case, one holds blanks.
constexpr const char* kConfig = R"(ocio_profile_version: 2.1
roles:
  default: scene-linear
  scene_linear: scene-linear
file_rules:
  - !<Rule> {name: Default, colorspace: scene-linear}
displays:
  sRGB:
    - !<View> {name: Raw, colorspace: scene-linear}
colorspaces:
  - !<ColorSpace> {name: scene-linear}
  - !<ColorSpace> {name: camera-log}
  - !<ColorSpace> {name: srgb}
  - !<ColorSpace> {name: Utility Gamma 2.2}
)";

// The colour-space names `ociocheck --iconfig` lists for a configuration, in its order.
Names ociocheckSpaces(const std::string& config) {
    Names names;
    const std::string command = "/usr/bin/ociocheck --iconfig '" + config + "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return names;
    char line[512];
    bool inSection = false;
    while (fgets(line, sizeof line, out)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.rfind("** ", 0) == 0) {
            inSection = text == "** ColorSpaces **";
        } else if (inSection && !text.empty()) {
            names.push_back(text);
        }
    }
    pclose(out);
    return names;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The choices every "colorSpace" input offers: the three built-in spaces, then the
// configuration's own, each name once whatever its case.
Names expectedSpaces(const Names& configured) {
    Names names{"linear", "sRGB", "Rec709"};
    for (const std::string& name : configured) {
        bool listed = false;
        for (const std::string& present : names) listed = listed || sameIgnoringCase(present, name);
        if (!listed) names.push_back(name);
    }
    return names;
}

Names choicesOf(const Node& definition) {
    Names names;
    for (const EnumItem& item : definition.input("colorSpace").enumItems())
        names.push_back(item.strValue().buf());
    return names;
}

// Textures and passes offer "Auto" before the spaces; the settings and all others do not.
bool offersAuto(const Node& definition) {
    return definition.isTypeOf(String("fileTexture")) || definition.isTypeOf(String("renderPass"));
}

class SceneColourSpaces : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_user.path());
        setenv("VESSA_USER_DIR", m_user.path().c_str(), 1);
        unsetenv("OCIO");
        writeBytes(m_config, kConfig);
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        settings = scene.settings(true);
        ASSERT_TRUE(settings);
    }
    void TearDown() override { unsetenv("VESSA_USER_DIR"); }

    std::string apply() {
        std::string message;
        m_log = qm::testing::consoleOutputOf([&] { message = scene.applyOcioConfig().buf(); });
        return message;
    }

    // Every definition with a "colorSpace" input offers `spaces`, after "Auto" where it should.
    void expectChoices(const Names& spaces) {
        int checked = 0;
        for (const Node& definition : scene.defs(String())) {
            if (!definition.hasInput("colorSpace")) continue;
            Names expected = spaces;
            if (offersAuto(definition)) expected.insert(expected.begin(), "Auto");
            EXPECT_EQ(choicesOf(definition), expected) << definition.type().buf();
            ++checked;
        }
        // The settings, the file textures and the passes at least.
        EXPECT_GE(checked, 3);
    }

    TempFolder m_folder;
    TempFolder m_user;
    const std::string m_config = m_folder / "studio.ocio";
    std::string m_log;
    Scene scene;
    Node settings;
};

TEST_F(SceneColourSpaces, ConfigurationNamedByTheSettingsFillsEveryChoice) {
    const Names configured = ociocheckSpaces(m_config);
    ASSERT_EQ(configured, (Names{"scene-linear", "camera-log", "srgb", "Utility Gamma 2.2"}));
    settings.input("ocioConfig") = m_config.c_str();
    EXPECT_EQ(scene.ocioConfig(), String(m_config.c_str()));
    // Nodes made and read before the configuration is applied.
    const Node texture = scene.createNode("fileTexture", "texture");
    const Node plain = scene.createNode("xform", "plain");
    ASSERT_FALSE(choicesOf(settings).empty());
    EXPECT_EQ(choicesOf(texture).front(), "Auto");

    EXPECT_EQ(apply(), "Using specified OCIO config: " + m_config);
    EXPECT_EQ(m_log.find("Failed to find color space enum values function"), std::string::npos)
        << m_log;
    expectChoices(expectedSpaces(configured));
    EXPECT_EQ(choicesOf(scene.findDef("fileTexture")).front(), "Auto");
    // Nodes made before offer the configuration's spaces too, whatever they listed.
    EXPECT_EQ(choicesOf(settings), expectedSpaces(configured));
    EXPECT_EQ(choicesOf(texture), choicesOf(scene.findDef("fileTexture")));
    // A node without the input is left as it was.
    EXPECT_FALSE(plain.hasInput("colorSpace"));

    // Applying again lists each name once, not twice.
    apply();
    expectChoices(expectedSpaces(configured));
}

TEST_F(SceneColourSpaces, WithoutAConfigurationTheLibrarysOwnSpacesReplaceTheOldOnes) {
    settings.input("ocioConfig") = m_config.c_str();
    apply();
    settings.input("ocioConfig") = "";
    EXPECT_EQ(apply(), "No OCIO config found, will use built-in color spaces.");

    // The library's own configuration lies beside its module, here the program.
    const std::string own =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vessa/ocio/config.ocio")
            .string();
    const Names spaces = expectedSpaces(ociocheckSpaces(own));
    ASSERT_GE(spaces.size(), 3u);
    expectChoices(spaces);
    const Names settingsChoices = choicesOf(scene.findDef("settings"));
    ASSERT_GE(settingsChoices.size(), 3u);
    EXPECT_EQ(Names(settingsChoices.begin(), settingsChoices.begin() + 3),
              (Names{"linear", "sRGB", "Rec709"}));
    for (const char* gone : {"camera-log", "Utility Gamma 2.2"})
        EXPECT_EQ(std::count(settingsChoices.begin(), settingsChoices.end(), gone), 0) << gone;
}

TEST_F(SceneColourSpaces, SettingsDecideConfigurationAndWorkingSpace) {
    Scene bare;
    EXPECT_EQ(bare.ocioConfig(), "OCIO");
    EXPECT_EQ(bare.colorSpace(), "sRGB");
    settings.input("colorSpace") = "ACEScg";
    EXPECT_EQ(scene.colorSpace(), "ACEScg");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
