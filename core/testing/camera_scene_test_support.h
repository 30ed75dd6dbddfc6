// A scene made through the public SDK whose active camera the sensor and the lens cameras read:
// a camera under an xform of the world, with a lens, a sensor and, on request, a region.
#pragma once

#include <gtest/gtest.h>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa::testing {

struct CameraScene : ::testing::Test {
    // The type of the camera's lens "Lens1", set before SetUp runs.
    const char* lensType = "thinLens";
    vessa_sdk::Scene sdk;
    vessa_sdk::Node settings, world, holder, camera, lens, sensor;

    void SetUp() override {
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        settings = sdk.settings(true);
        world = sdk.world(true);
        holder = sdk.createNode("xform", "CamXform");
        ASSERT_TRUE(holder.parentTo(world));
        camera = sdk.createNode("camera", "Cam1");
        ASSERT_TRUE(camera.parentTo(holder));
        lens = sdk.createNode(lensType, "Lens1");
        camera.input("lens") = lens;
        sensor = sdk.createNode("sensor", "Sensor1");
        camera.input("sensor") = sensor;
        settings.input("camera") = camera;
    }
    // A region node of `size` pixels at `offset`, connected to the camera.
    vessa_sdk::Node region(math::Vec2d size, math::Vec2d offset, bool blowUp = false,
                           bool restricted = false) {
        const vessa_sdk::Node node = sdk.createNode("region");
        node.input("size") = size;
        node.input("offset") = offset;
        node.input("blowUp") = blowUp;
        node.input("blowUpRestricted") = restricted;
        camera.input("region") = node;
        return node;
    }
    vessa_sdk::Path path() { return sdk.cameraPath(); }
};

}  // namespace qm::vessa::testing
