/*
 * Tests time stamps by what must hold between readings, since the clock values themselves cannot
 * be predicted. Differences are checked against a known sleep, copies against their source, and
 * written dates by length, separators and ranges. The year is bracketed between two readings. No
 * expectation depends on the time zone or date of the machine, except that its year is at least
 * 2024.
 */
#include "corelib/time_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using qm::String;
using qm::sys::Time;

TEST(TimeStamp, DifferencesAreMicrosecondsAndWrapWhenReversed) {
    const Time a;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Time b;
    EXPECT_EQ(Time::diff(a, a), 0u);
    const qm::uint64 forward = Time::diff(a, b);
    // The sleep lasts at least 2 ms, which is 2000 microseconds; the upper bound of ten seconds
    // leaves room for a busy machine.
    EXPECT_GE(forward, 2000u);
    EXPECT_LT(forward, 10000000u);
    // Unsigned addition wraps: a forward count of 2100 plus its reverse, 2^64 - 2100, gives 0.
    EXPECT_EQ(forward + Time::diff(b, a), 0u);
    // elapsed() reads the clock after b was taken, so it cannot be smaller.
    EXPECT_GE(a.elapsed(), forward);
    EXPECT_EQ(Time::diffToSTring(a, b), String::formatMicroSeconds(forward, false));
    EXPECT_EQ(Time::diffToString(0), "0\xce\xbcs");
    EXPECT_EQ(Time::diffToString(2500), "2.500ms");
    EXPECT_TRUE(a.elapsedToString().endsWith("ms"));
}

TEST(TimeStamp, CopiesShareTheRecord) {
    const Time a;
    const Time copy = a;
    EXPECT_EQ(copy.value(), a.value());
    EXPECT_EQ(copy.impl(), a.impl());
    EXPECT_EQ(copy.format(Time::Fmt_Iso8601, true), a.format(Time::Fmt_Iso8601, true));
    EXPECT_EQ(copy.format("%S", false), a.format("%S", false));
}

TEST(TimeStamp, FormatsLocalAndUtcBreakdowns) {
    const Time t;
    // "YYYY-MM-DDThh:mm:ss" and the offset as "+hhmm" or "-hhmm".
    const String iso = t.format(Time::Fmt_Iso8601, true);
    // Ten date characters, the T, eight time characters and five for the offset make 24. A wrong
    // length ends the test before the indexing below.
    ASSERT_EQ(iso.len(), 24u) << iso.buf();
    EXPECT_EQ(iso[10], 'T');
    EXPECT_TRUE(iso[19] == '+' || iso[19] == '-') << iso.buf();
    EXPECT_EQ(t.format(Time::Fmt_Iso8601, false).right(5), "+0000");
    // "DD-MM-YYYY hh:mm:ss" on a 12-hour clock.
    const String vessa = t.format(Time::Fmt_VessaDateTime, true);
    ASSERT_EQ(vessa.len(), 19u) << vessa.buf();
    EXPECT_EQ(vessa[2], '-');
    EXPECT_EQ(vessa[5], '-');
    // The hour's two digits follow the ten-character date and a space; "02" gives 0 * 10 + 2 = 2.
    const int hour = (vessa[11] - '0') * 10 + (vessa[12] - '0');
    EXPECT_TRUE(hour >= 1 && hour <= 12) << vessa.buf();
    EXPECT_TRUE(t.format("", true).isEmpty());
    EXPECT_TRUE(t.format(nullptr, true).isEmpty());
}

TEST(TimeStamp, LongExpansionsAreWrittenInFull) {
    std::string fmt;
    // Each %F writes ten characters, so 40 of them need 400.
    for (int i = 0; i < 40; ++i) fmt += "%F";
    EXPECT_EQ(Time().format(fmt.c_str(), true).len(), 400u);
    EXPECT_EQ(Time::strftime(fmt.c_str(), false).len(), 400u);
}

TEST(TimeStamp, YearAgreesWithTheYearCode) {
    // The stamp's year lies between the years read just before and just after it, so the test
    // holds across a change of year too.
    const qm::uint64 before = Time::year();
    const Time t;
    const qm::uint64 after = Time::year();
    const String written = t.format("%Y", true);
    EXPECT_TRUE(written == String(before) || written == String(after))
        << written.buf() << " not in " << before << ".." << after;
    EXPECT_GE(before, 2024u);
}

}  // namespace
