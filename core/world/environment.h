#pragma once

#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Instance;
class Scene;

// The base of what lights and backs the world in one environment slot: a colour dome, a sky or
// an image dome. Each class is made by the maker its own subsystem registers.
class Environment {
public:
    virtual ~Environment() = default;

    // Binds the sun instance's surface, emitter and transform to the environment; null unbinds.
    virtual void setSun(Instance* sun) = 0;
    // Readies the environment for a render of the engine scene.
    virtual void prepare(Scene& scene) = 0;

    // The node the environment was read from; Live Lights groups name it.
    vessa_sdk::Node node;
    // The Live Lights group, -1 for none.
    int32 liveLightGroup = -1;
};

}  // namespace qm::vessa
