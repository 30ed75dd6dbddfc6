/*
 * Checks fnv1a64 against known 64-bit results, so a change to the basis, the prime or the order of
 * xor and multiplication shows up.
 */
#include "corelib/fnv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The published FNV-1a 64-bit test vectors.
TEST(Fnv1a64, PublishedVectors) {
    const std::pair<const char*, qm::uint64> cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(qm::fnv1a64(text, std::strlen(text)), expected) << '"' << text << '"';
}

}  // namespace
