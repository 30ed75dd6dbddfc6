#pragma once

#include "corelib/string.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::impl {

// One undo step on a scene, named by what redoing and undoing it does: an undo group is open
// from the making of the scope to its end, with an event group around it when asked, so that
// observers hear the burst as one. Over no scene it groups nothing.
class UndoScope {
public:
    UndoScope() = default;
    UndoScope(interfaces::IScene* scene, const String& redoText, const String& undoText,
              bool withEvents = false);
    ~UndoScope() { close(); }
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;

    // Closes the step held so far, then opens this one.
    void open(interfaces::IScene* scene, const String& redoText, const String& undoText,
              bool withEvents = false);

private:
    void close();

    interfaces::IScene* m_scene = nullptr;
    bool m_withEvents = false;
    String m_redoText;
    String m_undoText;
};

}  // namespace qm::vessa_sdk::impl
