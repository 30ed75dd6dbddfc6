#include "sdk/model/buffer_views.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/testing/hierarchy_test_support.h"

namespace {

using qm::BufRef;
using qm::DataType;
using qm::uint32;
using qm::vessa_sdk::testing::SceneGraph;
using namespace qm::vessa_sdk;  // AttrType_* enumerators

struct ViewCase {
    const char* name;
    BufRef buffer;
    qm::uint64 count, stride, offset;
};

TEST(BufferViews, ElementsOfTheSameShapeAreRetypedOthersRescaled) {
    float data[24] = {};
    const ViewCase cases[] = {
        {"already Vec4u", {data, DataType::Vec4u, 3, 32, 16, true}, 3, 32, 16},
        {"16 bytes of 4-byte floats", {data, DataType::Vec4f, 2, 0, 0, false}, 2, 0, 0},
        {"loose 32-bit integers", {data, DataType::UInt32, 9, 0, 0, false}, 2, 16, 0},
        {"16 bytes of 8-byte doubles", {data, DataType::Vec2d, 3, 0, 32, false}, 3, 16, 32},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BufRef view = viewAs(c.buffer, DataType::Vec4u);
        EXPECT_EQ(view.ptr, data);
        EXPECT_EQ(view.type, DataType::Vec4u);
        EXPECT_EQ(view.count, c.count);
        EXPECT_EQ(view.stride, c.stride);
        EXPECT_EQ(view.offset, c.offset);
        EXPECT_FALSE(view.takeOwnership);
    }
}

TEST(BufferViews, AnInputWithoutABufferGivesAnEmptyView) {
    SceneGraph graph;
    qm::vessa_sdk::impl::Node* node = graph.node("mesh", "m");
    EXPECT_EQ(asVec4uBuffer(nullptr).count, 0u);
    EXPECT_EQ(asVec4uBuffer(node->createInput("text", AttrType_String)).count, 0u);
    const std::vector<uint32> indices{0, 1, 2, 3, 4, 5, 6, 7};
    auto* polygons = node->createInput("polygons", AttrType_Buffer);
    SceneGraph::fill(polygons, DataType::UInt32, indices);
    const BufRef view = asVec4uBuffer(polygons);
    ASSERT_EQ(view.count, 2u);
    EXPECT_EQ(static_cast<const uint32*>(view.element(1))[3], 7u);
}

}  // namespace
