#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/interfaces/forward_types.h"

namespace qm::vessa_sdk {
class SceneObserver;
}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::interfaces {

// One scene document: its node definitions, its nodes, undo and events. Operations in slot
// order, after the three of IRefCounted; the scene document adds the rest of its operations in
// their places among these.
class QM_API IScene : public IRefCounted {
public:
    // ---- Identity and file header ----
    // Distinct for every scene of the process, counted from 1.
    virtual int64 id() const = 0;
    virtual uint64 fileVersion() const = 0;
    virtual String fileTime() const = 0;
    // The scene's own comment list, shared rather than copied.
    virtual StringVector fileComments() const = 0;

    // ---- Observers ----
    // False when the observer is subscribed already; the scene never owns an observer.
    virtual bool subscribe(SceneObserver* observer) = 0;
    // Removes every entry of the observer; false when there was none.
    virtual bool unsubscribe(SceneObserver* observer) = 0;
    // False when no observer was subscribed.
    virtual bool unsubscribeAll() = 0;

    // ---- Definitions ----
    // A new definition node of the type, with the base "node" and a String input "name"; null,
    // with a log line, for a type that is no simple C identifier or that exists ignoring case.
    virtual INode* defineNode(const String& type) = 0;
    // The definition node of the type (exact comparison), or null.
    virtual INode* findDef(const String& type) const = 0;

    // ---- Nodes ----
    virtual uint64 nodeCount() const = 0;
    // A new node of `type` (defined on the spot when unknown) under a name unique in the scene,
    // made from `name` or, when that is empty, from the type; null when the type is refused.
    virtual INode* createNode(const String& type, const String& name,
                              const String& displayName) = 0;
    // A node of `type` in the place of `node`, which the scene then removes; null on failure.
    virtual INode* convertNode(INode* node, const String& type) = 0;
    // A copy of `node` in this scene under a new unique name; the flags belong to the scene.
    virtual INode* cloneNode(INode* node, bool first, bool second) = 0;

    // ---- Queries ----
    // The node of exactly that name, or null (also for an empty name).
    virtual INode* findNode(const String& name) const = 0;
    // The nodes of the names that exist, in the given order or, with `ordered`, in dependency
    // order (with `withDependencies` together with every node they depend on). Caller's
    // reference.
    virtual INodeIterator* findNodes(const StringVector& names, bool ordered,
                                     bool withDependencies) const = 0;
    // The names of every node type the scene defines.
    virtual StringVector nodeTypes() const = 0;
    // The names of the nodes of the type (all for an empty type), in creation order.
    virtual StringVector nodeNames(const String& type) const = 0;
    virtual StringVector nodeNames(const StringVector& types) const = 0;
    // The nodes of the type (all for an empty type), in creation or dependency order. Caller's
    // reference.
    virtual INodeIterator* nodes(const String& type, bool ordered) const = 0;
    virtual INodeIterator* nodes(const StringVector& types, bool ordered) const = 0;
    // The nodes whose type came from the library, by display name ignoring case. Caller's
    // reference.
    virtual INodeIterator* nodes(ILibInfo* library) const = 0;
    // The input that a path such as "node.input[2].member" names, or null.
    virtual IInput* parseInputPath(const String& path) const = 0;

    // ---- Undo ----
    virtual bool undoEnabled() const = 0;
    // A group collects what the scene records between push and pop into one undo step; `done`
    // names the operation, `undone` its inverse.
    virtual void pushUndoGroup() = 0;
    virtual void popUndoGroup(const String& done, const String& undone) = 0;
    virtual bool inUndoGroup() const = 0;

    // ---- Events ----
    // Input notifications flow while every disableEvents has been matched by an enableEvents.
    virtual void enableEvents() = 0;
    virtual void disableEvents() = 0;
    virtual bool eventsEnabled() const = 0;
    // Observers hear one begin at the outermost push and one end at its matching pop.
    virtual void pushEventGroup() = 0;
    virtual void popEventGroup() = 0;
    virtual bool inEventGroup() const = 0;

protected:
    ~IScene() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
