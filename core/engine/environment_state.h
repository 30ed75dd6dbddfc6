#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "core/shapes/disk_surface.h"
#include "core/world/emitter.h"
#include "core/world/environment.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Instance;

// What serves one environment slot: the environments it may use, and its sun.
struct EnvironmentSet {
    // Drives the sun emitter: by the scene's sun node when there is one, else by the sky's own
    // node when `environment` is this set's sky, else switched off. `sunSky` pairs the sun with
    // the environment it belongs to.
    void updateSun(const vessa_sdk::Node& sunNode, Environment* environment);
    // The node updateSun would drive the sun by; null for no sun.
    vessa_sdk::Node sunDriver(const vessa_sdk::Node& sunNode, Environment* environment) const;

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
    static constexpr uint64 kIblBuffers = 8192;

    vessa_sdk::Node environmentNode;
    std::array<Environment*, kSlots> environments{};
    // Handed to every image dome's update.
    std::vector<std::vector<uint8>> iblBuffers = std::vector<std::vector<uint8>>(kIblBuffers);
    std::mutex mutex;
    std::array<EnvironmentSet, kSlots> environmentSets;
    // The visible directional lights other than the suns, in instance order: the disks a ray
    // that leaves the world may meet. Filed with the light tables.
    std::vector<DistantDisk> distantDisks;
};

// The environment that serves one slot of an image dome, and the image overriding its own.
struct EnvironmentChoice {
    vessa_sdk::Node environment;
    vessa_sdk::Node override;
};

// Follows the image dome's overrides for the slot ("background", "illumination", "reflection"
// or "refraction") through every image dome that hands the slot on; a chain that comes back to
// a dome already passed stops there with a warning.
EnvironmentChoice resolveEnvironmentOverride(const vessa_sdk::Node& environment,
                                             const char* slotName);

}  // namespace qm::vessa
