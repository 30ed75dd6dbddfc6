#include "core/engine/observer_system.h"

#include <algorithm>

namespace qm::vessa {

namespace {

thread_local int notificationDepth = 0;

struct NotificationScope {
    NotificationScope() { ++notificationDepth; }
    ~NotificationScope() { --notificationDepth; }
    NotificationScope(const NotificationScope&) = delete;
    NotificationScope& operator=(const NotificationScope&) = delete;
};

}  // namespace

bool ObserverSystem::notifying() {
    return notificationDepth > 0;
}

void ObserverSystem::subscribe(VessaObserver* observer) {
    const std::lock_guard lock(m_mutex);
    if (!observer || std::find(m_items.begin(), m_items.end(), observer) != m_items.end()) return;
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
    const NotificationScope scope;
    for (VessaObserver* observer : observers) call(observer);
}

void ObserverSystem::notifyError(String pass, String message) {
    notify([&pass, &message](VessaObserver* observer) { observer->onError(pass, message); });
}

void ObserverSystem::clear() {
    const std::lock_guard lock(m_mutex);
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
