#include "sdk/scene/name_sequences.h"

#include <gtest/gtest.h>

namespace qm::vessa_sdk::impl {
namespace {

// The entry kept at hand is the map's own for its base, whichever way the base is asked for,
// never another base's, and never one a clear let go.
TEST(NameSequences, TheLastBaseAskedForIsTheMapsEntry) {
    NameSequences sequences;
    sequences.of(String("box")).taken.insert(4);
    sequences.of(std::string_view("plate")).taken.insert(1);
    EXPECT_TRUE(sequences.of(std::string_view("box")).taken.contains(4));
    EXPECT_FALSE(sequences.of(String("box1").substring(0, 3)).taken.contains(1));
    EXPECT_TRUE(sequences.of(String("plate")).taken.contains(1));
    EXPECT_FALSE(sequences.of(std::string_view("plat")).taken.contains(1));
    ASSERT_NE(sequences.find("box"), nullptr);
    EXPECT_TRUE(sequences.find("box")->value.taken.contains(4));

    sequences.of(std::string_view("plat")).taken.insert(3);
    sequences.clear();
    EXPECT_EQ(sequences.find("plat"), nullptr);
    EXPECT_FALSE(sequences.of(std::string_view("plat")).taken.contains(3));
    sequences.of(String("plat")).taken.insert(2);
    EXPECT_TRUE(sequences.find("plat")->value.taken.contains(2));
}

// A name's split is kept while its base is the last asked for: asking for another base, or a
// clear, makes the next ask split the name again and find its own base's entry.
TEST(NameSequences, ANamesKeptSplitAnswersOnlyForItsOwnBase) {
    NameSequences sequences;
    uint64 sequence = 0;
    sequences.ofName(String("box7"), sequence).taken.insert(sequence);
    EXPECT_EQ(sequence, 7u);
    EXPECT_EQ(sequences.lastBase(), "box");
    sequences.of(String("plate")).taken.insert(1);
    EXPECT_TRUE(sequences.ofName(String("box7"), sequence).taken.contains(7));
    EXPECT_EQ(sequence, 7u);
    EXPECT_EQ(sequences.lastBase(), "box");

    EXPECT_TRUE(sequences.ofName(String("plate"), sequence).taken.contains(1));
    EXPECT_EQ(sequence, kNoSequence);
    EXPECT_TRUE(sequences.ofName(String("plate2"), sequence).taken.contains(1));
    EXPECT_EQ(sequence, 2u);
    EXPECT_EQ(sequences.lastBase(), "plate");

    sequences.clear();
    EXPECT_FALSE(sequences.ofName(String("box7"), sequence).taken.contains(7));
    EXPECT_EQ(sequence, 7u);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
