// What the tests of the definition parser share: a scene double with a definitions table, the
// parse of a text or a fixture file with the log it writes, and lookups into the definitions.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/base_chain_test_support.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::testing {

// A fixture file of the parser tests.
inline std::string vnfFixturePath(const std::string& name) {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/sdk/testdata/vnf/" + name;
}

inline std::string vnfFixtureText(const std::string& name) {
    std::ifstream file(vnfFixturePath(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The parse of one text and what it logged.
struct VnfParse {
    bool ok = false;
    std::string log;
};

inline VnfParse parseVnfText(RecordingScene& scene, const std::string& text,
                             impl::LibInfo* library = nullptr) {
    VnfParse result;
    result.log = qm::testing::consoleOutputOf(
        [&] { result.ok = impl::parseVnf(&scene, String(text.c_str()), library); });
    return result;
}

// Every text of `lines` is in the log; a line "" stands for a log that is empty.
inline void expectLogLines(const std::string& log, const std::vector<const char*>& lines) {
    for (const char* line : lines) {
        if (*line == 0)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
    }
}

// The base type "node" with the library identity inputs, which types without "bases" derive
// from.
inline bool defineNodeType(RecordingScene& scene) {
    return parseVnfText(scene, R"({"node": {"inputs": {"_libID": {"type": "string"},
                                                        "_libPrefix": {"type": "string"}}}})")
        .ok;
}

// Lookups into the scene's definitions; null when missing.
inline impl::Node* definition(RecordingScene& scene, const char* type) {
    return static_cast<impl::Node*>(scene.findDef(type));
}

// The input at `path` below the definition ("x", "o.member", "list[0].member").
inline impl::Input* definitionInput(RecordingScene& scene, const char* type, const char* path) {
    impl::Node* node = definition(scene, type);
    return node ? static_cast<impl::Input*>(node->findInput(path)) : nullptr;
}

inline impl::AttrInfo* inputInfo(RecordingScene& scene, const char* type, const char* path) {
    impl::Input* found = definitionInput(scene, type, path);
    return found ? static_cast<impl::AttrInfo*>(found->attrInfo()) : nullptr;
}

struct VnfFixture : ::testing::Test {
    RecordingScene scene;

    VnfParse parse(const std::string& text, impl::LibInfo* library = nullptr) {
        return parseVnfText(scene, text, library);
    }
    impl::Node* def(const char* type) { return definition(scene, type); }
    impl::Input* input(const char* type, const char* path) {
        return definitionInput(scene, type, path);
    }
    impl::AttrInfo* info(const char* type, const char* path) {
        return inputInfo(scene, type, path);
    }
};

// The names of a node's inputs and of its outputs, in list order.
inline std::vector<std::string> inputNames(impl::Node* node) {
    std::vector<std::string> names;
    for (uint64 i = 0; i < node->inputCount(); ++i)
        names.emplace_back(node->inputByIndex(i)->name().buf());
    return names;
}

inline std::vector<std::string> outputNames(impl::Node* node) {
    std::vector<std::string> names;
    for (uint64 i = 0; i < node->outputCount(); ++i)
        names.emplace_back(node->outputByIndex(i)->name().buf());
    return names;
}

}  // namespace qm::vessa_sdk::testing
