/*
 * Checks the folder lookups against a disk tree and an environment that the tests set up
 * themselves. The fixture makes a home folder in a fresh tree, points HOME at it and unsets both
 * VESSA variables, so the settings of whoever runs the tests do not leak in. A test then lays its
 * own variables over these with scoped objects and compares the returned path, the folders on disk
 * and, for reported failures, the exact console line. Some checks depend on order: the lookup
 * without create runs first, while the folder is still missing.
 */
#include "corelib/user_dirs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "corelib/os/last_error.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/os_test_support.h"

namespace {

namespace fs = qm::fs;
using qm::LogType;
using qm::String;
using qm::testing::consoleOutputOf;
using qm::testing::EnvScope;
using qm::testing::printedLine;

// Copies by length, giving the std::string form that at() paths have, so the two compare directly.
std::string str(const String& s) {
    return std::string(s.buf(), s.len());
}

TEST(ExePath, IsTheTestProgram) {
    const String exe = fs::exePath();
    EXPECT_TRUE(qm::Path::isFile(exe, true));
    // Ties the test to the name of its binary: renaming the corelib_tests target breaks this
    // check.
    EXPECT_TRUE(exe.endsWith("/corelib_tests"));
    EXPECT_EQ(fs::exeDir(), qm::Path::dir(exe, true));
    EXPECT_EQ(fs::appDir(), fs::exeDir());
    EXPECT_EQ(fs::resDir(), fs::exeDir());
}

// The user folders are looked up in a home and a user folder inside a fresh tree.
class UserDirs : public qm::testing::TempTree {
protected:
    void SetUp() override {
        // The base class goes first, since makeDir() and at() work inside the tree it sets up.
        TempTree::SetUp();
        makeDir("home");
        m_home.emplace("HOME", at("home"));
        m_user.emplace("VESSA_USER_DIR", std::nullopt);
        m_nodes.emplace("VESSA_NODES_DIR", std::nullopt);
    }
    void TearDown() override {
        // Undoes SetUp in reverse, so the variables stop naming the tree before the base class
        // tears it down.
        m_nodes.reset();
        m_user.reset();
        m_home.reset();
        TempTree::TearDown();
    }

private:
    // Optional, so that each scope starts within SetUp and ends within TearDown instead of living
    // as long as the fixture object.
    std::optional<EnvScope> m_home, m_user, m_nodes;
};

TEST_F(UserDirs, CurrentAndHomeFolders) {
    qm::testing::CurrentDirScope inside(at("home"));
    String out;
    EXPECT_TRUE(fs::getCurrentDir(out));
    EXPECT_EQ(str(out), at("home"));
    EXPECT_EQ(str(fs::currentDir()), at("home"));
    EXPECT_TRUE(fs::getHomeDir(out));
    EXPECT_EQ(str(out), at("home"));
    EXPECT_EQ(str(fs::homeDir()), at("home"));
}

TEST_F(UserDirs, HomeFromTheUserDatabaseWhenUnset) {
    // Lies over the fixture's HOME and ends with the test body, before TearDown ends the outer
    // scope.
    EnvScope noHome("HOME", std::nullopt);
    String out;
    EXPECT_TRUE(fs::getHomeDir(out));
    EXPECT_FALSE(out.isEmpty());
    // The lookup succeeds through the user database, yet the recorded error caller must still name
    // it.
    EXPECT_EQ(qm::os::currentErrorCaller(), "getHomeDir");
}

TEST_F(UserDirs, TempFolderCandidatesInOrder) {
    makeDir("t1");
    makeDir("t2");
    {
        // Blanks around the value and the slash at its end both have to go: " \t<tree>/t1/ " gives
        // "<tree>/t1".
        EnvScope tmpdir("TMPDIR", " \t" + at("t1") + "/ ");
        String out;
        EXPECT_TRUE(fs::getTempDir(out));
        EXPECT_EQ(str(out), at("t1"));
    }
    {
        // A candidate that is set but names no folder is passed over just like an unset one, so
        // the search gets as far as TEMP.
        EnvScope tmpdir("TMPDIR", at("missing"));
        EnvScope tmp("TMP", std::nullopt);
        EnvScope temp("TEMP", at("t2"));
        EXPECT_EQ(str(fs::tempDir()), at("t2"));
    }
    {
        EnvScope tmpdir("TMPDIR", std::nullopt);
        EnvScope tmp("TMP", std::nullopt);
        EnvScope temp("TEMP", std::nullopt);
        EXPECT_EQ(fs::tempDir(), "/tmp");
    }
    String out;
    EXPECT_FALSE(fs::impl::firstExistingDir({"", at("missing").c_str(), at("gone").c_str()}, out));
    EXPECT_EQ(str(out), at("gone"));
}

TEST_F(UserDirs, ConfiguredUserFolderIsUsedAsRead) {
    makeDir("user");
    // The slash at the end is the evidence: it survives only if the value is returned as read, not
    // in canonical form.
    const std::string configured = at("user") + "/";
    EnvScope user("VESSA_USER_DIR", configured);
    EXPECT_EQ(str(fs::vessaUserDir(true)), configured);

    String out;
    // The configured path already ends in a slash, so joining must not add a second one:
    // "<tree>/user/" and "config" give "<tree>/user/config".
    const std::pair<bool (*)(String&, bool), const char*> subDirs[] = {
        {fs::getVessaConfigDir, "config"},
        {fs::getVessaOutputDir, "output"},
        {fs::getVessaPreviewDir, "preview"},
        {fs::getVessaNodesDir, "nodes"},
    };
    for (const auto& [get, name] : subDirs) {
        SCOPED_TRACE(name);
        // Looking without create has to come first and leave the disk alone; the second call then
        // makes the folder that the later checks rely on.
        EXPECT_FALSE(get(out, false));
        EXPECT_FALSE(present(at("user/") + name));
        EXPECT_TRUE(get(out, true));
        EXPECT_EQ(str(out), at("user/") + name);
        EXPECT_TRUE(std::filesystem::is_directory(at("user/") + name));
    }
    // These pass create as false and succeed because the loop above has made the folders.
    EXPECT_EQ(str(fs::vessaConfigDir(false)), at("user/config"));
    EXPECT_EQ(str(fs::vessaOutputDir(false)), at("user/output"));
    EXPECT_EQ(str(fs::vessaPreviewDir(false)), at("user/preview"));
    EXPECT_EQ(str(fs::vessaNodeHelpPath(false)), at("user/nodehelp.html"));
    EXPECT_EQ(str(fs::vessaNodeHelpPath(true)), "file://" + at("user/nodehelp.html"));
}

TEST_F(UserDirs, MissingSubFolderIsReportedWhenNotMade) {
    makeDir("user");
    EnvScope user("VESSA_USER_DIR", at("user"));
    // The level is part of what is checked: a missing config folder is a warning, a missing output
    // or preview folder an error.
    const std::tuple<bool (*)(String&, bool), const char*, LogType> subDirs[] = {
        {fs::getVessaConfigDir, "config", LogType::Warning},
        {fs::getVessaOutputDir, "output", LogType::Error},
        {fs::getVessaPreviewDir, "preview", LogType::Error},
    };
    for (const auto& [get, name, type] : subDirs) {
        String out;
        // Starts as true, so that the false expected below must have come from the call.
        bool found = true;
        // The init-capture gives the lambda a plain variable, because not every compiler lets a
        // structured binding be captured by reference.
        EXPECT_EQ(consoleOutputOf([&, get = get] { found = get(out, false); }),
                  printedLine(type, std::string("Failed to find vessa ") + name + " dir: " +
                                        at("user/") + name + " (" + std::strerror(ENOENT) + ")."));
        EXPECT_FALSE(found);
    }
    // The forms without get fall back to the current folder.
    qm::testing::CurrentDirScope inside(at("home"));
    EXPECT_EQ(str(fs::vessaConfigDir(false)), at("home"));
}

TEST_F(UserDirs, HomeBasedUserFolder) {
    // A configured folder that does not exist is ignored in favour of "vessa" in the home folder,
    // and is not made even when create is true.
    EnvScope user("VESSA_USER_DIR", at("missing"));
    String out;
    bool found = true;
    // Before the first run made the user folder there is nothing to report.
    EXPECT_EQ(consoleOutputOf([&] { found = fs::getVessaNodesDir(out, false); }), "");
    EXPECT_FALSE(found);
    EXPECT_FALSE(present(at("home/vessa")));
    EXPECT_FALSE(present(at("missing")));

    // Makes two levels at once, "vessa" and "nodes" in it, which is why the user folder is then
    // found without create.
    EXPECT_TRUE(fs::getVessaNodesDir(out, true));
    EXPECT_EQ(str(out), at("home/vessa/nodes"));
    EXPECT_EQ(str(fs::vessaUserDir(false)), at("home/vessa"));
    EXPECT_FALSE(present(at("missing")));
}

TEST_F(UserDirs, ConfiguredNodesFolderIsUsedAsRead) {
    makeDir("my nodes");
    EnvScope nodes("VESSA_NODES_DIR", at("my nodes") + "/");
    String out;
    EXPECT_TRUE(fs::getVessaNodesDir(out, false));
    EXPECT_EQ(str(out), at("my nodes") + "/");
    // The configured nodes folder settles the answer by itself, so the user folder is not made on
    // the way.
    EXPECT_FALSE(present(at("home/vessa")));
}

// A file in the user folder's place: finding it (for the nodes folder too) and making it both
// fail with the reason, not a success text.
TEST_F(UserDirs, UserFolderThatIsAFileIsReported) {
    write("home/vessa", "a file in the way");
    // Finding meets something that is no folder (ENOTDIR), while making meets a name already taken
    // (EEXIST). The nodes row fails at its parent, so its message and `out` name "home/vessa", not
    // "home/vessa/nodes".
    const struct {
        bool (*get)(String&, bool);
        bool create;
        const char* verb;
        int reason;
    } cases[] = {
        {fs::getVessaNodesDir, false, "find", ENOTDIR},
        {fs::getVessaUserDir, false, "find", ENOTDIR},
        {fs::getVessaUserDir, true, "create", EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        String out;
        bool found = true;
        EXPECT_EQ(consoleOutputOf([&] { found = c.get(out, c.create); }),
                  printedLine(LogType::Warning, std::string("Failed to ") + c.verb +
                                                    " vessa user dir: " + at("home/vessa") + " (" +
                                                    std::strerror(c.reason) + ")."));
        EXPECT_FALSE(found);
        EXPECT_EQ(str(out), at("home/vessa"));
    }
}

}  // namespace
