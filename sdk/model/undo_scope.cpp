#include "sdk/model/undo_scope.h"

#include "sdk/api/interfaces/i_scene.h"

namespace qm::vessa_sdk::impl {

UndoScope::UndoScope(interfaces::IScene* scene, const String& redoText, const String& undoText,
                     bool withEvents) {
    open(scene, redoText, undoText, withEvents);
}

void UndoScope::open(interfaces::IScene* scene, const String& redoText, const String& undoText,
                     bool withEvents) {
    close();
    m_scene = scene;
    // Most scopes have no scene to record in (undo off, or a step already open): they keep no
    // texts.
    if (!m_scene) return;
    m_withEvents = withEvents;
    m_redoText = redoText;
    m_undoText = undoText;
    if (m_withEvents) m_scene->pushEventGroup();
    m_scene->pushUndoGroup();
}

void UndoScope::close() {
    if (!m_scene) return;
    interfaces::IScene* scene = m_scene;
    m_scene = nullptr;
    scene->popUndoGroup(m_redoText, m_undoText);
    if (m_withEvents) scene->popEventGroup();
}

}  // namespace qm::vessa_sdk::impl
