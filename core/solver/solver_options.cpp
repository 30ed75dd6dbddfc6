/*
 * Keeps solver settings in a list whose storage grows by a rule counted in bytes; append applies
 * that rule only when the list is full, and reserves before it adds.
 */
#include "core/solver/solver_options.h"

#include <bit>

namespace qm::vessa {

uint64 SolverOptions::grownCapacityBytes(uint64 oldBytes, uint64 neededBytes) {
    constexpr uint64 kLargeStep = 0x400000;
    constexpr uint64 kSmallestStep = 0x200000;
    if (neededBytes <= 16) return 16;
    const uint64 power = std::bit_ceil(neededBytes);
    // A need of 80 bytes gives 128, but 100 is past three quarters of 128 and gives 256.
    uint64 bytes = neededBytes < power / 4 * 3 ? power : 2 * power;
    // Large arrays grow in steps of whole 4 MiB blocks rather than doubling.
    if (bytes - oldBytes > kLargeStep) {
        bytes = oldBytes / kLargeStep * kLargeStep + kLargeStep;
        // From 7 MiB the next 4 MiB boundary is only 1 MiB away, so the result is 10 MiB rather
        // than 8.
        if (bytes - oldBytes < kSmallestStep) bytes += kSmallestStep;
    }
    return bytes;
}

void SolverOptions::append(SolverOption option) {
    if (m_items.size() == m_items.capacity()) {
        constexpr uint64 kRecord = sizeof(SolverOption);
        const uint64 bytes =
            grownCapacityBytes(m_items.capacity() * kRecord, (m_items.size() + 1) * kRecord);
        // Rounded up to whole records, so the reserve is never smaller than the bytes asked for.
        m_items.reserve((bytes + kRecord - 1) / kRecord);
    }
    m_items.push_back(std::move(option));
}

}  // namespace qm::vessa
