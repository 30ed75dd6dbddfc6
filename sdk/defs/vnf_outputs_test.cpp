/*
 * Tests the type keywords, default values and automatic steps directly, and output declarations by
 * parsing JSON texts into a scene and examining the resulting definitions and log. The parsing
 * tests need defineNodeType to succeed on the scene before the first parse. Tables whose rows must
 * not affect each other build a scene per row, while documents parsed into one scene build on each
 * other, which the tests of earlier bases rely on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sdk/defs/vnf_keywords.h"
#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::DataType;
using qm::String;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using namespace qm::vessa_sdk::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace impl = qm::vessa_sdk::impl;

// Each kind's lower-cased name must lead back to its own code and must not double as a buffer
// element keyword. declareOutput depends on that split: a bare word names a kind, and the word
// before "[]" names an element.
TEST(VnfKeywords, EveryKindAndElementKeywordMatchesExactly) {
    for (int code = 0; code < kAttrTypeCount; ++code) {
        const String keyword = String(attrTypeName(AttrType(code))).toLower(true);
        EXPECT_EQ(impl::attrTypeFromKeyword(keyword), AttrType(code)) << keyword.buf();
        EXPECT_FALSE(impl::isBufferElementKeyword(keyword)) << keyword.buf();
    }
    const struct {
        const char* word;
        DataType type;
        bool scalar;
    } elements[] = {{"char", DataType::Char, true},     {"double", DataType::Double, true},
                    {"uint16", DataType::UInt16, true}, {"vec2f", DataType::Vec2f, false},
                    {"rgba8", DataType::Rgba8, false},  {"hsld", DataType::Hsld, false},
                    {"mat4i", DataType::Mat4i, false}};
    for (const auto& element : elements) {
        EXPECT_EQ(impl::dataTypeFromKeyword(element.word), element.type) << element.word;
        EXPECT_EQ(impl::isScalarElementKeyword(element.word), element.scalar) << element.word;
        EXPECT_TRUE(impl::isBufferElementKeyword(element.word)) << element.word;
    }
    // Near misses of both sets. Case counts, so "Real" and "Vec2" fail, and "real[]" fails because
    // brackets are no part of a keyword.
    for (const char* word :
         {"Real", "Vec2", "real[]", "Float", "ptr", "xformf", "argb8", "colorref", "aabbd", ""}) {
        EXPECT_FALSE(impl::isAttrTypeKeyword(word)) << word;
        EXPECT_FALSE(impl::isBufferElementKeyword(word)) << word;
    }
    // A matrix has several components but is no tuple, so a component count cannot replace this
    // test.
    EXPECT_TRUE(impl::isTupleType(AttrType_Vec2));
    EXPECT_TRUE(impl::isTupleType(AttrType_Rgba));
    EXPECT_FALSE(impl::isTupleType(AttrType_Real));
    EXPECT_FALSE(impl::isTupleType(AttrType_Mat3));
}

TEST(VnfKeywords, DefaultsOfEachKind) {
    impl::Value quat;
    impl::defaultValueForType(quat, AttrType_Quat);
    EXPECT_EQ(quat.asQuat({}), qm::math::Quat(0, 0, 0, 1));
    impl::Value matrix;
    impl::defaultValueForType(matrix, AttrType_Mat3);
    qm::math::Mat3 m;
    ASSERT_TRUE(matrix.getMat3(m));
    EXPECT_EQ(m, typedDefault<qm::math::Mat3>());
    matrix.clear();
    // payload[3] is filled beforehand to show that the array default sets the tag and leaves that
    // word alone, rather than clearing the whole payload.
    impl::Value array;
    array.payload[3] = 7;
    impl::defaultValueForType(array, AttrType_Array);
    EXPECT_EQ(array.tag, AttrType_Array);
    EXPECT_EQ(array.payload[3], 7u);
}

TEST(VnfKeywords, AutomaticStepFollowsTheSpan) {
    // A step of 0 is replaced by an automatic one, and 1e-13 is small enough to be treated the
    // same way, while 0.5 is kept. A span of 500 gives a hundredth of it, 5, but not every span
    // divides so simply: 26 gives 1 where 25 gives 0.1. A NaN upper limit ends at 0.0001.
    const struct {
        double step, lower, upper, expected;
    } cases[] = {
        {0, 0, 1, 0.01},      {0, 0, 1000, 10},
        {0, 0, 250000, 2500}, {0.5, 0, 1, 0.5},
        {0, 0, 0.01, 0.0001}, {0, 5, 31, 1},
        {0, 0, 500, 5},       {1e-13, 0, 25, 0.1},
        {0, 0, 100000, 1000}, {0, 0, std::nan(""), 0.0001},
    };
    for (const auto& c : cases) {
        double step = c.step;
        impl::autoStep(step, c.lower, c.upper);
        EXPECT_DOUBLE_EQ(step, c.expected) << c.lower << ".." << c.upper;
    }
}

struct VnfOutputs : VnfFixture {
    void SetUp() override { ASSERT_TRUE(defineNodeType(scene)); }
};

TEST_F(VnfOutputs, OutputsInNameOrderWithDescriptions) {
    // The members are written out of name order, so the order checked below cannot come from the
    // text. "count" and "note$" are there to be passed over in silence.
    const VnfParse result = parse(R"({"T": {"outputs": {
        "outValue": {"type": "real", "value": 2, "units": "cm", "count": 3, "note$": 1},
        "buf": {"type": "float[]", "label": {"en": "Samples"}},
        "colour": {"type": "rgba", "$doc": "warned"}
    }}})");
    ASSERT_TRUE(result.ok) << result.log;
    // Comparing the whole log also proves that no other key warned. "$doc" does, as its dollar
    // sign leads instead of trailing.
    EXPECT_EQ(result.log, "[WARN] unrecognized element at T.colour: $doc\n");
    impl::Node* t = def("T");
    EXPECT_THAT(outputNames(t), ElementsAre("buf", "colour", "outValue"));
    auto* value = static_cast<impl::AttrInfo*>(t->outputByName("outValue")->attrInfo());
    EXPECT_EQ(value->defaultValue().component(0), 2.0);
    EXPECT_EQ(value->units(), "cm");
    EXPECT_EQ(value->label("en"), "Out Value");
    EXPECT_EQ(t->outputByName("buf")->bufferType(), DataType::Float);
    EXPECT_EQ(t->outputByName("buf")->attrInfo()->label("en"), "Samples");
}

TEST(VnfOutputErrors, EachFaultNamesItsOutput) {
    // The type text is checked before anything is created: "real[]" fails as unknown, while "node"
    // is a valid keyword whose output cannot be created, so its message carries the kind's name,
    // "Node". A missing "type" and one that is not a string share a message.
    const struct {
        const char* outputs;
        const char* line;
    } cases[] = {
        {R"({"o": {"type": "real[]"}})", "VNF: invalid type 'real[]' specified for output 'o'."},
        {R"({"o": {"type": "Vec2"}})", "VNF: invalid type 'Vec2' specified for output 'o'."},
        {R"({"2o": {"type": "real"}})", "VNF: string '2o' is not a valid Input name."},
        {R"({"o": {"label": {}}})", "VNF: jsonOutput missing 'type' attribute."},
        {R"({"o": {"type": 4}})", "VNF: jsonOutput missing 'type' attribute."},
        {R"({"o": 4})", "VNF: jsonOutput must be an an object."},
        {R"({"o": {"type": "real", "units": 4}})",
         "VNF: expected string at T.o.units, found number."},
        {R"({"o": {"type": "real", "value": "x"}})",
         "VNF: failed to parse 'value' output element."},
        {R"({"o": {"type": "node"}})", "VNF: failed to create 'Node' output 'o'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        // A new scene for each row keeps whatever a failed parse left behind out of the next.
        RecordingScene scene;
        ASSERT_TRUE(defineNodeType(scene));
        const VnfParse result =
            parseVnfText(scene, std::string(R"({"T": {"outputs": )") + c.outputs + "}}");
        EXPECT_FALSE(result.ok);
        // A substring match, because one fault logs several lines: the function that finds it and
        // callers that give up because of it add their own.
        EXPECT_THAT(result.log, HasSubstr(c.line));
        EXPECT_THAT(result.log, HasSubstr("VNF: failed to parse 'outputs' for node type 'T'."));
    }
}

// A base's body applied to the derived type finds the outputs there already: the first name and
// kind stay, and the copying of the bases' outputs that follows adds no second output of the
// name in the base's kind.
TEST_F(VnfOutputs, AnOutputDeclaredAgainKeepsItsFirstNameAndKind) {
    // The two names differ only in case and still count as one: B's "out" is there first, and A's
    // "Out" then finds it instead of adding a second output.
    ASSERT_TRUE(parse(R"({"A": {"outputs": {"Out": {"type": "vec3", "label": {"en": "A's"}}}},
                          "B": {"bases": ["A"], "outputs": {"out": {"type": "real"}}}})")
                    .ok);
    impl::Node* b = def("B");
    EXPECT_THAT(outputNames(b), ElementsAre("out"));
    EXPECT_EQ(b->outputByIndex(0)->type(), AttrType_Real);
    // A's type is ignored for the existing output, but its other keys still apply, and B wrote no
    // label that could compete.
    EXPECT_EQ(b->outputByIndex(0)->attrInfo()->label("en"), "A's");
}

// Along a chain of bases each type keeps one output per name, of its own kind, whether the
// bases are of the same document or of an earlier one.
TEST_F(VnfOutputs, AChainOfBasesKeepsOneOutputPerNameOfTheTypesOwnKind) {
    const struct {
        const char* name;
        std::vector<const char*> documents;
    } cases[] = {
        {"one document", {R"({"A": {"outputs": {"o": {"type": "real"}}},
              "B": {"bases": ["A"], "outputs": {"o": {"type": "int"}}},
              "C": {"bases": ["B"], "outputs": {"o": {"type": "vec3"}}}})"}},
        {"bases in earlier documents",
         {R"({"A": {"outputs": {"o": {"type": "real"}}}})",
          R"({"B": {"bases": ["A"], "outputs": {"o": {"type": "int"}}}})",
          R"({"C": {"bases": ["B"], "outputs": {"o": {"type": "vec3"}}}})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScene scene;
        ASSERT_TRUE(defineNodeType(scene));
        for (const char* document : c.documents) {
            const VnfParse result = parseVnfText(scene, document);
            ASSERT_TRUE(result.ok) << result.log;
        }
        const struct {
            const char* type;
            AttrType kind;
        } expected[] = {{"A", AttrType_Real}, {"B", AttrType_Int}, {"C", AttrType_Vec3}};
        for (const auto& e : expected) {
            impl::Node* node = definition(scene, e.type);
            ASSERT_NE(node, nullptr) << e.type;
            // ElementsAre demands exactly one entry: C, for example, must not list "o" once as
            // vec3 and again as int from B or real from A.
            EXPECT_THAT(outputNames(node), ElementsAre("o")) << e.type;
            EXPECT_EQ(node->outputByIndex(0)->type(), e.kind) << e.type;
        }
    }
}

// An output of an earlier document's type reaches every type of this one derived from it,
// through a type that has none of its own.
TEST_F(VnfOutputs, AnEarlierBasesOutputReachesEveryDerivedType) {
    // X stands in a text of its own, so its output has to come from the definition already in the
    // scene, and B hands it on to C without an "outputs" member.
    ASSERT_TRUE(parse(R"({"X": {"outputs": {"ox": {"type": "real", "value": 0.25}}}})").ok);
    ASSERT_TRUE(parse(R"({"B": {"bases": ["X"], "inputs": {"i": {"type": "real"}}},
                          "C": {"bases": ["B"], "outputs": {"oc": {"type": "int"}}}})")
                    .ok);
    EXPECT_THAT(outputNames(def("B")), ElementsAre("ox"));
    EXPECT_THAT(outputNames(def("C")), ElementsAre("oc", "ox"));
    auto* copied = static_cast<impl::AttrInfo*>(def("C")->outputByName("ox")->attrInfo());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->defaultValue().component(0), 0.25);
}

// A base's output reaches each type derived from it with its kind and description; a later
// base refining it in the first type it reaches changes neither the base's nor the siblings',
// and a declaration that warns warns for every type it reaches.
TEST_F(VnfOutputs, EachDerivedTypeTakesItsBasesOutputsAlone) {
    // B lists H before A, and H's description wins there. If B's output shared its AttrInfo with
    // A's, writing H's label and value into it would show up in A as well.
    const VnfParse result = parse(R"({
        "A": {"outputs": {"o": {"type": "real", "value": 2, "label": {"en": "from A"}},
                          "samples": {"type": "float[]", "units": "cm"},
                          "w": {"type": "int", "odd": true}}},
        "H": {"outputs": {"o": {"type": "real", "value": 5, "label": {"en": "from H"}}}},
        "B": {"bases": ["H", "A"]},
        "C": {"bases": ["A"]},
        "D": {"bases": ["C"]},
        "E": {"bases": ["A"]}
    })");
    ASSERT_TRUE(result.ok) << result.log;
    const struct {
        const char* type;
        const char* label;
        double value;
    } cases[] = {{"A", "from A", 2}, {"B", "from H", 5}, {"C", "from A", 2},
                 {"D", "from A", 2}, {"E", "from A", 2}, {"H", "from H", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto* o = static_cast<impl::AttrInfo*>(def(c.type)->outputByName("o")->attrInfo());
        EXPECT_EQ(o->label("en"), c.label);
        EXPECT_EQ(o->defaultValue().component(0), c.value);
        if (std::string(c.type) == "H") continue;
        const impl::Output* samples = def(c.type)->outputByName("samples");
        EXPECT_EQ(samples->bufferType(), DataType::Float);
        EXPECT_EQ(samples->type(), AttrType_Buffer);
        EXPECT_EQ(static_cast<impl::AttrInfo*>(samples->attrInfo())->units(), "cm");
        // The unknown key of "w" has to be reported under each type's own path, also for D, which
        // gets the output through C.
        EXPECT_THAT(result.log,
                    HasSubstr(std::string("unrecognized element at ") + c.type + ".w: odd"));
    }
}

}  // namespace
