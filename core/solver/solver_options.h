#pragma once

#include <vector>

#include "core/solver/solver_settings.h"
#include "corelib/types.h"

namespace qm::vessa {

// The settings handed to a solver, in the order they are applied. The storage grows by the
// engine's byte-based rule (grownCapacityBytes), not by the standard library's.
class SolverOptions {
public:
    void append(SolverOption option);
    uint64 count() const { return m_items.size(); }
    // In records.
    uint64 capacity() const { return m_items.capacity(); }
    const SolverOption& operator[](uint64 index) const { return m_items[index]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // The new capacity in bytes of a full array of `oldBytes` that needs `neededBytes`.
    static uint64 grownCapacityBytes(uint64 oldBytes, uint64 neededBytes);

private:
    std::vector<SolverOption> m_items;
};

}  // namespace qm::vessa
