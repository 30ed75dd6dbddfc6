// What the path's medium stack and the shadow paths' one share: how an entry is taken, found and
// ranked, how the current medium is left, and how a surface that does not bound the current
// medium is recorded. Both stacks hold eight entries with an instance, a material and flags.
#pragma once

#include <algorithm>
#include <atomic>

#include "core/engine/path_instances.h"
#include "core/solvers/korvel/medium_stack.h"
#include "core/world/instance.h"
#include "core/world/material.h"

namespace qm::vessa::media {

// With kBooleanSubtract, the bit that makes a subtraction a cut.
inline constexpr uint32 kBooleanCutOnly = kBooleanCut & ~kBooleanSubtract;

// The material's priority; the outside's without one.
inline int32 priorityOf(const Material* material) {
    return material ? material->priority : MediumStack::kOutsidePriority;
}

bool isAutoBoolean(const Material* material);

// An instance flagged "remove", "subtract" or "cut".
inline bool isBoolean(uint32 instanceFlags) {
    return (instanceFlags & (kBooleanRemove | kBooleanSubtract)) != 0;
}

// The entry flags of the instance's boolean mode.
inline uint16 booleanFlagsOf(const Instance* instance) {
    const uint32 flags = instance ? instance->flags : 0;
    return uint16((flags & kBooleanRemove ? MediumRecord::kRemoveBoolean : 0) |
                  (flags & kBooleanSubtract ? MediumRecord::kSubtractBoolean : 0));
}

// A surface medium leaving into a volume keeps its own material at the boundary.
inline bool volumeBehindSurface(const Material* beyond, const Material* left) {
    return priorityOf(beyond) >= MediumStack::kVolumePriority &&
           priorityOf(left) < MediumStack::kVolumePriority;
}

inline void copyIndices(float (&to)[8], const float* from) {
    if (from) std::copy(from, from + 8, to);
}

template <class Stack>
uint8 allocateEntry(Stack& stack) {
    uint8 entry = MediumStack::kNone;
    if (stack.count < MediumStack::kEntries) {
        entry = uint8(stack.count++);
    } else {
        for (uint8 i = 0; i < MediumStack::kEntries; ++i) {
            if (!(stack.entries[i].flags & MediumRecord::kInUse)) {
                entry = i;
                break;
            }
        }
    }
    if (entry == MediumStack::kNone) {
        // The medium goes unrecorded; the solver's statistics report how often.
        if (stack.refusedEntries) stack.refusedEntries->fetch_add(1, std::memory_order_relaxed);
        return entry;
    }
    stack.entries[entry].flags |= MediumRecord::kInUse;
    return entry;
}

template <class Stack>
uint8 findEntry(const Stack& stack, const Instance* instance) {
    if (!instance) return MediumStack::kNone;
    const uint32 used = std::min(stack.count, MediumStack::kEntries);
    for (uint32 i = 0; i < used; ++i) {
        if ((stack.entries[i].flags & MediumRecord::kInUse) &&
            stack.entries[i].instance == instance)
            return uint8(i);
    }
    return MediumStack::kNone;
}

template <class Stack>
uint8 nextPreviousEntry(const Stack& stack) {
    uint8 best = 0;
    int32 bestPriority = MediumStack::kOutsidePriority;
    const uint32 used = std::min(stack.count, MediumStack::kEntries);
    for (uint32 i = 1; i < used; ++i) {
        if (i == stack.current || !(stack.entries[i].flags & MediumRecord::kInUse)) continue;
        const int32 priority = priorityOf(stack.entries[i].material);
        if (priority <= bestPriority) {
            best = uint8(i);
            bestPriority = priority;
        }
    }
    return best;
}

// Releases the current medium; the one beyond becomes current.
template <class Stack>
void leaveCurrent(Stack& stack) {
    stack.entries[stack.current].flags &= uint16(~MediumRecord::kInUse);
    stack.current = stack.previous;
    if (stack.current != 0) stack.previous = nextPreviousEntry(stack);
}

// A hit on a surface that ranks below the current medium: leaving a recorded medium releases
// it, entering one records it (through `set`, given the new entry) unless a boolean cutter the
// path is in hides it. True when the surface counts as real after all, which one of equal rank
// to the current medium does.
template <class Stack, class SetEntry>
bool recordIgnoredSurface(Stack& stack, const Instance* instance, const Material* material,
                          SetEntry set) {
    const uint8 found = findEntry(stack, instance);
    if (found != MediumStack::kNone) {
        stack.entries[found].flags &= uint16(~MediumRecord::kInUse);
        if (found == stack.previous) stack.previous = nextPreviousEntry(stack);
        return false;
    }
    const auto& c = stack.entries[stack.current];
    const auto& p = stack.entries[stack.previous];
    if ((c.flags & MediumRecord::kRemoveBoolean) ||
        ((c.flags & MediumRecord::kSubtractBoolean) && p.material &&
         !(p.flags & MediumRecord::kEntered)))
        return false;
    if (priorityOf(material) == priorityOf(c.material)) {
        stack.exitIndices = nullptr;
        return true;
    }
    const uint8 entry = allocateEntry(stack);
    if (entry == MediumStack::kNone) return false;
    set(entry);
    if (priorityOf(material) <= priorityOf(p.material)) stack.previous = entry;
    return false;
}

}  // namespace qm::vessa::media
