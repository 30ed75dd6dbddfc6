/*
 * Runs VNF texts through the parser and compares the result, the log and the inputs left on the
 * definition. A table of single-type cases covers the type texts, values, bounds, labels and error
 * messages, one fresh scene per case. Two fixture tests cover what a table row cannot: types with
 * bases, where the same input is declared more than once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::String;
using qm::uint64;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using namespace qm::vessa_sdk::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace impl = qm::vessa_sdk::impl;
namespace math = qm::math;

// Reads a bound of the real kinds, which is one Real number even for a matrix.
double number(const impl::Value& value) {
    return value.component(0);
}

// Int bounds are kept as raw 64-bit words, so they are read from the payload and not as a real
// component.
qm::int64 integer(const impl::Value& value) {
    return static_cast<qm::int64>(value.payload[0]);
}

// One declaration of type "T" (whose inputs are written into the text), the parse result, what
// the log must hold (every line of `log`; "" for nothing at all) and what the definition holds.
struct InputCase {
    // Shown through SCOPED_TRACE, so a failure in the shared loop names its row.
    const char* what;
    // Must be a complete JSON object, because the loop pastes it in as the "inputs" of T.
    const char* inputs;
    // The result expected from the whole parse; a row that just warns still expects true.
    bool ok;
    std::vector<const char*> log;
    // Null when result and log say enough. It also runs after a failed parse, to look at what was
    // left behind. An ASSERT inside it returns from the lambda alone, so the loop goes on with the
    // next row.
    std::function<void(RecordingScene&)> check;
};

// Rows are independent of one another, so new ones can be added anywhere.
TEST(VnfInputs, DeclarationsValuesAndCompletion) {
    const InputCase cases[] = {
        {"a real alone gets bounds, soft bounds, step, precision and an English label",
         R"({"colorMode": {"type": "real"}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // With nothing but a type, the default is 0, the bounds fall back to 0 and 1, and the
             // soft bounds copy them. The step of 0.01 belongs to that range. The completion sets
             // no precision for a real, so 3 is what the description starts with.
             impl::AttrInfo* info = inputInfo(scene, "T", "colorMode");
             ASSERT_NE(info, nullptr);
             EXPECT_EQ(info->minValue().type(), AttrType_Real);
             EXPECT_EQ(number(info->minValue()), 0.0);
             EXPECT_EQ(number(info->maxValue()), 1.0);
             EXPECT_EQ(number(info->softMinValue()), 0.0);
             EXPECT_EQ(number(info->softMaxValue()), 1.0);
             EXPECT_DOUBLE_EQ(info->step(), 0.01);
             EXPECT_EQ(info->precision(), 3u);
             // Made from the input's name by title casing, which splits at the inner capital.
             EXPECT_EQ(info->label("en"), "Color Mode");
         }},
        {"an int with a value: bounds hold it, whole step, precision 0 whatever prec says",
         R"({"n": {"type": "int", "value": 5, "prec": 4}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // The bounds start from 0 and 1 and widen to the default: min(0, 5) is 0 and max(1,
             // 5) is 5. The "prec" of 4 is applied in the key pass and then replaced by 0.
             impl::AttrInfo* info = inputInfo(scene, "T", "n");
             ASSERT_NE(info, nullptr);
             EXPECT_EQ(info->minValue().type(), AttrType_Int);
             EXPECT_EQ(integer(info->minValue()), 0);
             EXPECT_EQ(integer(info->maxValue()), 5);
             EXPECT_EQ(integer(info->softMinValue()), 0);
             EXPECT_EQ(integer(info->softMaxValue()), 5);
             EXPECT_EQ(info->step(), 1.0);
             EXPECT_EQ(info->precision(), 0u);
             qm::int64 value = 0;
             // Asks the input itself, as the value has to reach it as well as the description's
             // default.
             EXPECT_TRUE(definitionInput(scene, "T", "n")->asInt(value, false, nullptr));
             EXPECT_EQ(value, 5);
         }},
        {"a fractional value for an int is refused, naming the JSON kind",
         R"({"n": {"type": "int", "value": 2.0}})",
         false,
         {"VNF: expected (u)int at T.n, found number.", "VNF: failed to parse value for 'T.n'.",
          "VNF: failed to parse 'value' input element.",
          "VNF: failed to parse 'inputs' for node type 'T'."},
         nullptr},
        {"a negative uint value is refused",
         R"({"n": {"type": "uint", "value": -1}})",
         false,
         {"VNF: expected uint at T.n, found number."},
         nullptr},
        {"a real lowers its minimum to a negative default and keeps the given maximum",
         R"({"r": {"type": "real", "value": -2, "max": 10}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // The default -2 lies below the fallback minimum of 0 and replaces it, while the
             // given maximum of 10 already holds it. The soft range is then -2 to 10, and the step
             // follows from that.
             impl::AttrInfo* info = inputInfo(scene, "T", "r");
             EXPECT_EQ(number(info->minValue()), -2.0);
             EXPECT_EQ(number(info->maxValue()), 10.0);
             EXPECT_EQ(info->step(), 0.1);
         }},
        {"a quaternion without w gets w 0, not the unit default",
         R"({"q": {"type": "quat", "value": {"x": 1, "y": 2, "z": 3}}})",
         true,
         {""},
         [](RecordingScene& scene) {
             math::Quat q;
             // ASSERT, because q would hold nothing worth comparing if the read failed.
             ASSERT_TRUE(definitionInput(scene, "T", "q")->asQuat(q, false, nullptr));
             EXPECT_EQ(q, math::Quat(1, 2, 3, 0));
         }},
        {"byte channels are scaled, an alpha that was not given stays opaque",
         R"({"c": {"type": "rgba", "value": {"r": 255, "g": 128, "b": 0}}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // 255 becomes 1 and 128 becomes 128/255, about 0.502. Alpha is missing from the text
             // and has to come out as 1, not 0.
             math::Rgba c;
             ASSERT_TRUE(definitionInput(scene, "T", "c")->asRgba(c, false, nullptr));
             EXPECT_DOUBLE_EQ(c.r, 1.0);
             EXPECT_DOUBLE_EQ(c.g, 128.0 / 255.0);
             EXPECT_EQ(c.b, 0.0);
             EXPECT_EQ(c.a, 1.0);
         }},
        {"one byte number sets all four channels, alpha included",
         R"({"c": {"type": "rgba", "value": 255}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // Unlike the row before, alpha is given here through the single number, so it is
             // scaled along with the colour channels.
             math::Rgba c;
             ASSERT_TRUE(definitionInput(scene, "T", "c")->asRgba(c, false, nullptr));
             EXPECT_DOUBLE_EQ(c.a, 1.0);
             EXPECT_DOUBLE_EQ(c.r, 1.0);
         }},
        {"a vector from one number, and an array refused",
         R"({"v": {"type": "vec3", "value": 2}, "w": {"type": "vec2", "value": [1, 2]}})",
         false,
         {"VNF: expected vector at T.w, found array."},
         [](RecordingScene& scene) {
             // "v" sorts before "w", so it is complete when "w" is refused, and the failure does
             // not take it back.
             math::Vec3 v;
             ASSERT_TRUE(definitionInput(scene, "T", "v")->asVec3(v, false, nullptr));
             EXPECT_EQ(v, math::Vec3(2, 2, 2));
         }},
        {"a mat4 value only warns and the identity stays",
         R"({"m": {"type": "mat4", "value": [1, 2]}})",
         true,
         {"'value' element not supported for 'Mat4' input type [T.m]"},
         [](RecordingScene& scene) {
             // The default stays the identity, whose components are 0 and 1. The bounds worked out
             // from them are therefore 0 and 1 too, which the last line checks for the maximum.
             math::Mat4 m;
             ASSERT_TRUE(inputInfo(scene, "T", "m")->defaultAsMat4(m));
             EXPECT_EQ(m, typedDefault<math::Mat4>());
             EXPECT_EQ(number(inputInfo(scene, "T", "m")->maxValue()), 1.0);
         }},
        {"an object array holds one element with the members and the declaration's label",
         R"({"layers": {"type": "object[]", "label": {"en": "Layer"},
                        "inputs": {"weight": {"type": "real"}}}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // Array and element have separate descriptions: the label must be found on the
             // element, the element kind on the array.
             impl::Input* layers = definitionInput(scene, "T", "layers");
             ASSERT_NE(layers, nullptr);
             EXPECT_TRUE(layers->isObjectArray());
             ASSERT_EQ(layers->inputCount(), 1u);
             auto* element = static_cast<impl::Input*>(layers->input(uint64{0}));
             EXPECT_EQ(element->name(), "[0]");
             EXPECT_EQ(element->attrInfo()->label("en"), "Layer");
             EXPECT_EQ(layers->attrInfo()->arrayType(), AttrType_Object);
             // The members hang below the element, so the path to one includes the index.
             EXPECT_NE(definitionInput(scene, "T", "layers[0].weight"), nullptr);
         }},
        {"members are created in byte order of their names; names equal but for case are one",
         R"({"o": {"type": "object", "inputs": {"b": {"type": "real", "label": {"en": "Bee"}},
                                                "a": {"type": "real"}, "_x": {"type": "real"},
                                                "B": {"type": "real"}, "C": {"type": "int"}}}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // In byte order capitals come before the underscore and the underscore before small
             // letters, so "B" is made first and "b" is read last. "b" then finds the existing "B"
             // and refines it, which leaves four inputs and puts the label "Bee" on "B".
             impl::Input* o = definitionInput(scene, "T", "o");
             std::vector<std::string> names;
             for (uint64 i = 0; i < o->inputCount(); ++i)
                 names.emplace_back(static_cast<impl::Input*>(o->input(i))->name().buf());
             EXPECT_THAT(names, ElementsAre("B", "C", "_x", "a"));
             EXPECT_EQ(inputInfo(scene, "T", "o.B")->label("en"), "Bee");
         }},
        {"rt must be a boolean",
         R"({"n": {"type": "real", "rt": 1}})",
         false,
         {"VNF: failed to parse T.n.rt, expected bool, found number."},
         nullptr},
        {"prec drops a fraction; a negative one saturates to 0",
         R"({"p": {"type": "real", "prec": 2.9}, "q": {"type": "real", "prec": -3}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // Both numbers take the path through double: 2.9 is truncated to 2, and -3 is raised
             // to 0 before the conversion to unsigned.
             EXPECT_EQ(inputInfo(scene, "T", "p")->precision(), 2u);
             EXPECT_EQ(inputInfo(scene, "T", "q")->precision(), 0u);
         }},
        {"unknown keys warn, keys beginning with $ are silent",
         R"({"n": {"type": "real", "$doc": 1, "colour": 2}})",
         true,
         {"unrecognized element at T.n: colour"},
         [](RecordingScene& scene) { EXPECT_NE(definitionInput(scene, "T", "n"), nullptr); }},
        {"a member's messages name its whole path",
         R"({"o": {"type": "object", "inputs": {"m": {"type": "real", "colour": 1,
                                                "units": 3}}}})",
         false,
         {"unrecognized element at T.o.m: colour",
          "VNF: expected string at T.o.m.units, found "
          "number."},
         nullptr},
        {"keywords are lower case",
         R"({"n": {"type": "Real"}})",
         false,
         {"VNF: invalid type 'Real' specified for input 'n'."},
         nullptr},
        {"a scalar keyword is a buffer only with []",
         R"({"n": {"type": "float"}})",
         false,
         {"VNF: invalid type 'float' specified for input 'n'."},
         nullptr},
        {"float[] is an empty buffer of floats",
         R"({"buf": {"type": "float[]"}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // The brackets make this one input of type Buffer, not an array of inputs; the
             // element type is read from the description.
             impl::Input* buf = definitionInput(scene, "T", "buf");
             ASSERT_NE(buf, nullptr);
             EXPECT_EQ(buf->type(), AttrType_Buffer);
             EXPECT_EQ(buf->attrInfo()->bufferType(), qm::DataType::Float);
         }},
        {"a name that is no C identifier",
         R"({"2d": {"type": "real"}})",
         false,
         {"VNF: string '2d' is not a valid Input name."},
         nullptr},
        {"a declaration that is no object",
         R"({"n": "real"})",
         false,
         {"VNF: jsonInput must be an an object."},
         nullptr},
        {"a type that is no string",
         R"({"n": {"type": 4}})",
         false,
         {"VNF: jsonInput missing 'type' attribute."},
         nullptr},
        {"a label whose later language is no text keeps the earlier one",
         R"({"n": {"type": "real", "label": {"en": "Width", "es": 3}}})",
         false,
         {"VNF: failed to parse T.n.label."},
         [](RecordingScene& scene) {
             // "en" is read before "es", so it is already stored when the number under "es" fails
             // the parse.
             EXPECT_EQ(inputInfo(scene, "T", "n")->label("en"), "Width");
         }},
        {"members only on object inputs",
         R"({"n": {"type": "real", "inputs": {"m": {"type": "real"}}}})",
         false,
         {"VNF: failed to parse T.n.inputs."},
         nullptr},
        {"a Spanish-only label still gets the English one",
         R"({"useDst": {"type": "bool", "label": {"es": "Usar"}}})",
         true,
         {""},
         [](RecordingScene& scene) {
             // The Spanish label must survive next to the English one that the completion adds.
             EXPECT_EQ(inputInfo(scene, "T", "useDst")->label("en"), "Use Dst");
             EXPECT_EQ(inputInfo(scene, "T", "useDst")->label("es"), "Usar");
         }},
    };
    // The two EXPECT checks do not end the row, so one run shows a wrong result, a wrong log and a
    // wrong scene together.
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingScene scene;
        // Unlike an ASSERT in a row's check, this one ends the whole test, because it stands in
        // the test body.
        ASSERT_TRUE(defineNodeType(scene));
        const VnfParse result =
            parseVnfText(scene, std::string(R"({"T": {"inputs": )") + c.inputs + "}}");
        EXPECT_EQ(result.ok, c.ok);
        expectLogLines(result.log, c.log);
        // Runs last, on the scene that the parse has just filled.
        if (c.check) c.check(scene);
    }
}

// A derived type applies its own body, then its base's, then its own again: an input the two
// declare with different kinds, or buffers with different element types, cannot be reconciled.
TEST_F(VnfFixture, RedeclaringAnInputWithAnotherKindFails) {
    // B's own body comes first and makes n an Int; A's "real" then meets that Int. This is why the
    // message reads from Int to Real and names B.n, although A stands first in the text.
    ASSERT_TRUE(defineNodeType(scene));
    const VnfParse kinds = parse(R"({"A": {"inputs": {"n": {"type": "real"}}},
                                     "B": {"bases": ["A"], "inputs": {"n": {"type": "int"}}}})");
    EXPECT_FALSE(kinds.ok);
    EXPECT_THAT(kinds.log, HasSubstr("VNF: attempting to redefine Int B.n to Real."));
    EXPECT_THAT(kinds.log, HasSubstr("VNF: failed to extend def 'B' with definition 'A'."));

    // Uses new type names, since the scene still holds what the failed parse above left. The order
    // is the same as there: D makes p a Vec3f buffer, then C's float declaration is refused.
    const VnfParse buffers = parse(R"({"C": {"inputs": {"p": {"type": "float[]"}}},
                                       "D": {"bases": ["C"], "inputs": {"p": {"type": "vec3f[]"}}}})");
    EXPECT_FALSE(buffers.ok);
    EXPECT_THAT(buffers.log, HasSubstr("VNF: attempting to redefine Vec3f[] D.p to Float[]."));
}

// Bounds settled by one application take part in the next as if written.
TEST_F(VnfFixture, ReapplyingADeclarationRefinesTheSameInput) {
    // Three applications reach B.n. Its own body sets default 7 and widens the maximum from 1 to
    // 7; A's body sets the maximum to 5, and the completion raises it to 7 again because the
    // default is still 7; its own body then runs once more and changes nothing here.
    ASSERT_TRUE(defineNodeType(scene));
    ASSERT_TRUE(
        parse(R"({"A": {"inputs": {"n": {"type": "real", "max": 5, "label": {"de": "Enn"}}}},
                          "B": {"bases": ["A"], "inputs": {"n": {"type": "real", "value": 7}}}})")
            .ok);
    // `this->` is needed: the new variable hides the fixture's function of the same name, even in
    // its own initialiser.
    impl::AttrInfo* info = this->info("B", "n");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(number(info->maxValue()), 7.0);
    // The label stands in A's declaration alone, so finding it on B shows that the base was merged
    // in and not merely overruled.
    EXPECT_EQ(info->label("de"), "Enn");
    // Counts the names, because a lookup by name would not reveal a second input called "n".
    const std::vector<std::string> names = inputNames(def("B"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "n"), 1);
}

}  // namespace
