// Enum-values functions looked up in a module. This program exports its symbols, as the library
// does, so it is its own module: the marker and the test's function below are found in it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/os/module.h"
#include "sdk/defs/vnf_stages.h"
#include "sdk/testing/vnf_test_support.h"

QM_C_API void vnfTestColours_enumValues(qm::StringVector* values) {
    values->push_back("red");
    values->push_back("dark green");
}

// Counts its calls: a list read on first use must not be read by the parse.
int g_countedListReads = 0;
QM_C_API void vnfTestCounted_enumValues(qm::StringVector* values) {
    ++g_countedListReads;
    values->push_back("only");
}

namespace {

using namespace qm::vessa_sdk::testing;
using ::testing::HasSubstr;
namespace impl = qm::vessa_sdk::impl;

struct VnfEnumFunctions : VnfFixture {
    impl::Input* declare(const char* function, const VnfParse*& parsed) {
        static VnfParse result;
        impl::Node* t = def("T");
        if (!t) t = static_cast<impl::Node*>(scene.defineNode("T"));
        const std::string declaration =
            std::string(R"({"x": {"type": "string", "enum": {"values": ")") + function +
            R"(", "labels": {"en": ["ignored"]}}}})";
        result.log = qm::testing::consoleOutputOf([&] {
            result.ok =
                impl::parseVnfInputs(t, impl::VnfJson::parse(declaration), qm::os::qmOpen(""));
        });
        parsed = &result;
        return input("T", "x");
    }
};

TEST_F(VnfEnumFunctions, TheMarkerIsExported) {
    EXPECT_TRUE(vessaCoreNodesLinked());
    EXPECT_TRUE(impl_vessaCoreNodesLinked());
}

// The function's texts are the choices, labelled by themselves; "labels" is not read.
TEST_F(VnfEnumFunctions, AnExportedFunctionListsTheChoices) {
    const VnfParse* parsed = nullptr;
    impl::Input* x = declare("vnfTestColours_enumValues", parsed);
    ASSERT_TRUE(parsed->ok) << parsed->log;
    EXPECT_EQ(parsed->log, "");
    auto* info = static_cast<impl::AttrInfo*>(x->attrInfo());
    ASSERT_EQ(info->enumItemCount(), 2u);
    EXPECT_EQ(info->enumItem(1)->strValue(), "dark green");
    EXPECT_EQ(info->enumItem(1)->intValue(), 1);
    const auto* item = static_cast<impl::EnumItem*>(info->enumItem(1));
    EXPECT_STREQ(const_cast<impl::EnumItem*>(item)->labels().find("en")->value.buf(), "dark green");
}

// A missing function, and one that only a module the program depends on defines, leave the
// input without choices and only warn.
TEST_F(VnfEnumFunctions, AFunctionOutsideTheModuleOnlyWarns) {
    for (const char* function : {"noSuch_enumValues", "zlibVersion"}) {
        SCOPED_TRACE(function);
        const VnfParse* parsed = nullptr;
        impl::Input* x = declare(function, parsed);
        EXPECT_TRUE(parsed->ok);
        EXPECT_THAT(parsed->log, HasSubstr(std::string("no '") + function +
                                           "' function found in the nodelib, cannot define "
                                           "T.x.enum.values [err: "));
        EXPECT_FALSE(x->attrInfo()->isEnum());
    }
}

// A list the library's own module gives is read on first use, also when the declaration reaches
// several derived types and one of them refines it after another base: the parse reads none.
TEST_F(VnfEnumFunctions, ADeferredListReachingDerivedTypesStaysUnread) {
    ASSERT_TRUE(defineNodeType(scene));
    const impl::VnfJson root = impl::VnfJson::parse(R"({
        "A": {"inputs": {"x": {"type": "string", "enum": {"values": "vnfTestCounted_enumValues"}}}},
        "B": {"bases": ["A"]},
        "C": {"bases": ["A"]},
        "D": {"bases": ["E", "A"]},
        "E": {"inputs": {"x": {"type": "string", "label": {"en": "from E"}}}}
    })");
    qm::StringVector types;
    impl::VnfTypeGraph graph;
    for (const auto& [name, body] : root.items()) {
        types.push_back(name.c_str());
        graph.addType(name.c_str());
    }
    impl::VnfLibrary library;
    library.module = qm::os::qmOpen("");
    bool ok = false;
    const std::string log = qm::testing::consoleOutputOf([&] {
        ok = impl::readVnfBases(&scene, graph, root, types) &&
             impl::parseVnfNodeTypes(&scene, graph, root, library);
    });
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(g_countedListReads, 0);
    EXPECT_EQ(info("D", "x")->label("en"), "from E");
    EXPECT_EQ(info("C", "x")->enumItemCount(), 1u);
    EXPECT_EQ(g_countedListReads, 1);
}

}  // namespace
