#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <utility>

#include "corelib/scoped_registration.h"

namespace qm {

// A process-wide row of `Count` values of type T (makers, updaters), each set for a while by a
// registration and read under the row's lock. `Tag` tells apart rows that hold the same type.
template <typename Tag, typename T, std::size_t Count = 1>
class RegistrySlots {
public:
    // The one row of its kind. An object, not a heap block left alive: the library can be
    // unloaded, and a block its start registers in would outlive it as a leak. The start's
    // registrations reach the row first, so it ends after them.
    static RegistrySlots& instance() {
        static RegistrySlots row;
        return row;
    }

    // The value in `slot` now.
    T get(std::size_t slot = 0) {
        const std::lock_guard lock(m_mutex);
        return m_values[slot];
    }

    // Puts `value` into `slot` for the life of the registration, then restores the earlier one.
    ScopedRegistration<T> registration(std::size_t slot, T value) {
        return ScopedRegistration<T>(m_mutex, m_values[slot], std::move(value));
    }

private:
    RegistrySlots() = default;

    std::mutex m_mutex;
    std::array<T, Count> m_values{};
};

}  // namespace qm
