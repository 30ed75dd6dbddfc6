#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "sdk/testing/scene_libs_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::EnvScope;
using qm::testing::readBytes;
using qm::testing::writeBytes;
using ::testing::HasSubstr;
using ::testing::Not;

using SceneHelpTest = SceneLibsFixture;

// What a command printed (both streams) and its exit status.
int runCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return pclose(pipe);
}

// The help page of a scene without definitions: the built-in ones and the user's library are
// loaded first, and each category's types follow in the order of the categories.
TEST_F(SceneHelpTest, WrittenPageIsValidHtmlWithTheSectionsInCategoryOrder) {
    addFile("alpha.vnf", libraryText("al", {"alThing"}));
    String error("untouched");
    const String path = scene.writeHtmlHelp(error, "auto");
    ASSERT_EQ(std::string(path.buf()), userDir + "/nodehelp.html");
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(scene.findDef("alThing"));

    std::string lint;
    EXPECT_EQ(runCommand("xmllint --html --noout '" + std::string(path.buf()) + "'", lint), 0)
        << lint;
    EXPECT_EQ(lint, "");

    const std::string page = readBytes(path.buf());
    EXPECT_EQ(page, std::string(scene.htmlHelp("de").buf()));
    size_t previous = 0;
    int sections = 0;
    for (const String& category : scene.defCategories()) {
        interfaces::INodeIterator* nodes = scene.defs(category);
        for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) {
            const std::string anchor =
                "<div class=vessa-node-header id=" + std::string(node->type().buf()) + ">";
            const size_t at = page.find(anchor);
            if (node->isAbstract() || node->isInternal()) {
                EXPECT_EQ(at, std::string::npos) << anchor;
                continue;
            }
            ASSERT_NE(at, std::string::npos) << anchor;
            EXPECT_GT(at, previous) << anchor;
            previous = at;
            ++sections;
        }
        nodes->decRef();
    }
    EXPECT_GT(sections, 0);
    EXPECT_THAT(page, HasSubstr("id=alThing>"));
    // The built-in enum inputs list their allowed values.
    EXPECT_THAT(page, HasSubstr("title=\"perspective\">value = &quot;perspective&quot;</td>"));
}

// The help file's place is taken by a folder: the write fails with the path in the message, and
// a later success leaves that message alone.
TEST_F(SceneHelpTest, UnwritableHelpFileIsReportedAndALaterSuccessKeepsTheMessage) {
    const std::string target = userDir + "/nodehelp.html";
    std::filesystem::create_directory(target);
    String error;
    EXPECT_EQ(scene.writeHtmlHelp(error, "auto"), "");
    EXPECT_EQ(std::string(error.buf()), "Failed to open help file [" + target + "] for writing.");
    EXPECT_FALSE(scene.showHtmlHelp(error, "auto"));

    std::filesystem::remove(target);
    const String failure = error;
    EXPECT_EQ(std::string(scene.writeHtmlHelp(error, "auto").buf()), target);
    EXPECT_EQ(error, failure);
}

// A recording xdg-open first on PATH writes the number of its arguments and each argument.
class RecordingOpener {
public:
    explicit RecordingOpener(const std::string& folder)
        : m_record(folder + "/opened.txt"), m_path("PATH", folder + ":" + getenv("PATH")) {
        const std::string script = folder + "/xdg-open";
        writeBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + m_record +
                               ".part'\nmv '" + m_record + ".part' '" + m_record + "'\n");
        chmod(script.c_str(), 0755);
    }
    // What the opener recorded, waiting for the detached child for up to ten seconds.
    std::string recorded() const {
        for (int i = 0; i < 200 && !std::filesystem::exists(m_record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::filesystem::exists(m_record) ? readBytes(m_record) : std::string();
    }

private:
    std::string m_record;
    EnvScope m_path;
};

TEST_F(SceneHelpTest, ShownPageReachesTheOpenerAsOneArgumentWhateverItsPathHolds) {
    const std::string odd = folder / "help dir; echo gotcha";
    std::filesystem::create_directories(odd);
    EnvScope user("VESSA_USER_DIR", odd);
    std::filesystem::create_directories(folder / "bin");
    RecordingOpener opener(folder / "bin");

    String error("untouched");
    EXPECT_TRUE(scene.showHtmlHelp(error, "auto"));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(opener.recorded(), "1\n" + odd + "/nodehelp.html\n");
}

TEST_F(SceneHelpTest, MissingOpenerIsReportedWithTheSystemsText) {
    EnvScope path("PATH", folder / "nothing");
    String error;
    EXPECT_FALSE(scene.showHtmlHelp(error, "auto"));
    const std::string expected = "Failed to open help file [" + userDir +
                                 "/nodehelp.html] in default application. [os error: ";
    EXPECT_THAT(std::string(error.buf()), HasSubstr(expected));
    EXPECT_THAT(std::string(error.buf()), Not(HasSubstr("[os error: ]")));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
