#include "sdk/files/recent_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {
namespace {

// Texts that meet in one slot must each still come back as written, short or long.
TEST(RecentTexts, EveryTextComesBackAsWritten) {
    RecentTexts texts;
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) words.push_back("n" + std::to_string(i * 7 % 300));
    words.emplace_back(40, 'x');
    words.emplace_back(41, 'x');
    words.emplace_back();
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& word : words)
            EXPECT_EQ(qm::impl::bytesOf(texts.of(word)), word) << word;
}

TEST(RecentTexts, AShortTextSeenLatelyIsShared) {
    RecentTexts texts;
    const String first = texts.of("children");
    texts.of("steps");
    EXPECT_EQ(texts.of("children").impl(), first.impl());
}

// As String(bytes, length) makes them: a NUL among the bytes ends the text.
TEST(RecentTexts, ANulEndsTheText) {
    RecentTexts texts;
    const std::string bytes("[1\0 2]", 6);
    EXPECT_EQ(texts.of(bytes), "[1");
    EXPECT_EQ(texts.of(std::string(40, 'y') + bytes), String(std::string(40, 'y').c_str()) + "[1");
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
