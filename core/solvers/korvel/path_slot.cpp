#include "core/solvers/korvel/path_slot.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qm::vessa::korvel::cpu {

namespace {
std::atomic<bool> slotBlocksRefused{false};
constexpr size_t kBlockBytes = (sizeof(PathSlot) * PathSlotBlock::kSlots + 31) / 32 * 32;
}  // namespace

void impl::setSlotBlocksRefused(bool refused) {
    slotBlocksRefused.store(refused);
}

bool PathSlotBlock::create() {
    release();
    void* block = slotBlocksRefused.load() ? nullptr : std::aligned_alloc(32, kBlockBytes);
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
