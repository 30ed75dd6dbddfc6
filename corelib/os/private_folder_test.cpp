/*
 * Runs privateTempFolder on real folders, with TMPDIR pointing at the test's own tree so that the
 * levels appear below `root`. One test checks the folders it makes; the other puts an unacceptable
 * level in its way and checks the refusal, the level named and the reason given.
 */
#include "corelib/os/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "corelib/testing/os_test_support.h"

namespace qm::os {
namespace {

namespace stdfs = std::filesystem;

struct PrivateFolder : testing::TempTree {
    std::string user() const { return at("vessa-" + std::to_string(::geteuid())); }
};

TEST_F(PrivateFolder, MissingLevelsAreMadeForTheUserAlone) {
    const testing::EnvScope tmp("TMPDIR", root);
    String out, reason;
    ASSERT_TRUE(privateTempFolder({String("pbr"), String("abc")}, out, reason)) << reason.buf();
    EXPECT_EQ(std::string(out.buf()), user() + "/pbr/abc");
    for (const std::string& level : {user(), user() + "/pbr", user() + "/pbr/abc"}) {
        // lstat does not follow links, so a link in place of a level would fail the folder check.
        struct stat status;
        ASSERT_EQ(::lstat(level.c_str(), &status), 0) << level;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << level;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << level;
        EXPECT_EQ(status.st_uid, ::geteuid()) << level;
    }
    // A second call finds the same folder.
    EXPECT_TRUE(privateTempFolder({String("pbr"), String("abc")}, out, reason)) << reason.buf();
}

TEST_F(PrivateFolder, ALevelSomeoneElseCouldHaveMadeIsRefused) {
    struct Case {
        const char* name;
        // Prepares the level below the user's folder that the call must refuse.
        std::function<void(const std::string& level)> plant;
        // A fragment looked for in the returned reason, not the whole text.
        const char* reason;
        // Giving a folder to another user takes root, so this case is skipped for other users.
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a folder",
         [&](const std::string& level) {
             stdfs::create_directory(at("elsewhere"));
             stdfs::create_directory_symlink(at("elsewhere"), level);
         },
         "link", false},
        {"a file", [&](const std::string& level) { write(stdfs::relative(level, root), ""); },
         "link or not a folder", false},
        {"open to others",
         [](const std::string& level) {
             stdfs::create_directory(level);
             stdfs::permissions(level, stdfs::perms::all);
         },
         "other users", false},
        {"another user's",
         [](const std::string& level) {
             stdfs::create_directory(level);
             stdfs::permissions(level, stdfs::perms::owner_all);
             ASSERT_EQ(::chown(level.c_str(), 65534, 65534), 0);
         },
         "another user", true},
    };
    const testing::EnvScope tmp("TMPDIR", root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        stdfs::remove_all(user());
        stdfs::remove_all(at("elsewhere"));
        stdfs::create_directory(user());
        // The user's own level must pass, or the call would stop there and never reach the planted
        // one. Under a umask of 022 a new folder has mode 0755, which would be refused.
        stdfs::permissions(user(), stdfs::perms::owner_all);
        c.plant(user() + "/pbr");
        String out, reason;
        EXPECT_FALSE(privateTempFolder({String("pbr"), String("abc")}, out, reason));
        // `out` grows level by level, so it ends at the refused "pbr" without "/abc".
        EXPECT_EQ(std::string(out.buf()), user() + "/pbr");
        EXPECT_NE(std::string(reason.buf()).find(c.reason), std::string::npos) << reason.buf();
        // Matters for the link case: a followed link would have led to "abc" being made in its
        // target.
        EXPECT_FALSE(stdfs::exists(at("elsewhere/abc")));
    }
}

}  // namespace
}  // namespace qm::os
