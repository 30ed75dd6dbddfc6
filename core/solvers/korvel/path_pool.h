#pragma once

#include "core/sampling/halton_tables.h"
#include "core/solvers/korvel/path_slot.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// One stage queue: a ring of path-slot numbers over the pool's storage. A stage takes a batch
// from the front and commits it when the whole batch is done, so that slots pushed meanwhile
// (into this queue too) stay behind the batch for a later visit.
class StageQueue {
public:
    static constexpr uint32 kMask = PathSlotBlock::kSlots - 1;

    StageQueue(uint16* storage, uint32& head, uint32& count)
        : m_storage(storage), m_head(head), m_count(count) {}

    uint32 size() const { return m_count; }
    void push(uint16 slot) {
        m_storage[(m_head + m_count) & kMask] = slot;
        ++m_count;
    }
    // The i-th entry of the batch taken from the front.
    uint16 at(uint32 i) const { return m_storage[(m_head + i) & kMask]; }
    // Retires the first `n` entries; a queue the batch emptied starts again at 0.
    void commit(uint32 n) {
        const uint32 c = m_count;
        m_count = c - n;
        m_head = n == c ? 0 : (m_head + n) & kMask;
    }

private:
    uint16* m_storage;
    uint32& m_head;
    uint32& m_count;
};

// A render thread's paths in flight: its 512 path records, the ten stage queues that route
// their slot numbers, and the counter that hands out slots not used since the last reset. Only
// the owning thread touches it.
class PathPool {
public:
    static constexpr uint32 kSlots = PathSlotBlock::kSlots;
    static constexpr uint32 kQueues = 10;
    static constexpr uint32 kWarp = 16;

    // Releases the pool, then builds the records and empties the queues; false, with no
    // records, when the block cannot be had.
    bool create();

    bool empty() const { return m_records.empty(); }
    PathRecord* records() const { return m_records.slots(); }
    PathRecord& record(uint32 slot) const { return m_records.slots()[slot]; }
    StageQueue queue(uint32 k) { return StageQueue(m_storage[k], m_heads[k], m_counts[k]); }

    // Tops the free queue (queue 0) up to a warp from the fresh slots, while any are left.
    void topUpFreeSlots();
    // Empties every queue and hands slots out from 0 again.
    void clearQueues();
    // Empties the free queue and hands slots out from 0 again, the other queues untouched: for a
    // new round of work once every path has drained.
    void restartFreeSlots();
    uint32 freshSlots() const { return m_fresh; }

    // The per-hit shading states, one per slot and `shadingStride` bytes apart, are the
    // materials' to size: whoever sets the pool up for a render lends the block.
    ShadingState* shadingStates = nullptr;
    uint32 shadingStride = 0;

private:
    PathSlotBlock m_records;
    uint16 m_storage[kQueues][kSlots] = {};
    uint32 m_heads[kQueues] = {};
    uint32 m_fresh = 0;
    uint32 m_counts[kQueues] = {};
};

// Prepares every record for a new round of work: the stack holds the outside medium alone, and
// slot k's generator runs PCG32 stream k from state 2987345293 over `tables`, so each slot's
// plain random numbers depend on k only.
void korvelResetPathSlots(PathRecord* records, const HaltonTables* tables);

}  // namespace qm::vessa::korvel::cpu
