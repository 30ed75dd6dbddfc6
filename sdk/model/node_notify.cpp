#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/node_observer.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/node.h"
#include "sdk/model/scene_reactions.h"
#include "sdk/model/undo_scope.h"

namespace qm::vessa_sdk::impl {

// ---- Observers ----

bool Node::subscribe(NodeObserver* observer) {
    std::lock_guard lock(m_mutex);
    ds::Vector<NodeObserver*>& observers = extras().observers;
    if (observers.contains(observer)) return false;
    observers.push_back(observer);
    return true;
}

bool Node::unsubscribe(NodeObserver* observer) {
    std::lock_guard lock(m_mutex);
    Extras* extra = findExtras();
    return extra && extra->observers.erase(observer) > 0;
}

bool Node::unsubscribeAll() {
    std::lock_guard lock(m_mutex);
    Extras* extra = findExtras();
    const bool had = extra && !extra->observers.empty();
    if (extra) extra->observers.clear();
    return had;
}

// Works on a copy and re-checks membership, so a handler may subscribe or unsubscribe on this
// node (the lock is recursive) and an observer removed by an earlier handler is not called.
template <class Handler>
void Node::callObservers(Handler handler) {
    // Observers live in the extras, which most nodes never make: those skip the lock.
    const Extras* extra = findExtras();
    if (!extra) return;
    std::lock_guard lock(m_mutex);
    if (extra->observers.empty()) return;
    const ds::Vector<NodeObserver*> observers = extra->observers;
    for (NodeObserver* observer : observers)
        if (extra->observers.contains(observer)) handler(observer);
}

// ---- The seven notifications ----

// Every notification marks the node dirty; a quiet node, or a change that does not concern
// anybody, stops there. The rest runs inside one undo group of the scene.
template <class Body>
void Node::notify(bool concernsOthers, Body body) {
    m_dirty = true;
    if (m_quiet || !concernsOthers) return;
    // Whatever the scene records for the change forms one unnamed step, unless a step is open.
    const bool ownStep = m_scene && m_scene->undoEnabled() && !m_scene->inUndoGroup();
    UndoScope step;
    if (ownStep) step.open(m_scene, String(), String());
    body();
}

void Node::notifyConverted(interfaces::INode* converted) {
    notify(true, [&] {
        callObservers([converted](NodeObserver* o) { o->onConverted(vessa_sdk::Node(converted)); });
    });
}

void Node::notifyRemoved() {
    notify(true, [&] { callObservers([](NodeObserver* o) { o->onRemoved(); }); });
}

// Meta inputs are bookkeeping of other inputs: the scene does not hear of them.
void Node::notifyInputAdded(interfaces::IInput* input) {
    notify(!input->isMeta(), [&] {
        if (m_scene) m_scene->inputAdded(input);
    });
}

void Node::notifyInputChanged(interfaces::IInput* input, const Value& previous) {
    notify(true, [&] {
        callObservers([input](NodeObserver* o) { o->onInputChanged(vessa_sdk::Input(input)); });
        if (m_scene) m_scene->inputChanged(input, previous);
        const NodeChangedFn changed = entryPoints().changed;
        if (!changed) return;
        // A change made from inside Changed reaches the scene and the observers, not Changed.
        if (m_changedGuard.exchange(1) != 0) return;
        changed(input);
        m_changedGuard.store(0);
    });
}

void Node::notifyInputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                                interfaces::IOutput* previous) {
    notify(true, [&] {
        callObservers([input](NodeObserver* o) { o->onInputConnected(vessa_sdk::Input(input)); });
        if (m_scene) m_scene->inputConnected(input, output, previous);
    });
}

void Node::notifyInputRemoved(interfaces::IInput* input) {
    notify(!input->isMeta(), [&] {
        if (m_scene) m_scene->inputRemoved(input);
    });
}

void Node::notifyOutputsChanged() {
    notify(true, [&] {
        if (m_scene) m_scene->markDirty();
    });
}

}  // namespace qm::vessa_sdk::impl
