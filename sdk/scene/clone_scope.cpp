#include "sdk/scene/clone_scope.h"

#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

CloneScope::CloneScope(Scene* scene, const String& redoText, const String& undoText)
    : m_scene(scene),
      m_outermost(!scene->m_recordRenames),
      m_flag(&scene->m_recordRenames),
      m_table(&scene->m_renames),
      m_redoText(redoText),
      m_undoText(undoText) {
    if (!m_outermost) return;
    m_scene->pushEventGroup();
    m_scene->pushUndoGroup();
    *m_flag = true;
    m_table->clear();
}

CloneScope::~CloneScope() {
    if (!m_outermost) return;
    *m_flag = false;
    m_table->clear();
    m_scene->popUndoGroup(m_redoText, m_undoText);
    m_scene->popEventGroup();
}

}  // namespace qm::vessa_sdk::impl
