// Loads of the same files on many threads at once: every load gets the pixels of its file and
// conversion, and the uses all come back, leaving nothing in the cache.
#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/colour/image_loader.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

constexpr int kThreads = 8;
// Most rounds release the last use of their image, so the next load of that file reads it again:
// 200 rounds make 1,600 loads that meet one another's inserts and removals, where 1,000 took 100 s
// under the thread checker without reaching a state these do not.
constexpr int kRounds = 200;
// The grey level of each file, an exact 8-bit code.
constexpr double kLevels[3] = {0.2, 0.6, 1.0};

class LoadedImageCacheConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            paths[i] = folder / ("grey" + std::to_string(i) + ".png");
            const std::string level = std::to_string(kLevels[i]);
            ASSERT_TRUE(vessa_sdk::testing::runOiiotool("--pattern constant:color=" + level + "," +
                                                        level + "," + level +
                                                        " 4x4 3 -d uint8 -o " + paths[i]));
        }
    }

    // One thread's rounds: each loads a file, converted or not, checks its pixels and sometimes
    // holds a second use a while; returns the number of loads that went wrong.
    int loadAndRelease(int thread) {
        int wrong = 0;
        for (int round = 0; round < kRounds; ++round) {
            const int file = (thread + round) % 3;
            const bool toLinear = (round / 3) % 2 == 1;
            ImageTextureRef image;
            vessa_sdk::impl::ImageDescription description;
            ImageLoadStatus status;
            const bool loaded = loadImageLinear(cache, image, description, status,
                                                String(paths[file].c_str()), toLinear);
            const double expected =
                toLinear ? vessa_sdk::testing::srgbDecoded(kLevels[file]) : kLevels[file];
            if (!loaded || !image || description.width != 4 ||
                std::abs(image->floats()[47] - expected) > 1e-6 ||
                (status != ImageLoadStatus::Loaded && status != ImageLoadStatus::FromCache)) {
                ++wrong;
                continue;
            }
            if (round % 5 == 0) {
                const ImageTextureRef another = image;
                if (another->useCount.load() < 2) ++wrong;
            }
        }
        return wrong;
    }

    // Runs every thread's rounds at once.
    void runThreads() {
        std::barrier start(kThreads);
        std::vector<int> wrong(kThreads, 0);
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    start.arrive_and_wait();
                    wrong[t] = loadAndRelease(t);
                });
        }
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }

    qm::testing::TempFolder folder;
    std::string paths[3];
    LoadedImageCache cache;
};

// Images made, shared and freed as the threads come and go.
TEST_F(LoadedImageCacheConcurrency, LoadsAndReleasesOfTheSameFilesLeaveTheCacheEmpty) {
    runThreads();
    EXPECT_EQ(cache.entryCount(), 0u);
}

// With a use of each image held throughout, every thread's uses come back to it.
TEST_F(LoadedImageCacheConcurrency, UsesOfHeldImagesComeBackToTheHolder) {
    std::vector<ImageTextureRef> held(6);
    for (int i = 0; i < 6; ++i) {
        vessa_sdk::impl::ImageDescription description;
        ImageLoadStatus status;
        ASSERT_TRUE(loadImageLinear(cache, held[i], description, status,
                                    String(paths[i % 3].c_str()), i >= 3));
    }
    runThreads();
    EXPECT_EQ(cache.entryCount(), 6u);
    for (const ImageTextureRef& image : held) EXPECT_EQ(image->useCount.load(), 1);
    held.clear();
    EXPECT_EQ(cache.entryCount(), 0u);
}

}  // namespace
}  // namespace qm::vessa
