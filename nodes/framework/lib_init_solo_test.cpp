// libInit asks once for the shared image cache that the image-reading node types share. The
// count and the cache are process-wide, so this program runs alone.
#include <gtest/gtest.h>

#include "sdk/colour/image_io.h"

extern "C" int libInit();
extern "C" int libFree();

namespace qm::vessa_sdk::impl {
namespace {

TEST(LibInit, TwiceMakesOneCacheWithTheLibrarysAttributes) {
    EXPECT_EQ(libInit(), 0);
    EXPECT_EQ(libInit(), 0);
    ImageIo* io = imageIo();
    ASSERT_NE(io, nullptr);
    int memory = 0;
    int errors = 0;
    EXPECT_TRUE(io->imageCacheAttribute("max_memory_MB", memory));
    EXPECT_TRUE(io->imageCacheAttribute("max_errors_per_file", errors));
    EXPECT_EQ(memory, 4096);
    EXPECT_EQ(errors, 1);
    const void* cache = io->sharedImageCache(4096, 1);
    EXPECT_NE(cache, nullptr);
    EXPECT_EQ(io->sharedImageCache(4096, 1), cache) << "one cache for the process";
    EXPECT_EQ(libFree(), 0);
    EXPECT_TRUE(io->imageCacheAttribute("max_memory_MB", memory)) << "the cache outlives libFree";
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
