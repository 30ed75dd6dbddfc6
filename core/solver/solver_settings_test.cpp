/*
 * Checks how a solver's settings start out and how text options change them. The fixture supplies
 * the solver; the first test reads its untouched fields, the second feeds it key and value pairs
 * and compares the field and the log after each one. The option rows share one solver, so a field
 * keeps what an earlier row gave it, and some rows rely on that. Reordering or removing rows can
 * therefore change what later rows should expect.
 */
#include "core/solver/solver_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/testing/solver_test_support.h"

namespace qm::vessa::testing {
namespace {

using SolverOptions = SolverFixture;

// Ending mode and caustics are compared as plain numbers because the fields are uint32: 1 stands
// for EndAtLevel in one and CausticsAll in the other.
TEST_F(SolverOptions, NewSolverDefaults) {
    const SolverSettings& s = solver->settings;
    EXPECT_EQ(s.endingMode, 1u);
    EXPECT_EQ(s.caustics, 1u);
    EXPECT_FLOAT_EQ(s.causticsComplexity, 0.25f);
    EXPECT_EQ(s.bouncesDiffuse, 256u);
    EXPECT_EQ(s.bouncesSpecular, 256u);
    EXPECT_FLOAT_EQ(s.renderSeconds, 300.0f);
    EXPECT_EQ(s.maxSamples, kNoLimit);
    EXPECT_TRUE(s.directionalGuiding && s.dlGuiding && s.daGuiding && s.rrGuiding);
    EXPECT_FALSE(s.includeRenderInfo || s.keepOutputFiles);
    EXPECT_FALSE(solver->interactive);
    EXPECT_EQ(solver->threadCount, 1u);
    EXPECT_EQ(solver->nextVsiSaveSamples, kNoLimit);
    EXPECT_TRUE(solver->accumulatesInVsi);
    EXPECT_FALSE(solver->stopping || solver->aborting || solver->ended || solver->failed);
}

// One option after another on one solver; each row names the field it changes and its value
// afterwards, and what the option logs.
TEST_F(SolverOptions, OptionTable) {
    // A reference, not a copy, so the checks after the loop see what the options have changed.
    const SolverSettings& s = solver->settings;
    const struct {
        const char* key;
        const char* value;
        // A plain function pointer is enough because the lambdas that FIELD makes capture nothing.
        // Each returns std::to_string of its field, so a bool reads as 0 or 1 and a float has six
        // decimals: 0.5 is expected as 0.500000.
        std::string (*read)(const SolverOld&);
        const char* expected;
        const char* logged;  // empty: nothing
    } rows[] = {
#define FIELD(expr) [](const SolverOld& o) { return std::to_string(expr); }
        {"renderLevel", "0", FIELD(o.settings.maxSamples), "1", ""},
        {"renderLevel", "2", FIELD(o.settings.maxSamples), "4", ""},
        {"renderLevel", "10", FIELD(o.settings.maxSamples), "31", ""},
        {"renderLevel", "100", FIELD(o.settings.maxSamples), "4294967295", ""},
        {"renderLevel", "150", FIELD(o.settings.maxSamples), "4294967295", ""},
        {"bouncesDiffuse", "-5", FIELD(o.settings.bouncesDiffuse), "1024", ""},
        {"bouncesDiffuse", "5000", FIELD(o.settings.bouncesDiffuse), "1024", ""},
        {"bouncesDiffuse", "0", FIELD(o.settings.bouncesDiffuse), "0", ""},
        {"bouncesSpecular", "1023", FIELD(o.settings.bouncesSpecular), "1023", ""},
        {"bouncesSpecular", "many", FIELD(o.settings.bouncesSpecular), "0", ""},
        {"causticsComplexity", "0", FIELD(o.settings.causticsComplexity), "0.010000", ""},
        {"causticsComplexity", "50", FIELD(o.settings.causticsComplexity), "0.500000", ""},
        {"causticsComplexity", "250", FIELD(o.settings.causticsComplexity), "1.000000", ""},
        {"endingMode", "none", FIELD(o.settings.endingMode), "3",
         "Invalid 'stopAt' parameter: none"},
        {"endingMode", "level", FIELD(o.settings.endingMode), "1", ""},
        {"endingMode", "time", FIELD(o.settings.endingMode), "2", ""},
        {"endingMode", "targetNoiseOrLevel", FIELD(o.settings.endingMode), "1", ""},
        {"endingMode", "timeLimit", FIELD(o.settings.endingMode), "2", ""},
        {"endingMode", "whicheverComesFirst", FIELD(o.settings.endingMode), "3", ""},
        {"endingMode", "level", FIELD(o.settings.endingMode), "1", ""},
        {"endingMode", "first", FIELD(o.settings.endingMode), "3", ""},
        {"endingMode", "quality", FIELD(o.settings.endingMode), "1",
         "quality target not supported yet"},
        {"endingMode", "Time", FIELD(o.settings.endingMode), "3",
         "Invalid 'stopAt' parameter: Time"},
        {"caustics", "onlyDirect", FIELD(o.settings.caustics), "3", ""},
        {"caustics", "sometimes", FIELD(o.settings.caustics), "3",
         "Invalid 'caustics' parameter: sometimes"},
        {"caustics", "complexityBased", FIELD(o.settings.caustics), "0", ""},
        {"caustics", "none", FIELD(o.settings.caustics), "4", ""},
        {"caustics", "directIndirect", FIELD(o.settings.caustics), "1", ""},
        {"renderSeconds", "12.5", FIELD(o.settings.renderSeconds), "12.500000", ""},
        {"dlGuiding", "off", FIELD(o.settings.dlGuiding), "0", ""},
        {"rrGuiding", "OFF", FIELD(o.settings.rrGuiding), "1", ""},
        {"directionalGuiding", "off", FIELD(o.settings.directionalGuiding), "0", ""},
        {"includeRenderInfo", "true", FIELD(o.settings.includeRenderInfo), "1", ""},
        {"keepOutputFiles", "yes", FIELD(o.settings.keepOutputFiles), "0", ""},
        {"interactive", "true", FIELD(o.interactive), "1", ""},
        {"bouncesdiffuse", "7", FIELD(o.settings.bouncesDiffuse), "0", ""},
        {"hookKey", "mine", FIELD(o.settings.bouncesDiffuse), "0", ""},
#undef FIELD
    };
    // Numbers are clamped, not refused: a causticsComplexity of 50 becomes 0.5, 0 is raised to
    // 0.01 and 250 is cut to 1, while -5 bounces become 1024 just as 5000 do. Names match by exact
    // case, so Time is logged as invalid and ends as 3 although the row before left 1, and OFF
    // leaves rrGuiding on. The misspelt bouncesdiffuse row expects the 0 that the last
    // bouncesDiffuse row stored.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.value);
        // The log is captured per row, so a message from one option cannot satisfy or spoil the
        // check of another.
        const std::string log = logOf([&] { setOption(row.key, row.value); });
        EXPECT_EQ(row.read(*solver), row.expected);
        // A row with a message needs it only as part of the log, but a row without one demands
        // that nothing at all was logged.
        if (row.logged[0])
            EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
    // The hookKey row could only show that bouncesDiffuse stayed 0; that its value arrived is seen
    // here.
    EXPECT_EQ(std::string(solver->hookValue.buf()), "mine");
    EXPECT_EQ(std::string(s.outputPath.buf()), "");
    // The path is text, which the rows' std::to_string cannot read, so it is tested outside the
    // table.
    setOption("outputPath", "/out/x.png");
    EXPECT_EQ(std::string(s.outputPath.buf()), "/out/x.png");
}

}  // namespace
}  // namespace qm::vessa::testing
