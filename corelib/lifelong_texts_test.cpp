#include "corelib/lifelong_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corelib/hash.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace {

using qm::String;

// Lifelong texts are never freed: a keeper holds them for the leak check, as the built-in
// definitions do.
const String& keptLifelong(const char* text) {
    static auto* const keeper = new std::deque<String>();
    static std::mutex keeping;
    std::lock_guard lock(keeping);
    const String& kept = keeper->emplace_back(text);
    qm::impl::makeLifelong(kept);
    return kept;
}

const qm::IRefCounted* sharedRecordOf(const String& s) {
    return s.impl();
}

// Strings of a lifelong text's bytes, however they are made, share its record; texts that differ
// anywhere (the middle byte, which the probe's mix does not read, the length, one letter's case)
// and texts too long to be entered get records of their own, holding their own bytes.
TEST(LifelongTexts, StringsOfTheSameBytesShareTheRecord) {
    const String& name = keptLifelong("lifelongTexts_probe_name_of_30");
    const String& shortName = keptLifelong("lT");
    const String& longName = keptLifelong("lifelong text past the longest that is looked up");
    const struct {
        String made;
        const String* shares;  // null: a record of its own
        const char* bytes;
    } cases[] = {
        {String("lifelongTexts_probe_name_of_30"), &name, "lifelongTexts_probe_name_of_30"},
        {qm::impl::fromBytes("lifelongTexts_probe_name_of_30!", 30), &name,
         "lifelongTexts_probe_name_of_30"},
        {String("xlifelongTexts_probe_name_of_30x").substring(1, 30), &name,
         "lifelongTexts_probe_name_of_30"},
        {String("lT"), &shortName, "lT"},
        {String("lifelongTexts_probX_name_of_30"), nullptr, "lifelongTexts_probX_name_of_30"},
        {String("lifelongTexts_probe_name_of_3"), nullptr, "lifelongTexts_probe_name_of_3"},
        {String("LifelongTexts_probe_name_of_30"), nullptr, "LifelongTexts_probe_name_of_30"},
        {String("lt"), nullptr, "lt"},
        {String(longName.buf()), nullptr, longName.buf()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_STREQ(c.made.buf(), c.bytes);
        EXPECT_EQ(c.made.hash(), qm::hash(c.bytes, std::char_traits<char>::length(c.bytes)));
        if (c.shares) {
            EXPECT_EQ(sharedRecordOf(c.made), sharedRecordOf(*c.shares));
        } else {
            EXPECT_NE(sharedRecordOf(c.made), sharedRecordOf(name));
            EXPECT_NE(sharedRecordOf(c.made), sharedRecordOf(longName));
            // A record of its own is counted as every new text is.
            EXPECT_EQ(static_cast<const qm::impl::String*>(sharedRecordOf(c.made))->refCount(), 1);
        }
    }
    EXPECT_EQ(sharedRecordOf(String("")), sharedRecordOf(String()));
}

// Threads make Strings of texts while another makes the texts lifelong one after another: each
// String holds its bytes, whether it met the entry or not, and once entered every text is shared.
TEST(LifelongTextsConcurrency, LookupsBesideEntries) {
    constexpr int kTexts = 200;
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i) texts.push_back("lifelongRace" + std::to_string(i));
    std::vector<const String*> kept(kTexts, nullptr);
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < 20; ++round)
                for (const std::string& text : texts)
                    if (String(text.c_str()) != text.c_str()) ++wrong;
        });
    go.store(true);
    for (int i = 0; i < kTexts; ++i) kept[i] = &keptLifelong(texts[i].c_str());
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < kTexts; ++i)
        EXPECT_EQ(sharedRecordOf(String(texts[i].c_str())), sharedRecordOf(*kept[i]));
}

}  // namespace
