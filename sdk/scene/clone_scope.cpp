#include "sdk/scene/clone_scope.h"

#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

CloneScope::CloneScope(Scene* scene, const String& redoText, const String& undoText)
    : m_scene(scene), m_outermost(!scene->m_recordRenames) {
    if (!m_outermost) return;
    m_step.open(scene, redoText, undoText, true);
    setRecording(true);
}

// The step closes after the record is off.
CloneScope::~CloneScope() {
    if (m_outermost) setRecording(false);
}

// Lookups of other threads read the record under the node lock once they see the flag.
void CloneScope::setRecording(bool on) {
    std::lock_guard lock(m_scene->m_nodesLock);
    m_scene->m_recordRenames = on;
    m_scene->clearRenames();
}

}  // namespace qm::vessa_sdk::impl
