// An interactive render over a scene with the node types that change tracking knows by name but
// the built-in definitions lack yet, defined here with their bases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/engine_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "sdk/api/engine.h"

namespace qm::vessa_sdk::testing {

inline const char* const kInteractiveTestTypes = R"({
    "generator": {"abstract": true, "bases": ["geometry"]},
    "scatter": {
        "bases": ["generator"],
        "inputs": {
            "children": {"type": "node[]"},
            "surfaces": {"type": "node[]"},
            "count": {"type": "uint", "value": 10}
        }
    },
    "testModifier": {"bases": ["modifier"], "inputs": {"amount": {"type": "real"}}},
    "subdivision": {"inputs": {"level": {"type": "int"}}},
    "postEffect": {"inputs": {"strength": {"type": "real"}}},
    "testLensFilter": {"bases": ["lensFilter"], "inputs": {"strength": {"type": "real"}}},
    "liveLights": {
        "inputs": {
            "multiplier": {"type": "real", "value": 1},
            "groups": {"type": "object[]", "inputs": {"elements": {"type": "node[]"}}}
        }
    },
    "bloomSensor": {
        "bases": ["sensor"],
        "inputs": {"bloom": {"type": "object", "inputs": {"strength": {"type": "real"}}}}
    },
    "filterLens": {
        "bases": ["thinLens"],
        "inputs": {
            "diffraction": {"type": "real"},
            "filters": {"type": "node[]"}
        }
    }
})";

// Inputs that the scene's settings and xforms do not define yet, made on the nodes.
inline void addTrackedInputs(Node settings) {
    settings.createInput("liveLights", AttrType_Node);
    for (const char* name : {"subdivLevel", "maxSubdivLevel", "iprSubdivLevel", "displacement"})
        settings.createInput(name, AttrType_Int);
}

// An engine over the fixture's scene (with the types above), whose solvers render until stopped
// and whose render world records each update.
struct InteractiveFixture : vessa::testing::VessaFixture {
    Engine engine;

    void SetUp() override {
        VessaFixture::SetUp();
        ASSERT_TRUE(scene.parseDefs(kInteractiveTestTypes));
        addTrackedInputs(settings);
        behaviours[beauty.name().buf()] = vessa::testing::Behaviour::WaitsForStop;
        engine = Engine();
    }
    void TearDown() override {
        engine = Engine();
        VessaFixture::TearDown();
    }
    impl::Engine& body() { return implOf(engine); }
    Scene copy() { return body().renderCopy(); }
    // Loads the scene and starts an interactive render.
    void startInteractive() {
        engine.enableInteractiveMode();
        ASSERT_TRUE(engine.loadScene(scene));
        ASSERT_TRUE(engine.start());
    }
    // Holds back merges and refreshes, so what the edits left can be read.
    void holdBack() { body().onBeginEventGroup(); }
    void release() { body().onEndEventGroup(); }
    uint64 updates() { return world->updatesSoFar().size(); }
    // Waits for the render world's update number `count` and answers it.
    vessa::testing::WorldDouble::Update waitForUpdate(uint64 count) {
        EXPECT_TRUE(waitFor([&] { return updates() >= count && !engine.stopped(); }));
        const auto all = world->updatesSoFar();
        return all.size() >= count ? all[count - 1] : vessa::testing::WorldDouble::Update();
    }
};

}  // namespace qm::vessa_sdk::testing
