/*
 * Sleeps in short intervals until the partition stops building or the flag is raised; the build is
 * asked about first, so a finished one wins over an abort.
 */
#include "core/solvers/korvel/partition_wait.h"

#include <thread>

#include "core/engine/space_partition.h"

namespace qm::vessa::korvel::cpu {

bool waitForPartition(const SpacePartition& partition, const std::atomic<bool>* abort,
                      std::chrono::microseconds interval) {
    while (partition.isBuilding()) {
        if (abort && abort->load(std::memory_order_acquire)) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace qm::vessa::korvel::cpu
