// The definitions of the value, maths, comparison, random and decimal-time nodes: each input's
// kind, default, range, slider range, precision, step and choices as the nodes' code and their
// editors read them.
#include <gmock/gmock.h>

#include <cmath>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/model/output.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// The magnitude shared by the wide range ends below. The slider range in the same row is far
// narrower, so a typed value may lie well outside what the slider reaches.
constexpr double kBig = 1e11;

// Each row is checked against the loaded definitions, so changing a default or a range there means
// changing its row here too.
TEST_F(CoreDefsFixture, MathsInputsHaveTheirDefaultsRangesAndSteps) {
    // Read the first row as: input value of number, a real, default 50, range -1e11 to 1e11,
    // slider 0 to 100, precision 6, step 0.001. The seed of randomNumber starts its range at -1
    // because a negative seed selects the draw per shaded instance.
    for (const RangeRow& row : {
             RangeRow{"number", "value", AttrType_Real, "50", -kBig, kBig, 0, 100, 6, 0.001},
             RangeRow{"number", "min", AttrType_Real, "0", -kBig, kBig, 0, 100, 6, 0.001},
             RangeRow{"number", "max", AttrType_Real, "100", -kBig, kBig, 0, 100, 6, 0.001},
             RangeRow{"percent", "value", AttrType_Real, "50", -kBig, kBig, 0, 100, 6, 0.001},
             RangeRow{"percent", "max", AttrType_Real, "100", -kBig, kBig, 0, 100, 6, 0.001},
             RangeRow{"scalarOp", "valueA", AttrType_Real, "0", -kBig, kBig, -1, 1, 4, 0.01},
             RangeRow{"scalarOp", "valueB", AttrType_Real, "0", -kBig, kBig, -1, 1, 4, 0.01},
             RangeRow{"vectorOp", "valueA", AttrType_Vec3, "0 0 0", -kBig, kBig, -1, 1, 4, 0.01},
             RangeRow{"vectorOp", "valueB", AttrType_Vec3, "0 0 0", -kBig, kBig, -1, 1, 4, 0.01},
             RangeRow{"compare", "a", AttrType_Real, "0", -kBig, kBig, -1, 1, 4, 0.01},
             RangeRow{"compare", "b", AttrType_Real, "0", -kBig, kBig, -1, 1, 4, 0.01},
             RangeRow{"scalarToVector", "all", AttrType_Real, "0", -kBig, kBig, 0, 1, 0, 0},
             RangeRow{"scalarToVector", "w", AttrType_Real, "0", -kBig, kBig, 0, 1, 0, 0},
             RangeRow{"vectorToScalar", "vec2", AttrType_Vec2, "0 0", -kBig, kBig, 0, 1, 0, 0},
             RangeRow{"vectorToScalar", "vec4", AttrType_Vec4, "0 0 0 0", -kBig, kBig, 0, 1, 0, 0},
             RangeRow{"randomNumber", "seed", AttrType_Int, "0", -1, kBig, 0, 100, 0, 0},
             RangeRow{"randomNumber", "mean", AttrType_Real, "0.5", -kBig, kBig, 0, 1, 2, 0.01},
             RangeRow{"randomNumber", "deviation", AttrType_Real, "0.5", -kBig, kBig, 0, 1, 2,
                      0.01},
             RangeRow{"decimalTime", "time", AttrType_Real, "12", 0, 24, 6, 20, 0, 0},
         })
        expectRangeRow(scene(), row);
}

// Checks what the range rows leave out: the base types, the order of the choices, the labels, the
// abstract types and the output names.
TEST_F(CoreDefsFixture, MathsTypesHaveTheirBasesChoicesAndOutputs) {
    // A row gives the type, its chain of bases, one input, that input's kind and its default. The
    // chain runs from the root down, as in "node maths random". A nullptr default differs from the
    // empty text that string and dir have.
    for (const DefRow& row : {
             DefRow{"maths", "node", "name", AttrType_String, nullptr},
             DefRow{"number", "node maths", "value", AttrType_Real, "50"},
             DefRow{"percent", "node maths", "value", AttrType_Real, "50"},
             DefRow{"string", "node", "value", AttrType_String, ""},
             DefRow{"dir", "node", "dir", AttrType_String, ""},
             DefRow{"scalarOp", "node maths", "operation", AttrType_String, "add"},
             DefRow{"vectorOp", "node maths", "operation", AttrType_String, "add"},
             DefRow{"compare", "node maths", "relation", AttrType_String, "lesser"},
             DefRow{"random", "node maths", "name", AttrType_String, nullptr},
             DefRow{"randomNumber", "node maths random", "seed", AttrType_Int, "0"},
             DefRow{"decimalTime", "node maths", "time", AttrType_Real, "12"},
             DefRow{"dateTime", "node maths", "month", AttrType_String, "september"},
         })
        expectDefRow(scene(), row);

    // ElementsAre fixes the order as well as the names, so a choice inserted in the middle or
    // moved fails here.
    EXPECT_THAT(enumTexts(def("scalarOp"), "operation"),
                ElementsAre("add", "subtract", "multiply", "divide", "min", "max", "average",
                            "power", "threshold", "thresholdValue"));
    // The vector list ends at power: the two threshold operations exist for scalars alone.
    EXPECT_THAT(
        enumTexts(def("vectorOp"), "operation"),
        ElementsAre("add", "subtract", "multiply", "divide", "min", "max", "average", "power"));
    // The relations run from lesser to greater, with equal in the middle.
    EXPECT_THAT(enumTexts(def("compare"), "relation"),
                ElementsAre("lesser", "lesserOrEqual", "equal", "greaterOrEqual", "greater"));
    // The casts reach the implementation classes, whose enum items carry the labels.
    auto* relation = static_cast<impl::Input*>(def("compare")->findInput("relation"));
    auto* relationInfo = static_cast<impl::AttrInfo*>(relation->attrInfo());
    // The stored text and the shown text differ: a scene holds greaterOrEqual while an English
    // editor shows A >= B.
    EXPECT_STREQ(relationInfo->findEnumItem(String("greaterOrEqual"))->label("en").buf(), "A >= B");

    // The definitions hold "Escalar a Vector"; a node's label is shown title-cased.
    EXPECT_STREQ(def("scalarToVector")->label("es").buf(), "Escalar A Vector");
    EXPECT_STREQ(def("vectorToScalar")->label("es").buf(), "Vector A Escalar");
    // The English label splits the type name at its capital: scalarOp reads Scalar Op.
    EXPECT_STREQ(def("scalarOp")->label("en").buf(), "Scalar Op");
    // maths and random serve as bases in the rows above and are not meant to be created
    // themselves.
    EXPECT_TRUE(def("maths")->isAbstract());
    EXPECT_TRUE(def("random")->isAbstract());

    // The expected output names by type. An output added to one of these types has to be added
    // here as well.
    const struct {
        const char* type;
        std::vector<const char*> outputs;
    } outputs[] = {
        {"number", {"outValue", "outPercent", "outString"}},
        {"percent", {"outValue", "outString"}},
        {"vectorToScalar", {"outX", "outY", "outZ", "outW", "outMin", "outMax", "outAverage"}},
        {"decimalTime", {"outHour", "outMinute", "outSecond"}},
        {"impactInfo", {"tangentFrame", "bboxMin", "bboxMax"}},
    };
    for (const auto& [type, names] : outputs) {
        std::vector<std::string> found;
        impl::Node* definition = def(type);
        // Outputs are gathered by index as strings, so the matcher compares text and not pointers.
        for (uint64 i = 0; i < definition->outputCount(); ++i)
            found.emplace_back(static_cast<impl::Output*>(definition->output(i))->name().buf());
        // The order of the outputs is left free, but a missing, additional or renamed one fails,
        // and the message names the type.
        EXPECT_THAT(found, UnorderedElementsAreArray(names)) << type;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
