// The render id in developer mode, which is read once per process: this program switches it on
// before anything reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "corelib/dev_render_id.h"
#include "corelib/dev_switches.h"
#include "corelib/testing/os_test_support.h"

namespace {

class DevRenderId : public qm::testing::TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        ::setenv("VESSA_DEV", "1", 1);
        ASSERT_TRUE(qm::vessa::isDevMode());
    }
};

TEST_F(DevRenderId, CountsInTheUserOutputFolder) {
    qm::testing::EnvScope user("VESSA_USER_DIR", root);
    write("output/idRender.txt", "41");
    EXPECT_EQ(qm::vessa::nextDevRenderId(), 42u);
    EXPECT_EQ(read(at("output/idRender.txt")), "42");
}

TEST_F(DevRenderId, MakesTheOutputFolderWhenMissing) {
    qm::testing::EnvScope user("VESSA_USER_DIR", root);
    EXPECT_EQ(qm::vessa::nextDevRenderId(), 1u);
    EXPECT_EQ(read(at("output/idRender.txt")), "1");
}

// Even for a privileged user: a file stands where the output folder belongs, or the folder
// lies in a file system that makes none.
TEST_F(DevRenderId, AnUnwritableOutputFolderGivesZeroAndNoFile) {
    write("output", "not a folder");
    for (const std::string& user : {root, std::string("/proc")}) {
        SCOPED_TRACE(user);
        qm::testing::EnvScope scope("VESSA_USER_DIR", user);
        EXPECT_EQ(qm::vessa::nextDevRenderId(), 0u);
        EXPECT_FALSE(present(user + "/output/idRender.txt"));
    }
    EXPECT_EQ(read(at("output")), "not a folder");
}

}  // namespace
