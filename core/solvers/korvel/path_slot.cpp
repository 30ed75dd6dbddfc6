/*
 * Manages the block of 512 path records by hand: aligned raw memory, construction in place, and
 * explicit destruction before the memory is returned.
 */
#include "core/solvers/korvel/path_slot.h"

#include <cstring>
#include <new>

#include "core/solvers/korvel/refused_tables.h"

namespace qm::vessa::korvel::cpu {

namespace {
constexpr std::align_val_t kAlignment{32};
constexpr size_t kBlockBytes = sizeof(PathRecord) * PathSlotBlock::kSlots;
}  // namespace

bool PathSlotBlock::create() {
    // The old block goes before the new one is requested, so a refusal leaves no records, not the
    // previous ones.
    release();
    void* block = impl::tableRefused(impl::Table::PathSlots)
                      ? nullptr
                      : ::operator new(kBlockBytes, kAlignment, std::nothrow);
    if (!block) return false;
    std::memset(block, 0, kBlockBytes);
    m_slots = static_cast<PathRecord*>(block);
    // Value-initialised: what has no initialiser of its own, the ray records among it, is zero.
    for (uint32 i = 0; i < kSlots; ++i) new (m_slots + i) PathRecord();
    return true;
}

void PathSlotBlock::release() {
    if (!m_slots) return;
    for (uint32 i = 0; i < kSlots; ++i) m_slots[i].~PathRecord();
    ::operator delete(m_slots, kAlignment);
    // A later release, such as the destructor's, then returns at once.
    m_slots = nullptr;
}

}  // namespace qm::vessa::korvel::cpu
