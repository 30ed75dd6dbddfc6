// The configuration is process-wide, so its search runs in a program of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/color_config.h"
#include "sdk/colour/color_processors.h"

namespace {

using qm::testing::TempFolder;
using qm::testing::writeBytes;
using qm::vessa_sdk::ColorConfig;

// A configuration whose one extra space tells which file is in force.
std::string configWithSpace(const std::string& space) {
    // The one space also serves as the scene_linear role, the default rule's space and the only
    // view's space, so each name the file refers to is defined in the file itself.
    return "ocio_profile_version: 2\nroles:\n  scene_linear: " + space +
           "\nfile_rules:\n  - !<Rule> {name: Default, colorspace: " + space +
           "}\ndisplays:\n  sRGB:\n    - !<View> {name: Raw, colorspace: " + space +
           "}\ncolorspaces:\n  - !<ColorSpace> {name: " + space + "}\n";
}

// A user folder of its own, two configurations to find, and none of the variables the search
// reads set.
class LoadOcioConfig : public testing::Test {
protected:
    // Runs before each test, so a search starts with no variable and no pointer file left by an
    // earlier test or by the shell that started the program. create_directory accepts a folder
    // that already exists.
    void SetUp() override {
        std::filesystem::create_directory(m_user.path());
        setenv("VESSA_USER_DIR", m_user.path().c_str(), 1);
        unsetenv("OCIO");
        unsetenv("VESSA_TEST_OCIO");
        writeBytes(configA, configWithSpace("probeA"));
        writeBytes(configB, configWithSpace("probeB"));
    }
    // The environment belongs to the process and would reach the next test. The configuration in
    // force is not put back: a test that has to see it change loads configA first.
    void TearDown() override {
        unsetenv("OCIO");
        unsetenv("VESSA_TEST_OCIO");
        unsetenv("VESSA_USER_DIR");
    }

    // Names the configuration in force by a space that only it lists. The built-in names such as
    // "sRGB" are listed whatever is loaded and would tell nothing, so the library's own
    // configuration is known by "lin_rec2020".
    static std::string inForce() {
        const qm::StringVector spaces = ColorConfig::colorSpaces();
        if (spaces.contains("probeA")) return "A";
        if (spaces.contains("probeB")) return "B";
        if (spaces.contains("lin_rec2020")) return "own";
        return "other";
    }
    static std::string load(const std::string& spec) {
        return ColorConfig::loadOcioConfig(spec.c_str()).buf();
    }

    // The folders must stay declared above the paths: members are initialised in declaration
    // order, and the paths are built from the folders. The pointer file is only named here; a test
    // that wants one writes it.
    TempFolder m_files;
    TempFolder m_user;
    const std::string configA = m_files / "a.ocio";
    const std::string configB = m_files / "b.ocio";
    const std::string pointer = m_user / "ocio.txt";
};

TEST_F(LoadOcioConfig, SpecifiedFileIsApplied) {
    // The message carries the canonical path, so this comparison needs a temporary folder whose
    // path is already canonical.
    EXPECT_EQ(load(configA), "Using specified OCIO config: " + configA);
    EXPECT_EQ(inForce(), "A");
}

TEST_F(LoadOcioConfig, OcioSchemeSaysTheLibrarysOwnConfigStandsForIt) {
    load(configA);
    // The scheme matches in any case, and the text after it is looked up nowhere: it only returns
    // in the message, spelled as given.
    EXPECT_EQ(load("OCIO://studio-config-latest"),
              "Using specified OCIO config: OCIO://studio-config-latest (the library's own "
              "configuration " +
                  std::string(qm::vessa_sdk::impl::builtInColorConfigPath().buf()) +
                  " stands for it)");
    EXPECT_EQ(inForce(), "own");
}

// Only a spec shaped like a variable's name is also tried as one, so a path that names no file
// is reported as such.
TEST_F(LoadOcioConfig, MissingFileIsReportedAsMissing) {
    struct Case {
        std::string spec;
        std::string message;
    };
    const std::string missing = m_files / "missing.ocio";
    // "%%" trims to an empty name and "$9LIVES" to one that starts with a digit; neither can be a
    // variable, so the file message stays. VESSA_TEST_OCIO has a variable's shape but is unset, so
    // its message replaces the file message.
    for (const Case& c : {
             Case{missing, "The specified OCIO config file was not found: " + missing},
             Case{"missing.ocio", "The specified OCIO config file was not found: missing.ocio"},
             Case{"%%", "The specified OCIO config file was not found: %%"},
             Case{"$9LIVES", "The specified OCIO config file was not found: $9LIVES"},
             Case{"VESSA_TEST_OCIO",
                  "'VESSA_TEST_OCIO' env var not set, will use built-in color spaces."},
             Case{"%VESSA_TEST_OCIO%",
                  "'VESSA_TEST_OCIO' env var not set, will use built-in color spaces."},
         }) {
        // Each case starts from configA; otherwise "own" could be left over from the case before.
        load(configA);
        EXPECT_EQ(load(c.spec), c.message);
        EXPECT_EQ(inForce(), "own") << c.spec;
    }
}

TEST_F(LoadOcioConfig, VariableNamedWithPercentOrDollar) {
    setenv("VESSA_TEST_OCIO", configB.c_str(), 1);
    for (const char* spec : {"%VESSA_TEST_OCIO%", "$VESSA_TEST_OCIO", "VESSA_TEST_OCIO"}) {
        load(configA);
        EXPECT_EQ(load(spec), "Using " + configB + " according to the 'VESSA_TEST_OCIO' env var.");
        EXPECT_EQ(inForce(), "B") << spec;
    }
}

// A scene may name any variable: a value that is no file never reaches the message.
TEST_F(LoadOcioConfig, VariableThatIsNoFileNamesOnlyTheVariable) {
    setenv("VESSA_TEST_OCIO", "s3cr3t-t0ken", 1);
    const std::string message = load("$VESSA_TEST_OCIO");
    EXPECT_EQ(message, "Error: no OCIO config found at 'VESSA_TEST_OCIO' env var path");
    EXPECT_EQ(message.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(inForce(), "own");
}

TEST_F(LoadOcioConfig, PointerFileInTheUserFolder) {
    // The blanks and the newline check that the content is trimmed before it is taken as a path.
    writeBytes(pointer, "  " + configB + " \n");
    EXPECT_EQ(load(""), "Using OCIO config " + configB + " according to " + pointer + ".");
    EXPECT_EQ(inForce(), "B");
}

TEST_F(LoadOcioConfig, PointerFileNamingNoFile) {
    writeBytes(pointer, m_files / "gone.ocio");
    EXPECT_EQ(load(""),
              "Error: read " + pointer +
                  " but could not find the OCIO config it specifies: " + (m_files / "gone.ocio"));
    EXPECT_EQ(inForce(), "own");
}

TEST_F(LoadOcioConfig, PointerFileThatCannotBeRead) {
    // A folder of that name exists but is no file, so the search reports it before trying to open
    // it.
    std::filesystem::create_directory(pointer);
    const std::string expected = "Error: found " + pointer + " but failed to open it for reading.";
    EXPECT_EQ(load(""), expected);
    std::filesystem::remove(pointer);

    if (geteuid() == 0) return;  // permissions do not stop the superuser
    writeBytes(pointer, configB);
    // Now the name is a regular file, so the failure comes from opening it: the other half of the
    // same condition, with the same message.
    std::filesystem::permissions(pointer, std::filesystem::perms::none);
    EXPECT_EQ(load(""), expected);
}

TEST_F(LoadOcioConfig, OcioVariable) {
    setenv("OCIO", configA.c_str(), 1);
    EXPECT_EQ(load(""), "Using " + configA + " according to the 'OCIO' env var.");
    EXPECT_EQ(inForce(), "A");
}

// Each load adds a source that ranks higher while the lower ones stay set: the pointer file beats
// OCIO, a variable named by the spec beats the pointer file, and a spec that is itself a file
// beats them all.
TEST_F(LoadOcioConfig, EarlierStepsComeFirst) {
    setenv("OCIO", configA.c_str(), 1);
    writeBytes(pointer, configB);
    EXPECT_EQ(load(""), "Using OCIO config " + configB + " according to " + pointer + ".");
    setenv("VESSA_TEST_OCIO", configA.c_str(), 1);
    EXPECT_EQ(load("%VESSA_TEST_OCIO%"),
              "Using " + configA + " according to the 'VESSA_TEST_OCIO' env var.");
    EXPECT_EQ(load(configB), "Using specified OCIO config: " + configB);
}

TEST_F(LoadOcioConfig, NothingFoundAppliesTheLibrarysOwn) {
    load(configA);
    // An empty spec names neither a file nor a variable, so no step leaves a message and the
    // general one is returned.
    EXPECT_EQ(load(""), "No OCIO config found, will use built-in color spaces.");
    EXPECT_EQ(inForce(), "own");
}

}  // namespace
