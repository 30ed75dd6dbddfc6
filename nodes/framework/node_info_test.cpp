// The binding steps on the program's own record types: Init against nodes that have, lack or
// mistype the bound inputs and outputs; the Eval read rule; output dispatch and Free.
#include <gmock/gmock.h>

#include <new>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/testing/record_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using nodes::freeNodeInfo;
using nodes::getNodeInfo;
using nodes::initNodeInfo;
using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;

// One binding of each bound value type, named after its type, and one output.
struct AllKindsInfo {
    // The order matters to the tests: Init and Prep walk this list from the left and stop at the
    // first failure, so a fault in one binding leaves those to its right untouched.
    auto bindings() {
        return std::tie(Bool, Int, UInt, Real, Vec2, Vec3, Vec4, Rgba, Mat3, Mat4, String, Node,
                        Buffer, out);
    }

    VESSA_NODE_INPUT(bool, Bool);
    VESSA_NODE_INPUT(int64, Int);
    VESSA_NODE_INPUT(uint64, UInt);
    VESSA_NODE_INPUT(double, Real);
    VESSA_NODE_INPUT(math::Vec2, Vec2);
    VESSA_NODE_INPUT(math::Vec3, Vec3);
    VESSA_NODE_INPUT(math::Vec4, Vec4);
    VESSA_NODE_INPUT(math::Rgba, Rgba);
    VESSA_NODE_INPUT(math::Mat3, Mat3);
    VESSA_NODE_INPUT(math::Mat4, Mat4);
    // The type is written qualified because the member declared here takes the name String within
    // this struct.
    VESSA_NODE_INPUT(qm::String, String);
    VESSA_NODE_INPUT(interfaces::INode*, Node);
    VESSA_NODE_INPUT(BufRef, Buffer);
    VESSA_NODE_OUTPUT(out);
    // Not a binding, so Init and Prep never write it; a test uses it to tell a kept record from a
    // new one.
    int32 state = 0;
};

// The kinds for which kindsNode creates inputs. A binding added to AllKindsInfo without its kind
// here would make Init fail on a missing input.
constexpr AttrType kAllKinds[] = {AttrType_Bool,  AttrType_Int,  AttrType_UInt,   AttrType_Real,
                                  AttrType_Vec2,  AttrType_Vec3, AttrType_Vec4,   AttrType_Rgba,
                                  AttrType_Mat3,  AttrType_Mat4, AttrType_String, AttrType_Node,
                                  AttrType_Buffer};

// A record extending AllKindsInfo with one binding of its own.
struct DerivedInfo : AllKindsInfo {
    using Base = AllKindsInfo;
    // Hides the list of AllKindsInfo and names only the new binding; the inherited ones are
    // reached through Base, which Init and Prep handle first.
    auto bindings() { return std::tie(extra); }

    VESSA_NODE_INPUT(double, extra);
};

// Stands for a record whose creation runs out of memory, without having to exhaust any.
struct ThrowingInfo {
    ThrowingInfo() { throw std::bad_alloc(); }
    auto bindings() { return std::tie(); }
};

// Compares the binding with a fresh lookup by its name. Two nulls would also be equal, so this
// proves something only after Init has succeeded.
template <class T>
void expectBound(const impl::Node& node, const nodes::InputInfo<T>& binding) {
    EXPECT_EQ(binding.input, node.findInput(binding.name)) << binding.name.buf();
}
void expectBound(const impl::Node& node, const nodes::OutputInfo& binding) {
    EXPECT_EQ(binding.output, node.output(binding.name)) << binding.name.buf();
}

class Bindings : public OwnTypes {
protected:
    // A node with an input of every kind, named after it, except `skipped`; `retyped` is made a
    // String; "out" exists unless `withOutput` is false.
    impl::Node* kindsNode(AttrType skipped = AttrType_Null, AttrType retyped = AttrType_Null,
                          bool withOutput = true) {
        impl::Node* node = makeNode("fwKinds");
        for (AttrType kind : kAllKinds) {
            // AttrType_Null is not in kAllKinds, so the default arguments skip nothing and retype
            // nothing.
            if (kind == skipped) continue;
            // The name follows the kind even when the type does not: with `retyped` as
            // AttrType_Mat3, the input is called "Mat3" but holds a String, so the lookup succeeds
            // and the type check fails.
            node->createInput(attrTypeName(kind), kind == retyped ? AttrType_String : kind);
        }
        if (withOutput) node->createOutput("out", AttrType_Real);
        return node;
    }
};

TEST_F(Bindings, EveryValueTypeBinds) {
    impl::Node* node = kindsNode();
    void* slot = nullptr;
    std::string log =
        consoleOutputOf([&] { EXPECT_TRUE(initNodeInfo<AllKindsInfo>(node, &slot)); });
    // A successful Init logs nothing at all.
    EXPECT_EQ(log, "");
    ASSERT_NE(slot, nullptr);
    auto& record = *static_cast<AllKindsInfo*>(slot);
    // The fold calls expectBound once per binding, and overload resolution picks the input or the
    // output form.
    std::apply([&](const auto&... binding) { (expectBound(*node, binding), ...); },
               record.bindings());
    EXPECT_TRUE(getNodeInfo<AllKindsInfo>(node, slot));
    EXPECT_TRUE(freeNodeInfo<AllKindsInfo>(node, &slot));
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Bindings, FailuresNameTheBindingAndStopInit) {
    struct Case {
        const char* what;
        AttrType skipped;
        AttrType retyped;
        bool withOutput;
        std::vector<std::string> messages;
    };
    // The messages differ by how far the lookup got: a missing input has only its binding name to
    // report, while a mistyped one was found and is reported by its path, "n.Mat3". The missing
    // output comes last in the list, so that case fails after all 13 inputs have bound.
    const std::vector<Case> cases = {
        {"missing input",
         AttrType_Real,
         AttrType_Null,
         true,
         {"Input 'Real' not found on node 'n'.", "nodeInit() failed for Real"}},
        {"input of another type",
         AttrType_Null,
         AttrType_Mat3,
         true,
         {"Wrong type for 'n.Mat3': String.", "nodeInit() failed for Mat3"}},
        {"missing output",
         AttrType_Null,
         AttrType_Null,
         false,
         {"Output 'out' not found on node 'n'.", "nodeInit() failed for out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        impl::Node* node = kindsNode(c.skipped, c.retyped, c.withOutput);
        void* slot = nullptr;
        // Starts as true, so the check below proves that Init itself returned false.
        bool bound = true;
        const std::string log =
            consoleOutputOf([&] { bound = initNodeInfo<AllKindsInfo>(node, &slot); });
        EXPECT_FALSE(bound);
        for (const std::string& message : c.messages) EXPECT_THAT(log, HasSubstr(message));
        // A failed Init leaves its record for Free.
        EXPECT_NE(slot, nullptr);
        EXPECT_TRUE(freeNodeInfo<AllKindsInfo>(node, &slot));
    }
}

TEST_F(Bindings, SecondInitRebindsTheSameRecord) {
    impl::Node* node = kindsNode();
    void* slot = nullptr;
    ASSERT_TRUE(initNodeInfo<AllKindsInfo>(node, &slot));
    void* first = slot;
    // The address alone would not prove that the record was kept, as an allocator may hand out the
    // same memory again. A record built anew would have 0 here instead of 7.
    static_cast<AllKindsInfo*>(slot)->state = 7;
    ASSERT_TRUE(initNodeInfo<AllKindsInfo>(node, &slot));
    EXPECT_EQ(slot, first);
    EXPECT_EQ(static_cast<AllKindsInfo*>(slot)->state, 7);
    freeNodeInfo<AllKindsInfo>(node, &slot);
}

TEST_F(Bindings, DerivedRecordFailsInItsBaseStep) {
    // Without Vec3, the base step binds Bool to Vec2, fails at Vec3 and never reaches Vec4.
    impl::Node* node = kindsNode(AttrType_Vec3);
    // The derived input does exist on the node, so its null binding below can only come from the
    // base step having failed first.
    node->createInput("extra", AttrType_Real);
    void* slot = nullptr;
    const std::string log =
        consoleOutputOf([&] { EXPECT_FALSE(initNodeInfo<DerivedInfo>(node, &slot)); });
    EXPECT_THAT(log, HasSubstr("nodeInit() failed for Vec3"));
    auto& record = *static_cast<DerivedInfo*>(slot);
    EXPECT_EQ(record.extra.input, nullptr) << "the derived part is left as it was";
    EXPECT_EQ(record.Real.input, node->findInput("Real")) << "bindings before the failure hold";
    EXPECT_EQ(record.Vec4.input, nullptr) << "bindings after the failure are untouched";
    freeNodeInfo<DerivedInfo>(node, &slot);

    // With the base complete, the derived binding follows it.
    impl::Node* complete = kindsNode();
    complete->createInput("extra", AttrType_Real);
    // Free has emptied the slot, so this Init creates a new record rather than rebinding the
    // failed one.
    EXPECT_TRUE(initNodeInfo<DerivedInfo>(complete, &slot));
    EXPECT_EQ(static_cast<DerivedInfo*>(slot)->extra.input, complete->findInput("extra"));
    freeNodeInfo<DerivedInfo>(complete, &slot);
}

TEST_F(Bindings, NullArgumentsAndRunningOutOfMemoryFailWithoutThrowing) {
    void* slot = nullptr;
    std::string log = consoleOutputOf([&] {
        EXPECT_FALSE(initNodeInfo<AllKindsInfo>(nullptr, &slot));
        // The address of the slot serves only as some non-null data; the node is checked first, so
        // it is never read as a record.
        EXPECT_FALSE(getNodeInfo<AllKindsInfo>(nullptr, &slot));
    });
    EXPECT_THAT(log, HasSubstr("Null node passed to initNodeInfo."));
    EXPECT_THAT(log, HasSubstr("Null node passed to getNodeInfo."));
    impl::Node* node = kindsNode();
    log = consoleOutputOf([&] { EXPECT_FALSE(getNodeInfo<AllKindsInfo>(node, nullptr)); });
    EXPECT_THAT(log, HasSubstr("Null data passed to getNodeInfo."));
    // The constructor throws inside makeRecord, which releases the memory and rethrows. The slot
    // is assigned only after makeRecord returns, so it stays null, and initNodeInfo turns the
    // exception into a logged false.
    log = consoleOutputOf([&] { EXPECT_FALSE(initNodeInfo<ThrowingInfo>(node, &slot)); });
    EXPECT_THAT(log, HasSubstr("out of memory"));
    EXPECT_EQ(slot, nullptr) << "the slot stays as it was";
}

TEST_F(Bindings, PrepOfAnUnboundRecordNamesTheBinding) {
    impl::Node* node = kindsNode();
    void* slot = nullptr;
    // Init fails at Bool, the first binding, and leaves a record whose inputs are all null.
    consoleOutputOf([&] { initNodeInfo<AllKindsInfo>(kindsNode(AttrType_Bool), &slot); });
    // The node passed here has every input, but that does not help: Prep reads through the
    // pointers that Init stored and looks nothing up again.
    const std::string log =
        consoleOutputOf([&] { EXPECT_FALSE(getNodeInfo<AllKindsInfo>(node, slot)); });
    EXPECT_THAT(log, HasSubstr("Cannot prep 'Bool' due to null input."));
    EXPECT_THAT(log, HasSubstr("nodePrep() failed for Bool"));
    freeNodeInfo<AllKindsInfo>(node, &slot);
    // Free tests the slot pointer and then what it holds, so both an empty slot and no slot at all
    // count as success.
    EXPECT_TRUE(freeNodeInfo<AllKindsInfo>(node, &slot)) << "an empty slot frees";
    EXPECT_TRUE(freeNodeInfo<AllKindsInfo>(node, nullptr));
}

// A node reading one Real input "a" and one Vec2 input "uvCoord" through SourceInfo-like
// bindings, against a source node that answers its own value.
struct ReaderInfo {
    auto bindings() { return std::tie(a, uvCoord, out); }

    VESSA_NODE_INPUT(double, a);
    VESSA_NODE_INPUT(math::Vec2, uvCoord);
    VESSA_NODE_OUTPUT(out);
};

class EvalRead : public OwnTypes {
protected:
    // Runs Init but not Prep, so that each test decides which input values and connections its
    // Prep sees.
    void SetUp() override {
        OwnTypes::SetUp();
        m_reader = makeNode("fwReader", "reader");
        m_a = m_reader->createInput("a", AttrType_Real);
        m_a->setReal(1.0);
        m_uv = m_reader->createInput("uvCoord", AttrType_Vec2);
        m_reader->createOutput("out", AttrType_Real);
        ASSERT_TRUE(initNodeInfo<ReaderInfo>(m_reader, &m_slot));
    }
    void TearDown() override {
        // This also runs when the assertion in SetUp fails; Free copes with the record that a
        // failed Init leaves behind as well as with an empty slot.
        freeNodeInfo<ReaderInfo>(m_reader, &m_slot);
        OwnTypes::TearDown();
    }
    ReaderInfo& record() { return *static_cast<ReaderInfo*>(m_slot); }
    bool prep() { return getNodeInfo<ReaderInfo>(m_reader, m_slot); }

    impl::Node* m_reader = nullptr;
    interfaces::IInput* m_a = nullptr;
    interfaces::IInput* m_uv = nullptr;
    void* m_slot = nullptr;
};

TEST_F(EvalRead, UnconnectedInputsUseTheValueOfTheLastPrep) {
    ASSERT_TRUE(prep());
    EXPECT_TRUE(record().a.constant);
    m_a->setReal(2.0);
    // The binding is constant, so the read gives the cached 1.0 and needs no context.
    EXPECT_EQ(record().a.current(nullptr), 1.0) << "an edit after Prep waits for the next Prep";
    ASSERT_TRUE(prep());
    EXPECT_EQ(record().a.current(nullptr), 2.0);
}

TEST_F(EvalRead, TextureCoordinatesAreReadEvenUnconnected) {
    ASSERT_TRUE(prep());
    // Init sets this flag from the attribute's name, "uvCoord", not from its type. Prep then
    // computes constant as !(true || false), which is false although nothing is connected.
    EXPECT_TRUE(record().uvCoord.uvCoord);
    EXPECT_FALSE(record().uvCoord.constant);
    // Set after Prep, yet the next read sees it, unlike the edit of "a" in the test above.
    m_uv->setVec2(math::Vec2(0.25, 0.75));
    EXPECT_EQ(record().uvCoord.current(nullptr), math::Vec2(0.25, 0.75));
}

TEST_F(EvalRead, ConnectedInputsAreEvaluatedAndFallBackToThePrepValue) {
    impl::Node* source = makeSource(5.0);
    ASSERT_TRUE(m_a->connect(source->output("out")));
    ASSERT_TRUE(prep());
    EXPECT_FALSE(record().a.constant);
    // The source would answer 5.0, but Prep does not evaluate the connection; it stores the 1.0
    // that SetUp put on the input.
    EXPECT_EQ(record().a.value, 1.0) << "Prep caches the input's own value";
    EvalCtx ctx = EvalCtx::make(m_a);
    EXPECT_EQ(record().a.current(&ctx), 5.0);
    source->findInput("value")->setReal(6.0);
    // Only the source is prepared again. The reader keeps its old Prep, and 6.0 reaches it through
    // the connection.
    ASSERT_TRUE(source->nodePrep());
    EXPECT_EQ(record().a.current(&ctx), 6.0);
    sourceRecord(source).fails = true;
    // The fallback is the 1.0 cached by Prep, not the 6.0 of the last evaluation that worked.
    EXPECT_EQ(record().a.current(&ctx), 1.0) << "a failed evaluation reads the Prep value";
}

TEST_F(EvalRead, OnlyBoundOutputsAreAnswered) {
    impl::Node* source = makeSource(5.0);
    // This output exists on the node but is in no binding of the source's record, so output
    // dispatch finds no match for it.
    interfaces::IOutput* other = source->createOutput("other", AttrType_Real);
    // A value that the source never gives, so any write by the failed evaluation would show.
    double out = -1.0;
    EvalCtx ctx = EvalCtx::make(other);
    EXPECT_FALSE(source->nodeEval(&ctx, &out));
    EXPECT_EQ(out, -1.0) << "out is left untouched";
    ctx = EvalCtx::make(source->output("out"));
    EXPECT_TRUE(source->nodeEval(&ctx, &out));
    EXPECT_EQ(out, 5.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
