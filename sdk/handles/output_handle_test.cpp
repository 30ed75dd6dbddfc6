/*
 * Runs the output handle against test doubles and compares what it answers with expected text.
 * Three situations are covered: a handle with no object behind it, an object whose readers fail
 * after writing, and an object that answers. The doubles record what they are asked, so the tests
 * can check the evaluation context that sample() builds and how often inputs() asks for the count,
 * as well as the results. Many answers go through describe() into rows, so one table can compare
 * results of different types.
 */
#include "sdk/api/output_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/values/eval_ctx.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/testing/typed_results_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using testing::Counted;
using testing::describe;
using testing::expectRows;
using testing::failureValue;
using testing::ResultRow;

// The reader rows come from the same type list that generates the handle's readers, so a type
// added to that list is covered here without an edit.
TEST(OutputHandle, AnOrphanAnswersItsTableSilently) {
    Output orphan;
    std::vector<ResultRow> rows;
    // All the calls are made inside the capture, and the rows are compared after it, so the empty
    // log checked below speaks for the handle alone.
    const std::string log = consoleOutputOf([&] {
#define READER_ROW(Word, Type) \
    rows.push_back({"as" #Word, describe(orphan.as##Word(nullptr)), failureValue(#Word)});
        VESSA_SDK_TYPED_VALUES(READER_ROW)
#undef READER_ROW
        const std::vector<ResultRow> kinds = testing::orphanKindRows(orphan);
        rows.insert(rows.end(), kinds.begin(), kinds.end());
        // These two return nothing, so they have no row: the test only shows that they do no harm
        // and print nothing.
        orphan.disconnect(Input());
        orphan -= Input();
        rows.insert(rows.end(),
                    {
                        {"sample", describe(orphan.sample(math::Vec2(0.5, 0.5))), "(0, 0, 0, 1)"},
                        {"canConnect", describe(orphan.canConnect(Input())), "false"},
                        {"connect", describe(orphan.connect(Input())), "false"},
                        {"+=", describe(orphan += Input()), "false"},
                        {"connected", describe(orphan.connected()), "false"},
                        {"connectedTo", describe(orphan.connectedTo(Input())), "false"},
                        {"inputCount", describe(orphan.inputCount()), "0"},
                        {"input", describe(orphan.input(0)), "orphan"},
                        {"[index]", describe(orphan[0]), "orphan"},
                        {"inputs", describe(orphan.inputs().size()), "0"},
                        {"bufferType", describe(orphan.bufferType()), "0"},
                        {"hash", describe(orphan.hash({"a"})), "0"},
                    });
    });
    expectRows(rows);
    EXPECT_EQ(log, "");
    EXPECT_EQ(consoleOutputOf([&] { expectRows(testing::orphanAttrRows(orphan)); }), "");
}

// Unlike the calls in the table above, index() on an orphan does log, exactly one line for one
// call.
TEST(OutputHandle, AnOrphansIndexLogsItsOneLine) {
    // Starts at 9 so that the 0 checked below can only have come from the call.
    uint64 index = 9;
    EXPECT_EQ(consoleOutputOf([&] { index = Output().index(); }),
              "[ERROR] index() called on orphan Output, returning 0\n");
    EXPECT_EQ(index, 0u);
}

// An output whose every reader writes a value unlike its failure value and then fails.
class ScribblingOutput : public testing::OutputDouble {
public:
    // The node is kept as a bare pointer without a reference, so whoever builds this double must
    // keep the node alive for as long as it is read.
    explicit ScribblingOutput(interfaces::INode* node) : m_node(node) {}
#define SCRIBBLE_READ(Word, Type)                       \
    bool as##Word(Type& out, EvalCtx*) const override { \
        out = testing::scribble<Type>(m_node);          \
        return false;                                   \
    }
    // Each generated reader writes first and returns false afterwards, the order that would expose
    // a handle returning its local variable without looking at the result.
    VESSA_SDK_TYPED_VALUES(SCRIBBLE_READ)
#undef SCRIBBLE_READ

private:
    interfaces::INode* m_node;
};

// The handle passes a local to the reader and, on false, builds a fresh default instead of
// returning that local. The scribbled value must therefore never appear in a row.
TEST(OutputHandle, AFailedReadGivesTheFailureValueWhateverWasWritten) {
    Node node(new Counted<testing::NodeDouble>());
    const Output output(new Counted<ScribblingOutput>(nullptr, node.impl()));
    EvalCtx ctx;
    std::vector<ResultRow> rows;
#define FAILED_READ_ROW(Word, Type) \
    rows.push_back({"as" #Word, describe(output.as##Word(&ctx)), failureValue(#Word)});
    VESSA_SDK_TYPED_VALUES(FAILED_READ_ROW)
#undef FAILED_READ_ROW
    expectRows(rows);
}

// An output of a vector or colour kind that answers `value` to the reader of its sampled kind
// and writes down what the context of each evaluation held.
class SampledOutput : public testing::OutputDouble {
public:
    // The value is held as four components whatever the type; narrower readers take the leading
    // ones. The cases below put 9 in the components that should be ignored, so reading one would
    // change the colour.
    SampledOutput(AttrType type, math::Vec4 value) : m_type(type), m_value(value) {}
    // Mutable because the readers that add to it are const.
    mutable std::vector<std::string> evaluations;

    AttrType type() const override { return m_type; }
    bool asVec2(math::Vec2& out, EvalCtx* ctx) const override {
        record("Vec2", ctx);
        out = math::Vec2(m_value.x, m_value.y);
        return true;
    }
    bool asVec3(math::Vec3& out, EvalCtx* ctx) const override {
        record("Vec3", ctx);
        out = math::Vec3(m_value.x, m_value.y, m_value.z);
        return true;
    }
    bool asVec4(math::Vec4& out, EvalCtx* ctx) const override {
        record("Vec4", ctx);
        out = m_value;
        return true;
    }
    bool asRgba(math::Rgba& out, EvalCtx* ctx) const override {
        record("Rgba", ctx);
        out = math::Rgba(m_value.x, m_value.y, m_value.z, m_value.w);
        return true;
    }
    // Present so that a scalar output evaluated by mistake would leave a record, which the test of
    // other kinds looks for.
    bool asReal(double& out, EvalCtx* ctx) const override {
        record("Real", ctx);
        out = m_value.x;
        return true;
    }

private:
    void record(const char* reader, const EvalCtx* ctx) const {
        const math::Pos3 p = ctx->localPosition();
        // A context without texture coordinates is recorded as -1 -1, which no test here samples
        // at, so a missing setup cannot pass for a real coordinate.
        const math::Vec2f uv = ctx->uvs() ? ctx->uvs()[0] : math::Vec2f(-1, -1);
        evaluations.push_back(std::string(reader) + " at " + describe(p) + " uv " + describe(uv.x) +
                              " " + describe(uv.y) + " of " +
                              (ctx->output() == this ? "self" : "other"));
    }

    AttrType m_type;
    math::Vec4 m_value;
};

// Position kinds go through the vector reader of the same size, and a quaternion through the Vec4
// one. Vectors with a component above 1 are expected as bytes, all divided by 255: (0, 51, 0)
// gives a green of 0.2, and (2, 0.5) scales its 0.5 as well. An Rgba value is passed on unscaled,
// even at 300.
TEST(OutputHandle, SampleReadsVectorsAsColoursAtTheCoordinate) {
    struct Case {
        AttrType type;
        math::Vec4 value;
        const char* reader;
        std::string colour;
    };
    const double b = 1.0 / 255.0;
    const Case cases[] = {
        {AttrType_Vec3, {0.5, 0.25, 1, 9}, "Vec3", "(0.5, 0.25, 1, 1)"},
        // Bytes: the implicit alpha stays opaque.
        {AttrType_Vec3, {255, 0, 0, 9}, "Vec3", "(1, 0, 0, 1)"},
        {AttrType_Pos3, {0, 51, 0, 9}, "Vec3", describe(math::Rgba(0, 51 * b, 0, 1))},
        {AttrType_Vec2, {2, 0.5, 9, 9}, "Vec2", describe(math::Rgba(2 * b, 0.5 * b, 0, 1))},
        {AttrType_Pos2, {0.5, 0.5, 9, 9}, "Vec2", "(0.5, 0.5, 0, 1)"},
        // A fourth component of its own is scaled with the others.
        {AttrType_Vec4, {255, 0, 0, 255}, "Vec4", "(1, 0, 0, 1)"},
        {AttrType_Quat, {0, 0, 0, 2}, "Vec4", describe(math::Rgba(0, 0, 0, 2 * b))},
        {AttrType_Rgba, {2, 300, 0, 5}, "Rgba", "(2, 300, 0, 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader + std::string(" ") + attrTypeName(c.type));
        // The bare pointer gives access to the recorded evaluations; the handle on the next line
        // keeps the object alive while they are read.
        auto* object = new Counted<SampledOutput>(nullptr, c.type, c.value);
        const Output output(object);
        EXPECT_EQ(describe(output.sample(math::Vec2(0.25, 0.75))), c.colour);
        // Comparing the whole list also proves that one sample makes exactly one evaluation.
        EXPECT_EQ(object->evaluations,
                  std::vector<std::string>{std::string(c.reader) +
                                           " at (0.25, 0.75, 0) uv 0.25 0.75 of self"});
    }
}

// These types map to Null in sampledKind(), so sample() returns opaque black before it makes a
// context or calls a reader.
TEST(OutputHandle, SampleOfAnotherKindEvaluatesNothing) {
    for (AttrType type : {AttrType_Real, AttrType_Int, AttrType_Mat3, AttrType_String}) {
        auto* object = new Counted<SampledOutput>(nullptr, type, math::Vec4(0.5, 0.5, 0.5, 0.5));
        const Output output(object);
        EXPECT_EQ(describe(output.sample(math::Vec2(0.5, 0.5))), "(0, 0, 0, 1)");
        EXPECT_TRUE(object->evaluations.empty()) << attrTypeName(type);
    }
}

// A Vec3 output whose evaluation fails after writing.
class FailingVec3 : public ScribblingOutput {
public:
    // The null node is enough here, since sample() calls only the Vec3 reader on this type.
    FailingVec3() : ScribblingOutput(nullptr) {}
    AttrType type() const override { return AttrType_Vec3; }
};

// A false from the reader stops evaluateAs() before it stores anything, and sample() then returns
// the default colour.
TEST(OutputHandle, AFailedSampleIsOpaqueBlack) {
    const Output output(new Counted<FailingVec3>());
    EXPECT_EQ(describe(output.sample(math::Vec2(0.5, 0.5))), "(0, 0, 0, 1)");
}

// The connected inputs of an output, one of which disconnects while they are listed.
class ShrinkingFanOut : public testing::OutputDouble {
public:
    explicit ShrinkingFanOut(std::vector<interfaces::IInput*> inputs)
        : m_inputs(std::move(inputs)) {}
    mutable int countCalls = 0;

    uint64 inputCount() const override {
        ++countCalls;
        return m_inputs.size();
    }
    // The pointer is taken before the list is cut to one entry, so the answer reflects the list as
    // it was when asked.
    interfaces::IInput* input(uint64 index) const override {
        interfaces::IInput* input = index < m_inputs.size() ? m_inputs[index] : nullptr;
        m_inputs.resize(1);
        return input;
    }

private:
    mutable std::vector<interfaces::IInput*> m_inputs;
};

// The count is 2 on the first pass, which fetches the first input and shrinks the list; the second
// pass sees 1 and stops. A loop that kept the first count would ask for index 1 and add an orphan,
// giving two entries.
TEST(OutputHandle, InputsAsksTheCountAgainOnEveryPass) {
    auto* first = new Counted<testing::InputDouble>();
    auto* second = new Counted<testing::InputDouble>();
    // These handles hold a reference to each double, so both outlive the list and their counts can
    // still be read.
    const Input keepFirst(first), keepSecond(second);
    auto* fanOut =
        new Counted<ShrinkingFanOut>(nullptr, std::vector<interfaces::IInput*>{first, second});
    const Output output(fanOut);
    {
        const InputVector inputs = output.inputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_TRUE(inputs[0] == keepFirst);
        EXPECT_EQ(fanOut->countCalls, 2);
        // One reference belongs to keepFirst and one to the entry in the vector, which is released
        // when the block ends.
        EXPECT_EQ(first->refCount(), 2);
    }
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 1);
}

}  // namespace
}  // namespace qm::vessa_sdk
