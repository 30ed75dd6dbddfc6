#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "sdk/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// One scene document: its node definitions, its nodes, undo and events. Operations in slot
// order, after the three of IRefCounted; the scene document adds the rest of its operations in
// their places among these.
class QM_API IScene : public IRefCounted {
public:
    // A node of `type` in the place of `node`, which the scene then removes; null on failure.
    virtual INode* convertNode(INode* node, const String& type) = 0;
    // A copy of `node` in this scene under a new unique name; the flags belong to the scene.
    virtual INode* cloneNode(INode* node, bool first, bool second) = 0;

    // ---- Undo ----
    virtual bool undoEnabled() const = 0;
    // A group collects what the scene records between push and pop into one undo step; `done`
    // names the operation, `undone` its inverse.
    virtual void pushUndoGroup() = 0;
    virtual void popUndoGroup(const String& done, const String& undone) = 0;
    virtual bool inUndoGroup() const = 0;

protected:
    ~IScene() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
