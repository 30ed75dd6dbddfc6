// Debug images are written only in developer mode, a switch read once per process: each case
// runs in a child process of its own that sets the environment first, and the files are read
// back with oiiotool. This program itself never reads the switch.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/image/image_float.h"
#include "corelib/string.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::TempFolder;

// Texels and the grey level each must become with k = 255: 255 k texel, clamped to 0 ... 255
// and truncated, NaN as 0.
const float kTexels[8] = {2.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                          1.0f, 0.1f,  0.0f, std::numeric_limits<float>::infinity()};
const int kLevels[8] = {255, 0, 127, 0, 255, 25, 0, 255};

// In a child with VESSA_DEV as given (null: unset) and the user folder at `userDir`, writes the
// 4 x 2 image of kTexels; returns the child's exit status.
int writeInChild(const char* dev, const std::string& userDir, const std::string& name,
                 bool inDebugDir) {
    const pid_t child = fork();
    if (child == 0) {
        if (dev)
            setenv("VESSA_DEV", dev, 1);
        else
            unsetenv("VESSA_DEV");
        setenv("VESSA_USER_DIR", userDir.c_str(), 1);
        ImageFloat image;
        if (!image.create({4, 2})) _exit(2);
        for (int i = 0; i < 8; ++i) image.data[i] = kTexels[i];
        image.writeDebugImage(String(name.c_str()), 255, inDebugDir);
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pixels of an 8-bit file as oiiotool --dumpdata prints them, channel by channel.
std::vector<int> dumpedLevels(const std::string& path) {
    std::vector<int> levels;
    FILE* pipe = popen(("oiiotool --dumpdata '" + path + "'").c_str(), "r");
    if (!pipe) return levels;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        int x, y, r, g, b;
        if (std::sscanf(line, " Pixel (%d, %d): %d %d %d", &x, &y, &r, &g, &b) == 5)
            levels.insert(levels.end(), {r, g, b});
    }
    pclose(pipe);
    return levels;
}

std::vector<int> expectedLevels() {
    std::vector<int> levels;
    for (int level : kLevels) levels.insert(levels.end(), {level, level, level});
    return levels;
}

TEST(DebugImage, DeveloperModeWritesGreyLevelsIntoTheDebugFolder) {
    TempFolder folder;
    ASSERT_EQ(writeInChild("1", folder.path(), "dif.png", true), 0);
    EXPECT_EQ(dumpedLevels(folder / "debug_images/dif.png"), expectedLevels());
}

TEST(DebugImage, NameAloneIsThePath) {
    TempFolder folder;
    const std::string path = folder / "apMap.png";
    ASSERT_EQ(writeInChild("1", folder.path(), path, false), 0);
    EXPECT_EQ(dumpedLevels(path), expectedLevels());
    EXPECT_FALSE(std::filesystem::exists(folder / "debug_images"));
}

TEST(DebugImage, NothingIsWrittenOutsideDeveloperMode) {
    for (const char* dev : {static_cast<const char*>(nullptr), "0", "true"}) {
        TempFolder folder;
        ASSERT_EQ(writeInChild(dev, folder.path(), "dif.png", true), 0);
        ASSERT_EQ(writeInChild(dev, folder.path(), folder / "apMap.png", false), 0);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << (dev ? dev : "unset");
    }
}

}  // namespace
}  // namespace qm::vessa
