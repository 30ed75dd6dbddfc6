// A scene with the text-file test definitions, and typed reads of its inputs by path.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/testing/vnf_test_support.h"
#include "sdk/files/vsa_reader.h"

namespace qm::vessa_sdk::testing {

// Loads node definitions into a real scene, replays scene text into it and reads the resulting
// input values back by path. SetUp() must succeed first, because the texts use the types it
// defines. The typed readers all go through read(), which finds the input and calls the given
// member reader on it.
struct VsaFixture : SceneFixture {
    void SetUp() override {
        ASSERT_TRUE(impl::parseVnf(&scene, vnfFixtureText("scene_text.vnf").c_str(), nullptr));
    }

    // Parses `text` into the scene; `log` receives what the read logged.
    bool parse(const std::string& text, std::string& log) {
        bool ok = false;
        log = qm::testing::consoleOutputOf([&] { ok = impl::parseVsa(&scene, text.c_str()); });
        return ok;
    }
    bool parse(const std::string& text) {
        std::string log;
        return parse(text, log);
    }

    impl::Input* input(const char* path) {
        return static_cast<impl::Input*>(scene.parseInputPath(path));
    }
    template <class T>
    T read(const char* path, bool (impl::Input::*as)(T&, bool, EvalCtx*) const) {
        // Value-initialised, so a missing input yields zero, null or an empty string.
        T value{};
        impl::Input* found = input(path);
        // A non-fatal check, because the fatal gtest assertions cannot be used in a function that
        // returns a value.
        EXPECT_NE(found, nullptr) << path;
        if (found) (found->*as)(value, false, nullptr);
        return value;
    }
    double real(const char* path) { return read(path, &impl::Input::asReal); }
    std::string text(const char* path) { return read(path, &impl::Input::asString).buf(); }
    std::string nodeName(const char* path) {
        interfaces::INode* node = read(path, &impl::Input::asNode);
        // A null node reference reads as an empty name.
        return node ? node->name().buf() : "";
    }
};

}  // namespace qm::vessa_sdk::testing
