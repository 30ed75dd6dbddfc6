#include "core/solvers/korvel/path_slot.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/solvers/korvel/refused_tables.h"

namespace qm::vessa::korvel::cpu {

namespace {
constexpr size_t kBlockBytes = (sizeof(PathSlot) * PathSlotBlock::kSlots + 31) / 32 * 32;
}  // namespace

bool PathSlotBlock::create() {
    release();
    void* block =
        impl::tableRefused(impl::Table::PathSlots) ? nullptr : std::aligned_alloc(32, kBlockBytes);
    if (!block) return false;
    std::memset(block, 0, kBlockBytes);
    m_slots = static_cast<PathSlot*>(block);
    for (uint32 i = 0; i < kSlots; ++i) new (m_slots + i) PathSlot;
    return true;
}

void PathSlotBlock::release() {
    if (!m_slots) return;
    for (uint32 i = 0; i < kSlots; ++i) m_slots[i].~PathSlot();
    std::free(m_slots);
    m_slots = nullptr;
}

}  // namespace qm::vessa::korvel::cpu
