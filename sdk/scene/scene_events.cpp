#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_observer.h"
#include "sdk/scene/scene.h"

// Observers, event groups and the reactions through which nodes report their changes.
namespace qm::vessa_sdk::impl {

// ---- Observers ----

bool Scene::subscribe(SceneObserver* observer) {
    std::lock_guard lock(m_observersLock);
    if (m_observers.contains(observer)) return false;
    m_observers.push_back(observer);
    m_observerCount.store(m_observers.size(), std::memory_order_release);
    return true;
}

bool Scene::unsubscribe(SceneObserver* observer) {
    std::lock_guard lock(m_observersLock);
    const bool erased = m_observers.erase(observer) > 0;
    m_observerCount.store(m_observers.size(), std::memory_order_release);
    return erased;
}

bool Scene::unsubscribeAll() {
    std::lock_guard lock(m_observersLock);
    const bool had = !m_observers.empty();
    m_observers.clear();
    m_observerCount.store(0, std::memory_order_release);
    return had;
}

// Works on a copy and re-checks membership, so a handler may subscribe or unsubscribe (the lock
// is recursive) and an observer removed by an earlier handler is not called; one subscribed
// meanwhile hears the next notification first.
template <class Handler>
void Scene::notifyObservers(Handler handler) {
    if (m_observerCount.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(m_observersLock);
    const ds::Vector<SceneObserver*> observers = m_observers;
    for (SceneObserver* observer : observers)
        if (m_observers.contains(observer)) handler(observer);
}

// ---- Event counts ----

bool Scene::decrementToZero(std::atomic<int64>& count) {
    int64 value = count.load();
    while (value > 0 && !count.compare_exchange_weak(value, value - 1)) {
    }
    return value == 1;
}

void Scene::disableEvents() {
    m_eventsDisabled.fetch_add(1);
}

// An unmatched call leaves the count at 0, so events never stop silently.
void Scene::enableEvents() {
    decrementToZero(m_eventsDisabled);
}

// Group notifications are never suppressed: a host sees the brackets of every operation.
void Scene::pushEventGroup() {
    if (m_eventGroupDepth.fetch_add(1) == 0)
        notifyObservers([](SceneObserver* observer) { observer->onBeginEventGroup(); });
}

// An unmatched call leaves the depth at 0, so the next push still announces its group. The
// nodes let go inside the group go once its handlers have run.
void Scene::popEventGroup() {
    if (!decrementToZero(m_eventGroupDepth)) return;
    notifyObservers([](SceneObserver* observer) { observer->onEndEventGroup(); });
    if (!inEventGroup()) dropLeavingNodes();
}

void Scene::beginGroups() {
    pushEventGroup();
    if (undoEnabled()) pushUndoGroup();
}

void Scene::endGroups(const String& done, const String& undone) {
    if (undoEnabled()) popUndoGroup(done, undone);
    popEventGroup();
}

// ---- Undo groups ----

// Observers hear the begin of the outermost group only when recording opened it. They are told
// after the undo lock is let go: handlers hold the observer lock and may ask for the undo state.
void Scene::pushUndoGroup() {
    bool opened = false;
    {
        std::lock_guard lock(m_undoLock);
        opened = m_undoState.enterGroup();
    }
    if (opened) notifyObservers([](SceneObserver* observer) { observer->onBeginUndoGroup(); });
}

// The end is announced whenever the depth is 0 afterwards, also when recording is off.
void Scene::popUndoGroup(const String& done, const String& undone) {
    bool closed = false;
    {
        std::lock_guard lock(m_undoLock);
        closed = m_undoState.leaveGroup(done, undone) == 0;
    }
    if (closed) notifyObservers([](SceneObserver* observer) { observer->onEndUndoGroup(); });
}

bool Scene::inUndoGroup() const {
    std::lock_guard lock(m_undoLock);
    return m_undoState.depth() > 0;
}

// ---- Reactions ----

// Every change of the scene passes here, mostly with the caches already stale: the flags take a
// write when they change, and the count only while a hash is being computed, the one time it is
// read (a locked add per change cost building and reading a scene several per node).
void Scene::invalidate() {
    if (m_hashesRunning.load() != 0) m_changeCount.fetch_add(1);
    if (m_cachedHash.load() != kNoHash) m_cachedHash.store(kNoHash);
    if (!m_dirty.load()) m_dirty.store(true);
    if (m_dirtyCacheValid.load()) m_dirtyCacheValid.store(false);
}

bool Scene::suppressed() const {
    return m_eventsDisabled.load() > 0 || m_reading || m_parsing || m_parsingDefs;
}

// Every reaction: the caches go stale; then, unless suppressed, the change is recorded for undo
// and each observer hears of it through a handle made for its call.
template <class Handle, class Subject, class Record>
void Scene::react(Subject* subject, void (SceneObserver::*notification)(Handle), Record record) {
    invalidate();
    if (suppressed()) return;
    if (undoEnabled()) record(m_undoState);
    notifyObservers([&](SceneObserver* observer) { (observer->*notification)(Handle(subject)); });
}

void Scene::inputAdded(interfaces::IInput* input) {
    react(input, &SceneObserver::onInputAdded, [](UndoState&) {});
}

void Scene::inputRemoved(interfaces::IInput* input) {
    react(input, &SceneObserver::onInputRemoved, [](UndoState&) {});
}

void Scene::inputChanged(interfaces::IInput* input, const Value& previous) {
    react(input, &SceneObserver::onInputChanged,
          [&](UndoState& undo) { undo.recordAttrChange(input, previous); });
}

void Scene::inputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                           interfaces::IOutput* previous) {
    react(input, &SceneObserver::onInputConnected,
          [&](UndoState& undo) { undo.recordConnect(input, output, previous); });
}

void Scene::nodeAdded(impl::Node* node) {
    auto* subject = static_cast<interfaces::INode*>(node);
    react(subject, &SceneObserver::onNodeAdded,
          [&](UndoState& undo) { undo.recordNodeAdded(subject); });
}

void Scene::nodeRemoved(impl::Node* node) {
    auto* subject = static_cast<interfaces::INode*>(node);
    react(subject, &SceneObserver::onNodeRemoved,
          [&](UndoState& undo) { undo.recordNodeRemoved(subject); });
}

void Scene::markDirty() {
    invalidate();
}

}  // namespace qm::vessa_sdk::impl
