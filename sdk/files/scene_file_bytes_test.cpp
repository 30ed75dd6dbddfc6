#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "corelib/fnv.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/testing/scatter_scene_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::readBytes;
using qm::testing::TempFolder;
using testing::coreNodesScene;
using testing::scatterScene;

// What changes from run to run or build to build: the header's time of writing and the hash of
// the node library's binary, both near the start of the file.
std::string withoutVaryingParts(std::string bytes) {
    static const std::regex varying(
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d{4}|[0-9A-F]{64}");
    const std::string head = bytes.substr(0, 4096);
    for (std::sregex_iterator it(head.begin(), head.end(), varying), end; it != end; ++it)
        bytes.replace(size_t(it->position(0)), size_t(it->length(0)), size_t(it->length(0)), '#');
    return bytes;
}

uint64 hashOf(const std::string& bytes) {
    return fnv1a64(bytes.data(), bytes.size());
}

struct SavedForm {
    const char* extension;
    // The hash of the form's bytes for the 10^4-node scatter scene, time and library hash masked,
    // as the writers made it before they were tuned for large scenes: a changed byte anywhere shows
    // here.
    uint64 hash;
    uint64 size;
};

class ScatterSceneBytes : public ::testing::TestWithParam<SavedForm> {};

TEST_P(ScatterSceneBytes, AreUnchangedAndSurviveAReadAndAWrite) {
    const SavedForm form = GetParam();
    TempFolder folder;
    const std::string first = folder / (std::string("first") + form.extension);
    const std::string second = folder / (std::string("second") + form.extension);
    Scene scene = scatterScene(10000);
    ASSERT_TRUE(scene.write(first.c_str()));
    const std::string written = withoutVaryingParts(readBytes(first));
    EXPECT_EQ(written.size(), form.size);
    EXPECT_EQ(hashOf(written), form.hash) << std::hex << hashOf(written);

    Scene read = coreNodesScene();
    ASSERT_FALSE(read.read(first.c_str()).isNull());
    EXPECT_EQ(read.nodeCount(), scene.nodeCount());
    ASSERT_TRUE(read.write(second.c_str()));
    EXPECT_TRUE(withoutVaryingParts(readBytes(second)) == written);
}

INSTANTIATE_TEST_SUITE_P(Forms, ScatterSceneBytes,
                         ::testing::Values(SavedForm{".vsa", 0x48627f280f059325, 1633355},
                                           SavedForm{".vsx", 0xa0210d97b5a0cc9d, 7641330}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

}  // namespace
}  // namespace qm::vessa_sdk
