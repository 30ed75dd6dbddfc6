#pragma once

#include <atomic>
#include <chrono>

namespace qm::vessa {
class SpacePartition;
}

namespace qm::vessa::korvel::cpu {

// Holds a render back while the space partition still builds: the engine core may start a
// render whose camera and geometry changed without waiting for the build, and no ray may meet a
// half-built world. Polls every `interval` rather than awaiting, since the partition's own wait
// for idleness cancels the build. Returns whether the build has ended; false when `abort`
// (may be null) was raised first.
bool waitForPartition(const SpacePartition& partition, const std::atomic<bool>* abort,
                      std::chrono::microseconds interval = std::chrono::microseconds(200));

}  // namespace qm::vessa::korvel::cpu
