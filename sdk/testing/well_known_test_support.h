// A real scene with the definitions of the well-known node chain (testdata/vnf/well_known.vnf),
// for the tests of the well-known lookups, the settings and the queries through the state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/values/value.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/testing/vnf_test_support.h"

namespace qm::vessa_sdk::testing {

struct WellKnownFixture : SceneFixture {
    void SetUp() override {
        const std::string text = vnfFixtureText("well_known.vnf");
        ASSERT_FALSE(text.empty());
        bool parsed = false;
        const std::string log = qm::testing::consoleOutputOf(
            [&] { parsed = impl::parseVnf(&scene, String(text.c_str()), nullptr); });
        ASSERT_TRUE(parsed) << log;
    }

    // The top-level input, or null; never creates one.
    static impl::Input* in(interfaces::INode* node, const char* name) {
        auto* owner = static_cast<impl::Node*>(node);
        return owner && owner->hasInput(name, AttrType_Null) ? owner->inputByName(name) : nullptr;
    }
    // Stores `target` unchecked, as a scene file is read: also a node of a type the input does
    // not accept, and references that form loops.
    static void refer(interfaces::IInput* input, interfaces::INode* target) {
        impl::Value value(AttrType_Node);
        value.setNode(target);
        ASSERT_TRUE(static_cast<impl::Input*>(input)->assignValue(value));
    }
    static void refer(interfaces::INode* node, const char* name, interfaces::INode* target) {
        refer(in(node, name), target);
    }
    // Appends `target` to a node array.
    static void append(interfaces::INode* node, const char* name, interfaces::INode* target) {
        refer(in(node, name)->appendElement(), target);
    }

    // The settings node of a complete chain, made through the scene itself.
    interfaces::INode* settingsNode() { return scene.settings(true); }
};

}  // namespace qm::vessa_sdk::testing
