// A scene whose active camera has a thin lens and a sensor, for the benchmarks that read the
// camera's settings.
#pragma once

#include "sdk/api/vessa.h"

namespace bench_support {

struct CameraScene {
    qm::vessa_sdk::Scene sdk;
    qm::vessa_sdk::Node camera, lens, sensor;

    CameraScene() {
        sdk.loadDefs("load-core-nodes-only");
        camera = sdk.createNode("camera", "Cam1");
        camera.parentTo(sdk.world(true));
        sdk.settings(true).input("camera") = camera;
        lens = sdk.createNode("thinLens", "Lens1");
        sensor = sdk.createNode("sensor", "Sensor1");
        camera.input("lens") = lens;
        camera.input("sensor") = sensor;
    }
};

}  // namespace bench_support
