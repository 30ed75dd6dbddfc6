#include "corelib/os/replaced_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "corelib/testing/file_test_support.h"

namespace qm::os {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

size_t entriesIn(const std::string& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(ReplacedFile, ReplacesTheTargetOnlyWhenCommitted) {
    TempFolder folder;
    const std::string target = folder / "scene.vsa";
    writeBytes(target, "old");
    {
        ReplacedFile file(target.c_str());
        ASSERT_TRUE(file.ok());
        EXPECT_NE(std::string(file.path().buf()), target);
        writeBytes(file.path().buf(), "half");
        // Dropped without a commit: the old content stays and the new file goes.
    }
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
    {
        ReplacedFile file(target.c_str());
        writeBytes(file.path().buf(), "new");
        EXPECT_TRUE(file.commit());
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(ReplacedFile, KeepsTheModeOfTheFileReplacedAndWritesThroughALink) {
    TempFolder folder;
    const std::string target = folder / "scene.vsa";
    const std::string link = folder / "link.vsa";
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    std::filesystem::create_symlink("scene.vsa", link);
    {
        ReplacedFile file(link.c_str());
        ASSERT_TRUE(file.ok());
        writeBytes(file.path().buf(), "new");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(target), "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(ReplacedFile, FailsInAFolderThatDoesNotExist) {
    TempFolder folder;
    ReplacedFile file((folder / "missing/scene.vsa").c_str());
    EXPECT_FALSE(file.ok());
    EXPECT_FALSE(file.error().isEmpty());
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(ReplacedFile((folder / "scene.vsa").c_str()).error().isEmpty());
}

TEST(PrivateTempFolder, IsTheUsersAloneAndGoesWithItsContent) {
    std::string path;
    {
        PrivateTempFolder folder;
        ASSERT_TRUE(folder.ok());
        path = folder.path().buf();
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        writeBytes(path + "/scene.vsx", "x");
        PrivateTempFolder other;
        EXPECT_NE(std::string(other.path().buf()), path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace qm::os
