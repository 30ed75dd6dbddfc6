// Texture-set tests: a folder of texture files (empty ones: a set is found by file names alone)
// with the temporary folder pointed inside it, so that archives unpack where the test can look.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "corelib/testing/os_test_support.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/handles/pbr_channels.h"

namespace qm::vessa_sdk::testing {

struct PbrFolder : qm::testing::TempTree {
    void SetUp() override {
        TempTree::SetUp();
        makeDir("tmp");
        m_tmp = std::make_unique<qm::testing::EnvScope>("TMPDIR", at("tmp"));
    }
    void TearDown() override {
        m_tmp.reset();
        TempTree::TearDown();
    }

    // Empty files of those names in the folder `sub`; the path of the folder.
    std::string touch(std::initializer_list<std::string> names, const std::string& sub = "set") {
        for (const std::string& name : names) write(sub + "/" + name, "");
        return at(sub);
    }
    // The folder that holds the user's unpacked archives.
    std::string archiveRoot() const { return at("tmp/vessa-" + std::to_string(::geteuid())); }

private:
    std::unique_ptr<qm::testing::EnvScope> m_tmp;
};

inline std::string fileNameOf(const String& path) {
    return std::filesystem::path(path.buf()).filename().string();
}

// The channels the set found, as "channel=file name", in channel order.
inline std::vector<std::string> foundFiles(const PbrTextureSet& set) {
    std::vector<std::string> found;
#define VESSA_TEST_PBR_FOUND(getter, Word) \
    if (set.has##Word()) found.push_back(#getter "=" + fileNameOf(set.getter()));
    VESSA_SDK_PBR_CHANNELS(VESSA_TEST_PBR_FOUND)
#undef VESSA_TEST_PBR_FOUND
    return found;
}

}  // namespace qm::vessa_sdk::testing
