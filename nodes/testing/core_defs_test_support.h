// What the tests of the built-in node definitions share: one real scene per test suite holding
// the embedded definitions (parsed as the built-in library, with the log it wrote), a table row
// for one input of one type, and the check of a row against the definition and a created node.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <string>
#include <vector>

#include "corelib/ref_counted.h"
#include "corelib/string_vector.h"
#include "corelib/test_support.h"
#include "nodes/core_defs.h"
#include "sdk/api/vessa.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/enum_item.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::testing {

// The embedded text as a String.
inline String coreDefsString() {
    const ds::Vector<unsigned char>& bytes = impl::coreDefsBlob();
    return String(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A scene with the built-in definitions: the text is loaded as the built-in library (so the
// enum-values functions resolve in the program's own module) and parsed into a new scene.
struct CoreDefsScene {
    RefersTo<interfaces::IScene> handle{impl_createScene()};
    impl::Scene& scene = *static_cast<impl::Scene*>(handle.impl());
    impl::LibInfo* lib = new impl::LibInfo;
    bool loaded = false;
    bool parsed = false;
    std::string log;  // everything the load and the parse logged

    CoreDefsScene() {
        log = qm::testing::consoleOutputOf([&] {
            loaded = lib->load(impl::kBuiltInLibPath, coreDefsString());
            parsed = loaded && impl::parseVnf(&scene, String(), lib);
        });
    }
    ~CoreDefsScene() { lib->decRef(); }
    CoreDefsScene(const CoreDefsScene&) = delete;
    CoreDefsScene& operator=(const CoreDefsScene&) = delete;
};

// One parse per test suite: the built-in set is large, and the tests only read definitions and
// create nodes of their own.
struct CoreDefsFixture : ::testing::Test {
    static void SetUpTestSuite() { s_defs = new CoreDefsScene; }
    static void TearDownTestSuite() {
        delete s_defs;
        s_defs = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_defs->loaded) << s_defs->lib->status().buf();
        ASSERT_TRUE(s_defs->parsed) << s_defs->log;
        ASSERT_EQ(s_defs->log, "") << "the built-in definitions parse without a message";
    }

    static impl::Scene& scene() { return s_defs->scene; }
    static impl::Node* def(const char* type) {
        return static_cast<impl::Node*>(scene().findDef(type));
    }

    inline static CoreDefsScene* s_defs = nullptr;
};

// A value as the tables write it: the text of a String, "true"/"false", integers in decimal,
// reals and the components of the vector kinds with %g separated by single spaces; the kinds
// without a default of their own (Node, Buffer, Array, Object, matrices) give "".
inline std::string defaultText(const impl::Value& value) {
    char number[64];
    switch (value.tag) {
        case AttrType_String:
            return value.asString(String()).buf();
        case AttrType_Bool:
            return value.payload[0] ? "true" : "false";
        case AttrType_Int:
            std::snprintf(number, sizeof number, "%" PRId64, static_cast<int64>(value.payload[0]));
            return number;
        case AttrType_UInt:
            std::snprintf(number, sizeof number, "%" PRIu64, value.payload[0]);
            return number;
        default:
            break;
    }
    if (value.tag == AttrType_Mat3 || value.tag == AttrType_Mat4) return "";
    std::string text;
    for (int i = 0; i < componentCount(value.tag); ++i) {
        std::snprintf(number, sizeof number, "%s%g", i ? " " : "", value.component(i));
        text += number;
    }
    return text;
}

// One input of one type: the definition's whole bases list in its order, separated by single
// spaces ("node lens" for a type declared with the base "lens"); the input's path below the node
// ("size", "items[0].width"); its kind; and its default as defaultText writes it, or null where
// the default is not compared.
struct DefRow {
    const char* type;
    const char* bases;
    const char* input;
    AttrType attrType;
    const char* value;
};

inline void PrintTo(const DefRow& row, std::ostream* out) {
    *out << row.type << '.' << row.input;
}

// The input at `path` of a node and its kind and value, checked against the row.
inline void expectInputLike(interfaces::INode* node, const DefRow& row, const char* what) {
    auto* input = static_cast<impl::Input*>(node->findInput(row.input));
    ASSERT_NE(input, nullptr) << what << " lacks the input";
    EXPECT_EQ(attrTypeName(input->type()), std::string(attrTypeName(row.attrType))) << what;
    if (row.value && input->value()) {
        EXPECT_EQ(defaultText(*input->value()), row.value) << what;
    }
}

// Checks a row against findDef and, for a type that is not abstract, against a node that
// createNode makes of it.
inline void expectDefRow(impl::Scene& scene, const DefRow& row) {
    SCOPED_TRACE(std::string(row.type) + "." + row.input);
    auto* definition = static_cast<impl::Node*>(scene.findDef(row.type));
    ASSERT_NE(definition, nullptr) << "no definition of the type";
    EXPECT_EQ(definition->bases().join(" ").buf(), std::string(row.bases));
    expectInputLike(definition, row, "the definition");
    if (definition->isAbstract()) return;
    interfaces::INode* node = scene.createNode(row.type, String(), String());
    ASSERT_NE(node, nullptr) << "createNode failed";
    expectInputLike(node, row, "a created node");
}

// One input's range: its kind and default as defaultText writes them, its limits and slider
// range, and its precision and step, compared only where the row gives them (not 0). A matrix has
// no slider range of its own.
struct RangeRow {
    const char* type;
    const char* input;
    AttrType attrType;
    const char* value;
    double min, max, softMin, softMax;
    uint64 precision;
    double step;
};

inline void PrintTo(const RangeRow& row, std::ostream* out) {
    *out << row.type << '.' << row.input;
}

// Checks a row against the input of findDef's definition.
inline void expectRangeRow(impl::Scene& scene, const RangeRow& row) {
    SCOPED_TRACE(std::string(row.type) + "." + row.input);
    auto* definition = static_cast<impl::Node*>(scene.findDef(row.type));
    ASSERT_NE(definition, nullptr) << "no definition of the type";
    auto* input = static_cast<impl::Input*>(definition->findInput(row.input));
    ASSERT_NE(input, nullptr) << "the definition lacks the input";
    auto* info = static_cast<impl::AttrInfo*>(input->attrInfo());
    ASSERT_NE(info, nullptr) << "the input has no description";
    EXPECT_EQ(input->type(), row.attrType);
    EXPECT_EQ(defaultText(info->defaultValue()), row.value);
    EXPECT_EQ(info->minValue().asReal(NAN), row.min);
    EXPECT_EQ(info->maxValue().asReal(NAN), row.max);
    if (row.attrType != AttrType_Mat4) {
        EXPECT_EQ(info->softMinValue().asReal(NAN), row.softMin);
        EXPECT_EQ(info->softMaxValue().asReal(NAN), row.softMax);
    }
    if (row.precision) EXPECT_EQ(info->precision(), row.precision);
    if (row.step != 0) EXPECT_EQ(info->step(), row.step);
}

// The texts of an input's enum items, in order; empty when the input has none.
inline std::vector<std::string> enumTexts(impl::Node* definition, const char* input) {
    std::vector<std::string> texts;
    auto* found = definition ? static_cast<impl::Input*>(definition->findInput(input)) : nullptr;
    auto* info = found ? static_cast<impl::AttrInfo*>(found->attrInfo()) : nullptr;
    if (!info) return texts;
    for (uint64 i = 0; i < info->enumItemCount(); ++i)
        texts.emplace_back(info->enumItem(i)->strValue().buf());
    return texts;
}

// The types an input's connections are restricted to; empty when any type is accepted.
inline std::vector<std::string> acceptedTypes(impl::Node* definition, const char* input) {
    auto* found = definition ? static_cast<impl::Input*>(definition->findInput(input)) : nullptr;
    auto* info = found ? static_cast<impl::AttrInfo*>(found->attrInfo()) : nullptr;
    return info ? qm::testing::texts(info->accepted()) : std::vector<std::string>();
}

// The entries of a type's layout, one line each: a header's label (closed ones marked), an
// input's or object's name, "-" for a separator; each followed by the entries it holds.
inline std::vector<std::string> layoutLines(interfaces::INode* definition) {
    std::vector<std::string> lines;
    const Node node(definition);
    const auto text = [](const Layout& entry) {
        return std::string(entry.isHeader()      ? entry.label("en").buf()
                           : entry.isSeparator() ? "-"
                                                 : entry.name().buf());
    };
    for (const Layout& entry : node.layout().layouts()) {
        std::string line = text(entry);
        if (!entry.expand()) line += " (closed)";
        for (const Layout& item : entry.layouts()) line += " " + text(item);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace qm::vessa_sdk::testing
