#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk {

// One undo step: the scene's undo group stays open from the making of the first copy to the end
// of the last one, which closes it under the two texts, the redo text first.
struct QM_API Scene::UndoScope : public RefersTo<RefCounted> {
    UndoScope(Scene scene, String redoText, String undoText);
    ~UndoScope() override;
};

// Holds the scene's observer events back from the making of the first copy to the end of the
// last one, which sends them as one group.
struct QM_API Scene::EventScope : public RefersTo<RefCounted> {
    explicit EventScope(Scene scene);
    ~EventScope() override;
};

// Silences the scene's observers from the making of the first copy to the end of the last one.
struct QM_API Scene::DisableEvents : public RefersTo<RefCounted> {
    explicit DisableEvents(Scene scene);
    ~DisableEvents() override;
};

}  // namespace qm::vessa_sdk
