// Coating curves whose table can't be had leave the lobe without curves, with one error naming
// the node, rather than a table read unfilled. Every allocation above 2 MiB fails in this program
// (3,000 angle samples take 3 MB a curve), so it runs alone.
#include <gtest/gtest.h>

#include <string>

#include "core/materials/thin_film.h"
#include "core/testing/pair_buffer_test_support.h"
#include "corelib/test_support.h"
#include "corelib/testing/allocation_limit_test_support.h"

namespace qm::vessa {
namespace {

TEST(CoatingCurvesAllocation, ATableThatCantBeHadLeavesNoCurves) {
    constexpr uint32 kColumns = 3000;
    testing::PairBuffer pairs;
    for (uint32 c = 0; c < kColumns; ++c) {
        pairs.values.push_back(380 + 345.0 * c / (kColumns - 1));
        pairs.values.push_back(0.5);
    }
    ThinFilm film;
    const std::string log = qm::testing::consoleOutputOf([&] {
        film.setCoatingCurves(kColumns, kColumns, kColumns, pairs.buffer(), pairs.buffer(),
                              pairs.buffer(), "coat");
    });
    EXPECT_EQ(film.curveCount, 0u);
    EXPECT_TRUE(film.ercCurves.empty());
    EXPECT_TRUE(film.ircCurves.empty());
    EXPECT_TRUE(film.tcCurves.empty());
    const std::string error = "[ERROR] complexIor 'coat': no memory for its 3000 coating curves";
    EXPECT_NE(log.find(error), std::string::npos) << log;
    EXPECT_EQ(log.find(error), log.rfind(error)) << log;

    // A table that fits is read.
    testing::PairBuffer few;
    few.values = {380, 0.25, 380, 0.75, 725, 0.25, 725, 0.75};
    film.setCoatingCurves(2, 2, 2, few.buffer(), few.buffer(), few.buffer(), "coat");
    EXPECT_EQ(film.curveCount, 2u);
    EXPECT_FLOAT_EQ(film.tcCurves[1].values[100], 0.75f);
}

}  // namespace
}  // namespace qm::vessa
