/*
 * Checks which UV channel a namedUV node reads for a given evaluation context. One transform is
 * bound to channel 3 directly in the node's record, then the same output is evaluated with
 * contexts that differ in transform, UV array and number of sets.
 */
#include <gtest/gtest.h>

#include <array>

#include "nodes/framework/named_uv_info.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk {
namespace {

TEST(NamedUVNode, ReadsTheChannelBoundToTheContextsTransform) {
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    Node named = scene.createNode("namedUV");
    Node bound = scene.createNode("xform", "bound");
    Node unbound = scene.createNode("xform", "unbound");
    auto* record = static_cast<nodes::NamedUVInfo*>(named.data());
    ASSERT_NE(record, nullptr) << "Init made the record";
    record->xformChannels.set(bound.impl(), 3);

    std::array<math::Vec2f, 16> uvs{};
    // The u coordinate equals the channel index, so the value read tells which channel was used.
    for (uint32 c = 0; c < uvs.size(); ++c) uvs[c] = math::Vec2f(float(c), 0.5f);
    const interfaces::IOutput* uv = named.output("uv").impl();
    ASSERT_NE(uv, nullptr);
    struct Row {
        const char* name;
        const interfaces::INode* xform;
        const math::Vec2f* uvs;
        uint8 numUVs;
        bool evaluates;
        double u;
    };
    // Channel 3 exists among 16 sets but not among 2, where evaluation must fail. A transform
    // without an entry falls back to channel 0.
    for (const Row& row : {Row{"bound transform", bound.impl(), uvs.data(), 16, true, 3},
                           Row{"transform without entry", unbound.impl(), uvs.data(), 16, true, 0},
                           Row{"channel beyond the sets", bound.impl(), uvs.data(), 2, false, 0},
                           Row{"no UV array", bound.impl(), nullptr, 16, false, 0}}) {
        EvalCtx ctx = EvalCtx::make(uv);
        ctx.setXform(row.xform);
        ctx.setUVs(row.uvs);
        ctx.setNumUVs(row.numUVs);
        math::Vec2 value;
        EXPECT_EQ(uv->asVec2(value, &ctx), row.evaluates) << row.name;
        // A failed evaluation promises nothing about the value, so it is compared on success
        // alone.
        if (row.evaluates) {
            EXPECT_EQ(value.x, row.u) << row.name;
            EXPECT_EQ(value.y, 0.5) << row.name;
        }
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
