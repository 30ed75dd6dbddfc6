/*
 * Keeps a locked list of observer pointers and calls each of them with a given function. A
 * notification takes the recursive lock, copies the list, records itself on a per-thread stack and
 * then walks the copy, so a callback may change the list without disturbing the walk.
 * notifyingHere searches that stack and needs no lock, because the stack belongs to the calling
 * thread.
 */
#include "core/engine/observer_system.h"

#include <algorithm>

namespace qm::vessa {

namespace {

// The lists whose notifications this thread is inside, innermost last.
thread_local std::vector<const ObserverSystem*> t_notifying;

// Popping in the destructor keeps the stack right when an observer throws.
struct NotificationScope {
    explicit NotificationScope(const ObserverSystem* list) { t_notifying.push_back(list); }
    ~NotificationScope() { t_notifying.pop_back(); }
    NotificationScope(const NotificationScope&) = delete;
    NotificationScope& operator=(const NotificationScope&) = delete;
};

}  // namespace

bool ObserverSystem::notifyingHere() const {
    return std::find(t_notifying.begin(), t_notifying.end(), this) != t_notifying.end();
}

void ObserverSystem::subscribe(VessaObserver* observer) {
    const std::lock_guard lock(m_mutex);
    if (!observer || std::find(m_items.begin(), m_items.end(), observer) != m_items.end()) return;
    // Asking for the growth explicitly gives the steps 2, 4, 8 instead of the library's own
    // policy.
    if (m_items.size() == m_items.capacity())
        m_items.reserve(m_items.capacity() == 0 ? 2 : 2 * m_items.capacity());
    m_items.push_back(observer);
}

void ObserverSystem::unsubscribe(VessaObserver* observer) {
    const std::lock_guard lock(m_mutex);
    std::erase(m_items, observer);
}

void ObserverSystem::notify(Call call) {
    const std::lock_guard lock(m_mutex);
    // A callback may change the list; this notification goes on with the observers it began with.
    const std::vector<VessaObserver*> observers = m_items;
    const NotificationScope scope(this);
    for (VessaObserver* observer : observers) call(observer);
}

void ObserverSystem::notifyError(String pass, String message) {
    notify([&pass, &message](VessaObserver* observer) { observer->onError(pass, message); });
}

void ObserverSystem::clear() {
    const std::lock_guard lock(m_mutex);
    // The vector's own clear would keep the storage; swapping with an empty one releases it.
    std::vector<VessaObserver*>().swap(m_items);
}

uint64 ObserverSystem::count() const {
    const std::lock_guard lock(m_mutex);
    return m_items.size();
}

uint64 ObserverSystem::capacity() const {
    const std::lock_guard lock(m_mutex);
    return m_items.capacity();
}

}  // namespace qm::vessa
