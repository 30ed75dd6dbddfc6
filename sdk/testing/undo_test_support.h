// A scene behind its public handle, with one small node type whose nodes can be connected and can
// refer to each other, and a journal observer; for the tests of removal and undo.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/scene_test_support.h"

namespace qm::vessa_sdk::testing {

using qm::testing::texts;

struct UndoSceneFixture : ::testing::Test {
    Scene scene{impl_createScene()};
    std::vector<std::string> journal;
    JournalSceneObserver observer{journal};

    // Type "T": a Real input "in", a Node input "ref", an Int input "mode", a Node array "refs"
    // and a Real output "out".
    UndoSceneFixture() {
        Node type = scene.defineNode("T");
        type.createInput("in", AttrType_Real);
        type.createInput("ref", AttrType_Node);
        type.createInput("mode", AttrType_Int);
        type.createArray("refs", AttrType_Node);
        type.createOutput("out", AttrType_Real);
    }
    ~UndoSceneFixture() override { scene.unsubscribeAll(); }

    Node make(const char* name) { return scene.createNode("T", name); }
    // Subscribes the journal observer and empties the journal.
    void listen() {
        scene.subscribe(&observer);
        journal.clear();
    }
};

// The well-known chain a scene file would hold: global, its current state, the state's world
// and settings, and what the settings refer to (camera with lens and sensor, environment, beauty
// pass, default material).
struct WellKnownChain {
    Node global, state, world, settings, camera, lens, sensor, environment, beautyPass, material;

    explicit WellKnownChain(Scene& scene) {
        global = scene.createNode("global", "global");
        state = scene.createNode("state", "state");
        Input states = global.createArray("states", AttrType_Node);
        states.appendElement().setNode(state);
        global.createInput("currentState", AttrType_UInt).setUInt(0);
        world = link(scene, state, "world", "xform", "world");
        settings = link(scene, state, "settings", "settings");
        camera = link(scene, settings, "camera", "camera");
        lens = link(scene, camera, "lens", "lens");
        sensor = link(scene, camera, "sensor", "sensor");
        environment = link(scene, settings, "environment", "environment");
        beautyPass = link(scene, settings, "beautyPass", "beautyPass");
        material = link(scene, settings, "defaultMaterial", "material");
    }

    // A new node of the type, named after it unless a name is given, held by the owner's input
    // of the given name.
    static Node link(Scene& scene, Node owner, const char* input, const char* type,
                     const char* name = nullptr) {
        Node node = scene.createNode(type, name ? name : type);
        owner.createInput(input, AttrType_Node).setNode(node);
        return node;
    }
};

}  // namespace qm::vessa_sdk::testing
