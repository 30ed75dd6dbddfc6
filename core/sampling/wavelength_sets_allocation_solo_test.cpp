// A render whose wavelength sets can't be had must be refused, not run on an empty table. Every
// allocation above 2 MiB fails in this program (the sets take 3.4 MB), so it runs alone.
#include <gtest/gtest.h>

#include <string>

#include "core/sampling/wavelength_sets.h"
#include "corelib/test_support.h"
#include "corelib/testing/allocation_limit_test_support.h"

namespace qm::vessa {
namespace {

TEST(WavelengthSetsAllocation, ASetBlockThatCantBeHadBuildsNothing) {
    const SpectralTable table(SpectralTable::kCie1964);
    ASSERT_EQ(table.cmf.size(), 256u);
    WavelengthSets sets;
    bool built = true;
    const std::string log = testing::consoleOutputOf([&] { built = sets.build(table.cmf, 0); });
    EXPECT_FALSE(built);
    EXPECT_TRUE(sets.empty());
    EXPECT_NE(log.find("[ERROR] WavelengthSets: no memory for 8192 wavelength sets"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace qm::vessa
