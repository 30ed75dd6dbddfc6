#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk {
class SceneObserver;
class SceneProgress;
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
    // A fingerprint of what changes the rendered image, leaving out the excluded node types and
    // input names besides the fixed ones; cached until the scene changes.
    virtual uint64 hash(const StringVector& exclusions) = 0;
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

    // ---- Node libraries ----
    // The id and the path of every library the scene loaded or tried, the built-in one first,
    // the others by file name.
    virtual StringVector libIDs() const = 0;
    virtual StringVector libPaths() const = 0;
    // The first library whose id or path is the key, or null; the scene keeps the reference.
    virtual ILibInfo* libInfo(const String& key) const = 0;
    virtual uint64 defCount() const = 0;
    // The ten category names, "misc." last.
    virtual StringVector defCategories() const = 0;
    // The definitions of a category sorted by id ("misc." those of no category; empty: all, in
    // dependency order). Caller's reference.
    virtual INodeIterator* defs(const String& category) const = 0;
    // The definitions bound to the library, by type name ignoring case. Caller's reference.
    virtual INodeIterator* defs(ILibInfo* library) const = 0;
    // Drops every definition; the libraries stay. The number there were.
    virtual uint64 clearDefs() = 0;
    // Defines the types of a text bound to no library yet.
    virtual bool parseDefs(const String& text) = 0;
    // "", "load-none", "load-core-nodes-only" or the path of one library file.
    virtual bool loadDefs(const String& what) = 0;

    // ---- Definitions ----
    // A new definition node of the type, with the base "node" and a String input "name"; null,
    // with a log line, for a type that is no simple C identifier or that exists ignoring case.
    virtual INode* defineNode(const String& type) = 0;
    // The definition node of the type (exact comparison), or null.
    virtual INode* findDef(const String& type) const = 0;
    // The definition at that place in definition order, or null.
    virtual INode* findDef(uint64 index) const = 0;

    // ---- Nodes ----
    virtual uint64 nodeCount() const = 0;
    // A new node of `type` (defined on the spot when unknown) under a name unique in the scene,
    // made from `name` or, when that is empty, from the type; null when the type is refused.
    virtual INode* createNode(const String& type, const String& name,
                              const String& displayName) = 0;
    // A node of `type` in the place of `node`, which the scene then removes; null on failure.
    virtual INode* convertNode(INode* node, const String& type) = 0;
    // A copy of `node` in this scene under a new unique name, with copies of the nodes it
    // depends on when asked, and display names numbered past those of its type when asked.
    virtual INode* cloneNode(INode* node, bool withDependencies, bool numberDisplayNames) = 0;
    // The same for the node of that name; null when none.
    virtual INode* cloneNode(const String& name, bool withDependencies,
                             bool numberDisplayNames) = 0;
    // The named nodes cloned as one undo step; the copies in dependency order. Caller's
    // reference; null for an empty list.
    virtual INodeIterator* cloneNodes(const StringVector& names, bool withDependencies,
                                      bool numberDisplayNames) = 0;

    // ---- Removing and restoring ----
    // Every node (parked ones included), or with `unreferencedOnly` those the current state does
    // not depend on, except the types kept and their dependencies. The number cleared.
    virtual uint64 clearNodes(bool unreferencedOnly, const StringVector& keptTypes) = 0;
    // False for null and for the nodes the scene cannot do without (global, state, world,
    // settings, environment, beauty pass, default material, camera with its lens and sensor).
    virtual bool canRemoveNode(INode* node) const = 0;
    // Cuts every connection and node reference to and from the node, then takes it out; while
    // undo records, the node is kept for restoring.
    virtual bool removeNode(INode* node) = 0;
    virtual bool removeNode(const String& name) = 0;
    // The names of the nodes removed.
    virtual StringVector removeNodes(const String& type) = 0;
    virtual StringVector removeNodes(const StringVector& names) = 0;
    // The node removed last under the name, back in the scene without its connections; null when
    // none is kept or another node holds the name.
    virtual INode* restoreNode(const String& name) = 0;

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
    // The instance paths below the world node (null without a world), by leaf type or to one
    // node. Caller's reference.
    virtual IPathIterator* paths(const String& type, bool visibleOnly) const = 0;
    virtual IPathIterator* paths(const StringVector& types, bool visibleOnly) const = 0;
    virtual IPathIterator* pathsTo(INode* node, bool visibleOnly) const = 0;
    virtual IPathIterator* pathsTo(const String& name, bool visibleOnly) const = 0;
    virtual IPath* firstPathTo(INode* node, bool visibleOnly) const = 0;
    virtual IPath* firstPathTo(const String& name, bool visibleOnly) const = 0;
    // The input that a path such as "node.input[2].member" names, or null.
    virtual IInput* parseInputPath(const String& path) const = 0;

    // ---- Well-known nodes and settings ----
    // The global node, the current state and its world and settings; `create` makes what is
    // missing along the chain.
    virtual INode* global(bool create) = 0;
    virtual INode* state(bool create) = 0;
    virtual INode* world(bool create) = 0;
    virtual INode* settings(bool create) = 0;
    // The colour configuration the settings name ("OCIO" without settings), its activation with
    // the colour-space choices of the definitions filled from it, and the settings' colour space.
    virtual String ocioConfig() const = 0;
    virtual String applyOcioConfig() = 0;
    virtual String colorSpace() const = 0;
    // What the settings node refers to, when of the expected type; null otherwise.
    virtual INode* camera() const = 0;
    virtual INode* environment() const = 0;
    virtual INode* sun() const = 0;
    // The settings' sun, else the sky dome the environment leads to.
    virtual INode* solarContext() const = 0;
    virtual INode* groundPlane() const = 0;
    // The world's first transform step (identity without one) and its per-axis scale.
    virtual math::Mat4d axisSystem() const = 0;
    virtual math::Vec3d scale() const = 0;
    virtual INode* beautyPass() const = 0;
    // Render passes as node lists, caller's reference: the beauty passes, the extra passes,
    // and the beauty pass followed by the extra passes.
    virtual INodeIterator* beautyPasses() const = 0;
    virtual INodeIterator* extraPasses() const = 0;
    virtual INodeIterator* allPasses() const = 0;
    virtual INode* defaultMaterial() const = 0;
    virtual INode* overrideMaterial() const = 0;
    // The nodes the current state depends on, then the global and the state node themselves.
    // Caller's reference.
    virtual INodeIterator* stateDependencies(const StringVector& types, bool ordered) const = 0;
    // The nodes the current state does not depend on, in creation order. Caller's reference.
    virtual INodeIterator* unreferencedNodes(const StringVector& types) const = 0;

    // ---- Scene files ----
    // Applies text scene statements to the scene; its file version, time and comments stay.
    virtual bool parse(const String& text) = 0;
    // The scene as text; with writeDefaults every input, else what differs from the definitions.
    virtual String serialize(bool writeDefaults, SceneProgress* progress) = 0;
    // The extensions read: the scene's own, then USD and Alembic, then mesh formats.
    virtual StringVector supportedFileTypes() const = 0;
    virtual bool canRead(const String& path) const = 0;
    // Reads a file into the scene (cleared first unless merging): the world node, a foreign
    // file's root node, or null when the file could not be read.
    virtual INode* read(const String& path, bool merge, SceneProgress* progress) = 0;
    // Copies the nodes of a scene file or text fragment into the scene as one undo step; the
    // copy of its root (world) node, or null.
    virtual INode* import(const String& fileOrText, SceneProgress* progress, bool numberDisplayNames) = 0;
    // Saves the scene: ".vsa" as text, ".vsz" zipped with its resources, anything else binary.
    virtual bool write(const String& path, SceneProgress* progress) = 0;
    // An independent copy: definitions, libraries (shared), nodes, parked nodes and file header.
    // Caller's reference.
    virtual IScene* clone() = 0;
    // The text with "$camera" and "$cam" replaced by the camera's display name.
    virtual String applyMacros(const String& text) const = 0;
    // The scene's place on disk, with macros applied when asked.
    virtual String location(bool applyMacros) const = 0;
    // Answers the previous location.
    virtual String setLocation(const String& location) = 0;
    // The base name and directory of the outputs, and one pass's output path, unique among the
    // passes; empty with a log line for a node that is no pass.
    virtual String outputName(bool applyMacros) const = 0;
    virtual String outputDir(bool resolve) const = 0;
    virtual String outputPath(INode* pass) const = 0;
    // The file a path node names, looked for beside the scene and in its "res" directory and
    // under the other extensions it offers; `rewrite` stores the found place into the node.
    virtual String resolveInputPath(INode* node, bool rewrite) = 0;
    // False, after logging each, when a path node's file is not found.
    virtual bool resolveInputPaths(bool rewrite) = 0;
    // The render thread count the settings ask for (interactive or final).
    virtual uint64 numThreads(bool ipr) const = 0;
    // The sample-image file of a beauty pass ("temp.vsi" in the user output folder without a
    // pass), its name while written, and whether a render of the pass may resume from either.
    virtual String vsiPath(INode* pass) const = 0;
    virtual String vsiTempPath(INode* pass) const = 0;
    virtual bool canResumeVsi(INode* pass) = 0;

    // ---- Help ----
    // The page of every node type the scene knows; the text argument is not consulted.
    virtual String htmlHelp(const String& language) = 0;
    // Writes the page as nodehelp.html in the user folder: its path, or empty with `error` set.
    virtual String writeHtmlHelp(String& error, const String& language) = 0;
    // Writes the page and hands it to the desktop's default application.
    virtual bool showHtmlHelp(String& error, const String& language) = 0;

    // ---- Undo ----
    virtual void enableUndo() = 0;
    virtual void disableUndo() = 0;
    virtual bool undoEnabled() const = 0;
    // Negative keeps every step; 0 stops recording.
    virtual int64 undoLimit() const = 0;
    // Drops the oldest steps beyond the limit; refused while an undo group is open.
    virtual void setUndoLimit(int64 limit) = 0;
    // Forgets every step and lets go of the removed nodes kept for them; refused while an undo
    // group is open.
    virtual void clearUndo() = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    // Replay up to `steps` steps (0: all); false when there is none or an undo group is open.
    virtual bool undo(uint64 steps) = 0;
    virtual bool redo(uint64 steps) = 0;
    // The texts of the steps, the next one first.
    virtual StringVector undoList() const = 0;
    virtual StringVector redoList() const = 0;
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

    // ---- Modified state and resources ----
    // Whether the nodes the current state depends on changed; recomputed after every change.
    virtual bool isDirty() = 0;
    // The files the path nodes name: all, those the current state uses, and those not found.
    virtual StringVector allResources(bool includeMissing) = 0;
    virtual StringVector referencedResources(bool includeMissing) = 0;
    virtual StringVector missingResources(bool referencedOnly) = 0;
    // Copies the resources into the "res" directory beside the scene file.
    virtual bool gatherResources(bool referencedOnly) = 0;

protected:
    ~IScene() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
