#pragma once

#include "core/geometry/sensor.h"
#include "core/image/camera_response.h"
#include "core/image/tonemapping.h"
#include "core/image/vision_tone.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// One instance of each tone mapper, as a camera's sensor owns them.
struct TonemapperSet {
    Reinhard reinhard;
    FalseColor falseColor;
    Aces2 aces;
    FilmicHable filmicHable;
    VisionTone visionTone;
    CameraResponseFunctions cameraResponse;
};

// A new set in the form the sensor holds it.
OwnedTonemapperSet makeTonemapperSet();

// Chooses the sensor's active tone mapper from the "tonemapping" node of `sensorNode` and
// configures it, making the sensor's set first if it has none. Without a node the pass-through
// (Reinhard with exposureBias 1 and burn 1) is active. A node is read again only when it reports
// a change, or when it is not the node the active operator came from; otherwise the active
// operator stays as it is. Values that are not finite, or outside what an operator can map,
// are taken as the definitions' defaults and ranges.
void readTonemapping(Sensor& sensor, vessa_sdk::Node sensorNode);

}  // namespace qm::vessa
