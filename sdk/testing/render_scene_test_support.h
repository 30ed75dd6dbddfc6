// A scene with the built-in node definitions and the chain a render reads (settings, camera,
// beauty pass), reached through the public handles, for the tests of hashing, copies, output and
// input paths, resources and resume checks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "corelib/testing/file_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::testing {

struct RenderSceneFixture : ::testing::Test {
    Scene scene;
    Node settings;
    Node camera;
    Node beauty;

    void SetUp() override {
        bool loaded = false;
        const std::string log =
            qm::testing::consoleOutputOf([&] { loaded = scene.loadDefs(String()); });
        ASSERT_TRUE(loaded) << log;
        settings = scene.settings(true);
        ASSERT_TRUE(settings);
        camera = scene.createNode("camera", "Cam1");
        beauty = scene.createNode("beautyPass");
        settings.input("camera") = camera;
        settings.input("beautyPass") = beauty;
    }

    // A new pass of the type appended to the settings' extra passes.
    Node addExtraPass(const char* type) {
        Node pass = scene.createNode(type);
        settings.input("extraPasses").appendElement() = pass;
        return pass;
    }

    // Runs `action` and answers what it logged.
    template <class Action>
    static std::string logOf(Action&& action) {
        return qm::testing::consoleOutputOf(std::forward<Action>(action));
    }
};

}  // namespace qm::vessa_sdk::testing
