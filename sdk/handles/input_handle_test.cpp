/*
 * Checks the Input handle first as an orphan, then with a test double behind it. The orphan tests
 * gather actual and expected answers as text rows, and capture the console to prove which calls
 * log. The other tests look at the value that came back, at the operation that was reached, or at
 * the reference counts left behind. Typed rows and overrides are generated from
 * VESSA_SDK_TYPED_VALUES, so they follow that list. Doubles are held by handles, so a raw pointer
 * kept beside one is good only while some handle still holds the object.
 */
#include "sdk/api/input_handle.h"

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

// The whole table is built inside the capture, so one run proves both the answers and the silence.
TEST(InputHandle, AnOrphanAnswersItsTableSilently) {
    Input orphan;
    std::vector<ResultRow> rows;
    const std::string log = consoleOutputOf([&] {
// Gives two rows for each typed value, one with evaluate true and one with it false, both with a
// null context. The word names the reader and also picks the expected text through failureValue,
// so both rows must show the same failure value.
#define READER_ROW(Word, Type)                                                                   \
    rows.push_back({"as" #Word, describe(orphan.as##Word(true, nullptr)), failureValue(#Word)}); \
    rows.push_back(                                                                              \
        {"as" #Word " plain", describe(orphan.as##Word(false, nullptr)), failureValue(#Word)});
        VESSA_SDK_TYPED_VALUES(READER_ROW)
#undef READER_ROW
#define WRITER_ROW(Word, Type)                                                             \
    rows.push_back({"set" #Word,                                                           \
                    describe(orphan.set##Word(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type){})), \
                    "false"});
        VESSA_SDK_TYPED_VALUES(WRITER_ROW)
#undef WRITER_ROW
        const std::vector<ResultRow> kinds = testing::orphanKindRows(orphan);
        rows.insert(rows.end(), kinds.begin(), kinds.end());
        // Each assignment is a write to an object that is not there. They come before the rows
        // below, so those rows also show that no assignment left anything behind.
        orphan = 5;
        orphan = "text";
        orphan |= Output();
        orphan.disconnect();
        // Most of these answers are false, zero, empty or an orphan handle, but precision answers
        // 3 and step answers 1. Changing either changes what a caller sees on an orphan.
        rows.insert(
            rows.end(),
            {
                {"set(const char*)", describe(orphan.set("text")), "false"},
                {"setString(const char*)", describe(orphan.setString("text")), "false"},
                {"set(Input)", describe(orphan.set(Input())), "false"},
                {"canConnect", describe(orphan.canConnect(Output())), "false"},
                {"connect", describe(orphan.connect(Output())), "false"},
                {"connected", describe(orphan.connected()), "false"},
                {"output", describe(orphan.output()), "orphan"},
                {"canDisableOutput", describe(orphan.canDisableOutput()), "false"},
                {"outputDisabled", describe(orphan.outputDisabled()), "false"},
                {"disableOutput", describe(orphan.disableOutput(true)), "false"},
                {"disabledOutput", describe(orphan.disabledOutput()), "orphan"},
                {"isDisabledOutputMeta", describe(orphan.isDisabledOutputMeta()), "false"},
                {"disabledInput", describe(orphan.disabledInput()), "orphan"},
                {"isArray", describe(orphan.isArray()), "false"},
                {"isArrayElement", describe(orphan.isArrayElement()), "false"},
                {"isObject", describe(orphan.isObject()), "false"},
                {"isObjectArray", describe(orphan.isObjectArray()), "false"},
                {"arrayType", describe(orphan.arrayType()), "0"},
                {"bufferType", describe(orphan.bufferType()), "0"},
                {"appendElement", describe(orphan.appendElement()), "orphan"},
                {"containsElement", describe(orphan.containsElement(Input())), "false"},
                {"parent", describe(orphan.parent()), "orphan"},
                {"isMeta", describe(orphan.isMeta()), "false"},
                {"meta", describe(orphan.meta("m", AttrType_Real)), "orphan"},
                {"isEnum", describe(orphan.isEnum()), "false"},
                {"enumItemCount", describe(orphan.enumItemCount()), "0"},
                {"enumItem", describe(orphan.enumItem(0)), "orphan"},
                {"enumItems", describe(orphan.enumItems().size()), "0"},
                {"findEnumItem(int)", describe(orphan.findEnumItem(1)), "orphan"},
                {"findEnumItem(real)", describe(orphan.findEnumItem(1.0)), "orphan"},
                {"findEnumItem(text)", describe(orphan.findEnumItem(String("a"))), "orphan"},
                {"addEnumItem(int)", describe(orphan.addEnumItem(1, "a")), "orphan"},
                {"addEnumItem(real)", describe(orphan.addEnumItem(1.0, "a")), "orphan"},
                {"addEnumItem(text)", describe(orphan.addEnumItem(String("a"), "a")), "orphan"},
                {"precision", describe(orphan.precision()), "3"},
                {"setPrecision", describe(orphan.setPrecision(2)), "false"},
                {"step", describe(orphan.step()), "1"},
                {"setStep", describe(orphan.setStep(0.5)), "false"},
                {"realtime", describe(orphan.realtime()), "false"},
                {"setRealtime", describe(orphan.setRealtime(true)), "false"},
                {"units", describe(orphan.units()), "\"\""},
                {"setUnits", describe(orphan.setUnits("m")), "false"},
                {"valueToString", describe(orphan.valueToString()), "\"\""},
                {"defaultToString", describe(orphan.defaultToString()), "\"\""},
                {"hash", describe(orphan.hash({"a"})), "0"},
            });
    });
    // Compared only after the capture has ended, so the log holds just what the handle calls
    // printed.
    expectRows(rows);
    EXPECT_EQ(log, "");
    // The attribute and container rows are built within this second capture, so the calls that
    // fill them have to be silent as well.
    EXPECT_EQ(consoleOutputOf([&] {
                  expectRows(testing::orphanAttrRows(orphan));
                  expectRows(testing::orphanContainerRows(orphan));
              }),
              "");
    // Setting, connecting and adding items must not give the handle an object: after all the calls
    // above it is still an orphan.
    EXPECT_TRUE(orphan.isNull());
}

TEST(InputHandle, AnOrphansIndexLogsItsOneLine) {
    // Starts at 9 so that the zero checked at the end can only have come from index().
    uint64 index = 9;
    // The full text is compared, newline included, so a second line or a changed wording fails
    // too.
    EXPECT_EQ(consoleOutputOf([&] { index = Input().index(); }),
              "[ERROR] index() called on orphan Input, returning 0\n");
    EXPECT_EQ(index, 0u);
}

// An input whose every reader writes a value unlike its failure value and then fails.
class ScribblingInput : public testing::InputDouble {
public:
    explicit ScribblingInput(interfaces::INode* node) : m_node(node) {}
// Writes into the output first and reports failure afterwards. A handle that returned the output
// without looking at the result would hand the scribbled value to its caller.
#define SCRIBBLE_READ(Word, Type)                             \
    bool as##Word(Type& out, bool, EvalCtx*) const override { \
        out = testing::scribble<Type>(m_node);                \
        return false;                                         \
    }
    VESSA_SDK_TYPED_VALUES(SCRIBBLE_READ)
#undef SCRIBBLE_READ

private:
    // A plain pointer that takes no reference, so the Node handle in the test has to outlive this
    // input.
    interfaces::INode* m_node;
};

TEST(InputHandle, AFailedReadGivesTheFailureValueWhateverWasWritten) {
    // Declared before the input so that it is destroyed after it; the input keeps only a raw
    // pointer to this node.
    Node node(new Counted<testing::NodeDouble>());
    const Input input(new Counted<ScribblingInput>(nullptr, node.impl()));
    EvalCtx ctx;
    std::vector<ResultRow> rows;
// The context is a real one here, so the failure value has to come from the reader's false result
// and not from a missing context.
#define FAILED_READ_ROW(Word, Type) \
    rows.push_back({"as" #Word, describe(input.as##Word(true, &ctx)), failureValue(#Word)});
    VESSA_SDK_TYPED_VALUES(FAILED_READ_ROW)
#undef FAILED_READ_ROW
    expectRows(rows);
}

// An input that writes down which operation each call reached, with its argument.
class RecordingInput : public testing::InputDouble {
public:
    // Mutable because asReal is const and still has to add its entry.
    mutable std::vector<std::string> calls;

    // Notes both the evaluate flag and whether a context arrived, so asReal(true, &ctx) leaves
    // "asReal evaluate ctx" and asReal(false, nullptr) leaves "asReal stored".
    bool asReal(double& out, bool evaluate, EvalCtx* ctx) const override {
        calls.push_back(std::string("asReal ") + (evaluate ? "evaluate" : "stored") +
                        (ctx ? " ctx" : ""));
        out = 2.5;
        return true;
    }
    bool setBool(bool value) override { return record("setBool", value ? "true" : "false"); }
    bool setInt(int64 value) override { return record("setInt", std::to_string(value)); }
    bool setUInt(uint64 value) override { return record("setUInt", std::to_string(value)); }
    bool setReal(double value) override { return record("setReal", std::to_string(value)); }
    bool setString(String value) override { return record("setString", value.buf()); }
    // Null is replaced before the text is joined, since building a std::string from a null pointer
    // is undefined.
    bool set(const char* text) override { return record("set(chars)", text ? text : "<null>"); }
    bool setNode(interfaces::INode* node) override {
        return record("setNode", node ? "node" : "null");
    }
    bool set(interfaces::IInput* other) override {
        return record("set(input)", other ? "input" : "null");
    }
    bool connect(interfaces::IOutput* output) override {
        return record("connect", output ? "output" : "null");
    }

private:
    // Joins operation and argument with one space, so setInt(-7) leaves "setInt -7". It reports
    // success, so a writer's result never depends on the argument.
    bool record(const char* operation, const std::string& argument) {
        calls.push_back(std::string(operation) + " " + argument);
        return true;
    }
};

TEST(InputHandle, EveryWriterReachesTheOperationOfItsType) {
    // The raw pointer is kept to read the calls afterwards; the input handle below keeps the
    // object alive until the test ends.
    auto* recorder = new Counted<RecordingInput>();
    Input input(recorder);
    Node node(new Counted<testing::NodeDouble>());
    EvalCtx ctx;
    EXPECT_EQ(input.asReal(true, &ctx), 2.5);
    EXPECT_EQ(input.asReal(false, nullptr), 2.5);
    // A bool must reach setBool and not an integer setter, and 0.5 must reach setReal. The latter
    // is listed as 0.500000 because std::to_string prints six decimals.
    input = true;
    input = 0.5;
    input.set(String("object"));
    input.setString(String("object"));
    input = String("object");
    // Character text takes two routes: set() reaches the const char* operation, while setString()
    // and assignment reach the String one.
    input.set("chars");
    input.setString("made");
    input = "made";
    // The cast picks the const char* overload. The call still arrives at setString, with no text
    // after the space in its entry.
    input.setString(static_cast<const char*>(nullptr));
    input = node;
    // An orphan argument is not dropped on the way: the operation is still called and receives
    // null. The same holds for the orphan Output connected below.
    input.set(Node());
    input.set(Input(recorder));
    input |= Output();
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"asReal evaluate ctx", "asReal stored", "setBool true",
                                        "setReal 0.500000", "setString object", "setString object",
                                        "setString object", "set(chars) chars", "setString made",
                                        "setString made", "setString ", "setNode node",
                                        "setNode null", "set(input) input", "connect null"}));
}

// Whatever integer form a host writes, it is an integer: never a text, a truth value or a real.
TEST(InputHandle, EveryIntegerFormSetsAnInteger) {
    // Settled while compiling; nothing in it runs. A literal 0 is the hardest form, since it is
    // also a null pointer constant and converts to bool and double, so one overload too many makes
    // these lines ambiguous. Both long and long long are listed because a 64-bit integer alias can
    // name only one of them.
    static_assert(requires(Input in) {
        in = 0;
        in = 0u;
        in = 0l;
        in = 0ul;
        in = 0ll;
        in = 0ull;
        in = std::size_t{0};
        in.set(0);
        in.set(0u);
        in.set(0l);
        in.set(0ul);
        in.set(0ll);
        in.set(0ull);
        in.set(std::size_t{0});
        in.findEnumItem(0);
        in.addEnumItem(0u, "zero");
    });
    auto* recorder = new Counted<RecordingInput>();
    Input input(recorder);
    // Signed forms must end in setInt and unsigned ones in setUInt, whatever their width: -1l
    // gives "setInt -1" and 4ul gives "setUInt 4". The plain 0 must not turn into a null text.
    input = 0;
    input = -1l;
    input = -2ll;
    input = 3u;
    input = 4ul;
    input = 5ull;
    input = std::size_t{6};
    input.set(0);
    input.set(-7l);
    input.set(8ull);
    input.set(std::size_t{9});
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"setInt 0", "setInt -1", "setInt -2", "setUInt 3",
                                        "setUInt 4", "setUInt 5", "setUInt 6", "setInt 0",
                                        "setInt -7", "setUInt 8", "setUInt 9"}));
}

TEST(InputHandle, WithoutADescriptionTheDescriptionMethodsAnswerTheirColumn) {
    // The handle is not an orphan here, yet each of these methods must answer just as it does in
    // the orphan table.
    Input input(new Counted<testing::InputDouble>());
    const ResultRow rows[] = {
        {"isEnum", describe(input.isEnum()), "false"},
        {"enumItemCount", describe(input.enumItemCount()), "0"},
        {"enumItem", describe(input.enumItem(0)), "orphan"},
        {"enumItems", describe(input.enumItems().size()), "0"},
        {"findEnumItem", describe(input.findEnumItem(String("a"))), "orphan"},
        {"addEnumItem", describe(input.addEnumItem(2, "two")), "orphan"},
        {"precision", describe(input.precision()), "3"},
        {"setPrecision", describe(input.setPrecision(2)), "false"},
        {"step", describe(input.step()), "1"},
        {"realtime", describe(input.realtime()), "false"},
        {"units", describe(input.units()), "\"\""},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// An object input whose member count drops to one while its members are listed, as when reading
// one member removes another; every member handed out is counted.
class ShrinkingObject : public testing::InputDouble {
public:
    // The members are raw pointers without a reference, so handles elsewhere must keep them alive.
    explicit ShrinkingObject(std::vector<interfaces::IInput*> members)
        : m_members(std::move(members)) {}
    mutable int countCalls = 0;

    uint64 inputCount() const override {
        ++countCalls;
        return m_members.size();
    }
    interfaces::IInput* input(uint64 index) override {
        // The member is fetched before the list is cut, because the cut may remove the very entry
        // asked for. An index past the end gives null. The list should start with at least one
        // member, since resize(1) on an empty one would add a null.
        interfaces::IInput* member = index < m_members.size() ? m_members[index] : nullptr;
        m_members.resize(1);
        return member;
    }

private:
    std::vector<interfaces::IInput*> m_members;
};

TEST(InputHandle, InputsAsksTheCountAgainOnEveryPass) {
    auto* first = new Counted<testing::InputDouble>();
    auto* second = new Counted<testing::InputDouble>();
    // These handles hold both members before the object gets their raw pointers, and each accounts
    // for one reference in the counts below.
    const Input keepFirst(first), keepSecond(second);
    auto* object = new Counted<ShrinkingObject>(
        nullptr, std::vector<interfaces::IInput*>{first, second, first});
    const Input input(object);
    {
        // The count is 3 at first, member 0 is read and the list shrinks, then the count is 1 and
        // the loop ends. That makes one member and two count calls; a count taken once would have
        // gone on to indexes 1 and 2.
        const InputVector members = input.inputs();
        ASSERT_EQ(members.size(), 1u);
        EXPECT_TRUE(members[0] == keepFirst);
        EXPECT_EQ(object->countCalls, 2);
        // One reference belongs to keepFirst and one to the handle in members. Leaving the block
        // destroys the vector and brings the count back to 1.
        EXPECT_EQ(first->refCount(), 2);
    }
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 1);
}

}  // namespace
}  // namespace qm::vessa_sdk
