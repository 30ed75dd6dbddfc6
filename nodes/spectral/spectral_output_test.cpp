// What every spectral node answers alike: the Eval contract of the entry points, the sixteen
// texture outputs of the node's colour, and the framework's messages when a definition lacks a
// binding.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;

using SpectralOutputs = TextureScene;

using EntryPoint = bool (*)(EvalCtx*, void*);

// Ties a node type to one of its curve outputs and to its Eval, so that one loop can put the same
// questions to all four types. `type` serves as the node's name in the test scene too.
struct SpectralType {
    const char* type;
    const char* curveOutput;
    EntryPoint eval;
};
// `complexIor` has several outputs besides the colour's; `outIorN` is the one used for it because
// the test expects a Vec2d buffer from the curve output.
const SpectralType kTypes[] = {{"spd", "outSpectrum", &spdEval},
                               {"spectrum", "outPoints", &spectrumEval},
                               {"temperature", "outSpectrum", &temperatureEval},
                               {"complexIor", "outIorN", &complexIorEval}};

// The sixteen outputs of a colour whose alpha and channels all differ: the minimum and maximum
// leave alpha out, every inverse is 1 minus its own channel.
TEST_F(SpectralOutputs, TextureOutputsFollowTheColour) {
    read("spectrum s: .points = vec2d[2] {500 1 600 1};");
    // The colour is written straight into the record, so the expected numbers do not depend on how
    // a curve is turned into a colour. Alpha, 0.1, is below all three channels: a minimum that
    // took it in would give 0.1 instead of 0.2.
    static_cast<nodes::SpectrumInfo*>(node("s").data())->displayColor =
        math::Rgba(0.2, 0.9, 0.5, 0.1);
    EXPECT_EQ(evaluated<math::Rgba>("s", "outColor"), math::Rgba(0.2, 0.9, 0.5, 0.1));
    EXPECT_EQ(evaluated<math::Rgba>("s", "outColorInv"),
              math::Rgba(1 - 0.2, 1 - 0.9, 1 - 0.5, 1 - 0.1));
    // The values are spelled as calculations because EXPECT_EQ compares doubles exactly. `1 - 0.9`
    // is not the same double as 0.1, and multiplying by 0.3333333333333333 can differ in the last
    // bit from dividing by 3. The average is (0.2 + 0.9 + 0.5) / 3, about 0.533, with alpha left
    // out; the inverse average comes to about 0.467.
    const struct {
        const char* output;
        double value;
    } reals[] = {
        {"outAlpha", 0.1},
        {"outAlphaInv", 1 - 0.1},
        {"outAverage", (0.2 + 0.9 + 0.5) * 0.3333333333333333},
        {"outAverageInv", ((1 - 0.2) + (1 - 0.9) + (1 - 0.5)) * 0.3333333333333333},
        {"outMin", 0.2},
        {"outMax", 0.9},
        {"outR", 0.2},
        {"outG", 0.9},
        {"outB", 0.5},
        {"outA", 0.1},
        {"outRInv", 1 - 0.2},
        {"outGInv", 1 - 0.9},
        {"outBInv", 1 - 0.5},
        {"outAInv", 1 - 0.1},
    };
    for (const auto& row : reals)
        EXPECT_EQ(evaluated<double>("s", row.output), row.value) << row.output;
}

// The entry points themselves: an output the record does not bind, a null destination, a null
// context or record each give false and leave the destination as it was; the curve and the
// colour are written in their own widths.
TEST_F(SpectralOutputs, EvalOfAnythingButItsOwnOutputsWritesNothing) {
    // Each spectral node is named after its type, so `node(type.type)` finds it in the loop.
    // `texform` is there to lend an output that belongs to none of the four.
    read(
        "spectrum spectrum: .points = vec2d[1] {500 1};\ntemperature temperature;\n"
        "spd spd;\ncomplexIor complexIor;\ntexform other;");
    const interfaces::IOutput* foreign = node("other").output("outUV").impl();
    for (const SpectralType& type : kTypes) {
        SCOPED_TRACE(type.type);
        const Node spectral = node(type.type);
        const interfaces::IOutput* curve = spectral.output(type.curveOutput).impl();
        // A row spoils one thing and keeps the rest valid: the output, the record or the context.
        // A false answer can then be traced to that one argument.
        struct Row {
            const char* name;
            const interfaces::IOutput* output;
            const void* data;
            bool nullContext;
        };
        for (const Row& row : {Row{"foreign output", foreign, spectral.data(), false},
                               Row{"no output", nullptr, spectral.data(), false},
                               Row{"no record", curve, nullptr, false},
                               Row{"no context", curve, spectral.data(), true}}) {
            // The context is built by hand so that a null output or a null record can be put into
            // it. setData replaces the record that make took from the output, as the successful
            // calls further down get by without setData.
            EvalCtx ctx = EvalCtx::make(row.output);
            ctx.setData(row.data);
            // The buffer has room for the BufRef that the curve rows would write if they were not
            // refused. It is filled with a pattern instead of zeros, so that writing a cleared
            // BufRef would be noticed as well.
            unsigned char storage[sizeof(BufRef)];
            std::fill(std::begin(storage), std::end(storage), 0xA5);
            EXPECT_FALSE(type.eval(row.nullContext ? nullptr : &ctx, storage)) << row.name;
            EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](unsigned char byte) {
                return byte == 0xA5;
            })) << row.name;
        }
        EvalCtx ctx = EvalCtx::make(curve);
        // Context, output and record are all valid here, so the refusal comes from the null
        // destination alone. The same context then succeeds with a real one.
        EXPECT_FALSE(type.eval(&ctx, nullptr));
        BufRef buffer;
        EXPECT_TRUE(type.eval(&ctx, &buffer));
        EXPECT_EQ(buffer.type, DataType::Vec2d);
        // A real output fills one double and nothing beyond it.
        ctx = EvalCtx::make(spectral.output("outAlpha").impl());
        // The second element is a guard. An Eval that wrote the whole colour for `outAlpha` would
        // overwrite it, while a correct one leaves -7 there and puts the alpha, 1.0, in the first.
        double reals[2] = {-7, -7};
        EXPECT_TRUE(type.eval(&ctx, reals));
        EXPECT_EQ(reals[0], 1.0);
        EXPECT_EQ(reals[1], -7.0);
    }
}

// A node of a test definition: the texture base's bindings, then the given inputs and curve
// outputs.
impl::Node* testNode(RecordingScene& scene, const char* type,
                     const std::vector<std::pair<const char*, AttrType>>& inputs,
                     const std::vector<const char*>& outputs) {
    // The caller owns the reference that `new` creates and gives it up with decRef once the record
    // is freed. All nodes are called "n", which is why the expected messages speak of node 'n'.
    auto* node = new impl::Node(&scene, type, "n");
    node->createInput("uvCoord", AttrType_Vec2);
    // The texture bindings are always complete, so a failing Init points to the inputs or curve
    // outputs that a test left out. The two names starting with `outColor` become Rgba, the other
    // fourteen Real.
    for (const char* output : {"outColor", "outColorInv", "outAlpha", "outAlphaInv", "outAverage",
                               "outAverageInv", "outMin", "outMax", "outR", "outG", "outB", "outA",
                               "outRInv", "outGInv", "outBInv", "outAInv"})
        node->createOutput(
            output, std::string(output).starts_with("outColor") ? AttrType_Rgba : AttrType_Real);
    for (const auto& [name, attrType] : inputs) node->createInput(name, attrType);
    // Each extra output is defined as Vec2d, even the counts and the flag of `complexIor`. That is
    // enough here, because the rows below test inputs for presence and kind but outputs for
    // presence alone.
    for (const char* output : outputs) node->defineOutput(output, DataType::Vec2d);
    return node;
}

// Definitions lacking an input, with one of the wrong kind or lacking the curve output: Init
// fails with the framework's error and warning, and Free still releases the record.
TEST(SpectralNodeInit, MissingOrMistypedBindingsFailWithTheirMessages) {
    using Inputs = std::vector<std::pair<const char*, AttrType>>;
    using Init = bool (*)(const interfaces::INode*, void**);
    using Free = bool (*)(const interfaces::INode*, void**);
    // `init` and `free` must belong to the same node type, since Free gets the record that Init
    // left in the slot. Each string in `messages` has to occur somewhere in the log: the first
    // gives the cause, the second the binding that failed.
    struct Row {
        const char* name;
        const char* type;
        Inputs inputs;
        std::vector<const char*> outputs;
        std::vector<std::string> messages;
        Init init;
        Free free;
    };
    // `outHaveTabulatedData` has to stay last: the final row leaves it out by copying the list up
    // to `end() - 1`.
    const std::vector<const char*> kComplexIorOutputs = {
        "outValue",   "outIorN", "outIorK",   "outErcCols", "outErc",
        "outIrcCols", "outIrc",  "outTCCols", "outTC",      "outHaveTabulatedData"};
    // A near match is not converted: an integer `value` is refused for `temperature` just as a
    // text would be, with "Wrong type" in place of "not found".
    const Row rows[] = {
        {"temperature without value",
         "temperature",
         {},
         {"outSpectrum"},
         {"Input 'value' not found on node 'n'.", "nodeInit() failed for value"},
         &temperatureInit,
         &temperatureFree},
        {"temperature with an integer value",
         "temperature",
         {{"value", AttrType_Int}},
         {"outSpectrum"},
         {"Wrong type for 'n.value'", "nodeInit() failed for value"},
         &temperatureInit,
         &temperatureFree},
        {"temperature without outSpectrum",
         "temperature",
         {{"value", AttrType_Real}},
         {},
         {"Output 'outSpectrum' not found on node 'n'.", "nodeInit() failed for outSpectrum"},
         &temperatureInit,
         &temperatureFree},
        {"spectrum without points",
         "spectrum",
         {{"data", AttrType_String}},
         {"outPoints"},
         {"Input 'points' not found on node 'n'.", "nodeInit() failed for points"},
         &spectrumInit,
         &spectrumFree},
        {"spectrum with text points",
         "spectrum",
         {{"points", AttrType_String}, {"data", AttrType_String}},
         {"outPoints"},
         {"Wrong type for 'n.points'", "nodeInit() failed for points"},
         &spectrumInit,
         &spectrumFree},
        {"spectrum without data",
         "spectrum",
         {{"points", AttrType_Buffer}},
         {"outPoints"},
         {"Input 'data' not found on node 'n'.", "nodeInit() failed for data"},
         &spectrumInit,
         &spectrumFree},
        {"spectrum without outPoints",
         "spectrum",
         {{"points", AttrType_Buffer}, {"data", AttrType_String}},
         {},
         {"Output 'outPoints' not found on node 'n'.", "nodeInit() failed for outPoints"},
         &spectrumInit,
         &spectrumFree},
        {"spd without path",
         "spd",
         {{"type", AttrType_String}, {"data", AttrType_String}},
         {"outSpectrum"},
         {"Input 'path' not found on node 'n'.", "nodeInit() failed for path"},
         &spdInit,
         &spdFree},
        {"spd with a text path",
         "spd",
         {{"type", AttrType_String}, {"path", AttrType_String}, {"data", AttrType_String}},
         {"outSpectrum"},
         {"Wrong type for 'n.path'", "nodeInit() failed for path"},
         &spdInit,
         &spdFree},
        {"spd without outSpectrum",
         "spd",
         {{"type", AttrType_String}, {"path", AttrType_Node}, {"data", AttrType_String}},
         {},
         {"Output 'outSpectrum' not found on node 'n'.", "nodeInit() failed for outSpectrum"},
         &spdInit,
         &spdFree},
        {"complexIor without ext",
         "complexIor",
         {{"type", AttrType_String},
          {"dir", AttrType_String},
          {"file", AttrType_String},
          {"data", AttrType_String}},
         kComplexIorOutputs,
         {"Input 'ext' not found on node 'n'.", "nodeInit() failed for ext"},
         &complexIorInit,
         &complexIorFree},
        {"complexIor with a real ext",
         "complexIor",
         {{"type", AttrType_String},
          {"dir", AttrType_String},
          {"file", AttrType_String},
          {"ext", AttrType_Real},
          {"data", AttrType_String}},
         kComplexIorOutputs,
         {"Wrong type for 'n.ext'", "nodeInit() failed for ext"},
         &complexIorInit,
         &complexIorFree},
        {"complexIor without outHaveTabulatedData",
         "complexIor",
         {{"type", AttrType_String},
          {"dir", AttrType_String},
          {"file", AttrType_String},
          {"ext", AttrType_String},
          {"data", AttrType_String}},
         std::vector<const char*>(kComplexIorOutputs.begin(), kComplexIorOutputs.end() - 1),
         {"Output 'outHaveTabulatedData' not found on node 'n'.",
          "nodeInit() failed for outHaveTabulatedData"},
         &complexIorInit,
         &complexIorFree},
    };
    RecordingScene scene;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        impl::Node* node = testNode(scene, row.type, row.inputs, row.outputs);
        void* slot = nullptr;
        // Starts as true, so the check below passes only if Init ran and returned false.
        bool initialised = true;
        // Just the Init call is captured; its result is carried out in a variable and checked
        // afterwards.
        const std::string log =
            qm::testing::consoleOutputOf([&] { initialised = row.init(node, &slot); });
        EXPECT_FALSE(initialised);
        for (const std::string& message : row.messages) EXPECT_THAT(log, HasSubstr(message));
        // A failed Init still leaves its record in the slot, so the caller has to call Free after
        // a failure too, or the record leaks. Free then sets the slot back to null.
        EXPECT_NE(slot, nullptr);
        EXPECT_TRUE(row.free(node, &slot));
        EXPECT_EQ(slot, nullptr);
        // Comes after Free, which is still handed the node.
        node->decRef();
    }
}

TEST(SpectralNodeInit, NullArgumentsAreRefusedWithTheFrameworksMessages) {
    RecordingScene scene;
    // A complete definition, so that the refusals below are due to the null arguments and the Init
    // and Prep calls further down can succeed.
    impl::Node* node = testNode(scene, "temperature", {{"value", AttrType_Real}}, {"outSpectrum"});
    void* slot = nullptr;
    std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(temperatureInit(nullptr, &slot));
        EXPECT_FALSE(spectrumInit(nullptr, &slot));
        EXPECT_FALSE(spdInit(nullptr, &slot));
        EXPECT_FALSE(complexIorInit(nullptr, &slot));
    });
    EXPECT_THAT(log, HasSubstr("Null node passed to initNodeInfo."));
    // Unlike an Init that fails on a binding, one without a node creates no record, so there is
    // nothing to free.
    EXPECT_EQ(slot, nullptr);
    // Has to be an ASSERT, since the calls below need a real record in `slot`.
    ASSERT_TRUE(temperatureInit(node, &slot));
    log = qm::testing::consoleOutputOf([&] {
        // The record was made by temperatureInit, so no other Prep may get it together with a
        // node. The other three types see it with a null node, or see the node with null data.
        // Prep takes the record itself, whereas Init and Free take the slot's address.
        EXPECT_FALSE(temperaturePrep(nullptr, slot));
        EXPECT_FALSE(spectrumPrep(nullptr, slot));
        EXPECT_FALSE(temperaturePrep(node, nullptr));
        EXPECT_FALSE(spectrumPrep(node, nullptr));
        EXPECT_FALSE(spdPrep(nullptr, slot));
        EXPECT_FALSE(spdPrep(node, nullptr));
        EXPECT_FALSE(complexIorPrep(nullptr, slot));
        EXPECT_FALSE(complexIorPrep(node, nullptr));
    });
    // The log covers all eight calls, so these two checks show that each message appeared at least
    // once; the EXPECT_FALSE on each call shows that it was refused.
    EXPECT_THAT(log, HasSubstr("Null node passed to getNodeInfo."));
    EXPECT_THAT(log, HasSubstr("Null data passed to getNodeInfo."));
    // The refused calls must leave the record usable: the same node and slot now pass Prep, and
    // Free still clears the slot.
    EXPECT_TRUE(temperaturePrep(node, slot));
    EXPECT_TRUE(temperatureFree(node, &slot));
    EXPECT_EQ(slot, nullptr);
    node->decRef();
}

// A Prep whose binding has lost its input fails with the framework's messages; the node then
// answers nothing until a Prep succeeds.
TEST_F(SpectralOutputs, FailedPrepStopsEvaluation) {
    read("temperature t;");
    Node temperature = node("t");
    auto* record = static_cast<nodes::TemperatureInfo*>(temperature.data());
    // Kept so that the binding can be restored below; without it the second Prep would fail like
    // the first.
    const interfaces::IInput* bound = record->value.input;
    record->value.input = nullptr;
    const std::string log =
        qm::testing::consoleOutputOf([&] { EXPECT_FALSE(temperature.nodePrep()); });
    EXPECT_THAT(log, HasSubstr("Cannot prep 'value' due to null input."));
    EXPECT_THAT(log, HasSubstr("nodePrep() failed for value"));
    BufRef curve;
    // The binding of `outSpectrum` was not touched, so this false comes from the failed Prep and
    // not from an unknown output.
    EXPECT_FALSE(evaluate("t", "outSpectrum", nullptr, curve));
    record->value.input = bound;
    // Restoring the input and running Prep again is enough to recover; no new Init is needed, and
    // the curve is back with its 401 pairs.
    ASSERT_TRUE(temperature.nodePrep());
    EXPECT_EQ(evaluated<BufRef>("t", "outSpectrum").count, 401u);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
