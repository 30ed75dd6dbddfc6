// Waiting for the space partition's detached build: its own wait cancels the build first, which
// a test that wants the built scene must not do.
#pragma once

#include <chrono>
#include <thread>

#include "core/engine/space_partition.h"

namespace qm::vessa::testing {

// Polls until the running build ends, for at most 20 s; false when it is still running then.
inline bool waitForBuild(const SpacePartition& partition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (partition.isBuilding() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !partition.isBuilding();
}

}  // namespace qm::vessa::testing
