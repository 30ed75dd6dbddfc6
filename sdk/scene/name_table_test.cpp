#include "sdk/scene/name_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "corelib/string_impl.h"
#include "sdk/values/page_memory.h"

namespace qm::vessa_sdk::impl {
namespace {

// Stand-ins for nodes: the table stores and compares the pointers, never follows them.
Node* fakeNode(uint64 i) {
    return reinterpret_cast<Node*>(uintptr_t((i + 1) * 16));
}

String nameOf(uint64 i) {
    return String("node") + String(i);
}

// The nodes of names[asked[k]] for each k, looked up one by one as Strings, one by one as bytes,
// or all at once, as `way` (0, 1, 2) says.
std::vector<Node*> lookUp(const NameTable& table, const std::vector<String>& names,
                          const std::vector<uint64>& asked, uint64 way) {
    std::vector<Node*> found(asked.size());
    std::vector<std::string_view> texts;
    for (const uint64 i : asked) texts.push_back(qm::impl::bytesOf(names[i]));
    if (way == 2) table.findAllByBytes(texts.data(), texts.size(), found.data());
    for (uint64 k = 0; k < asked.size() && way != 2; ++k)
        found[k] = way == 0 ? table.find(names[asked[k]]) : table.findByBytes(texts[k]);
    return found;
}

TEST(NameTable, TellsNamesApartByTheirWholeText) {
    NameTable table;
    const char* names[] = {"a", "a0", "a00", "b", "node1", "node10", "node100"};
    for (uint64 i = 0; i < std::size(names); ++i) table.set(names[i], fakeNode(i));
    for (uint64 i = 0; i < std::size(names); ++i) EXPECT_EQ(table.find(names[i]), fakeNode(i));
    for (const char* missing : {"", "a000", "node", "node1000", "A"})
        EXPECT_EQ(table.find(missing), nullptr) << missing;

    // A name set again keeps one entry under the new node; a null node is refused.
    table.set("a0", fakeNode(40));
    table.set("b", nullptr);
    EXPECT_EQ(table.find("a0"), fakeNode(40));
    EXPECT_EQ(table.find("b"), fakeNode(3));
    EXPECT_EQ(table.size(), std::size(names));
}

TEST(NameTable, RemovesOnlyWhatTheCallerAccepts) {
    NameTable table;
    table.set("kept", fakeNode(1));
    EXPECT_FALSE(table.eraseIf("kept", [](Node* node) { return node == fakeNode(2); }));
    EXPECT_FALSE(table.eraseIf("absent", [](Node*) { return true; }));
    EXPECT_EQ(table.find("kept"), fakeNode(1));
    EXPECT_TRUE(table.eraseIf("kept", [](Node* node) { return node == fakeNode(1); }));
    EXPECT_EQ(table.find("kept"), nullptr);
    EXPECT_EQ(table.size(), 0u);
}

// With no lookup running, what a change unlinks goes at once: the texts of removed names and the
// arrays a growing table replaced; a clear for good lets the names go too.
TEST(NameTable, LetsRemovedNamesGoWhenNoLookupRuns) {
    const auto holders = [](const String& name) {
        return static_cast<const qm::impl::String*>(name.impl())->refCount();
    };
    const String erased = nameOf(1), cleared = nameOf(2), released = nameOf(3);
    NameTable table;
    table.set(erased, fakeNode(1));
    table.set(cleared, fakeNode(2));
    EXPECT_EQ(holders(erased), 2);
    EXPECT_TRUE(table.eraseIf(erased, [](Node*) { return true; }));
    EXPECT_EQ(holders(erased), 1);
    table.clear();
    EXPECT_EQ(holders(cleared), 1);
    for (uint64 i = 10; i < 1000; ++i) table.set(nameOf(i), fakeNode(i));
    EXPECT_EQ(table.retiredCount(), 0u);
    table.set(released, fakeNode(3));
    table.clearForGood();
    EXPECT_EQ(holders(released), 1);
    EXPECT_EQ(table.find(released), nullptr);
    EXPECT_EQ(table.size(), 0u);
}

// An editor that fills, renames and clears a table for hours holds only its current names: after
// each clear, the texts entered are held by this test alone.
TEST(NameTable, RemovalCyclesHoldNoFormerNames) {
    const auto holders = [](const String& name) {
        return static_cast<const qm::impl::String*>(name.impl())->refCount();
    };
    NameTable table;
    for (int cycle = 0; cycle < 20; ++cycle) {
        std::vector<String> entered, renamed;
        for (uint64 i = 0; i < 500; ++i) {
            entered.push_back(nameOf(i));
            table.set(entered.back(), fakeNode(i));
        }
        for (uint64 i = 0; i < 500; i += 2) {
            table.eraseIf(nameOf(i), [](Node*) { return true; });
            renamed.push_back(String("renamed") + String(i));
            table.set(renamed.back(), fakeNode(i));
        }
        table.clear();
        ASSERT_EQ(table.retiredCount(), 0u) << "cycle " << cycle;
        for (const auto* names : {&entered, &renamed})
            for (const String& name : *names) ASSERT_EQ(holders(name), 1) << name.buf();
    }
}

// Random sets, removals and clears over enough names to grow the table several times and to
// wrap runs of slots around its end, checked against the standard map after every step.
TEST(NameTable, FollowsTheStandardMapThroughRandomEdits) {
    NameTable table;
    std::unordered_map<std::string, Node*> expected;
    std::mt19937_64 random(40);
    constexpr uint64 kNames = 3000;
    for (int step = 0; step < 40000; ++step) {
        const uint64 key = random() % kNames;
        const String name = nameOf(key);
        const uint64 action = random() % 100;
        if (action < 55) {
            table.set(name, fakeNode(key + step));
            expected[name.buf()] = fakeNode(key + step);
        } else if (action < 99) {
            const bool erased = table.eraseIf(name, [](Node*) { return true; });
            EXPECT_EQ(erased, expected.erase(name.buf()) == 1) << step;
        } else if (step % 7 == 0) {
            table.clear();
            expected.clear();
        }
        const String probe = nameOf(random() % kNames);
        const auto held = expected.find(probe.buf());
        ASSERT_EQ(table.find(probe), held == expected.end() ? nullptr : held->second)
            << "step " << step << " name " << probe.buf();
    }
    ASSERT_EQ(table.size(), expected.size());
    for (uint64 key = 0; key < kNames; ++key) {
        const auto held = expected.find(nameOf(key).buf());
        EXPECT_EQ(table.find(nameOf(key)), held == expected.end() ? nullptr : held->second);
    }
}

// Names looked up many at once answer as each on its own would: present and removed names,
// names never entered, the empty text and repeats, over more names than one lookup takes.
TEST(NameTable, FindsManyNamesAtOnceAsOneAtATime) {
    NameTable table;
    for (uint64 i = 0; i < 3000; ++i) table.set(nameOf(i), fakeNode(i));
    for (uint64 i = 0; i < 3000; i += 3) table.eraseIf(nameOf(i), [](Node*) { return true; });
    std::vector<String> texts;
    std::mt19937_64 random(41);
    for (uint64 k = 0; k < 1100; ++k) texts.push_back(nameOf(random() % 3300));
    texts[5] = texts[600] = String();
    texts[7] = texts[8] = texts[900];
    std::vector<std::string_view> names;
    for (const String& text : texts) names.push_back(qm::impl::bytesOf(text));
    for (const uint64 count : {uint64{0}, uint64{1}, uint64{256}, uint64{257}, names.size()}) {
        std::vector<Node*> found(count, fakeNode(99999));
        table.findAllByBytes(names.data(), count, found.data());
        for (uint64 k = 0; k < count; ++k)
            ASSERT_EQ(found[k], table.findByBytes(names[k])) << "name " << k << " of " << count;
    }
}

// A table grown to many names holds only its current array: the large arrays it outgrew give
// their pages back rather than staying beside it.
TEST(NameTable, GrownArraysGiveTheirMemoryBack) {
    constexpr uint64 kNames = 200000;
    constexpr uint64 kArrayBytes = (uint64(1) << 19) * 24;  // at most half full: 2^19 slots
    std::vector<String> names;
    for (uint64 i = 0; i < kNames; ++i) names.push_back(nameOf(i));
    const uint64 before = PageBlock::bytesHeld();
    {
        NameTable table;
        for (uint64 i = 0; i < kNames; ++i) table.set(names[i], fakeNode(i));
        EXPECT_EQ(PageBlock::bytesHeld() - before, kArrayBytes);
        for (uint64 i = 0; i < kNames; i += 997) EXPECT_EQ(table.find(names[i]), fakeNode(i));
    }
    EXPECT_EQ(PageBlock::bytesHeld(), before);
}

// Lookups on other threads, by String, by bytes and many at once, while the table grows and shifts
// entries back over removals: a name that stays always gives its node, and a name that comes and
// goes gives its node or nothing, never another's.
TEST(NameTableConcurrency, LookupsDuringChangesGiveWholeAnswers) {
    NameTable table;
    constexpr uint64 kStaying = 200, kChanging = 4000;
    for (uint64 i = 0; i < kStaying; ++i) table.set(nameOf(i), fakeNode(i));
    std::vector<String> names;
    for (uint64 i = 0; i < kStaying + kChanging; ++i) names.push_back(nameOf(i));

    std::atomic<bool> done{false};
    std::atomic<uint64> wrong{0};
    auto look = [&](uint64 seed) {
        std::mt19937_64 random(seed);
        std::vector<uint64> asked(300);
        while (!done.load()) {
            for (uint64& i : asked) i = random() % names.size();
            const std::vector<Node*> found = lookUp(table, names, asked, random() % 3);
            for (uint64 k = 0; k < asked.size(); ++k) {
                const uint64 i = asked[k];
                const bool fine =
                    i < kStaying ? found[k] == fakeNode(i) : !found[k] || found[k] == fakeNode(i);
                if (!fine) wrong.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> readers;
    for (uint64 seed = 1; seed <= 3; ++seed) readers.emplace_back(look, seed);
    for (int round = 0; round < 3; ++round) {
        for (uint64 i = kStaying; i < names.size(); ++i) table.set(names[i], fakeNode(i));
        for (uint64 i = kStaying; i < names.size(); i += 2)
            table.eraseIf(names[i], [](Node*) { return true; });
        for (uint64 i = kStaying + 1; i < names.size(); i += 2)
            table.eraseIf(names[i], [](Node*) { return true; });
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    EXPECT_EQ(table.size(), kStaying);
}

// Lookups while a table grows through arrays large enough to give their memory back as they are
// replaced: a lookup still probing a replaced array reads it emptied, and must neither fail nor
// answer wrongly.
TEST(NameTableConcurrency, LookupsInReplacedArraysGiveWholeAnswers) {
    constexpr uint64 kNames = 60000;
    std::vector<String> names;
    for (uint64 i = 0; i < kNames; ++i) names.push_back(nameOf(i));
    for (int round = 0; round < 3; ++round) {
        NameTable table;
        std::atomic<uint64> entered{0};
        std::atomic<bool> done{false};
        std::atomic<uint64> wrong{0};
        auto look = [&](uint64 seed) {
            std::mt19937_64 random(seed);
            while (!done.load()) {
                const uint64 limit = entered.load();
                if (limit == 0) continue;
                const uint64 i = random() % limit;
                if (table.find(names[i]) != fakeNode(i)) wrong.fetch_add(1);
            }
        };
        std::vector<std::thread> readers;
        for (uint64 seed = 1; seed <= 3; ++seed) readers.emplace_back(look, seed + 10 * round);
        for (uint64 i = 0; i < kNames; ++i) {
            table.set(names[i], fakeNode(i));
            entered.store(i + 1);
        }
        done = true;
        for (std::thread& reader : readers) reader.join();
        EXPECT_EQ(wrong.load(), 0u) << "round " << round;
    }
}

// Lookups racing removals, renames and clears of names whose text records the table alone holds:
// a text freed while a lookup may still compare against it is a use after free for the address
// checker and a race for the thread checker. Each found node must be the one of the name asked.
TEST(NameTableConcurrency, LookupsNeverReadFreedNames) {
    constexpr uint64 kNames = 3000;
    NameTable table;
    std::vector<String> probes;
    for (uint64 i = 0; i < kNames; ++i) probes.push_back(nameOf(i));
    std::atomic<bool> done{false};
    std::atomic<uint64> wrong{0};
    auto look = [&](uint64 seed) {
        std::mt19937_64 random(seed);
        std::vector<uint64> asked(64);
        while (!done.load()) {
            for (uint64& i : asked) i = random() % kNames;
            const std::vector<Node*> found = lookUp(table, probes, asked, random() % 3);
            for (uint64 k = 0; k < asked.size(); ++k) {
                const uint64 i = asked[k];
                if (found[k] && found[k] != fakeNode(i) && found[k] != fakeNode(i + kNames))
                    wrong.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> readers;
    for (uint64 seed = 1; seed <= 3; ++seed) readers.emplace_back(look, seed);
    std::mt19937_64 random(7);
    for (int round = 0; round < 12; ++round) {
        // Fresh records every round, dropped here once entered.
        for (uint64 i = 0; i < kNames; ++i) table.set(nameOf(i), fakeNode(i));
        for (uint64 step = 0; step < kNames; ++step) {
            const uint64 i = random() % kNames;
            if (step % 2 == 0) {
                table.eraseIf(nameOf(i), [](Node*) { return true; });
            } else {
                // A rename: the node leaves one name and comes back under another text record.
                table.eraseIf(nameOf(i), [](Node*) { return true; });
                table.set(nameOf(i), fakeNode(i + kNames));
            }
        }
        if (round % 3 == 2) table.clear();
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    // Whatever waited for a lookup goes with the next change.
    table.clear();
    EXPECT_EQ(table.retiredCount(), 0u);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
