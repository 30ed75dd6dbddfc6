#include "sdk/model/clone_scope.h"

#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

CloneScope::CloneScope(Scene* scene, const String& redoText, const String& undoText)
    : m_outermost(!scene->m_recordRenames),
      m_flag(&scene->m_recordRenames),
      m_table(&scene->m_renames) {
    if (!m_outermost) return;
    m_step.open(scene, redoText, undoText, true);
    *m_flag = true;
    m_table->clear();
}

// The step closes after the record is off.
CloneScope::~CloneScope() {
    if (!m_outermost) return;
    *m_flag = false;
    m_table->clear();
}

}  // namespace qm::vessa_sdk::impl
