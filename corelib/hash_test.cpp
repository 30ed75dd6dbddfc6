/*
 * Checks qm::hash against fixed values and against itself when the same bytes are passed in
 * different ways, and checks spookyHash128 against a reference table indexed by input length.
 */
#include "corelib/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

#include "corelib/hash_test_vectors.inc"

TEST(Hash, KnownValues) {
    EXPECT_EQ(qm::hash("abc", 3), 0xa90460fddede5bbeULL);
    EXPECT_EQ(qm::hash("", 0), 0xd8e5327120008b90ULL);
    // A null pointer gives 0 even with a length of 17, while the empty text above has a nonzero
    // hash.
    EXPECT_EQ(qm::hash(nullptr, 0), 0u);
    EXPECT_EQ(qm::hash(nullptr, 17), 0u);
}

TEST(Hash, AllOnesLengthMeansNulTerminated) {
    const char* text = "a longer text that ends at its terminator";
    EXPECT_EQ(qm::hash(text, ~qm::uint64(0)), qm::hash(text, std::char_traits<char>::length(text)));
}

// Covers the short path (< 192 bytes), the switch to the block path and several whole blocks.
TEST(Hash, MatchesPublishedSpookyV2Vectors) {
    std::vector<unsigned char> buffer(512);
    for (int i = 0; i < 512; ++i) {
        // Byte i lies just past the i bytes hashed in this round; the values wrap, so i = 128
        // stores 0.
        buffer[i] = static_cast<unsigned char>(i + 128);
        qm::uint64 h1 = 0, h2 = 0;
        qm::impl::spookyHash128(buffer.data(), i, &h1, &h2);
        EXPECT_EQ(static_cast<unsigned>(h1), kSpookyV2Reference[i]) << "length " << i;
    }
}

TEST(Hash, UnalignedInputHashesLikeAligned) {
    std::vector<char> storage(300 + 8);
    for (size_t i = 0; i < storage.size(); ++i) storage[i] = char(i * 7 + 1);
    const std::string aligned(storage.data() + 3, 300);
    EXPECT_EQ(qm::hash(storage.data() + 3, 300), qm::hash(aligned.data(), 300));
}

}  // namespace
