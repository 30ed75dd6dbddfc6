/*
 * Runs input declarations through the definition parser and checks the result, the log and the
 * description that comes out, above all for bounds, choice lists and accepted names. Most of it is
 * one table: a row holds a declaration as JSON text, and a single loop wraps it into a document
 * for input "x" of type "T", parses it and compares the outcome with the row. The rows share no
 * state, since the loop makes a scene for each. A separate test covers choices that reach a type
 * through its base.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::int64;
using qm::uint64;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using namespace qm::vessa_sdk::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace impl = qm::vessa_sdk::impl;

// The text stored for the language, before any casing the item's reader applies.
std::string stored(const interfaces::IEnumItem* item, const char* lang, bool label = true) {
    // The label and help tables are reached through the concrete class, so the item must really be
    // an impl::EnumItem: the static_cast does not check it.
    auto* own = static_cast<impl::EnumItem*>(const_cast<interfaces::IEnumItem*>(item));
    const auto* entry = (label ? own->labels() : own->helps()).find(lang);
    return entry ? entry->value.buf() : "<none>";
}

// Reads the first payload word as a signed number, so it is meant for integer values; bounds of
// real inputs are compared through component() instead.
int64 integer(const impl::Value& value) {
    return static_cast<int64>(value.payload[0]);
}

// The input "x" of type "T" declared as written, the parse result, every line the log must hold
// ("" for none) and what the description holds.
struct RangeCase {
    const char* what;
    const char* declaration;
    bool ok;
    std::vector<const char*> log;
    // Null when the row has nothing to look at in the description. It is called for refused
    // declarations too, so a row can state what was stored before the parse stopped.
    std::function<void(impl::AttrInfo&)> check;
};

// The expected messages name places as T.x followed by the key, because the loop puts each
// declaration under type "T" and input "x". A new row has to follow the same naming.
TEST(VnfRanges, BoundsEnumsAndAccepts) {
    // The neighbour of 1.0 towards zero, 1 - 2^-53. The comparison with it is exact, so a bound
    // left at 1.0 would fail.
    const double largestBelowOne = std::nextafter(1.0, 0.0);
    const RangeCase cases[] = {
        {"minex on a real is the smallest double above the number",
         R"({"type": "real", "minex": 0, "value": 0.5})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             // The neighbour of 0 upwards, 2^-1074, a subnormal number. It differs from 0.0 under
             // an exact comparison, which is what tells "minex" from "min" here.
             EXPECT_EQ(info.minValue().component(0), 4.9406564584124654e-324);
         }},
        {"maxex on a real is the largest double below the number",
         R"({"type": "real", "maxex": 1})",
         true,
         {""},
         [&](impl::AttrInfo& info) { EXPECT_EQ(info.maxValue().component(0), largestBelowOne); }},
        {"an exclusive bound the default violates does not survive completion",
         R"({"type": "real", "minex": 0, "value": 0})",
         true,
         {""},
         [](impl::AttrInfo& info) { EXPECT_EQ(info.minValue().component(0), 0.0); }},
        {"int bounds round half away from zero and step past exclusive ones",
         R"({"type": "int", "min": 2.5, "smin": -2.5, "value": 3, "maxex": 10, "smaxex": 10})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             // By the rounding rule min 2.5 becomes 3 and smin -2.5 becomes -3; the latter lies
             // below the minimum and so ends at 3 as well. Both exclusive upper bounds of 10 step
             // down to 9.
             EXPECT_EQ(integer(info.minValue()), 3);
             EXPECT_EQ(integer(info.maxValue()), 9);
             EXPECT_EQ(integer(info.softMinValue()), 3);  // raised to the minimum
             EXPECT_EQ(integer(info.softMaxValue()), 9);
         }},
        {"a uint's exclusive upper bound at 0 stays 0",
         R"({"type": "uint", "smaxex": 0})",
         true,
         {""},
         [](impl::AttrInfo& info) { EXPECT_EQ(info.softMaxValue().payload[0], 0u); }},
        {"the maximum grows to hold the default",
         R"({"type": "int", "max": 5, "value": 7})",
         true,
         {""},
         [](impl::AttrInfo& info) { EXPECT_EQ(integer(info.maxValue()), 7); }},
        {"an integer literal beyond 32 bits is read through its low bits, with a warning",
         R"({"type": "real", "min": 4294967297, "max": 5e9, "value": 2})",
         true,
         {"integer 4294967297 at T.x.min does not fit in 32 bits, read as 1"},
         [](impl::AttrInfo& info) {
             // 4294967297 is 2^32 + 1, so its low 32 bits are 1. 5e9 is larger still but is
             // written as a floating-point literal, so it keeps its value and adds no second
             // warning.
             EXPECT_EQ(info.minValue().component(0), 1.0);
             EXPECT_EQ(info.maxValue().component(0), 5e9);
         }},
        {"bounds on a string input are refused",
         R"({"type": "string", "min": 1})",
         false,
         {"VNF: Cannot set min on input of type String."},
         nullptr},
        {"a bound that is no number",
         R"({"type": "real", "max": "10"})",
         false,
         {"VNF: failed to parse T.x.max, expected number, found string."},
         nullptr},
        {"text choices: positions as numbers, title-cased English labels",
         R"({"type": "string", "enum": {"values": ["add", "subtract"]}})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             // The count is asserted before items are fetched by index. ASSERT_EQ leaves only this
             // lambda, so the loop still goes on to the next row.
             ASSERT_EQ(info.enumItemCount(), 2u);
             EXPECT_EQ(info.enumItem(1)->strValue(), "subtract");
             // "subtract" is the second choice, and positions count from 0.
             EXPECT_EQ(info.enumItem(1)->intValue(), 1);
             EXPECT_EQ(info.enumItem(1)->realValue(), 1.0);
             EXPECT_EQ(stored(info.enumItem(0), "en"), "Add");
         }},
        {"real choices are single precision, their integer truncated",
         R"({"type": "real", "enum": {"values": [0.5, 0.1]}})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             ASSERT_EQ(info.enumItemCount(), 2u);
             // 0.1 rounded to the nearest float and widened back to double. Comparing with the
             // double 0.1 would fail.
             EXPECT_EQ(info.enumItem(1)->realValue(), 0.10000000149011612);
             EXPECT_EQ(info.enumItem(1)->intValue(), 0);
         }},
        {"an integer choice beyond 32 bits keeps its low bits and is warned about",
         R"({"type": "int", "enum": {"values": [1024, 4294967297]}})",
         true,
         {"integer 4294967297 at T.x.enum.values[1] does not fit in 32 bits, read as 1"},
         [](impl::AttrInfo& info) {
             ASSERT_EQ(info.enumItemCount(), 2u);
             // The text of an integer choice is its decimal form.
             EXPECT_EQ(info.enumItem(0)->strValue(), "1024");
             EXPECT_EQ(info.enumItem(1)->intValue(), 1);
         }},
        {"more English labels than choices",
         R"({"type": "string", "enum": {"values": ["a"], "labels": {"en": ["A", "B"]}}})",
         false,
         {"VNF: too many labels for language 'en' in enum T.x."},
         nullptr},
        {"fewer labels than choices: the rest keep their text as English label",
         R"({"type": "string", "enum": {"values": ["left", "right"], "labels": {"en": ["L"]},
                                         "help": {"en": ["to the left"]}}})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             EXPECT_EQ(stored(info.enumItem(0), "en"), "L");
             // Not "Right": once an English list is given, a choice beyond its end keeps its text
             // unchanged, whereas "add" in the row without any labels becomes "Add".
             EXPECT_EQ(stored(info.enumItem(1), "en"), "right");
             EXPECT_EQ(stored(info.enumItem(0), "en", false), "to the left");
             // Help has no such fallback: the second choice has no help text, and nothing is
             // stored for it.
             EXPECT_EQ(stored(info.enumItem(1), "en", false), "<none>");
         }},
        {"a Spanish-only list keeps the title-cased English labels",
         R"({"type": "string", "enum": {"values": ["left"], "labels": {"es": ["izquierda"]}}})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             // The title-cased label is made although a label list is present, because that list
             // holds no English.
             EXPECT_EQ(stored(info.enumItem(0), "en"), "Left");
             EXPECT_EQ(stored(info.enumItem(0), "es"), "izquierda");
         }},
        {"a boolean choice",
         R"({"type": "string", "enum": {"values": ["a", true]}})",
         false,
         {"VNF: expected string or number at T.x.enum.values, found boolean."},
         [](impl::AttrInfo& info) { EXPECT_EQ(info.enumItemCount(), 1u); }},
        {"values as an object",
         R"({"type": "string", "enum": {"values": {}}})",
         false,
         {"VNF: expected array at T.x.enum.values, found object."},
         nullptr},
        {"null values count as missing",
         R"({"type": "string", "enum": {"values": null}})",
         false,
         {"VNF: missing expected 'values' array at T.x.enum."},
         nullptr},
        {"a function name without a library module only warns",
         R"({"type": "string", "enum": {"values": "colours_enumValues"}})",
         true,
         {"no nodelib module found, cannot use 'colours_enumValues' to define T.x.enum.values"},
         [](impl::AttrInfo& info) { EXPECT_FALSE(info.isEnum()); }},
        {"accepts replaces the list",
         R"({"type": "node", "accepts": ["texture", "maths"]})",
         true,
         {""},
         [](impl::AttrInfo& info) {
             // The whole list is compared, in order, so an entry left over from before the
             // declaration would show.
             EXPECT_EQ(qm::testing::texts(info.accepted()),
                       (std::vector<std::string>{"texture", "maths"}));
         }},
        {"accepts as a string",
         R"({"type": "node", "accepts": "texture"})",
         false,
         {"VNF: expected array at T.x.accepts, found string."},
         nullptr},
        {"an accepted entry that is no string keeps the ones before it",
         R"({"type": "node", "accepts": ["a", 1]})",
         false,
         {"VNF: expected string at T.x.accepts[1], found number."},
         [](impl::AttrInfo& info) {
             EXPECT_EQ(qm::testing::texts(info.accepted()), (std::vector<std::string>{"a"}));
         }},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row declares the same input of the same type, so a scene kept between rows would
        // carry bounds and choices from one into the next.
        RecordingScene scene;
        ASSERT_TRUE(defineNodeType(scene));
        // The declaration brings its own braces; the three added at the end close "inputs", "T"
        // and the root.
        const VnfParse result =
            parseVnfText(scene, std::string(R"({"T": {"inputs": {"x": )") + c.declaration + "}}}");
        // An expectation rather than an assertion, so a wrong result still has its log and
        // description compared.
        EXPECT_EQ(result.ok, c.ok);
        expectLogLines(result.log, c.log);
        // The description is expected for refused declarations as well: the input exists even when
        // one of its keys fails.
        impl::AttrInfo* info = inputInfo(scene, "T", "x");
        ASSERT_NE(info, nullptr);
        if (c.check) c.check(*info);
    }
}

// A declaration applied once more rebuilds its choices instead of adding them again.
TEST_F(VnfFixture, EnumItemsAreRebuiltWhenABodyIsAppliedAgain) {
    ASSERT_TRUE(defineNodeType(scene));
    // B declares no inputs itself. Its "mode" comes only from A, whose body is applied for B too.
    ASSERT_TRUE(parse(R"({"A": {"inputs": {"mode": {"type": "string",
                                                   "enum": {"values": ["a", "b"]}}}},
                          "B": {"bases": ["A"]}})")
                    .ok);
    // Choices added to those already there would give more than two.
    EXPECT_EQ(info("B", "mode")->enumItemCount(), 2u);
}

}  // namespace
