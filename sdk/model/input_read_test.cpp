/*
 * Checks what the typed readers of an input return, write and log, for stored values as well as
 * for inputs connected to an output of a second node. The arguments `evaluate` and `ctx` steer
 * each read: they decide whether the output is tried, whether the shading point's coordinate
 * replaces the stored one, and whether a conversion is logged. No output here has an entry point
 * bound, so a read that reaches an evaluation fails, and that failure shows which path was taken.
 * The remaining tests cover defaults as literal text and the state of the context after an output
 * is read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/values/eval_ctx.h"

namespace {

using qm::BufRef;
using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::testing::NodeFixture;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace math = qm::math;

// Adds a second node whose outputs feed the inputs of the base fixture's node.
struct ReadFixture : NodeFixture {
    impl::Node* source = new impl::Node(&scene, "S", "src");
    // Gives back the reference taken by `new`. This body runs before the base fixture is torn
    // down, so the scene the node was made with still exists.
    ~ReadFixture() override { source->decRef(); }

    impl::Output* output(const char* name, AttrType type) {
        return static_cast<impl::Output*>(source->createOutput(name, type));
    }
};

// Plain reads of a setting log every conversion and refusal; reads that evaluate or carry a
// context log nothing.
TEST_F(ReadFixture, OnlyPlainReadsLog) {
    impl::Input* n = make("n", AttrType_Int);
    ASSERT_TRUE(n->setInt(3));
    EvalCtx ctx;
    // A read is plain only with neither evaluation nor a context, so either one alone is enough to
    // silence the warning.
    struct Case {
        bool evaluate;
        EvalCtx* ctx;
        const char* logged;
    } cases[] = {
        {false, nullptr, "Reading Int 'n' as Bool."},
        {true, nullptr, ""},
        {false, &ctx, ""},
    };
    for (const Case& c : cases) {
        bool value = false;
        const std::string log =
            consoleOutputOf([&] { EXPECT_TRUE(n->asBool(value, c.evaluate, c.ctx)); });
        EXPECT_TRUE(value);
        if (*c.logged)
            EXPECT_THAT(log, HasSubstr(c.logged));
        else
            EXPECT_THAT(log, IsEmpty());
    }
    String text = "kept";
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(n->asString(text, false, nullptr)); }),
                HasSubstr("Cannot read Int 'n' as String."));
    // A refused conversion still writes its result: "kept" has become the empty text.
    EXPECT_EQ(text, "");
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(n->asString(text, true, &ctx)); }), IsEmpty());
}

TEST_F(ReadFixture, RealsRoundHalfAwayFromZeroAndAreNoBools) {
    impl::Input* x = make("x", AttrType_Real);
    const struct {
        double stored;
        qm::int64 asInt;
        // As an unsigned value -2.5 first rounds to -3 and then wraps: ~2 is 2^64 - 3, the same 64
        // bits as -3.
        qm::uint64 asUInt;
    } cases[] = {{2.5, 3, 3}, {-2.5, -3, ~qm::uint64{2}}, {2.49, 2, 2}};
    // Reading rounds, whereas setting an integer input from a Real truncates toward zero: 2.5
    // reads as 3 here but would be stored as 2.
    for (const auto& c : cases) {
        x->setReal(c.stored);
        qm::int64 i = 0;
        qm::uint64 u = 0;
        EXPECT_TRUE(x->asInt(i, true, nullptr));
        EXPECT_TRUE(x->asUInt(u, true, nullptr));
        EXPECT_EQ(i, c.asInt) << c.stored;
        EXPECT_EQ(u, c.asUInt) << c.stored;
    }
    // Starts as true so that the check below can see the failed read write false.
    bool b = true;
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(x->asBool(b, false, nullptr)); }),
                HasSubstr("Cannot read Real 'x' as Bool."));
    EXPECT_FALSE(b);
}

// Until entry points are bound no evaluation succeeds; a reader that evaluates then fails
// without falling back to the stored value, and one whose kind does not take the output's
// kind reads the stored value instead.
TEST_F(ReadFixture, ConnectedReadsEvaluateOnlyAdmittedOutputKinds) {
    impl::Output* real = output("r", AttrType_Real);
    impl::Input* count = make("count", AttrType_Int);
    count->setInt(7);
    ASSERT_TRUE(count->connect(real));

    qm::int64 i = 0;
    // An Int reader admits a Real output, so the failed evaluation is the final answer and the
    // stored 7 is not consulted. With `evaluate` false the connection is ignored and 7 comes back.
    EXPECT_FALSE(count->asInt(i, true, nullptr));
    EXPECT_TRUE(count->asInt(i, false, nullptr));
    EXPECT_EQ(i, 7);
    // A Bool reader does not take a Real output: the stored 7 answers, silently.
    bool b = false;
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_TRUE(count->asBool(b, true, nullptr)); }), IsEmpty());
    EXPECT_TRUE(b);
}

TEST_F(ReadFixture, BufferReadsEvaluateOnlyWithAContext) {
    impl::Output* points =
        static_cast<impl::Output*>(source->defineOutput("p", qm::DataType::Float));
    impl::Input* buffer = make("b", AttrType_Buffer);
    float data[3] = {1, 2, 3};
    BufRef given;
    given.ptr = data;
    given.type = qm::DataType::Float;
    given.count = 3;
    ASSERT_TRUE(buffer->setBuffer(given));
    ASSERT_TRUE(buffer->connect(points));

    BufRef read;
    // Evaluation is asked for, but without a context the reader returns the stored elements even
    // though the input is connected.
    EXPECT_TRUE(buffer->asBuffer(read, true, nullptr));
    EXPECT_EQ(read.count, 3u);
    // The buffer was given without a stride; the read reports that of tightly packed floats.
    EXPECT_EQ(read.stride, sizeof(float));
    EXPECT_EQ(static_cast<float*>(read.ptr)[2], 3.0f);
    EvalCtx ctx;
    EXPECT_FALSE(buffer->asBuffer(read, true, &ctx));
    // The reader resets its result on entry, so nothing of the earlier view remains after the
    // failed evaluation.
    EXPECT_EQ(read.ptr, nullptr);

    impl::Input* real = make("r", AttrType_Real);
    // The buffer and node readers check the stored kind first and log a mismatch even when
    // evaluating with a context, unlike the other typed readers.
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(real->asBuffer(read, true, &ctx)); }),
                HasSubstr("Cannot read Real 'r' as BufRef."));
    qm::vessa_sdk::interfaces::INode* held = node;
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(real->asNode(held, true, &ctx)); }),
                HasSubstr("Cannot read Real 'r' as Node."));
    EXPECT_EQ(held, node);  // untouched
}

TEST_F(ReadFixture, TextureCoordinatesComeFromTheContext) {
    const math::Vec2f uvs[] = {math::Vec2f(1.25f, -0.25f)};
    EvalCtx ctx;
    ctx.setUVs(uvs);
    ctx.setNumUVs(1);

    impl::Input* uv = make("uvCoord", AttrType_Vec2);
    uv->setVec2(math::Vec2(0.5, 0.5));
    math::Vec2 read;
    EXPECT_TRUE(uv->asVec2(read, true, &ctx));
    // Each component loses its floor: 1.25 - 1 = 0.25 and -0.25 - (-1) = 0.75. The stored (0.5,
    // 0.5) is not used.
    EXPECT_EQ(read, math::Vec2(0.25, 0.75));
    EXPECT_TRUE(uv->asVec2(read, false, &ctx));
    EXPECT_EQ(read, math::Vec2(0.5, 0.5));
    // The context answers only for the exact name "uvCoord"; any other input reads its own stored
    // value, here still zero.
    EXPECT_TRUE(make("uv", AttrType_Vec2)->asVec2(read, true, &ctx));
    EXPECT_EQ(read, math::Vec2(0, 0));

    // A coordinate beyond 32-bit integers wraps to 0.
    const math::Vec2f far[] = {math::Vec2f(1e10f, 2.5f)};
    ctx.setUVs(far);
    EXPECT_TRUE(uv->asVec2(read, true, &ctx));
    EXPECT_EQ(read, math::Vec2(0, 0.5));

    // A texture-space transform, or a type derived from one, takes the coordinate raw.
    impl::Node* texform = new impl::Node(&scene, "texform", "t");
    impl::Node* placement = new impl::Node(&scene, "placementTexform", "p");
    // The type name differs from "texform", so only the list of bases can identify this node as a
    // texture-space transform.
    placement->setBases(StringVector{"texform", "texture"});
    ctx.setUVs(uvs);
    for (impl::Node* node : {texform, placement}) {
        auto* raw = static_cast<impl::Input*>(node->createInput("uvCoord", AttrType_Vec2));
        EXPECT_TRUE(raw->asVec2(read, true, &ctx)) << node->typeText().buf();
        EXPECT_EQ(read, math::Vec2(1.25, -0.25)) << node->typeText().buf();
        node->decRef();
    }
}

TEST_F(ReadFixture, DefaultsAsLiteralText) {
    impl::Input* count = make("count", AttrType_UInt);
    count->setDefaultUInt(5);
    impl::Input* gain = make("gain", AttrType_Real);
    gain->setDefaultReal(0.5);
    impl::Input* dir = make("dir", AttrType_Vec3);
    // No default is set for this input and its attribute info is null, so its text is the zero of
    // its kind.
    dir->setAttrInfo(nullptr);
    impl::Input* label = make("label", AttrType_String);
    label->setDefaultString("say \"hi\"");
    impl::Input* on = make("on", AttrType_Bool);
    on->setDefaultBool(true);
    // Node and Buffer have no literal form and give "null". The others carry the marks of their
    // kind: a "u" or "f" suffix, or quotes with the inner ones escaped.
    const struct {
        impl::Input* input;
        const char* text;
    } cases[] = {
        {count, "5u"},
        {gain, "0.5f"},
        {dir, "vec3(0 0 0)"},
        {make("target", AttrType_Node), "null"},
        {make("data", AttrType_Buffer), "null"},
        {label, "\"say \\\"hi\\\"\""},
        {on, "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.input->defaultToString(), c.text) << c.input->path().buf();
}

// An evaluation works on the caller's context for its length and gives it back as it was.
TEST_F(ReadFixture, OutputReadsRestoreTheCallersContext) {
    impl::Output* before = output("before", AttrType_Real);
    impl::Output* read = output("read", AttrType_Real);
    // The context starts out on `before`, so a read of another output has something to put back.
    EvalCtx ctx = EvalCtx::make(before);
    int marker = 0;
    ctx.setData(&marker);
    double value = 42;
    EXPECT_FALSE(read->asReal(value, &ctx));
    EXPECT_FALSE(read->asReal(value, nullptr));
    // A failed read directly on an output leaves the result alone, while an input's reader
    // overwrites it with the kind's default when the evaluation fails.
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ctx.output(), before);
    // The pointer set by hand above does not survive the reads.
    EXPECT_EQ(ctx.data(), nullptr);  // the data record of `before`'s node
    qm::BufRef buffer;
    EXPECT_FALSE(read->asBuffer(buffer, &ctx));
}

}  // namespace
