#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm::vessa {

// A flag that other threads wait for instead of polling it: every change wakes them, and `wake`
// makes them test their own condition again. Reading it is one atomic load.
class WaitableFlag {
public:
    explicit WaitableFlag(bool value = false) : m_value(value) {}
    WaitableFlag(const WaitableFlag&) = delete;
    WaitableFlag& operator=(const WaitableFlag&) = delete;

    WaitableFlag& operator=(bool value) {
        exchange(value);
        return *this;
    }
    operator bool() const { return m_value.load(); }
    bool load() const { return m_value.load(); }
    // The old value.
    bool exchange(bool value) {
        bool old = false;
        {
            // Changed under the lock the waiters test it under, so that none misses the change.
            const std::lock_guard lock(m_mutex);
            old = m_value.exchange(value);
        }
        m_changed.notify_all();
        return old;
    }
    // Wakes the waiters without a change, so that they look at their conditions again; whatever
    // a condition reads is changed before this call.
    void wake() {
        { const std::lock_guard lock(m_mutex); }
        m_changed.notify_all();
    }

    // Waits until the flag is `value` or `interrupted()` holds; true when the flag is `value`.
    template <class Interrupted>
    bool waitFor(bool value, Interrupted&& interrupted) const {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_value.load() == value || interrupted(); });
        return m_value.load() == value;
    }
    void waitFor(bool value) const {
        waitFor(value, [] { return false; });
    }
    // Waits at most `timeout`; true when the flag is `value`.
    bool waitFor(bool value, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_value.load() == value; });
    }

private:
    std::atomic<bool> m_value;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
};

}  // namespace qm::vessa
