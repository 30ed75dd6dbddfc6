// One node of its own recording scene, for the tests of nodes, inputs and outputs: as a helper
// a test makes on the stack, or as the fixture of a whole test.
#pragma once

#include <gtest/gtest.h>

#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {

// The node is released when the holder goes, before its scene.
struct SceneNode {
    RecordingScene scene;
    impl::Node* node;

    explicit SceneNode(const char* type = "T", const char* name = "n")
        : node(new impl::Node(&scene, type, name)) {}
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
    ~SceneNode() { node->decRef(); }

    impl::Node* operator->() const { return node; }
    // A new top-level input of the node.
    impl::Input* make(const char* name, AttrType type) const {
        return static_cast<impl::Input*>(node->createInput(name, type));
    }
};

// A node of type "T", named "n" unless a fixture derived from it names it otherwise.
struct NodeFixture : ::testing::Test, SceneNode {
    explicit NodeFixture(const char* name = "n") : SceneNode("T", name) {}
};

}  // namespace qm::vessa_sdk::testing
