#pragma once

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "sdk/model/undo_scope.h"

namespace qm::vessa_sdk::impl {

class Scene;

// One clone operation of a scene. The outermost scope (the scene recorded no renames when it
// opened) opens an event group and an undo group, switches the scene's rename record on and
// empties it; its closing switches the record off, empties it again and closes the groups under
// its texts. A clone started inside another (cloneNodes, an import) adds to the same record and
// the same undo step.
class CloneScope {
public:
    CloneScope(Scene* scene, const String& redoText, const String& undoText);
    ~CloneScope();
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

private:
    void setRecording(bool on);

    Scene* m_scene;
    bool m_outermost;
    UndoScope m_step;
};

}  // namespace qm::vessa_sdk::impl
