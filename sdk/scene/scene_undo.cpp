#include "corelib/log.h"
#include "sdk/scene/scene.h"

// The scene's undo operations. The open group is already the newest step, so nothing that moves
// or deletes steps runs while a group is open: the group's closing would find it gone. A replay
// counts as an open group, so that a handler cannot pull the steps from under it.
namespace qm::vessa_sdk::impl {

bool Scene::refusedInUndoGroup(const char* operation) const {
    if (!inUndoGroup()) return false;
    logWarning("Cannot %s while an undo group is open.", operation);
    return true;
}

void Scene::setUndoLimit(int64 limit) {
    if (refusedInUndoGroup("set the undo limit")) return;
    m_undoState.setLimit(limit);
}

// Parked nodes exist only for the steps that could restore them.
void Scene::clearUndo() {
    // The edit lock keeps a restore, which finds its node and then lets the node lock go, from
    // seeing the parked node released in between.
    const auto edit = editLock();
    std::lock_guard lock(m_nodesLock);
    if (refusedInUndoGroup("clear undo")) return;
    m_undoState.clearHistory();
    releaseParkedNodes();
}

bool Scene::undo(uint64 steps) {
    if (refusedInUndoGroup("undo")) return false;
    return m_undoState.undo(steps);
}

bool Scene::redo(uint64 steps) {
    if (refusedInUndoGroup("redo")) return false;
    return m_undoState.redo(steps);
}

}  // namespace qm::vessa_sdk::impl
