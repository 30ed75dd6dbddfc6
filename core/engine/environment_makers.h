#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/world/emitter.h"
#include "core/world/environment.h"
#include "corelib/scoped_registration.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Intersector;

// The environment classes an environment slot can be served by. Each class is made and
// refreshed through the maker its own subsystem registers.
enum class EnvironmentClass : uint8 {
    ColorDome,
    HosekSky,
    Ibl,
};

// What an environment is re-read from.
struct EnvironmentUpdate {
    vessa_sdk::Node node;      // null for a colour dome: the default dome
    vessa_sdk::Node override;  // image domes: the slot's own image, or null
    std::vector<std::vector<uint8>>* buffers = nullptr;  // image domes: the shared byte buffers
    int slot = 0;                                        // image domes: the slot served
};

struct EnvironmentMaker {
    // A new environment with an empty node.
    std::function<std::unique_ptr<Environment>()> make;
    // Re-reads the environment from the node (and for image domes rebuilds the image); false,
    // having logged why, when the environment cannot be set up.
    std::function<bool(Environment& environment, const EnvironmentUpdate& update)> update;
    // Image domes only: the importance-map surface placed as the dome's image instance, and the
    // image's emitter; null while the dome holds no image data.
    std::function<Intersector*(Environment& environment)> imageSurface;
    std::function<Emitter*(Environment& environment)> imageEmitter;
};

// Registers the maker of a class for the life of the object, then restores the earlier one.
class ScopedEnvironmentMaker {
public:
    ScopedEnvironmentMaker(EnvironmentClass environmentClass, EnvironmentMaker maker);

private:
    ScopedRegistration<EnvironmentMaker> m_registration;
};

// The class's maker; one without functions when none is registered.
EnvironmentMaker environmentMaker(EnvironmentClass environmentClass);

// A new environment of the class; null when the class is not available in this build.
std::unique_ptr<Environment> makeEnvironment(EnvironmentClass environmentClass);

// The default colour dome, read from no node; null when colour domes are not available.
std::unique_ptr<Environment> makeDefaultDome();

}  // namespace qm::vessa
