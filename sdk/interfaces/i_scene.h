#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// One scene document: its node definitions, its nodes, undo and events. Operations in slot
// order, after the three of IRefCounted; the scene document adds the rest of its operations in
// their places among these.
class QM_API IScene : public IRefCounted {
public:
    // ---- Definitions ----
    // A new definition node of the type, with the base "node" and a String input "name"; null,
    // with a log line, for a type that is no simple C identifier or that exists ignoring case.
    virtual INode* defineNode(const String& type) = 0;
    // The definition node of the type (exact comparison), or null.
    virtual INode* findDef(const String& type) const = 0;

    // ---- Nodes ----
    // A node of `type` in the place of `node`, which the scene then removes; null on failure.
    virtual INode* convertNode(INode* node, const String& type) = 0;
    // A copy of `node` in this scene under a new unique name; the flags belong to the scene.
    virtual INode* cloneNode(INode* node, bool first, bool second) = 0;
    // The names of every node type the scene defines.
    virtual StringVector nodeTypes() const = 0;

    // ---- Undo ----
    virtual bool undoEnabled() const = 0;
    // A group collects what the scene records between push and pop into one undo step; `done`
    // names the operation, `undone` its inverse.
    virtual void pushUndoGroup() = 0;
    virtual void popUndoGroup(const String& done, const String& undone) = 0;
    virtual bool inUndoGroup() const = 0;
    // Between push and pop the scene holds back its observers' events; pops pair with pushes.
    virtual void pushEventGroup() = 0;
    virtual void popEventGroup() = 0;

protected:
    ~IScene() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
