// The engine as an observer of the host's scene: each edit during a render is ignored, mirrored
// into the render copy, refreshed in the beauty image or recorded for the merge.
#include "core/engine/observer_system.h"
#include "core/sdk_engine/change_tracking.h"
#include "core/sdk_engine/render_copy.h"
#include "core/sdk_engine/sdk_engine.h"
#include "core/sdk_engine/tracked_state.h"

namespace qm::vessa_sdk::impl {

bool Engine::trackingLive() {
    return m_core->solverCount() > 0 && m_running.load() && interactiveModeEnabled();
}

Scene Engine::renderCopy() {
    std::lock_guard lock(m_copyLock);
    return m_renderCopy;
}

void Engine::publishRenderCopy(const Scene& host) {
    Scene copy = m_core->context()->sdkScene();
    m_sharedCopy.exchange(copy == host);
    std::lock_guard lock(m_copyLock);
    m_renderCopy = copy;
}

void Engine::onBeginEventGroup() {
    ++m_eventGroupDepth;
    // Not on a thread of this engine, which may be the merge itself; not over a shared render
    // copy, whose edits by the merge need the observer lock this thread holds.
    if (onOwnThread() || m_sharedCopy.load()) return;
    m_readingEdits.waitFor(false);
}

uint64 Engine::waitingChanges() {
    std::lock_guard lock(m_changeLock);
    return m_changes.size();
}

std::shared_ptr<const TrackedState> Engine::trackedState() {
    std::lock_guard lock(m_changeLock);
    return m_trackedState;
}

void Engine::resetChangeTracking() {
    std::lock_guard lock(m_changeLock);
    m_changes.clear();
    m_trackedState = std::make_shared<TrackedState>();
}

void Engine::record(ChangeRecord change) {
    {
        std::lock_guard lock(m_changeLock);
        m_changes.append(std::move(change));
    }
    m_mergeThread->wake();
}

void Engine::onNodeAdded(Node node) {
    // The watch list follows the scene even while nothing renders.
    m_files.nodeAdded(node);
    if (node.isTypeOf("environment") && trackingLive())
        record({ChangeKind::NodeAdded, node, Input()});
}

void Engine::onNodeRemoved(Node node) {
    m_files.nodeRemoved(node);
    if (node.isTypeOf("environment") && trackingLive())
        record({ChangeKind::NodeRemoved, node, Input()});
}

void Engine::onInputAdded(Input input) {
    if (trackingLive()) record({ChangeKind::InputAdded, input.node(), input});
}

void Engine::onInputRemoved(Input input) {
    if (trackingLive()) record({ChangeKind::InputRemoved, input.node(), input});
}

void Engine::onInputConnected(Input input) {
    if (trackingLive()) record({ChangeKind::InputConnected, input.node(), input});
}

void Engine::onInputChanged(Input input) {
    if (m_core->solverCount() == 0) return;
    // A drag: the waiting record brings the latest value to the render copy whatever this change
    // would have been sorted into, so counting it is all there is to do.
    if (coalesced(input)) return;
    if (untrackedInput(input) || !tracked(input.node())) return;
    const Scene copy = renderCopy();
    // The core answers from its own guarded list, so solvers re-created meanwhile are safe.
    const ChangeOutcome outcome =
        decideInputChange(input, copy, [this] { return m_core->hasMainSolver(); });
    if (outcome == ChangeOutcome::Record)
        recordInputChange(input);
    else
        mirror(input, copy, outcome == ChangeOutcome::Refresh);
}

void Engine::setReadingCopy(bool reading) {
    const std::lock_guard lock(m_renderSceneLock);
    m_readingCopy.exchange(reading);
}

void Engine::mirror(const Input& input, Scene copy, bool refresh) {
    const Node node = input.node();
    // A shared render copy already holds the edit.
    if (copy.isNull() || copy == node.scene(false) || copy.nodeCount() == 0) return;
    {
        std::unique_lock lock(m_renderSceneLock);
        if (m_readingCopy.load()) {
            lock.unlock();
            recordInputChange(input);
            return;
        }
        Input twin = findRenderCopyInput(copy, input, true);
        if (!twin) return;
        if (input.isNode()) {
            const Node value = input.asNode(false);
            twin.set(findRenderCopyNode(copy, value, !value.isNull()));
        } else {
            twin.set(input);
        }
        if (!refresh) return;
        twin.node().nodePrep();
    }
    ++m_refreshRequests;
    m_refreshThread->wake();
}

bool Engine::coalesced(const Input& input) {
    if (!m_running.load()) return false;
    std::lock_guard lock(m_changeLock);
    if (!m_changes.hasChangeOf(input)) return false;
    ++m_pendingChanges;
    return true;
}

void Engine::recordInputChange(const Input& input) {
    // A start under way takes the records its merge will apply once the render runs.
    if ((!m_running.load() && !m_readingCopy.load()) || !interactiveModeEnabled()) return;
    const Node node = input.node();
    {
        std::lock_guard lock(m_changeLock);
        ++m_pendingChanges;
        if (m_changes.hasChangeOf(input)) return;
        m_changes.append({ChangeKind::InputChanged, node, input});
        const bool childrenChanged = node.isTypeOf("xform") && input.parent().name() == "children";
        // The scene the edit came from: the engine's own scene may be replaced meanwhile.
        if (!m_trackedState->built() || childrenChanged)
            m_trackedState = std::make_shared<TrackedState>(buildTrackedState(node.scene(false)));
    }
    m_mergeThread->wake();
}

}  // namespace qm::vessa_sdk::impl
