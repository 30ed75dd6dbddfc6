#include "core/gpu/vulkan_context.h"

namespace qm::vessa::gpu {

// This build has no GPU layer: the context never starts, and every pass runs on the processors.
bool VulkanContext::start() {
    return false;
}

}  // namespace qm::vessa::gpu
