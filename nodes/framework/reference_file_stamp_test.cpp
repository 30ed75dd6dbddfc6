/*
 * Checks the stamp of a file on disk, of a missing one and of none at all, against what the file
 * system itself reports where there is a file.
 */
#include "nodes/framework/reference_file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "corelib/testing/file_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

TEST(ReferenceFileStamp, FileGivesItsCanonicalPathNameAndWholeSecondTime) {
    qm::testing::TempFolder folder;
    const std::string file = folder / "scene.vsx";
    qm::testing::writeBytes(file, "x");
    struct stat status = {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // The `./` has to vanish, since the expected path is the canonical one of the same file
    // without it.
    const ReferenceFileStamp stamp(Path(String((folder / "./scene.vsx").c_str()), true));
    EXPECT_TRUE(stamp.isFile);
    EXPECT_EQ(stamp.modified, uint64(status.st_mtim.tv_sec));
    EXPECT_EQ(std::string(stamp.path.buf()), std::string(Path::canonical(file.c_str()).buf()));
    EXPECT_EQ(std::string(stamp.name.buf()), "scene.vsx");
}

TEST(ReferenceFileStamp, MissingFileAndEmptyStamp) {
    // With no file to resolve, the path is only normalised: `//` becomes `/`, and the time stays
    // 0.
    const ReferenceFileStamp missing(Path("/no/such//dir/scene.vsx", true));
    EXPECT_FALSE(missing.isFile);
    EXPECT_EQ(missing.modified, 0u);
    EXPECT_EQ(std::string(missing.path.buf()), "/no/such/dir/scene.vsx");
    EXPECT_EQ(std::string(missing.name.buf()), "scene.vsx");
    const ReferenceFileStamp empty;
    EXPECT_FALSE(empty.isFile);
    EXPECT_EQ(empty.modified, 0u);
    EXPECT_TRUE(empty.path.isEmpty());
    EXPECT_TRUE(empty.name.isEmpty());
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
