// In a process of its own, so that the threads below are the first to make texture sets and race
// for the one filling of the extension list.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/handles/pbr_texture_set.h"

namespace qm::vessa_sdk {
namespace {

using Texts = std::vector<std::string>;

TEST(PbrImageExtsConcurrency, SetsMadeAtOnceAllGetTheElevenExtensions) {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<Texts> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const PbrTextureSet set;
            seen[size_t(i)] = qm::testing::texts(
                static_cast<const impl::PbrTextureSet*>(set.impl())->imageExts());
        });
    for (std::thread& thread : threads) thread.join();
    for (const Texts& exts : seen)
        EXPECT_EQ(exts, (Texts{".png", ".jpg", ".jpeg", ".bmp", ".tga", ".tif", ".tiff", ".iff",
                               ".dpx", ".exr", ".hdr"}));
}

}  // namespace
}  // namespace qm::vessa_sdk
