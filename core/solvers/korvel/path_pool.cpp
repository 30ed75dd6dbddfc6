/*
 * Hands out path slot numbers through queue 0: a fresh counter supplies them until all 512 are
 * used, after which only slots pushed back refill it.
 */
#include "core/solvers/korvel/path_pool.h"

#include <cstring>

namespace qm::vessa::korvel::cpu {

namespace {
constexpr uint64 kResetInitialState = 2987345293u;
}  // namespace

bool PathPool::create() {
    clearQueues();
    std::memset(m_storage, 0, sizeof(m_storage));
    return m_records.create();
}

void PathPool::topUpFreeSlots() {
    StageQueue free = queue(0);
    while (free.size() < kWarp && m_fresh < kSlots) free.push(uint16(m_fresh++));
}

void PathPool::clearQueues() {
    for (uint32 k = 0; k < kQueues; ++k) m_heads[k] = m_counts[k] = 0;
    m_fresh = 0;
}

void PathPool::restartFreeSlots() {
    // Restarting at 0 hands out every number again, so a slot still waiting in another queue would
    // then serve two paths.
    m_heads[0] = m_counts[0] = 0;
    m_fresh = 0;
}

void korvelResetPathSlots(PathRecord* records, const HaltonTables* tables) {
    for (uint32 k = 0; k < PathSlotBlock::kSlots; ++k) {
        PathRecord& record = records[k];
        // A newly created record has an empty medium stack until this call.
        record.media.startOutside();
        record.random.rng = PcgRng(k, kResetInitialState);
        record.random.tables = tables;
    }
}

}  // namespace qm::vessa::korvel::cpu
