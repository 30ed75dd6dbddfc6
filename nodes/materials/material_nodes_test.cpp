// The entry points the material types share: Init and Prep messages, Eval and Free, a repeated
// Prep, and a generated name already taken by a node of the user.
#include <gmock/gmock.h>

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/framework/material_records.h"
#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;

// One call on a ceramic "c" (its own slot, `slot`), with the messages it must log in order.
struct MessageCase {
    // It becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as googletest demands.
    const char* name;
    // May be null; otherwise it runs once before the call, to bring the node into the state that
    // makes the call fail.
    std::function<void(Node)> setup;
    // Gives the entry point's own result, which has to be false in each row.
    std::function<bool(Node, void** slot)> call;
    // Substrings of the log rather than whole lines, so a row can name just the fixed start of a
    // message.
    std::vector<std::string> messages;
};

// googletest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const MessageCase& row, std::ostream* out) {
    *out << row.name;
}

// Leaves an input of the old name but another type, so that a lookup by name succeeds and the type
// check is what fails. The handle is passed by value, yet the change reaches the caller's node.
void removeAndRetype(Node node, const char* input, AttrType type) {
    node.removeInput(input);
    node.createInput(input, type);
}

// The Init rows on a node expect two messages: first the precise cause, then the general failure
// naming the same member. The rows with a null argument stop earlier and expect one.
const MessageCase kMessages[] = {
    {"InitWithoutOutNode",
     [](Node node) { node.removeOutput("outNode"); },
     [](Node node, void** slot) { return ceramicInit(node.impl(), slot); },
     {"Output 'outNode' not found on node 'c'.", "nodeInit() failed for outNode"}},
    {"InitOnAWrongTypedInput",
     [](Node node) { removeAndRetype(node, "roughness", AttrType_String); },
     [](Node node, void** slot) { return ceramicInit(node.impl(), slot); },
     {"Wrong type for 'c.roughness': ", "nodeInit() failed for roughness"}},
    {"InitOnAMissingInput",
     [](Node node) { node.removeInput("specularity"); },
     [](Node node, void** slot) { return ceramicInit(node.impl(), slot); },
     {"Input 'specularity' not found on node 'c'.", "nodeInit() failed for specularity"}},
    {"InitOfNoNode",
     nullptr,
     [](Node, void** slot) { return ceramicInit(nullptr, slot); },
     {"Null node passed to initNodeInfo."}},
    {"PrepOfNoNode",
     nullptr,
     [](Node node, void** slot) {
         // Init has to succeed first so that the slot holds a record and the null node is the one
         // thing wrong. Were Init to fail, the call would be false as well, but the expected
         // message would be absent.
         return ceramicInit(node.impl(), slot) && ceramicPrep(nullptr, *slot);
     },
     {"Null node passed to getNodeInfo."}},
    {"PrepOfNoData",
     nullptr,
     [](Node node, void**) { return glassPrep(node.impl(), nullptr); },
     {"Null data passed to getNodeInfo."}},
};

class MaterialMessages : public MaterialScene, public ::testing::WithParamInterface<MessageCase> {};

// The slot starts null and outlives the call, so that whatever the failed call left in it can be
// handed to Free at the end.
TEST_P(MaterialMessages, AreLoggedAndTheCallFails) {
    const MessageCase& row = GetParam();
    Node node = m_scene.createNode("ceramic", "c");
    if (row.setup) row.setup(node);
    void* slot = nullptr;
    bool result = true;
    const std::string log = consoleOutputOf([&] { result = row.call(node, &slot); });
    EXPECT_FALSE(result);
    // The search resumes after the previous match, so the messages must appear in the row's order
    // and without overlap.
    size_t at = 0;
    for (const std::string& message : row.messages) {
        at = log.find(message, at);
        ASSERT_NE(at, std::string::npos) << message << " in order in\n" << log;
        at += message.size();
    }
    // Free must accept the slot after a failed Init too, including the row whose Init got no node.
    EXPECT_TRUE(ceramicFree(node.impl(), &slot));
}

INSTANTIATE_TEST_SUITE_P(Ceramic, MaterialMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// The outNode that `eval` gives for a record, asked for `output` (outNode when empty).
bool evalOutNode(decltype(&ceramicEval) eval, Node node, void* record, String& out,
                 Output output = Output()) {
    // Eval receives no node: the context carries the output asked for and, through setData, the
    // record to read. A null record can thus be tried by passing null here.
    EvalCtx ctx = EvalCtx::make((output ? output : node.output("outNode")).impl());
    ctx.setData(record);
    return eval(&ctx, &out);
}

// A Prep that stops at an unbound binding changes neither the name Eval gives nor the document.
TEST_F(MaterialScene, PrepOfAnUnboundBindingLeavesNameAndGraph) {
    // The pointer types are taken from ceramic's functions, so the table compiles only while the
    // entry points of both types keep the same signatures.
    struct Case {
        const char* type;
        const char* input;
        decltype(&ceramicInit) init;
        decltype(&ceramicPrep) prep;
        decltype(&ceramicEval) eval;
        decltype(&ceramicFree) free;
    };
    const Case cases[] = {{"ceramic", "color", ceramicInit, ceramicPrep, ceramicEval, ceramicFree},
                          {"polypropylene", "transparency", polypropyleneInit, polypropylenePrep,
                           polypropyleneEval, polypropyleneFree}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Node node = m_scene.createNode(c.type, String(c.type) + "1");
        void* slot = nullptr;
        // This first round succeeds in order to give the record a name, which the failing Prep
        // below must then preserve.
        ASSERT_TRUE(c.init(node.impl(), &slot));
        ASSERT_TRUE(c.prep(node.impl(), slot));
        removeAndRetype(node, c.input, AttrType_String);
        // Init over the retyped input fails and leaves that binding unbound, which is the state
        // under test. The capture just keeps its expected messages off the console.
        consoleOutputOf([&] { EXPECT_FALSE(c.init(node.impl(), &slot)); });
        // Taken after the retyping and the failed Init, so that a difference later can come from
        // the second Prep alone.
        const std::string before = documentText();
        bool prepared = true;
        const std::string log = consoleOutputOf([&] { prepared = c.prep(node.impl(), slot); });
        EXPECT_FALSE(prepared);
        EXPECT_THAT(log,
                    HasSubstr(std::string("Cannot prep '") + c.input + "' due to null input."));
        EXPECT_THAT(log, HasSubstr(std::string("nodePrep() failed for ") + c.input));
        EXPECT_EQ(documentText(), before);
        String name;
        EXPECT_TRUE(evalOutNode(c.eval, node, slot, name));
        // For the first case this is "ceramic1_base", the name set by the Prep that succeeded.
        EXPECT_EQ(name, node.id() + "_base");
        EXPECT_TRUE(c.free(node.impl(), &slot));
    }
}

TEST_F(MaterialScene, InitTwiceRebindsTheSameRecord) {
    Node node = m_scene.createNode("metal", "m");
    void* slot = nullptr;
    ASSERT_TRUE(metalInit(node.impl(), &slot));
    // Comparing addresses shows that the second Init kept the record in the slot instead of
    // putting a new one there.
    void* first = slot;
    ASSERT_TRUE(metalPrep(node.impl(), slot));
    ASSERT_TRUE(metalInit(node.impl(), &slot));
    EXPECT_EQ(slot, first);
    // The cast is valid because metal's entry points are built on MetalInfo.
    EXPECT_TRUE(static_cast<nodes::MetalInfo*>(slot)->roughness.input);
    EXPECT_TRUE(metalFree(node.impl(), &slot));
}

// The steps follow one record through its life: Eval before Prep, the refused arguments, Eval
// after Prep, then Free twice.
TEST_F(MaterialScene, EvalAnswersOutNodeOnly) {
    Node node = m_scene.createNode("glass", "g");
    Node other = m_scene.createNode("number", "n");
    void* slot = nullptr;
    ASSERT_TRUE(glassInit(node.impl(), &slot));
    // A value that Eval could not produce, so that the empty name expected next proves the output
    // was written.
    String name("untouched");
    // Before the first Prep the name is empty.
    EXPECT_TRUE(evalOutNode(glassEval, node, slot, name));
    EXPECT_EQ(name, String());
    // The record is valid here, but the output belongs to another node and so matches none of the
    // record's.
    EXPECT_FALSE(evalOutNode(glassEval, node, slot, name, other.output("outValue")));
    EXPECT_FALSE(evalOutNode(glassEval, node, nullptr, name));
    EXPECT_FALSE(glassEval(nullptr, &name));
    EvalCtx ctx = EvalCtx::make(node.output("outNode").impl());
    ctx.setData(slot);
    EXPECT_FALSE(glassEval(&ctx, nullptr));
    ASSERT_TRUE(glassPrep(node.impl(), slot));
    EXPECT_TRUE(evalOutNode(glassEval, node, slot, name));
    EXPECT_EQ(name, String("g_base"));
    EXPECT_TRUE(glassFree(node.impl(), &slot));
    EXPECT_EQ(slot, nullptr);
    // Free of an empty slot.
    EXPECT_TRUE(glassFree(node.impl(), &slot));
    EXPECT_EQ(slot, nullptr);
}

// The types that share a record export one Eval and one Free.
TEST(MaterialNodes, SharedEvalAndFreeAreOneFunction) {
    // A null path opens the running program itself, so dlsym finds the entry points only where
    // they are exported under their plain C names.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    for (const char* step : {"Eval", "Free"}) {
        void* ceramic = dlsym(self, (std::string("ceramic") + step).c_str());
        ASSERT_NE(ceramic, nullptr) << step;
        for (const char* type : {"glass", "plastic", "urethane"})
            EXPECT_EQ(dlsym(self, (std::string(type) + step).c_str()), ceramic) << type << step;
        // Metal has a record of its own and therefore needs functions of its own; this also shows
        // that equal addresses above are not a matter of course.
        EXPECT_NE(dlsym(self, (std::string("metal") + step).c_str()), ceramic) << step;
        for (const char* type : {"uber", "carPaint"})
            EXPECT_EQ(dlsym(self, (std::string(type) + step).c_str()),
                      dlsym(self, (std::string("principled") + step).c_str()))
                << type << step;
    }
    dlclose(self);
}

// A second Prep with the same inputs finds the same nodes and writes the same values.
TEST_F(MaterialScene, SecondPrepLeavesTheDocumentAsItWas) {
    // The materials pile up in one scene, so each comparison also covers the nodes generated for
    // the types before it.
    for (const char* type : {"ceramic", "glass", "plastic", "metal", "urethane", "water",
                             "polypropylene", "principled"}) {
        Node material = m_scene.createNode(type, String(type) + "1");
        ASSERT_TRUE(resolve(material)) << type;
        const std::string first = documentText();
        ASSERT_TRUE(resolve(material)) << type;
        EXPECT_EQ(documentText(), first) << type;
    }
    Node metal = m_scene.findNode("metal1");
    // Sends buildMetal down its early return, which takes the reflectance from the material's
    // colour and no longer touches the index of refraction node.
    metal.input("type").setString("custom");
    ASSERT_TRUE(resolve(metal));
    // The named metal's node stays, no longer referenced.
    EXPECT_TRUE(m_scene.findNode("metal1_ior"));
    // The conductor is called "metal1_custom" for named metals too, so this is the node of the
    // earlier Prep. Its old connection must be gone, as the material's own colour is unconnected.
    EXPECT_FALSE(m_scene.findNode("metal1_custom").input("reflectance").connected());
}

// A user's node that holds a generated name is taken over whatever its type: the wiring that
// does not fit it does nothing, adds nothing to it and logs nothing.
TEST_F(MaterialScene, GeneratedNameHeldByAUserNodeIsTakenOver) {
    // The ceramic named "m" wants the name "m_base" for its top node, and finds it in use.
    Node user = m_scene.createNode("mesh", "m_base");
    Node material = m_scene.createNode("ceramic", "m");
    const uint64 inputs = user.inputCount();
    Node top;
    const std::string log = consoleOutputOf([&] { top = resolve(material); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(top, user);
    EXPECT_EQ(top.type(), String("mesh"));
    EXPECT_EQ(user.inputCount(), inputs);
    EXPECT_FALSE(user.hasInput("reflectance"));
    // A generated name that was free still gets a node of the proper type.
    EXPECT_EQ(m_scene.findNode("m_layer").type(), String("layer"));
}

// Reading outNode never waits for a Prep of the material in progress on another thread.
TEST_F(MaterialScene, OutNodeIsReadWhileAPrepHoldsTheRecord) {
    Node material = m_scene.createNode("ceramic", "m");
    ASSERT_TRUE(resolve(material));
    auto& record = *static_cast<nodes::BasicMaterialInfo*>(material.data());
    // Holding the lock on this thread stands in for a Prep in progress. A unique_lock is used
    // because it must be released before the test ends.
    std::unique_lock hold(record.outNodeName.prepLock());
    // The async policy forces a second thread; a deferred task would run only in get() and prove
    // nothing about waiting.
    auto read = std::async(std::launch::async, [&] {
        return std::string(material.output("outNode").asString().buf());
    });
    // The limit turns a blocked read into a failed expectation. The result is stored first because
    // the lock must be released before get(), which would otherwise wait forever for a blocked
    // reader.
    const bool answered = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    hold.unlock();
    EXPECT_TRUE(answered);
    EXPECT_EQ(read.get(), "m_base");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
