// The merge thread's task: the recorded edits reach the render copy and the render world, and
// the render restarts.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "core/sdk_engine/change_tracking.h"
#include "core/sdk_engine/mesh_dependents.h"
#include "core/sdk_engine/node_lookup.h"
#include "core/sdk_engine/render_copy.h"
#include "core/sdk_engine/sdk_engine.h"
#include "corelib/log_progress.h"

namespace qm::vessa_sdk::impl {

namespace {

using vessa::UpdateFlag;

bool isFileInput(const Input& input) {
    return input && input.node().isTypeOf("inputPath") &&
           isOneOf(input.name(), {"dir", "file", "ext"});
}

// A mesh whose shape depends on `node` must be rebuilt: dirty, and the geometry flag.
void markMesh(Node mesh, vessa::UpdateFlags& flags) {
    mesh.setDirty(true);
    flags.set(UpdateFlag::Geometry);
}

void markMeshesUnder(const Node& xform, vessa::UpdateFlags& flags) {
    for (const Path& path : xform.paths("mesh", false)) markMesh(path.leaf(), flags);
}

bool refersTo(const Node& owner, const char* inputName, const Node& node) {
    return nodeIn(owner, inputName) == node;
}

// What a changed value of render-copy node `node` dirties before the copy takes it; `previous`
// is the value still held.
void markDependents(Scene copy, MeshDependents& dependents, const Node& node, const Input& changed,
                    const Input& previous, vessa::UpdateFlags& flags) {
    const String x = changed.name();
    if (node.isTypeOf("mesh")) {
        if (x == "polygons") clearTangents(node);
        return;
    }
    if (node.isTypeOf("settings")) {
        if (isOneOf(x, {"maxSubdivLevel", "iprSubdivLevel", "subdivLevel", "displacement"}))
            for (Node mesh : copy.nodes("mesh", false)) markMesh(mesh, flags);
        return;
    }
    if (node.isTypeOf("xform")) {
        if (x == "subdivision") markMeshesUnder(node, flags);
        return;
    }
    if (node.isTypeOf("subdivision")) {
        for (Node mesh : copy.nodes("mesh", false))
            if (inputOf(mesh, "subdivision").input("override").asNode(false) == node)
                markMesh(mesh, flags);
        for (const Node& xform : copy.nodes("xform", false))
            if (refersTo(xform, "subdivision", node)) markMeshesUnder(xform, flags);
        return;
    }
    if (node.isTypeOf("displacementMap")) {
        for (Node mesh : copy.nodes("mesh", false))
            if (inputOf(mesh, "displacement").output().node() == node) markMesh(mesh, flags);
        return;
    }
    if (node.isTypeOf("grass")) {
        for (Node mesh : copy.nodes("mesh", false))
            if (refersTo(mesh, "grass", node)) markMesh(mesh, flags);
        return;
    }
    if (node.isTypeOf("bevel")) {
        flags.set(UpdateFlag::Materials);
        return;
    }
    if (node.isTypeOf("quickMaterial") && x == "type") {
        flags.set(UpdateFlag::Materials);
        if (changed.asString(false) == "emitter" || previous.asString(false) == "emitter")
            flags.set(UpdateFlag::Geometry);
        return;
    }
    for (const Node& mesh : dependents.of(node)) markMesh(mesh, flags);
}

bool isArrayOrObject(const Input& input) {
    return input.isArray() || input.isObject();
}

// The render-copy node whose transform the record sets or connects; null for other records.
Node movedNode(Scene copy, const ChangeRecord& change) {
    const bool setsInput =
        change.kind == ChangeKind::InputChanged || change.kind == ChangeKind::InputConnected;
    if (!setsInput || change.input.name() != "xform") return Node();
    return findRenderCopyNode(copy, change.node, false);
}

// Whether the moved node's "xform" input is its placement: that of a transform or a reference.
bool placesWhatItHolds(const Node& moved) {
    return moved.isTypeOf("xform") || moved.isTypeOf("reference");
}

}  // namespace

bool Engine::mergeChanges() {
    if (m_shuttingDown.load()) return false;
    if (m_eventGroupDepth.load() != 0) return true;
    if (!mergeDue()) return false;
    // Announced only with the start/stop lock held, then the event groups are looked at again: a
    // host that opens a group meanwhile waits until the merge has read its edits
    // (onBeginEventGroup), and a group open by then makes the merge wait. A loader holds the lock
    // while its groups open, so it never waits for a merge that waits for the lock in turn.
    const std::lock_guard startStop(m_startStopLock);
    m_merging.exchange(true);
    m_readingEdits.exchange(true);
    const bool groupOpen = m_eventGroupDepth.load() != 0;
    if (!groupOpen) mergeWaitingChanges();
    m_readingEdits.exchange(false);
    m_merging.exchange(false);
    return groupOpen && !m_shuttingDown.load();
}

bool Engine::fileChangesWaiting() {
    return interactiveModeEnabled() && m_files.changeCount() > 0 && watchGateOpen();
}

bool Engine::mergeDue() {
    const bool files = fileChangesWaiting();
    std::lock_guard lock(m_changeLock);
    return !m_paused.load() && (!m_changes.empty() || m_resumePending.load() || files);
}

void Engine::mergeWaitingChanges() {
    const bool files = fileChangesWaiting();
    // Taken whole, index and all, and let go when the function ends: freeing ten thousand
    // records and their index is work the restarted render need not wait for.
    ChangeRecords taken;
    std::shared_ptr<const TrackedState> tracked;
    bool full = false;
    {
        std::lock_guard lock(m_changeLock);
        // A paused render keeps its records for the merge that `resume` asks for.
        if (m_paused.load()) return;
        if (m_changes.empty() && !m_resumePending.load() && !files) return;
        taken = std::exchange(m_changes, ChangeRecords());
        full = m_resumePending.exchange(false) || m_mergeFailed.load();
        tracked = m_trackedState;
    }
    const std::vector<ChangeRecord>& records = taken.items();
    vessa::UpdateFlags flags;
    m_refreshing.waitFor(false);
    // A stop that came after the edits ends the render for good: nothing restarts it.
    if (!m_running.load() || m_paused.load()) {
        m_pendingChanges.exchange(0);
        return;
    }
    m_core->stopAll(true, true);
    if (files) {
        const std::lock_guard sceneLock(m_renderSceneLock);
        m_files.applyFileChanges(flags);
    }
    Scene copy = renderCopy();
    // What the edits moved: a move alone refreshes only what lies below these.
    vessa::Moves moves = applyChanges(records, *tracked, copy, flags);
    moves.alone = moves.alone && !files;
    if (flags.has(UpdateFlag::ExtraPasses)) {
        StringVector keep;
        for (const Node& pass : copy.extraPasses()) keep.push_back(pass.id());
        keep.push_back(copy.beautyPass().name());
        m_images.prune(keep);
    }
    const bool fileNamed =
        std::any_of(records.begin(), records.end(),
                    [](const ChangeRecord& change) { return isFileInput(change.input); });
    // The host's edits are read: the update and the restart run with no lock or wait that host
    // edits and queries need, as at a start. The restart calls the host (doEvents and progress
    // while the partition builds, the log), whose edits on other threads meanwhile open their
    // groups or wait as records for the next merge, since the update reads the render copy.
    m_readingEdits.exchange(false);
    setReadingCopy(true);
    const bool updated = m_core->context()->update(flags, full, moves);
    const bool started = m_core->start(flags, 0);
    markRenderCopyClean(copy);
    setReadingCopy(false);
    if (fileNamed) m_files.rebuildSnapshot();
    m_files.updateSnapshot();
    m_mergeFailed.exchange(!(updated && started));
    m_pendingChanges.exchange(0);
}

vessa::Moves Engine::applyChanges(const std::vector<ChangeRecord>& records,
                                  const TrackedState& tracked, Scene copy,
                                  vessa::UpdateFlags& flags) {
    vessa::Moves moves({}, !records.empty());
    // Both read the render copy under the lock: the context at once, the dependents when asked.
    std::unique_ptr<MergeContext> context;
    MeshDependents dependents(copy);
    LogProgress progress("Merge changes", records.size(), 100, true);
    // One batch per progress report: the report reaches the host's log with the lock let go.
    const uint64 batch = std::max<uint64>(1, progress.stepSize());
    for (uint64 first = 0; first < records.size(); first += batch) {
        progress.step(int64(first));
        const std::lock_guard sceneLock(m_renderSceneLock);
        if (!context) context = std::make_unique<MergeContext>(copy);
        for (uint64 k = first; k < std::min<uint64>(records.size(), first + batch); ++k) {
            const ChangeRecord& change = records[k];
            applyChange(change, tracked, copy, *context, dependents, flags);
            const Node node = movedNode(copy, change);
            if (node) moves.nodes.push_back(node);
            moves.alone = moves.alone && node && placesWhatItHolds(node);
            if (!changesMergeContext(*context, change.node)) continue;
            // The type answers hold whatever the well-known nodes are: they move to the new
            // context.
            auto rebuilt = std::make_unique<MergeContext>(copy);
            rebuilt->types = std::move(context->types);
            context = std::move(rebuilt);
        }
    }
    progress.end();
    return moves;
}

void Engine::applyChange(const ChangeRecord& change, const TrackedState& tracked, Scene copy,
                         const MergeContext& context, MeshDependents& dependents,
                         vessa::UpdateFlags& flags) {
    const Node& n = change.node;
    const Input& i = change.input;
    // Only a plain value leaves every connection and node reference as it was.
    if (change.kind != ChangeKind::InputChanged || i.isNode() || isArrayOrObject(i))
        dependents.forget();
    switch (change.kind) {
        case ChangeKind::NodeAdded: {
            const Node twin = findRenderCopyNode(copy, n, true);
            if (twin) classifyChange(tracked, context, twin, Input(), n, flags);
            break;
        }
        case ChangeKind::NodeRemoved: {
            const Node twin = findRenderCopyNode(copy, n, false);
            if (!twin) break;
            copy.removeNode(twin);
            classifyChange(tracked, context, twin, Input(), n, flags);
            break;
        }
        case ChangeKind::InputAdded: {
            // Only top-level inputs: elements and members arrive with their parent's value.
            if (isArrayOrObject(i.parent())) break;
            Node twin = findRenderCopyNode(copy, i.node(), false);
            if (!twin) break;
            Input made = findRenderCopyInput(copy, i, false);
            if (!made) made = twin.createInput(i.name(), i.type());
            made.set(i);
            break;
        }
        case ChangeKind::InputRemoved: {
            const Input parent = i.parent();
            if (!isArrayOrObject(parent)) break;
            if (Input twin = findRenderCopyInput(copy, parent, false)) twin.removeInput(i.name());
            if (i.node().isTypeOf(StringVector{"material", "texture"}))
                flags.set(UpdateFlag::Materials);
            break;
        }
        case ChangeKind::InputChanged:
            applyInputChanged(change, tracked, copy, context, dependents, flags);
            break;
        case ChangeKind::InputConnected: {
            Input twin = findRenderCopyInput(copy, i, true);
            if (!twin) break;
            twin |= findRenderCopyOutput(copy, i.output(), true);
            classifyChange(tracked, context, twin.node(), twin, i.node(), flags);
            if (!flags.has(UpdateFlag::Generators) && tracked.scatterDependencies.contains(n)) {
                flags.set(UpdateFlag::Generators);
                flags.set(UpdateFlag::Geometry);
            }
            break;
        }
        default:
            break;
    }
}

void Engine::applyInputChanged(const ChangeRecord& change, const TrackedState& tracked, Scene copy,
                               const MergeContext& context, MeshDependents& dependents,
                               vessa::UpdateFlags& flags) {
    const Input& i = change.input;
    const Input parent = i.parent();
    if (parent.isArray()) {
        // An element added on the host's side needs its slot before its value can land.
        if (Input grown = findRenderCopyInput(copy, parent, true))
            while (grown.inputCount() < parent.inputCount())
                if (!grown.appendElement()) break;
    }
    Input twin = findRenderCopyInput(copy, i, true);
    if (!twin) return;
    // Asked only on a difference: setting the state is far dearer than reading it.
    if (twin.outputDisabled() != i.outputDisabled()) {
        twin.disableOutput(i.outputDisabled());
        dependents.forget();
    }
    if (twin.type() != i.type()) return;
    // Each handle's node costs a cast: asked once. The record holds the input's own node.
    const Node twinNode = twin.node();
    classifyChange(tracked, context, twinNode, twin, change.node, flags);
    if (i.isNode()) {
        const Node value = findRenderCopyNode(copy, i.asNode(false), true);
        twin.set(value);
        if (value) classifyChange(tracked, context, value, twin, change.node, flags);
        return;
    }
    markDependents(copy, dependents, twinNode, i, twin, flags);
    // A shared render copy holds the value already.
    if (!(twin == i)) twin.set(i);
}

}  // namespace qm::vessa_sdk::impl
