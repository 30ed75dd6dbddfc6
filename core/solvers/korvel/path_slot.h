#pragma once

#include "core/camera/path_eval_ctx.h"
#include "core/sampling/korvel_random_manager.h"
#include "core/solvers/korvel/medium_stack.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// One interface a path went through; the path stages' data follow the two words.
struct InterfaceRecord {
    static constexpr int32 kFree = -1;
    int32 id = kFree;
    uint32 flags = 0;
};

// One of a render thread's paths in flight: its random numbers, its evaluation context, the
// media it is inside and the interfaces it went through. Everything else a path stage keeps here
// starts at zero.
struct PathSlot {
    static constexpr uint32 kInterfaces = 8;

    KorvelRandomManager<256> random;
    PathEvalCtx evalCtx;
    uint16 reserved = 0;
    MediumStack media{};
    LightMediumStack lightMedia{};
    MediumHit mediumHit;  // the current hit as the medium stacks see it
    uint32 currentInterface = 0;
    InterfaceRecord interfaces[kInterfaces];
    uint32 tail = 0;
};

// A render thread's 512 path slots in one zeroed block aligned to 32 bytes, built and released
// with the thread's pool.
class PathSlotBlock {
public:
    static constexpr uint32 kSlots = 512;

    PathSlotBlock() = default;
    PathSlotBlock(const PathSlotBlock&) = delete;
    PathSlotBlock& operator=(const PathSlotBlock&) = delete;
    ~PathSlotBlock() { release(); }

    // Releases any block, then builds a new one; false, with no block, when it cannot be had.
    bool create();
    void release();

    PathSlot* slots() const { return m_slots; }
    bool empty() const { return m_slots == nullptr; }

private:
    PathSlot* m_slots = nullptr;
};

}  // namespace qm::vessa::korvel::cpu
