// The developer statistics of the render-world build. The developer log's switch is read once per
// process, so this program turns it on before anything can read it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "core/testing/render_world_test_support.h"

namespace qm::vessa {
namespace {

// Set during static initialisation, before main runs any test. The last argument replaces a value
// already in the environment; the result is false if setenv fails, which the first test asserts
// on.
const bool kDeveloperLog = setenv("VESSA_LOG_DEV", "1", 1) == 0;

using RenderWorldStatistics = testing::RenderWorldFixture;

// The lines as the log shows info messages.
std::string info(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += "[INFO] " + line + "\n";
    return text;
}

TEST_F(RenderWorldStatistics, ListsUserSurfacesAndInstancesWithTheirElements) {
    ASSERT_TRUE(kDeveloperLog);
    place("sphere", "ball", plain("grey"));
    Instance* cube = placeCube("cube", plain("grey2"));
    const uint32 cubeElements = cube->surface->primitiveCount();
    const std::string parts = std::to_string(cubeElements);
    // The sphere counts as one element, and each surface has a single instance, so both totals are
    // the same.
    const std::string total = std::to_string(1 + cubeElements);
    // The counts include the reserved slots, 2 + 2 surfaces and 10 + 2 instances, while the lists
    // skip them and so start at index 2 and 10.
    EXPECT_EQ(buildLog(), info({"Scene Data:", "  Num Intersectors: 4", "  Num Instances:    12",
                                "  Intersectors:", "    2: elems: 1", "    3: elems: " + parts,
                                "  Instances:", "    10: elems: 1", "    11: elems: " + parts,
                                "  Total Elements Intersectors: " + total,
                                "  Total Elements Instances:    " + total}));
}

TEST_F(RenderWorldStatistics, AnEmptySceneCountsOnlyTheReservedSlots) {
    EXPECT_EQ(buildLog(),
              info({"Scene Data:", "  Num Intersectors: 2", "  Num Instances:    10",
                    "  Intersectors:", "  Instances:", "  Total Elements Intersectors: 0",
                    "  Total Elements Instances:    0"}));
}

TEST_F(RenderWorldStatistics, ReportedOnlyWhenTheStructureMayHaveChanged) {
    Instance* broken = place("sphere", "ball", plain("grey"));
    bool changed = false;
    // A materials update that prunes nothing leaves `changed` false, so the build reports nothing.
    EXPECT_EQ(logOf([&] { build(UpdateFlags({UpdateFlag::Materials}), &changed); }), "");
    // An invalid surface is pruned together with its instance. That raises `changed`, which brings
    // the report although the flags are the same as before, and the instance count falls from 11
    // to the 10 reserved ones.
    broken->surface->valid = false;
    const std::string log = logOf([&] { build(UpdateFlags({UpdateFlag::Materials}), &changed); });
    EXPECT_TRUE(changed);
    EXPECT_NE(log.find("  Num Instances:    10\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa
