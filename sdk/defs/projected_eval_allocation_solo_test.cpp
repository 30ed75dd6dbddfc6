// A projected texture's Eval runs per shading sample on every render thread: computing its
// coordinates and handing them over in the UV sets must not allocate. This program counts every
// heap allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include <string>

#include "corelib/testing/allocation_counter_test_support.h"
#include "sdk/testdata/plugins/plugin_test_support.h"
#include "sdk/testdata/plugins/projected_texture_graph.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::allocationsOf;
using testing::nodeLibraryPath;
using testing::ProjectedTextureGraph;
using testing::TestPlugin;

TEST(ProjectedEvalAllocation, EvaluatedReadsOfEveryProjectionAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    TestPlugin plugin;
    for (const char* projection :
         {"cubic", "planar", "spherical", "cylindrical", "screen", "screenFit", "surface"}) {
        SCOPED_TRACE(projection);
        ProjectedTextureGraph graph(nodeLibraryPath(), projection);
        ASSERT_TRUE(graph.ok());
        EvalCtx& ctx = graph.ctx();
        const interfaces::IInput* input = graph.input();
        double sum = 0.0;
        long reads = 0;
        const long allocations = allocationsOf([&] {
            for (int i = 0; i < 10000; ++i) {
                double value = 0.0;
                reads += input->asReal(value, true, &ctx);
                sum += value;
            }
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(reads, 10000);
        // The plug-in answers its aspect, 1.
        EXPECT_EQ(sum, 10000.0);
        EXPECT_EQ(ctx.uvs(), graph.hitUVs());
        // Eval read the projected pair from the scratch sets, except for surface.
        const bool projected = std::string(projection) != "surface";
        EXPECT_EQ(plugin->seenUVs, projected ? static_cast<const void*>(ctx.scratchUVs())
                                             : static_cast<const void*>(graph.hitUVs()));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
