#pragma once

namespace qm::vessa::gpu {

// The GPU context a solver holds for its image passes; constructed empty with the solver and
// released with it.
class VulkanContext {
public:
    // Starts the context; whether it is ready.
    bool start();
};

}  // namespace qm::vessa::gpu
