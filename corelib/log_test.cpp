// The log before any host has flushed it: every message is printed at once. (This program never
// flushes; delivery to subscribers is proven in log_flush_solo_test.cpp.)
#include "corelib/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "corelib/log_dev.h"
#include "corelib/log_progress.h"
#include "corelib/test_support.h"

namespace {

using qm::LogType;
using qm::String;
using qm::testing::consoleOutputOf;

// Supplies the va_list that logMessagev() takes, so the tests can reach that entry point with
// ordinary arguments.
void logFormatted(LogType type, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    qm::logMessagev(type, fmt, args);
    va_end(args);
}

TEST(Log, ConsoleLinesCarryTheTypeTag) {
    struct Case {
        LogType type;
        const char* text;
        // The exact console output, line break included; empty where nothing may be printed.
        const char* printed;
    } cases[] = {
        {LogType::Info, "note", "[INFO] note\n"},
        {LogType::Warning, "careful", "[WARN] careful\n"},
        {LogType::Error, "broken", "[ERROR] broken\n"},
        {LogType::Progress, "0.5|half", ""},
        // A Custom text with a known tag up to its first "]" prints as that type, the rest of
        // the text unchanged (so its leading blank stays).
        {LogType::Custom, "[ERROR] boom", "[ERROR]  boom\n"},
        {LogType::Custom, "[WARN]x", "[WARN] x\n"},
        {LogType::Custom, "[INFO]", "[INFO] \n"},
        {LogType::Custom, "[OTHER] text", "[OTHER] text\n"},
        {LogType::Custom, "no tag", "no tag\n"},
        {LogType::Custom, "[WARN", "[WARN\n"},
        {LogType::Custom, "x [WARN] y", "x [WARN] y\n"},
    };
    for (const Case& c : cases) {
        // Both entry points must print the same line, whether the text arrives as a String or
        // through a format.
        EXPECT_EQ(consoleOutputOf([&] { qm::logMessage(c.type, String(c.text)); }), c.printed);
        EXPECT_EQ(consoleOutputOf([&] { logFormatted(c.type, "%s", c.text); }), c.printed);
    }
}

// Covers the typed shortcuts and the formatted logMessage(). An empty message must print nothing
// at all, not even its tag.
TEST(Log, FormattedVariants) {
    EXPECT_EQ(consoleOutputOf([] { qm::logInfo("%d+%d", 1, 2); }), "[INFO] 1+2\n");
    EXPECT_EQ(consoleOutputOf([] { qm::logWarning("%.2f", 0.5); }), "[WARN] 0.50\n");
    EXPECT_EQ(consoleOutputOf([] { qm::logError("%s", "e"); }), "[ERROR] e\n");
    EXPECT_EQ(consoleOutputOf([] { qm::logCustom("plain %u", 7u); }), "plain 7\n");
    EXPECT_EQ(consoleOutputOf([] { qm::logMessage(LogType::Warning, "m%c", 'x'); }), "[WARN] mx\n");
    // An empty format, which g++ flags as a mistake, is a case of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    EXPECT_EQ(consoleOutputOf([] { qm::logInfo(""); }), "");
#pragma GCC diagnostic pop
}

// Five calls give three lines: the second and third repeat the text just logged, while the last
// "A" prints because "B" came between.
TEST(Log, OnlyAnImmediateRepeatIsDropped) {
    const std::string printed = consoleOutputOf([] {
        qm::logInfo("A");
        qm::logInfo("A");
        qm::logError("A");  // the type is not compared
        qm::logInfo("B");
        qm::logInfo("A");
    });
    EXPECT_EQ(printed, "[INFO] A\n[INFO] B\n[INFO] A\n");
}

// A repeat within one call is dropped; the same message of another call (a second refused
// start, another engine's) is said again, and each scope keeps the errors it let through.
TEST(Log, ACallScopeHasItsOwnRepeatsAndKeepsItsErrors) {
    // Copies the errors out as strings, so they can be compared after the scope has ended.
    const auto texts = [](const qm::LogCallScope& scope) {
        std::vector<std::string> out;
        for (const String& error : scope.errors()) out.push_back(error.buf());
        return out;
    };
    std::vector<std::string> first, second, nested, elsewhere;
    const std::string printed = consoleOutputOf([&] {
        // Logged outside any scope first, so the scopes below must print "refused" although it was
        // the last message said.
        qm::logError("refused");
        // Runs the same call twice; the second pass must print and keep exactly what the first
        // did.
        for (std::vector<std::string>* kept : {&first, &second}) {
            const qm::LogCallScope call;
            qm::logError("refused");
            // The one message in this call that is dropped, as it repeats the line before it
            // within the same scope.
            qm::logError("refused");
            qm::logWarning("careful");
            {
                const qm::LogCallScope inner;
                // Repeats the outer scope's last message, yet prints, because the nested scope
                // starts with no message to compare against.
                qm::logWarning("careful");
                qm::logError("inner");
                nested = texts(inner);
            }
            // Prints although the nested scope has just said it: the outer scope still compares
            // with its own last message, "careful".
            qm::logError("inner");
            *kept = texts(call);
        }
        // Joined inside the captured function, so the thread's line is written and its result
        // stored before either is checked.
        std::thread([&] {
            const qm::LogCallScope own;
            qm::logError("other thread");
            elsewhere = texts(own);
        }).join();
    });
    // One pass logs six messages and prints five, the second "refused" being the one left out.
    const std::string call =
        "[ERROR] refused\n[WARN] careful\n[WARN] careful\n[ERROR] inner\n[ERROR] inner\n";
    EXPECT_EQ(printed, "[ERROR] refused\n" + call + call + "[ERROR] other thread\n");
    // "inner" is listed once, for the outer call's own error; the nested scope's error is not
    // passed on to it.
    EXPECT_EQ(first, (std::vector<std::string>{"refused", "inner"}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(nested, std::vector<std::string>{"inner"});
    EXPECT_EQ(elsewhere, std::vector<std::string>{"other thread"});
}

// logNewLine() writes nothing itself, but the message before it no longer counts as the last one,
// so the same warning prints twice.
TEST(Log, NewLineLetsARepeatThroughAndPrintsNothing) {
    EXPECT_EQ(consoleOutputOf([] { qm::logNewLine(); }), "");
    const std::string printed = consoleOutputOf([] {
        qm::logWarning("again");
        qm::logNewLine();
        qm::logWarning("again");
    });
    EXPECT_EQ(printed, "[WARN] again\n[WARN] again\n");
}

TEST(Log, TimeStampedLinesStartWithLocalDateAndTime) {
    const std::string printed = consoleOutputOf([] {
        qm::logInfoTs("stamped %d", 1);
        qm::logWarningTs("w");
        qm::logErrorTs("e");
        qm::logCustomTs("c");
    });
    // Two digits, two digits and a four-digit year, then a 12-hour clock from 01 to 12. The
    // pattern checks the shape alone, so the result does not hang on the time of the run.
    const std::string stamp = R"(\[\d\d-\d\d-\d{4} (0[1-9]|1[0-2]):\d\d:\d\d\] )";
    // The stamp follows the type tag; the custom line has no tag and begins with the stamp.
    const std::regex expected("\\[INFO\\] " + stamp + "stamped 1\n\\[WARN\\] " + stamp +
                              "w\n\\[ERROR\\] " + stamp + "e\n" + stamp + "c\n");
    // regex_match() must cover the whole output, so an extra or missing line fails too.
    EXPECT_TRUE(std::regex_match(printed, expected)) << printed;
}

TEST(Log, BannersAreCentredInEightyColumns) {
    // Two blanks and five letters leave 73 of 80 columns, which gives 36 signs a side; 36 + 7 + 36
    // is 79, and the line break makes the size 80.
    const std::string five = std::string(36, '=') + " hello " + std::string(36, '=') + "\n";
    EXPECT_EQ(consoleOutputOf([] { qm::logBanner("%s", "hello"); }), five);
    EXPECT_EQ(five.size(), 80u);

    // The longest text that still fits: 76 letters and two blanks leave one sign for each side.
    const std::string text76(76, 'b');
    EXPECT_EQ(consoleOutputOf([&] { qm::logBanner("%s", text76.c_str()); }),
              "= " + text76 + " =\n");
    const std::string text77(77, 'c');
    EXPECT_EQ(consoleOutputOf([&] { qm::logBanner("%s", text77.c_str()); }),
              "==== " + text77 + " ====\n");
    // A tag inside a banner is not at its start: the line prints as it is.
    EXPECT_EQ(consoleOutputOf([] { qm::logBanner("[WARN]"); }),
              std::string(36, '=') + " [WARN] " + std::string(36, '=') + "\n");
}

// A separator is subject to the same repeat rule as other messages, so two in a row give one line
// of 80 signs.
TEST(Log, ARepeatedSeparatorPrintsOnce) {
    EXPECT_EQ(consoleOutputOf([] {
                  qm::logSeparator();
                  qm::logSeparator();
              }),
              std::string(80, '=') + "\n");
}

// The comparison is exact, so a colour sequence written by any of these calls would show up in the
// output and fail the test.
TEST(Log, ConsoleColoursStayOffWhenOutputIsNotATerminal) {
    const std::string printed = consoleOutputOf([] {
        qm::setConsoleColor(qm::ConsoleColor::Red);
        qm::setConsoleColor(qm::ConsoleColor(7));
        qm::resetConsoleColor();
        qm::logError("plain");
    });
    EXPECT_EQ(printed, "[ERROR] plain\n");
}

TEST(Log, ProgressMessagesAreNeverPrinted) {
    const std::string printed = consoleOutputOf([] {
        qm::logProgressBegin("work");
        qm::logProgress(0.5, "%s", "work");
        qm::logProgressEnd();
        // A threshold of 0 makes the run active, so messages really are sent. With a step size of
        // 100 the loop reports ten times, at positions 0 to 900, and the handle's release inside
        // the captured function sends the end message.
        qm::LogProgress progress("loop", 1000, 0, false);
        progress.start();
        // A negative index takes the next position, so the loop claims 0 to 999.
        for (int i = 0; i < 1000; ++i) progress.step(-1);
    });
    EXPECT_EQ(printed, "");
}

TEST(Log, LogFilePathIsOnlyRecorded) {
    const std::string printed = consoleOutputOf([] {
        // The directory is not expected to exist, so an attempt to open the file that complained
        // on the console would be noticed.
        qm::openLogFile("/nonexistent/dir/log.txt");
        qm::closeLogFile();
    });
    EXPECT_EQ(printed, "");
}

TEST(Log, DeveloperLogIsSilentWhenSwitchedOff) {
    const char* value = std::getenv("VESSA_LOG_DEV");
    // With the variable set to 1 the expectations below do not apply, so the test is skipped and
    // does not fail.
    if (value && std::strcmp(value, "1") == 0) GTEST_SKIP() << "VESSA_LOG_DEV is 1 here";
    EXPECT_FALSE(qm::vessa::logDevEnabled());
    // The four texts differ, so the silence cannot come from the rule that drops an immediate
    // repeat.
    const std::string printed = consoleOutputOf([] {
        qm::vessa::logDevInfo("i");
        qm::vessa::logDevInfoTs("t");
        qm::vessa::logDevWarning("w");
        qm::vessa::logDevError("e");
    });
    EXPECT_EQ(printed, "");
}

}  // namespace
