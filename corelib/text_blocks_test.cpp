#include "corelib/text_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corelib/hash.h"
#include "corelib/string.h"

namespace {

using qm::String;

// Lengths on both sides of every size class's edge (texts of 15, 31, 63 and 127 bytes fill one),
// the empty text, and texts past every class.
constexpr qm::uint64 kBlockTestLengths[] = {0,  1,  7,   15,  16,  31,   32,
                                            63, 64, 127, 128, 129, 1000, 70000};

// A text of `length` bytes that differs with `seed`, so that two live texts never share bytes by
// chance.
std::string patternedText(qm::uint64 length, unsigned seed) {
    std::string text(length, ' ');
    for (qm::uint64 i = 0; i < length; ++i) text[i] = char('a' + (i * 7 + seed * 13) % 26);
    return text;
}

void expectStringHolds(const String& s, const std::string& text) {
    ASSERT_EQ(s.len(), text.size());
    EXPECT_EQ(std::string(s.buf(), s.len()), text);
    EXPECT_EQ(s.buf()[s.len()], 0);
    EXPECT_EQ(s.hash(), text.empty() ? 0 : qm::hash(text.data(), text.size()));
}

// Texts of every length live at once, released in another order than made and made again into
// the released blocks: a block handed out twice, or one too small for its class, shows as a text
// whose bytes changed under it.
TEST(TextBlocks, TextsOfEveryClassKeepTheirBytesThroughReuse) {
    std::vector<std::string> texts;
    std::vector<String> strings;
    for (unsigned round = 0; round < 3; ++round)
        for (const qm::uint64 length : kBlockTestLengths) {
            texts.push_back(patternedText(length, unsigned(texts.size())));
            strings.emplace_back(texts.back().c_str());
        }
    for (size_t i = 0; i < strings.size(); i += 2) strings[i] = String();
    for (size_t i = 0; i < strings.size(); i += 2) {
        texts[i] = patternedText(texts[i].size(), unsigned(i + 100));
        strings[i] = String(texts[i].c_str());
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(i);
        expectStringHolds(strings[i], texts[i]);
        EXPECT_EQ(strings[i], String(texts[i].c_str()));
        EXPECT_EQ(strings[i], texts[i].c_str());
    }
}

// A thread that releases far more texts than it makes keeps only a few dozen of each class.
TEST(TextBlocks, AThreadKeepsABoundedNumberOfBlocks) {
    std::vector<String> many;
    for (int i = 0; i < 2000; ++i) many.emplace_back(patternedText(10 + i % 100, i).c_str());
    many.clear();
    EXPECT_LE(qm::impl::keptTextBlocks(), 4u * 48u);
}

// Producers make texts of every class and hand them to consumers, which check and release
// them, keeping the blocks on their own thread; every thread then ends with the blocks it kept.
TEST(TextBlocksConcurrency, TextsMadeOnOneThreadAndReleasedOnAnother) {
    constexpr int kProducers = 2, kConsumers = 2, kPerProducer = 3000;
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<String, std::string>> queue;
    int producing = kProducers;
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                std::string text =
                    patternedText(kBlockTestLengths[i % std::size(kBlockTestLengths)], p * 31 + i);
                String made(text.c_str());
                // A text of the producer's own, released on this thread.
                const String local(patternedText(i % 40, i).c_str());
                std::lock_guard guard(lock);
                queue.emplace_back(made, std::move(text));
                ready.notify_one();
            }
            std::lock_guard guard(lock);
            --producing;
            ready.notify_all();
        });
    std::atomic<int> wrong{0};
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            for (;;) {
                std::unique_lock guard(lock);
                ready.wait(guard, [&] { return !queue.empty() || producing == 0; });
                if (queue.empty()) return;
                auto [s, text] = std::move(queue.front());
                queue.pop_front();
                guard.unlock();
                if (std::string(s.buf(), s.len()) != text) ++wrong;
                // Released here, and a text made into the block just kept.
                s = String(text.c_str());
                if (s != text.c_str()) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
