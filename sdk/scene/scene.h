#pragma once

#include <atomic>
#include <mutex>
#include <span>
#include <string_view>

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/hash_map.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_pbr_texture_set.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/node.h"
#include "sdk/model/scene_reactions.h"
#include "sdk/scene/definition_table.h"
#include "sdk/scene/name_sequences.h"
#include "sdk/scene/name_table.h"
#include "sdk/scene/node_order.h"
#include "sdk/scene/rename_record.h"
#include "sdk/scene/scene_file_version.h"
#include "sdk/scene/undo_state.h"

namespace qm::vessa_sdk {
class Node;
class SceneObserver;
class SceneProgress;
}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::impl {

// The scene document: the node definitions and nodes of one scene, the tables that keep node
// names unique, its observers and the counts that silence or group their events. Created by
// impl_createScene with no reference; the public handle takes the first.
//
// Lock order, outermost first: observersLock, defsLock, nodesLock, undoLock, the name table's. The
// observer lock is held while handlers run (so that unsubscribing waits for a running handler)
// and across the edits that notify (editLock); handlers may look anything up, so nothing tells
// the observers while it holds a later lock. The first four are recursive, so an observer may
// call back into the scene on the notifying thread; the name table's writer lock is held around
// single table operations only, and lookups take none.
class Scene : public RefCounted, public SceneReactions {
public:
    Scene();
    // The scene that holds the process's parsed built-in definitions: no host's scene, so it
    // takes no id and does not count as a live scene (scene_built_in_defs.cpp).
    struct DefinitionStore {};
    explicit Scene(DefinitionStore);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    // ---- Identity and file header (scene.cpp) ----
    int64 id() const override { return m_id; }
    uint64 fileVersion() const override { return m_fileVersion; }
    String fileTime() const override { return m_fileTime; }
    StringVector fileComments() const override { return m_fileComments; }
    void setFileVersion(uint64 version) { m_fileVersion = version; }
    void setFileTime(const String& time) { m_fileTime = time; }
    void clearFileComments() { m_fileComments.clear(); }
    void addFileComment(const String& line) { m_fileComments.push_back(line); }

    // ---- Observers and events (scene_events.cpp) ----
    bool subscribe(SceneObserver* observer) override;
    bool unsubscribe(SceneObserver* observer) override;
    bool unsubscribeAll() override;
    void enableEvents() override;
    void disableEvents() override;
    bool eventsEnabled() const override { return m_eventsDisabled.load() == 0; }
    void pushEventGroup() override;
    void popEventGroup() override;
    bool inEventGroup() const override { return m_eventGroupDepth.load() > 0; }

    // ---- Reactions to node changes (scene_events.cpp) ----
    void inputAdded(interfaces::IInput* input) override;
    void inputChanged(interfaces::IInput* input, const Value& previous) override;
    void inputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                        interfaces::IOutput* previous) override;
    void inputRemoved(interfaces::IInput* input) override;
    void markDirty() override;
    bool isDirtyCacheValid() const override { return m_dirtyCacheValid.load(); }
    void nodeAdded(Node* node);

    // ---- Definitions and creation (scene_create.cpp) ----
    interfaces::INode* defineNode(const String& type) override;
    interfaces::INode* findDef(const String& type) const override;
    uint64 nodeCount() const override { return m_nodeCount.load(); }
    interfaces::INode* createNode(const String& type, const String& name,
                                  const String& displayName) override;
    // Under the node lock: the name to give a node asked for as `requested` (the fallback when
    // that is empty): repaired when it is no legal node name (setting `illegal`), then numbered
    // past the names the scene holds, and registered as taken.
    String makeUniqueName(const String& requested, const String& fallback, bool& illegal);
    // The legal name `asked`, numbered past the names the scene holds and registered as taken.
    String freeName(const String& asked, const String& fallback);
    // A simple C identifier other than the text form's value words "true", "false", "null" and
    // "nan" (in any case): the names both scene file forms can spell.
    static bool isLegalNodeName(const String& name);
    // `name` as a node may carry it: a legal name as it is, else its repaired form.
    static String legalNodeName(const String& name);

    // ---- Cloning and converting (scene_clone.cpp, scene_convert.cpp, material_conversion.cpp,
    // the name-sequence refresh in scene_upgrade.cpp) ----
    // A node of `type` in the place of `node`, with the inputs both types know, the node's own
    // added inputs and every connection and reference moved over; the old node is removed.
    interfaces::INode* convertNode(interfaces::INode* node, const String& type) override;
    // A copy of `node` (of this or another scene) under a fresh unique name; with
    // `withDependencies` every node it depends on is copied too and the copies wired together.
    interfaces::INode* cloneNode(interfaces::INode* node, bool withDependencies,
                                 bool numberDisplayNames) override;
    interfaces::INode* cloneNode(const String& name, bool withDependencies,
                                 bool numberDisplayNames) override;
    interfaces::INodeIterator* cloneNodes(const StringVector& names, bool withDependencies,
                                          bool numberDisplayNames) override;
    // Rebuilds the texture set of a "pbr" source as texture nodes wired into a "principled" or
    // "uber" target; the second form asks `textures` for the channel files.
    void convertPbrMaterial(vessa_sdk::Node source, vessa_sdk::Node target);
    void convertPbrMaterial(vessa_sdk::Node source, vessa_sdk::Node target,
                            interfaces::IPbrTextureSet& textures);
    // Records the sequence number of every node's name as taken, so that names made later do
    // not repeat names that nodes were given while the table did not follow (during a read).
    // Nothing to do, and no walk over the nodes, when no node came in so since the last time.
    void refreshNameSeqs();
    // Whether the sequence number of `base` is recorded as taken.
    bool nameSeqTaken(const String& base, uint64 sequence) const;
    friend class CloneScope;

    // ---- Queries (scene_find.cpp) ----
    interfaces::INode* findNode(const String& name) const override;
    // What findNode answers for a String of these bytes (cut at a NUL among them), for readers:
    // the String is made only when renames apply.
    Node* findNodeByBytes(std::string_view name) const;
    // What findNodeByBytes answers for each of `count` names, into `found`, for a reader that
    // looks many up at once: their probes of the name table overlap. The names are cut, in
    // place, at their first NUL.
    void findNodesByBytes(std::string_view* names, uint64 count, Node** found) const;
    // A number that moves whenever a name may come to find another node, or none: a node added
    // or removed, and every change of the renames a read or a copy records. While it stays, the
    // nodes found by name are the ones the names find.
    uint64 namingVersion() const;
    interfaces::INodeIterator* findNodes(const StringVector& names, bool ordered,
                                         bool withDependencies) const override;
    StringVector nodeTypes() const override;
    StringVector nodeNames(const String& type) const override;
    StringVector nodeNames(const StringVector& types) const override;
    interfaces::INodeIterator* nodes(const String& type, bool ordered) const override;
    interfaces::INodeIterator* nodes(const StringVector& types, bool ordered) const override;
    interfaces::INodeIterator* nodes(interfaces::ILibInfo* library) const override;
    // The nodes whose own dirty mark is set, in order: what an edit left to clean, listed without
    // taking a reference to every node of a large scene.
    interfaces::INodeIterator* dirtyNodes() const;
    interfaces::IInput* parseInputPath(const String& path) const override;

    // ---- Definitions, node libraries and help (scene_defs.cpp, scene_libs.cpp,
    // scene_help.cpp) ----
    StringVector libIDs() const override;
    StringVector libPaths() const override;
    interfaces::ILibInfo* libInfo(const String& key) const override;
    uint64 defCount() const override;
    StringVector defCategories() const override;
    interfaces::INodeIterator* defs(const String& category) const override;
    interfaces::INodeIterator* defs(interfaces::ILibInfo* library) const override;
    uint64 clearDefs() override;
    bool parseDefs(const String& text) override;
    bool loadDefs(const String& what) override;
    interfaces::INode* findDef(uint64 index) const override;
    String htmlHelp(const String& language) override;
    String writeHtmlHelp(String& error, const String& language) override;
    bool showHtmlHelp(String& error, const String& language) override;
    // Loads one library file; the empty path loads the built-in library.
    bool loadDefsInternal(const String& path);
    // The scene's library object of `path` in `lib`, made and loaded when the scene has none;
    // false when it did not load (now or before). The built-in path with no text loads the
    // embedded set.
    bool generateLibInfo(const String& text, const String& path, LibInfo*& lib);
    // Parses a definition text into the scene for `lib`, or for no library.
    bool parseDefsText(const String& text, LibInfo* lib);
    // The libraries in listing order: the built-in one, then the others by file name.
    ds::Vector<LibInfo*> sortedLibs() const;
    // Binds every definition without a library to `lib` and runs its Init once.
    void bindUnboundDefs(LibInfo* lib);
    // Gives built-in definitions without an icon that of their type, else of a base.
    void fillMissingIcons();
    // Copies of the built-in definitions, which are made once per process
    // (scene_built_in_defs.cpp); false when they could not be made.
    bool copyBuiltInDefs();
    // Makes the built-in set into this scene, which then holds the process's set, from `image`
    // (the embedded definition image); an image that cannot be read or was made from another text
    // is logged, and the text is parsed instead.
    bool makeBuiltInDefs(std::span<const unsigned char> image);
    // Parses a built-in text (empty: the embedded one) into this scene as the set is made
    // without an image, icons filled in; the image is made of what this leaves.
    bool parseBuiltInText(const String& text);

    // ---- Well-known nodes, settings and instance paths (scene_well_known.cpp,
    // scene_settings.cpp, scene_paths.cpp) ----
    interfaces::IPathIterator* paths(const String& type, bool visibleOnly) const override;
    interfaces::IPathIterator* paths(const StringVector& types, bool visibleOnly) const override;
    interfaces::IPathIterator* pathsTo(interfaces::INode* node, bool visibleOnly) const override;
    interfaces::IPathIterator* pathsTo(const String& name, bool visibleOnly) const override;
    interfaces::IPath* firstPathTo(interfaces::INode* node, bool visibleOnly) const override;
    interfaces::IPath* firstPathTo(const String& name, bool visibleOnly) const override;
    interfaces::INode* global(bool create) override;
    interfaces::INode* state(bool create) override;
    interfaces::INode* world(bool create) override;
    interfaces::INode* settings(bool create) override;
    interfaces::INode* camera() const override;
    interfaces::INode* environment() const override;
    interfaces::INode* sun() const override;
    interfaces::INode* solarContext() const override;
    interfaces::INode* groundPlane() const override;
    math::Mat4d axisSystem() const override;
    math::Vec3d scale() const override;
    interfaces::INode* beautyPass() const override;
    interfaces::INodeIterator* beautyPasses() const override;
    interfaces::INodeIterator* extraPasses() const override;
    interfaces::INodeIterator* allPasses() const override;
    interfaces::INode* defaultMaterial() const override;
    interfaces::INode* overrideMaterial() const override;
    interfaces::INodeIterator* stateDependencies(const StringVector& types,
                                                 bool ordered) const override;
    interfaces::INodeIterator* unreferencedNodes(const StringVector& types) const override;
    String location(bool applyMacros) const override;
    String setLocation(const String& location) override;
    uint64 numThreads(bool ipr) const override;
    // The lookups of global(false), state(false), world(false) and settings(false): they never
    // change the scene, so const callers (canRemoveNode) use them.
    interfaces::INode* findGlobal() const;
    interfaces::INode* findState() const;
    interfaces::INode* findWorld() const;
    interfaces::INode* findSettings() const;
    // The set node references of the settings' "extraPasses" array, in array order.
    NodeList extraPassList() const;
    // Raises camera resolutions below 32 x 32 and sensor sizes below 0.001 to those minimums.
    void correctCameraMinimums();

    // ---- Scene files by type (scene_read.cpp, scene_write.cpp, scene_write_zipped.cpp,
    // scene_import.cpp) ----
    bool parse(const String& text) override;
    String serialize(bool writeDefaults, SceneProgress* progress) override;
    StringVector supportedFileTypes() const override;
    bool canRead(const String& path) const override;
    interfaces::INode* read(const String& path, bool merge, SceneProgress* progress) override;
    interfaces::INode* import(const String& fileOrText, SceneProgress* progress,
                              bool numberDisplayNames) override;
    bool write(const String& path, SceneProgress* progress) override;
    // ---- Removing, restoring and undo (scene_remove.cpp, scene_undo.cpp; the undo groups
    // and the removal reaction in scene_events.cpp) ----
    uint64 clearNodes(bool unreferencedOnly, const StringVector& keptTypes) override;
    bool canRemoveNode(interfaces::INode* node) const override;
    bool removeNode(interfaces::INode* node) override;
    bool removeNode(const String& name) override;
    StringVector removeNodes(const String& type) override;
    StringVector removeNodes(const StringVector& names) override;
    interfaces::INode* restoreNode(const String& name) override;
    // Brings back this parked node, whatever was parked under its name after it: the undo
    // steps restore the node they hold.
    interfaces::INode* restoreNode(interfaces::INode* node);
    // Whether the node is in the scene now: a handler may have taken it out again.
    bool holdsNode(interfaces::INode* node) const;
    // The same for a node of the model, read without copying its name: every node made asks.
    bool holdsNode(const Node* node) const;
    void nodeRemoved(Node* node);
    void enableUndo() override { m_undoState.enable(); }
    void disableUndo() override { m_undoState.disable(); }
    bool undoEnabled() const override { return m_undoState.enabled(); }
    int64 undoLimit() const override { return m_undoState.limit(); }
    void setUndoLimit(int64 limit) override;
    void clearUndo() override;
    bool canUndo() const override { return m_undoState.canUndo(); }
    bool canRedo() const override { return m_undoState.canRedo(); }
    bool undo(uint64 steps) override;
    bool redo(uint64 steps) override;
    StringVector undoList() const override { return m_undoState.undoList(); }
    StringVector redoList() const override { return m_undoState.redoList(); }
    void pushUndoGroup() override;
    void popUndoGroup(const String& done, const String& undone) override;
    bool inUndoGroup() const override;
    UndoState& undoState() { return m_undoState; }

    // ---- Hash, copies, macros, colour, output and input paths, resources (scene_hash.cpp,
    // scene_copy.cpp, scene_colour.cpp, scene_output_paths.cpp, scene_input_paths.cpp,
    // scene_resources.cpp) ----
    uint64 hash(const StringVector& exclusions) override;
    bool isDirty() override;
    interfaces::IScene* clone() override;
    String applyMacros(const String& text) const override;
    String ocioConfig() const override;
    String applyOcioConfig() override;
    String colorSpace() const override;
    String outputName(bool applyMacros) const override;
    String outputDir(bool resolve) const override;
    String outputPath(interfaces::INode* pass) const override;
    String resolveInputPath(interfaces::INode* node, bool rewrite) override;
    bool resolveInputPaths(bool rewrite) override;
    String vsiPath(interfaces::INode* pass) const override;
    String vsiTempPath(interfaces::INode* pass) const override;
    bool canResumeVsi(interfaces::INode* pass) override;
    StringVector allResources(bool includeMissing) override;
    StringVector referencedResources(bool includeMissing) override;
    StringVector missingResources(bool referencedOnly) override;
    bool gatherResources(bool referencedOnly) override;
    // The resource files of the path nodes (those the current state uses when
    // `referencedOnly`), the existing ones unless `missingOnly`, the missing ones as written when
    // `includeMissing` or `missingOnly`; in order of first appearance.
    StringVector collectResources(bool referencedOnly, bool includeMissing, bool missingOnly);

private:
    ~Scene() override;

    // Serialises an edit whose observers hear of its changes while it runs: the observer lock,
    // which every notification to an observer takes, is held across it, and the data locks only
    // around the tables, never while observers are told.
    std::unique_lock<std::recursive_mutex> editLock() const {
        return std::unique_lock(m_observersLock);
    }

    // ---- Scene files (scene_read.cpp, scene_write.cpp, scene_write_zipped.cpp) ----
    interfaces::INode* readForeign(const String& path, bool merge, SceneProgress* progress);
    void clearForRead(bool merge);
    bool writeZipped(const String& archive, bool writeDefaults);
    void recordNodeLibs();
    void followSampleImages(Node* pass, const String& oldImage, const String& oldTemp,
                            const String& newImage, const String& newTemp, bool moved,
                            uint64 sceneHash);

    // Takes the nodes out of the scene in one pass: cuts what connects them to the rest and to
    // each other (recorded and told like any change), then parks them for undo or lets them go.
    // The nodes canRemoveNode refuses, looked up once for a whole list (null where the scene
    // has none).
    NodeList protectedNodes() const;
    // Removes a node of the scene as one step, unless it is protected.
    bool removeHeldNode(Node* node);
    void removeFound(const NodeList& found, bool reportProgress);
    // Removes what may go of `found` as one step named by the count, in dependency order,
    // warning of the others; the names removed.
    StringVector removeInOneStep(const NodeList& found, bool reportProgress);
    // Lets go of nodes for good: they lose their way back to the scene and the node values among
    // them, so that nodes referring to each other do not keep each other alive. The scene's
    // references go when no event group is open: a handler may let nodes go in the middle of an
    // operation that still walks over them.
    void releaseNodes(const NodeList& nodes);
    void dropLeavingNodes();
    // Lets go of every parked node.
    void releaseParkedNodes();
    // Puts a parked node back under its name and tells of it; null when the name is taken or
    // a handler took the node out again.
    interfaces::INode* restoreParked(Node* node);
    // Under the node lock: lists a new or restored node and enters it in the name table.
    void addNode(Node* node, const String& name);
    // Marks the names' sequence numbers free again, or a name's taken.
    void releaseNames(const ds::Vector<String>& names);
    void takeName(const String& name);
    // The warning of an undo operation refused while a group is open; true when refused.
    bool refusedInUndoGroup(const char* operation) const;

    // An operation of several changes runs inside one event group and, while undo is recorded,
    // one undo group; `done` and `undone` name the undo step.
    void beginGroups();
    void endGroups(const String& done, const String& undone);
    // Every change: the cached hash and the dirty cache go stale, also while events are off.
    void invalidate();
    // Whether changes are kept from the observers: events disabled or a file being read.
    bool suppressed() const;
    // Calls `handler` on every observer still subscribed when its turn comes, under the
    // observer lock.
    template <class Handler>
    void notifyObservers(Handler handler);
    // A reported change of `subject`, recorded for undo by `record` and told to the observers
    // by `notification`.
    template <class Handle, class Subject, class Record>
    void react(Subject* subject, void (SceneObserver::*notification)(Handle), Record record);
    // The node of the name table under exactly `name`, else null.
    Node* findNamed(const String& name) const;
    // Under the definitions lock: the definition of `type`, else null.
    Node* heldDef(const String& type) const;
    // Whether lookups go through the renames record now: only while a clone or a read runs and
    // has recorded one.
    bool renamesApply() const { return (m_recordRenames || m_reading) && !m_renames.empty(); }
    // The name a requested name was given while renames are recorded, else the name itself.
    const String& resolveName(const String& name) const;
    // Lowers a count by one, never below 0; true when it went from 1 to 0.
    static bool decrementToZero(std::atomic<int64>& count);

    int64 m_id = -1;
    uint64 m_fileVersion = kVsxFileVersion;
    String m_fileTime;
    StringVector m_fileComments;
    // Read by lookups of other threads, which then resolve names under the node lock.
    std::atomic<bool> m_reading{false};
    bool m_parsing = false;
    bool m_parsingDefs = false;
    std::atomic<bool> m_recordRenames{false};
    mutable std::recursive_mutex m_defsLock;
    mutable std::recursive_mutex m_nodesLock;
    DefinitionTable m_defsByType;
    // Lookups read the name table without a lock, so they neither wait for an edit that holds
    // the node lock nor pay for a lock of their own; its writers hold the node lock, and the
    // table's own writer lock only around the change itself, never calling out under it.
    NameTable m_nodesByName;
    ds::Vector<Node*> m_defs;  // one reference each
    NodeOrder m_nodes;         // one reference each
    // The answer of findGlobal and the list's global version it was found at
    // (scene_well_known.cpp).
    mutable interfaces::INode* m_knownGlobal = nullptr;
    mutable uint64 m_knownGlobalVersion = ~uint64(0);
    std::atomic<uint64> m_nodeCount{0};
    NameSequences m_nameSeqs;
    // Whether a node was named while reading, when names are not recorded as taken: the next
    // refreshNameSeqs records them. Under the node lock.
    bool m_namesUntaken = false;
    RenameRecord m_renames;
    ds::Vector<SceneObserver*> m_observers;
    // The size of m_observers, written under the observer lock: a scene that nobody observes
    // tells nobody without taking the lock (most scenes, and every change of a large build).
    std::atomic<uint64> m_observerCount{0};
    mutable std::recursive_mutex m_observersLock;
    std::atomic<int64> m_eventsDisabled{0};
    std::atomic<int64> m_eventGroupDepth{0};
    mutable std::recursive_mutex m_undoLock;
    static constexpr int64 kNoHash = -1;
    std::atomic<int64> m_cachedHash{kNoHash};
    std::atomic<bool> m_dirty{true};
    std::atomic<bool> m_dirtyCacheValid{false};
    // Removing, restoring and undo: removed nodes kept for restoring, per name, oldest first
    // (one reference each), and the undo record.
    ds::HashMap<String, ds::Vector<Node*>> m_removedByName;
    // Let go while an event group was open (one reference each), dropped when it closes; the
    // flag, raised with the list's first entry, spares every other group's end the node lock.
    NodeList m_leaving;
    std::atomic<bool> m_anyLeaving{false};
    UndoState m_undoState{this};
    // Definitions and node libraries: every library the scene loaded or tried, under its
    // canonical path (or the built-in key), with whether it loaded; entries are never removed.
    struct SceneLib {
        RefersTo<LibInfo> info;
        bool loaded = false;
    };
    ds::HashMap<String, SceneLib> m_libs;
    // Well-known nodes and settings: the scene's place on disk.
    String m_location;
    bool m_writing = false;
    // Hash and colour: the exclusion list the cached hash was made with, a count of the changes
    // reported while a hash is computed (one computed while it moved is not cached), the hashes
    // being computed, and what serialises applying the colour configuration.
    std::atomic<uint64> m_cachedHashExclusion{~uint64(0)};
    std::atomic<uint64> m_changeCount{0};
    std::atomic<uint32> m_hashesRunning{0};
    std::mutex m_ocioLock;
};

// Keeps a scene's undo recording off and its events silent for a scope, restoring both on every
// exit path (scene_defs.cpp).
class DisableUndoAndEvents {
public:
    explicit DisableUndoAndEvents(Scene* scene);
    ~DisableUndoAndEvents();
    DisableUndoAndEvents(const DisableUndoAndEvents&) = delete;
    DisableUndoAndEvents& operator=(const DisableUndoAndEvents&) = delete;

private:
    Scene* m_scene;
    bool m_undoWasOn;
};

}  // namespace qm::vessa_sdk::impl

// A new scene with no reference; the caller takes the first.
QM_C_API qm::vessa_sdk::interfaces::IScene* impl_createScene();
// The number of scenes created and not yet destroyed.
QM_C_API qm::int64 impl_sceneInstanceCount();
