/*
 * Checks the encoder against known texts for each padding case and for input holding a zero byte.
 */
#include "corelib/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The test vectors of RFC 4648, section 10, and every byte value once.
TEST(Base64, EncodesTheRfcVectorsAndEveryByte) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors)
        EXPECT_STREQ(qm::base64Encode(plain, std::strlen(plain)).buf(), encoded) << plain;

    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    // As Python's base64.b64encode(bytes(range(256))) gives it.
    const qm::String encoded = qm::base64Encode(all.data(), all.size());
    // 256 bytes make 86 groups of four characters, 344 in all; the last group holds one byte,
    // hence the "==" at the end below.
    EXPECT_EQ(encoded.len(), 344u);
    EXPECT_TRUE(encoded.startsWith("AAECAwQFBgcICQoLDA0ODxAR", false));
    EXPECT_TRUE(encoded.endsWith("+fr7/P3+/w==", false));
}

}  // namespace
