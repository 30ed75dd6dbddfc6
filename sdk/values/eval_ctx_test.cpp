#include "sdk/values/eval_ctx.h"

#include <gtest/gtest.h>

#include "sdk/model/node.h"
#include "sdk/model/output.h"

namespace {

using qm::vessa_sdk::EvalCtx;
namespace impl = qm::vessa_sdk::impl;
namespace math = qm::math;

TEST(EvalCtx, ScratchUVsStashAndComeBack) {
    EvalCtx ctx;
    EXPECT_EQ(ctx.numUVs(), 0);
    EXPECT_EQ(ctx.uvs(), nullptr);
    const math::Vec2f hit[2] = {{0.5f, 0.5f}, {1, 1}};
    ctx.setUVs(hit);
    ctx.setNumUVs(2);
    ctx.setUV0(0.25f, 0.75f);
    EXPECT_EQ(ctx.uvs()[0], hit[0]);  // scratch writes are not visible yet
    ctx.stashUVs();
    EXPECT_EQ(ctx.numUVs(), EvalCtx::kScratchUVCount);
    EXPECT_EQ(ctx.uvs()[0], math::Vec2f(0.25f, 0.75f));
    ctx.unstashUVs();
    EXPECT_EQ(ctx.uvs(), hit);
    EXPECT_EQ(ctx.numUVs(), 2);
    ctx.unstashUVs();
    EXPECT_EQ(ctx.uvs(), nullptr);

    // A copy pointing at its source's scratch sets reports its own count.
    ctx.useScratchUVs();
    const EvalCtx copy = ctx;
    EXPECT_EQ(copy.numUVs(), 2);
}

TEST(EvalCtx, ScopesSelectTheOutputAndGiveItBack) {
    auto* node = new impl::Node(nullptr, "T", "n");
    auto* output =
        static_cast<impl::Output*>(node->createOutput("out", qm::vessa_sdk::AttrType_Real));
    EvalCtx ctx = EvalCtx::make(output);
    EXPECT_EQ(ctx.output(), output);
    EXPECT_EQ(ctx.input(), nullptr);
    int record = 0;
    ctx.setData(&record);
    {
        EvalCtx::EvalScope scope(&ctx, nullptr);
        EXPECT_EQ(ctx.output(), nullptr);
        EXPECT_EQ(ctx.data(), nullptr);
    }
    EXPECT_EQ(ctx.output(), output);
    EXPECT_EQ(ctx.data(), node->data());
    EvalCtx::EvalScope nothing(nullptr, output);
    EXPECT_EQ(ctx.transform(), math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    node->decRef();
}

}  // namespace
