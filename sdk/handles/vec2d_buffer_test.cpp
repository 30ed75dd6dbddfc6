#include "sdk/handles/vec2d_buffer.h"

#include <gtest/gtest.h>

namespace qm::vessa_sdk {
namespace {

// Each view keeps the buffer's first bytes (the offset is where they start, so scaling it would
// read other memory) and never offers adoption; pairs past the buffer's bytes are never seen.
TEST(Vec2dBuffer, BuffersAreSeenAsPairsOfDoublesByOneRule) {
    struct Case {
        const char* what;
        DataType type;
        uint64 count, stride;
        uint64 wantedCount, wantedStride;  // stride 0: the buffer's own
    };
    const Case cases[] = {
        {"pairs of doubles as they are", DataType::Vec2d, 4, 32, 4, 0},
        {"16-byte elements of doubles retyped", DataType::Pos2d, 4, 48, 4, 0},
        {"16-byte elements of floats repacked", DataType::Vec4f, 4, 0, 4, 16},
        {"doubles paired, the odd one dropped", DataType::Double, 11, 0, 5, 16},
        {"three doubles paired", DataType::Vec3d, 2, 0, 3, 16},
        {"packed elements given their own stride", DataType::Vec3d, 2, 24, 3, 16},
        {"strided elements hold no pairs", DataType::Vec3d, 2, 32, 0, 0},
        {"a count whose bytes overflow holds none", DataType::Vec3d, UINT64_MAX / 8, 0, 0, 16},
    };
    static double storage[64] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BufRef buffer{storage, c.type, c.count, c.stride, 8, true};
        const BufRef seen = asVec2dBuffer(buffer);
        EXPECT_EQ(seen.type, DataType::Vec2d);
        EXPECT_EQ(seen.count, c.wantedCount);
        EXPECT_EQ(seen.effectiveStride(),
                  c.wantedStride ? c.wantedStride : buffer.effectiveStride());
        EXPECT_EQ(seen.element(0), buffer.element(0));
        EXPECT_FALSE(seen.takeOwnership);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
