#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk {

// Implemented by hosts that want to hear of a scene's changes; subscribed with
// IScene::subscribe, never owned by the scene. The handlers run on the changing thread with the
// scene's recursive observer lock held, so a handler may subscribe, unsubscribe or change the
// scene on the same thread. While an undo or redo replays, the steps are not the handler's to
// change: undo, redo, clearUndo and setUndoLimit are refused with a warning, as inside an open
// undo group. Every handler does nothing unless overridden.
class QM_API SceneObserver {
public:
    virtual void onNodeAdded(Node /*node*/) {}
    virtual void onNodeRemoved(Node /*node*/) {}
    // Not sent by the scene itself.
    virtual void onNodeRenamed(Node /*node*/, String /*previousName*/) {}
    virtual void onNodeConverted(Node /*node*/, Node /*converted*/) {}
    virtual void onInputAdded(Input /*input*/) {}
    virtual void onInputRemoved(Input /*input*/) {}
    virtual void onInputChanged(Input /*input*/) {}
    virtual void onInputConnected(Input /*input*/) {}
    // The outermost event group opened or closed.
    virtual void onBeginEventGroup() {}
    virtual void onEndEventGroup() {}
    // The outermost undo group opened or closed.
    virtual void onBeginUndoGroup() {}
    virtual void onEndUndoGroup() {}
    virtual ~SceneObserver() = default;
};

}  // namespace qm::vessa_sdk
