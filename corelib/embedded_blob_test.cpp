/*
 * Sends a short text through compress and inflateEmbeddedBlob and back, then checks that a wrong
 * announced size and a cut stream are both refused with a message naming the blob.
 */
#include "corelib/embedded_blob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "corelib/compression.h"
#include "corelib/test_support.h"

namespace qm {
namespace {

TEST(EmbeddedBlob, InflatesToTheAnnouncedSizeOrToNothing) {
    const char* text = "one two three, one two three";
    const auto length = std::strlen(text);
    const auto stream = compress(reinterpret_cast<const unsigned char*>(text), length);

    const auto bytes = inflateEmbeddedBlob(stream.data(), stream.size(), length, "sample");
    ASSERT_EQ(bytes.size(), length);
    EXPECT_EQ(std::memcmp(bytes.data(), text, length), 0);

    // Both refusals run in one capture and are told apart by their names. The text has 28 bytes,
    // so length + 1 announces 29.
    const std::string log = testing::consoleOutputOf([&] {
        EXPECT_TRUE(
            inflateEmbeddedBlob(stream.data(), stream.size(), length + 1, "sample").empty());
        EXPECT_TRUE(inflateEmbeddedBlob(stream.data(), stream.size() - 3, length, "cut").empty());
    });
    EXPECT_THAT(log,
                ::testing::HasSubstr("Embedded data sample inflated to 28 bytes instead of 29."));
    EXPECT_THAT(log, ::testing::HasSubstr("Embedded data cut inflated to 0 bytes instead of 28."));
}

}  // namespace
}  // namespace qm
