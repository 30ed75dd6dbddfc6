/*
 * Pins the exact texts of the three kinds of Progress, the fields the constructors fill, and the
 * sharing of one record between handles. Two helpers build Levels and Noise values with fixed
 * captions and times, so the rows made with them vary only what they test. The rows for negative
 * and NaN noise ask the developer switch at run time and hold whichever way it is set.
 */
#include "sdk/api/progress.h"

#include "corelib/dev_switches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using qm::String;
using qm::vessa_sdk::Progress;

constexpr qm::uint64 kNone = Progress::kNotAvailable;

// Level 3, 65 seconds elapsed (1m 5s) and benchmark 7 stay fixed; the two estimates vary.
Progress levels(qm::uint64 remainingLevel, qm::uint64 remainingEnd) {
    return Progress("Pendra", 0.5, 3, 65, remainingLevel, remainingEnd, 7);
}

// 3725 seconds elapsed is 1 hour, 2 minutes and 5 seconds, hence the 1h 2m 5s in the expected
// texts.
Progress noise(double progress, qm::uint64 benchmark = 0) {
    return Progress("Korvel", progress, 3725, benchmark, 2);
}

TEST(Progress, Text) {
    struct Case {
        const char* name;
        Progress value;
        const char* text;
    };
    // Many rows sit on the edges of branches. 0.999 makes 99.9 percent and is cut to 99, not
    // rounded; 0.99995 makes 99.995, which two decimals could round to 100.00, so the text is
    // capped at 99.99; 2.0 still counts as post-processing. Past 300 percent the caption goes and
    // just the benchmark remains, but with an empty caption even that is dropped.
    const Case cases[] = {
        {"default", Progress(), ""},
        {"plain", Progress("Space Partition", 0.756), "Space Partition: 75%"},
        {"plain, all done", Progress("Post-process", 1.0), "Post-process: 100%"},
        {"plain, almost", Progress("Post-process", 0.999), "Post-process: 99%"},
        {"plain, past 32 bits", Progress("Big", 1e300), "Big: 2147483647%"},
        {"plain, not a number", Progress("Nan", std::nan("")), "Nan: 0%"},
        {"levels without estimates", levels(kNone, kNone),
         "Pendra | Level: 3 | Next: ? | Elapsed: 1m 5s | Bench: 7"},
        {"levels with an estimate of the end", levels(kNone, 3600),
         "Pendra | Level: 3 | Next: ? | Elapsed: 1m 5s | Remaining: 1h 0m 0s | Bench: 7"},
        {"levels with both estimates", levels(9, 0),
         "Pendra | Level: 3 | Next: 9s | Elapsed: 1m 5s | Remaining: 0s | Bench: 7"},
        {"noise, started", noise(0.5), "Korvel | Elapsed: 1h 2m 5s | Progress: 50.00%"},
        {"noise, capped below 100", noise(0.99995),
         "Korvel | Elapsed: 1h 2m 5s | Progress: 99.99%"},
        {"noise, complete", noise(1.0), "Korvel | Elapsed: 1h 2m 5s | Complete"},
        {"noise, post-processing", noise(1.5), "Korvel | Elapsed: 1h 2m 5s | Post-processing..."},
        {"noise, at 200", noise(2.0), "Korvel | Elapsed: 1h 2m 5s | Post-processing..."},
        {"noise, finishing", noise(2.5), "Korvel | Elapsed: 1h 2m 5s"},
        {"noise, past 300", noise(3.5), ""},
        {"noise, past 300 with a bench", noise(3.5, 12), " | Bench: 12"},
        {"noise, not started", noise(0.0, 4), "Korvel | Elapsed: 1h 2m 5s | Bench: 4"},
        {"noise, negative without the developer switch", noise(-25.0),
         qm::vessa::isDevModeA() ? "Korvel | FPS: 25.00" : "Korvel | Elapsed: 1h 2m 5s"},
        {"noise, not a number", noise(std::nan("")),
         qm::vessa::isDevModeA() ? "Korvel | FPS: nan" : "Korvel | Elapsed: 1h 2m 5s"},
        {"empty caption", Progress("", 0.5, 1, 2, 3, 4, 5), ""},
        {"empty caption with a bench", Progress("", 3.5, 1, 12, 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.value.toString().buf(), c.text);
    }
}

TEST(Progress, DurationTexts) {
    // kNone is 4294967295 seconds: 1193046 hours take 4294965600, and the 1695 left are 28m 15s.
    // One second less is still a real estimate for the next level, while kNone and above give "?".
    EXPECT_STREQ(levels(kNone, kNone).remainingToString().buf(), "1193046h 28m 15s");
    EXPECT_STREQ(levels(kNone, 0).remainingLevelToString().buf(), "?");
    EXPECT_STREQ(levels(kNone + 1, 0).remainingLevelToString().buf(), "?");
    EXPECT_STREQ(levels(kNone - 1, 0).remainingLevelToString().buf(), "1193046h 28m 14s");
    EXPECT_STREQ(levels(0, 0).remainingLevelToString().buf(), "0s");
    EXPECT_STREQ(noise(0).elapsedToString().buf(), "1h 2m 5s");
}

TEST(Progress, ConstructorsSetTheirFields) {
    struct Case {
        const char* name;
        Progress value;
        Progress::Type type;
        double progress;
        qm::uint64 level, elapsed, remainingLevel, remainingEnd, benchmark;
        qm::int64 targetNoise;
    };
    // The non-zero numbers differ within a row, so two swapped arguments would show. Fields a kind
    // does not take must read 0, or -1 for the target noise, and a null handle must read like
    // Progress().
    const Case cases[] = {
        {"default", Progress(), Progress::Plain, 0, 0, 0, 0, 0, 0, -1},
        {"plain", Progress("a", 0.25), Progress::Plain, 0.25, 0, 0, 0, 0, 0, -1},
        {"levels", Progress("a", 0.5, 1, 2, 3, 4, 5), Progress::Levels, 0.5, 1, 2, 3, 4, 5, -1},
        {"noise", Progress("a", 0.75, 6, 7, 8), Progress::Noise, 0.75, 0, 6, 0, 0, 7, 8},
        {"no record", Progress(static_cast<qm::IRefCounted*>(nullptr)), Progress::Plain, 0, 0, 0, 0,
         0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.progress(), c.progress);
        EXPECT_EQ(c.value.level(), c.level);
        EXPECT_EQ(c.value.elapsed(), c.elapsed);
        EXPECT_EQ(c.value.remainingLevel(), c.remainingLevel);
        EXPECT_EQ(c.value.remainingEnd(), c.remainingEnd);
        EXPECT_EQ(c.value.benchmark(), c.benchmark);
        EXPECT_EQ(c.value.targetNoise(), c.targetNoise);
    }
    EXPECT_TRUE(Progress(static_cast<qm::IRefCounted*>(nullptr)).toString().isEmpty());
}

TEST(Progress, CopiesShareOneRecord) {
    const Progress original("Space Partition", 0.5);
    Progress copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.info(), String("Space Partition"));
    // A handle made from the record takes its own reference.
    qm::IRefCounted* shared = copy.impl();
    // Reassigning `copy` gives up its reference, but `original` still holds the record, so
    // `shared` stays valid to wrap.
    copy = Progress();
    const Progress wrapped(shared);
    EXPECT_EQ(wrapped, original);
    EXPECT_STREQ(wrapped.toString().buf(), "Space Partition: 50%");
}

}  // namespace
