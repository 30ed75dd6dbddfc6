#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "core/lights/emitter.h"
#include "core/lights/environment.h"
#include "core/shapes/disk_surface.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Instance;

// What serves one environment slot: the environments it may use, and its sun.
struct EnvironmentSet {
    // Made by their registered makers; null while their class is not available.
    std::unique_ptr<Environment> colorDome, ibl, sky;
    DiskSurface sunDisk;
    std::unique_ptr<Emitter> sun;  // the sun's directional emitter; null while unavailable
    Environment* sunSky = nullptr;
    Instance* sunInstance = nullptr;
    Instance* iblInstance = nullptr;
};

// The four environment slots of the engine scene: background, illumination, reflection and
// refraction, in that order.
struct EnvironmentState {
    static constexpr int kSlots = 4;

    vessa_sdk::Node environmentNode;
    std::array<Environment*, kSlots> environments{};
    std::vector<std::vector<uint8>> iblBuffers;
    std::mutex mutex;
    std::array<EnvironmentSet, kSlots> environmentSets;
};

}  // namespace qm::vessa
