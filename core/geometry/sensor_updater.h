#pragma once

#include <functional>

#include "corelib/scoped_registration.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

struct Sensor;

// How a camera's sensor reads its film, region, resolution, exposure and tone mapping from the
// scene. The image pipeline owns these values and registers the updater.
struct SensorUpdater {
    // Fills the sensor from the camera node and the nodes below it; false when it cannot render.
    std::function<bool(Sensor& sensor, vessa_sdk::Node cameraNode, bool interactive, bool parallel)>
        update;
    // Reads the active tone mapper and its parameters from the sensor node.
    std::function<void(Sensor& sensor, vessa_sdk::Node sensorNode)> readTonemapping;
};

// Registers the updater for the life of the object, then restores the earlier one.
class ScopedSensorUpdater {
public:
    explicit ScopedSensorUpdater(SensorUpdater updater);

private:
    ScopedRegistration<SensorUpdater> m_registration;
};

// The registered updater; one without functions when none is registered.
SensorUpdater sensorUpdater();

}  // namespace qm::vessa
