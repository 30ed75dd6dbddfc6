/*
 * Sets one buffer input to several element types in turn and checks the count, stride, first
 * address and ownership of its view as pairs of doubles.
 */
#include "nodes/framework/input_buffers.h"

#include <gtest/gtest.h>

#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

TEST(InputBuffers, BuffersAreSeenAsPairsOfDoubles) {
    struct Case {
        const char* what;
        DataType type;
        uint64 count, stride, offset;
        // 0: the stride the input gives.
        uint64 wantedCount, wantedStride;
    };
    // A pair takes 16 bytes. Ten doubles are 80 bytes, hence 5 pairs; two Vec3d are 2 * 24 = 48
    // bytes, hence 3. Elements that are already 16 bytes wide keep their count of 4.
    const Case cases[] = {
        {"pairs of doubles as they are", DataType::Vec2d, 4, 32, 16, 4, 0},
        {"16-byte elements of doubles retyped", DataType::Pos2d, 4, 48, 8, 4, 0},
        {"16-byte elements of floats repacked", DataType::Vec4f, 4, 0, 16, 4, 16},
        {"doubles paired", DataType::Double, 10, 0, 8, 5, 16},
        {"three doubles paired", DataType::Vec3d, 2, 0, 0, 3, 16},
    };
    static double storage[64] = {};
    RecordingScene scene;
    auto* node = new impl::Node(&scene, "fwBuffers", "n");
    Input input(node->createInput("b", AttrType_Buffer));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(input.setBuffer(BufRef{storage, c.type, c.count, c.stride, c.offset, false}));
        const BufRef seen = nodes::inputAsVec2dBuffer(input, false, nullptr);
        EXPECT_EQ(seen.type, DataType::Vec2d);
        EXPECT_EQ(seen.count, c.wantedCount);
        const BufRef held = input.asBuffer(false);
        EXPECT_EQ(seen.effectiveStride(), c.wantedStride ? c.wantedStride : held.effectiveStride());
        EXPECT_EQ(seen.element(0), held.element(0)) << "the same first bytes";
        EXPECT_FALSE(seen.takeOwnership);
    }
    // The handle lets go of the input before the node that owns it is released.
    input = Input();
    node->decRef();
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
