/*
 * Checks the solver's progress reports as an observer receives them. The level and time figures
 * are compared with those of a Python script: the test writes its rows to a text file, runs the
 * script once, then reads one output row for each input row in the same order. The solver also
 * runs only once, after which its fields are set by hand for each row. The reports of the other
 * two kinds are compared with plain expected values.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/solver/solver_old.h"
#include "core/testing/solver_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa::testing {
namespace {

// The level/time progress transcribed into Python from its description: one input row per
// line, one output row of fraction, level, elapsed, remaining to the level and to the end, and
// speed. No estimate is 4294967295; the figures are clamped at 0 and rounded half up.
const char* const kOracle = R"(import math, sys
def to_level(s): return math.log(s * 0.065520147662814 + 1.0517644668592305) * 9.017027644840859
def to_samples(l): return (math.exp(l * 0.11090129024636576) - 1.0517644668592305) * 15.262480865371288
def fig(v): return 4294967295 if v is None else int(math.floor(max(v, 0.0) + 0.5))
out = open(sys.argv[2], 'w')
for line in open(sys.argv[1]):
    spp, s0pp, total, resumed, t, mode, maxs, secs, aborting, rsecs, w, h = line.split()
    spp, s0pp, total, resumed, mode, maxs, aborting, rsecs, w, h = map(int,
        (spp, s0pp, total, resumed, mode, maxs, aborting, rsecs, w, h))
    t, secs = float(t), float(secs)
    pixels = w * h
    s, s0 = (total / pixels, resumed / pixels) if total != 0 else (spp, s0pp)
    d = s - s0
    level = to_level(s)
    nxt = to_samples(int(level) + 1)
    timed = mode in (2, 3)
    if aborting: end = None
    elif timed: end = secs - t
    elif maxs > 999999: end = None
    elif d >= 1: end = (maxs - s0) * t / d - t
    else: end = None
    to_next = (nxt - s0) * t / d - t if d >= 1 else None
    frac = t / secs if timed else s / maxs
    speed = 0.001 / t * d * pixels
    print(repr(frac), int(level + 0.0001), int(rsecs + t), fig(to_next), fig(end), fig(speed),
          file=out)
)";

// One input row. The fields are written in this order and the script unpacks them by position, so
// a new or moved field has to change in the struct, the writing loop and the script together.
struct ProgressRow {
    uint32 samplesPerPixel, startSamples;
    uint64 totalSamples, resumedSamples;
    double seconds;
    uint32 endingMode, maxSamples;
    float renderSeconds;
    bool aborting;
    uint64 resumedSeconds;
    unsigned width, height;
};

using SolverProgress = SolverFixture;

TEST_F(SolverProgress, LevelProgressMatchesPython) {
    // The rows cover the branches of the estimates. With no samples there is no estimate at all;
    // 16 samples after 10 s towards 31 leave 31 * 10 / 16 - 10 = 9.375, sent as 9. Limits above
    // 999999 have no end estimate, and 400 s of a 300 s limit leave -100, clamped to 0. In the
    // ninth row the totals override the 3 samples per pixel: 20 now less 5 resumed makes 15 of
    // this render's own.
    const ProgressRow rows[] = {
        {0, 0, 0, 0, 10, 1, 31, 300, false, 0, 64, 64},
        {1, 0, 0, 0, 0.5, 1, 31, 300, false, 0, 64, 64},
        {16, 0, 0, 0, 10, 1, 31, 300, false, 0, 64, 64},
        {16, 4, 0, 0, 10, 1, kNoLimit, 300, false, 0, 64, 64},
        {16, 4, 0, 0, 10, 1, 1000000, 300, false, 0, 64, 64},
        {40, 0, 0, 0, 120, 2, 31, 300, false, 0, 64, 64},
        {40, 0, 0, 0, 400, 3, 31, 300, false, 0, 64, 64},
        {40, 0, 0, 0, 12.25, 1, 3891, 300, true, 0, 64, 64},
        {3, 0, 64 * 64 * 20, 64 * 64 * 5, 30, 1, 3891, 300, false, 100, 64, 64},
        {3, 0, 32 * 16 * 7, 0, 7.5, 3, 3891, 100.5, false, 9, 32, 16},
    };
    qm::testing::TempFolder folder;
    {
        // The inner block closes the stream, so the rows are flushed to disk before Python opens
        // the file.
        std::ofstream in(folder / "rows.txt");
        for (const ProgressRow& r : rows)
            in << r.samplesPerPixel << ' ' << r.startSamples << ' ' << r.totalSamples << ' '
               << r.resumedSamples << ' ' << r.seconds << ' ' << r.endingMode << ' ' << r.maxSamples
               << ' ' << r.renderSeconds << ' ' << r.aborting << ' ' << r.resumedSeconds << ' '
               << r.width << ' ' << r.height << '\n';
    }
    ASSERT_EQ(
        qm::testing::runPython(folder, kOracle, (folder / "rows.txt") + " " + (folder / "out.txt")),
        0);
    std::istringstream expected(qm::testing::readBytes(folder / "out.txt"));

    solver->run(&context, 0);
    // Each row overwrites the figures that showProgress reads, so nothing carries over from the
    // row before.
    for (const ProgressRow& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.samplesPerPixel << " spp, " << r.seconds << " s");
        // The pixel count is width times height alone; the second vector is not zero, to show that
        // it does not enter the figures.
        cameraDouble.region =
            math::RegionT<unsigned>(math::Vec2u(r.width, r.height), math::Vec2u(3, 4));
        solver->samplesPerPixel = r.samplesPerPixel;
        solver->vsi->startSamplesPerPixel = r.startSamples;
        solver->totalSamples = r.totalSamples;
        solver->resumedSamples = r.resumedSamples;
        solver->settings.endingMode = r.endingMode;
        solver->settings.maxSamples = r.maxSamples;
        solver->settings.renderSeconds = r.renderSeconds;
        solver->aborting = r.aborting;
        solver->resumedSeconds = r.resumedSeconds;
        // The timer restarts before the clock moves on, so it reads just this row's seconds and
        // not the sum of the earlier rows.
        solver->renderTimer.restart();
        advanceSeconds(r.seconds);
        solver->showProgress();

        const vessa_sdk::Progress p = observer.progressSeen().back();
        double fraction = 0;
        uint64 level = 0, elapsed = 0, toLevel = 0, toEnd = 0, speed = 0;
        std::string fractionText;
        // One script row is consumed for each input row; a missing or short row ends the test here
        // instead of comparing stale figures.
        ASSERT_TRUE(expected >> fractionText >> level >> elapsed >> toLevel >> toEnd >> speed);
        // Python's repr writes enough digits to read back the same double, so the fraction loses
        // nothing on its way through the text file.
        fraction = std::strtod(fractionText.c_str(), nullptr);
        EXPECT_EQ(std::string(p.info().buf()), "Pendra");
        EXPECT_EQ(p.type(), vessa_sdk::Progress::Levels);
        EXPECT_DOUBLE_EQ(p.progress(), fraction);
        EXPECT_EQ(p.level(), level);
        EXPECT_EQ(p.elapsed(), elapsed);
        EXPECT_EQ(p.remainingLevel(), toLevel);
        EXPECT_EQ(p.remainingEnd(), toEnd);
        EXPECT_EQ(p.benchmark(), speed);
    }
}

// Sends one noise report and two plain ones. The count of three also shows that the run itself
// sent no progress.
TEST_F(SolverProgress, KorvelAndPostProcessProgress) {
    solver->run(&context, 0);
    solver->renderTimer.restart();
    advanceSeconds(42.75);
    solver->showKorvelProgress(0.25f, 1234, -1);
    solver->notifyProgressVsi(0.5f, 2, 3);
    solver->notifyProgressVsi(0.75f, 1, 1);
    const std::vector<vessa_sdk::Progress> seen = observer.progressSeen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::string(seen[0].info().buf()), "Korvel");
    EXPECT_EQ(seen[0].type(), vessa_sdk::Progress::Noise);
    EXPECT_DOUBLE_EQ(seen[0].progress(), 0.25);
    // Elapsed time is cut to whole seconds, not rounded: 42.75 gives 42.
    EXPECT_EQ(seen[0].elapsed(), 42u);
    EXPECT_EQ(seen[0].benchmark(), 1234u);
    // The negative target has to arrive with its sign, as no unsigned conversion may happen on the
    // way.
    EXPECT_EQ(seen[0].targetNoise(), -1);
    EXPECT_EQ(std::string(seen[1].info().buf()), "Post-process 2/3");
    EXPECT_EQ(seen[1].type(), vessa_sdk::Progress::Plain);
    EXPECT_DOUBLE_EQ(seen[1].progress(), 0.5);
    // A single step shows no counter, so the text is not "Post-process 1/1".
    EXPECT_EQ(std::string(seen[2].info().buf()), "Post-process");
}

}  // namespace
}  // namespace qm::vessa::testing
