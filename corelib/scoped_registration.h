#pragma once

#include <mutex>
#include <utility>

namespace qm {

// Puts a value into a process-wide slot for the life of the object and puts the earlier value
// back when it ends, both under the registry's mutex. Registrations nest: each one restores
// exactly what it replaced. `onChange`, when given, runs under the same lock after each swap, for
// registries that keep state derived from the slot (it must not take the mutex itself).
template <typename T>
class ScopedRegistration {
public:
    ScopedRegistration(std::mutex& mutex, T& slot, T value, void (*onChange)() = nullptr)
        : m_mutex(mutex), m_slot(slot), m_value(std::move(value)), m_onChange(onChange) {
        swapWithSlot();
    }
    // The registered value leaves with the object, after the lock is released.
    ~ScopedRegistration() { swapWithSlot(); }
    ScopedRegistration(const ScopedRegistration&) = delete;
    ScopedRegistration& operator=(const ScopedRegistration&) = delete;

private:
    void swapWithSlot() {
        const std::lock_guard lock(m_mutex);
        using std::swap;
        swap(m_slot, m_value);
        if (m_onChange) m_onChange();
    }

    std::mutex& m_mutex;
    T& m_slot;
    T m_value;  // the earlier value while registered
    void (*m_onChange)();
};

}  // namespace qm
