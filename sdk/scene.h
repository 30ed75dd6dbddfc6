#pragma once

#include <atomic>
#include <mutex>

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/hash_map.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/node.h"
#include "sdk/scene_reactions.h"
#include "sdk/vsx_records.h"

namespace qm::vessa_sdk {
class SceneObserver;
}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::impl {

// True when VESSA_DEV is "1"; read once per process.
bool isDevMode();

// The sequence numbers taken under one base name (node7 and node007 share 7; a name without
// digits takes the all-ones number). Every number below `freeFrom` is taken, which keeps the
// search for a free number short when thousands of nodes are named from one type; whatever
// gives a number back lowers `freeFrom` to it.
struct NameSeqs {
    ds::HashMap<uint64, String> taken;
    uint64 freeFrom = 0;
};

// The scene document: the node definitions and nodes of one scene, the tables that keep node
// names unique, its observers and the counts that silence or group their events. Created by
// impl_createScene with no reference; the public handle takes the first.
//
// Lock order, outermost first: defsLock, nodesLock, undoLock, observersLock. All four are
// recursive, so an observer may call back into the scene on the notifying thread.
class Scene : public RefCounted, public SceneReactions {
public:
    Scene();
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
    // The name to give a node asked for as `requested` (the fallback when that is empty):
    // repaired when it is no simple C identifier (setting `illegal`), then numbered past the
    // names the scene holds, and registered as taken.
    String makeUniqueName(const String& requested, const String& fallback, bool& illegal);

    // ---- Not offered yet: conversion and cloning fail with a log line (scene.cpp); undo
    // recording stays off (scene_events.cpp) ----
    interfaces::INode* convertNode(interfaces::INode* node, const String& type) override;
    interfaces::INode* cloneNode(interfaces::INode* node, bool first, bool second) override;
    bool undoEnabled() const override { return false; }
    void pushUndoGroup() override;
    void popUndoGroup(const String& done, const String& undone) override;
    bool inUndoGroup() const override { return false; }

    // ---- Queries (scene_find.cpp) ----
    interfaces::INode* findNode(const String& name) const override;
    interfaces::INodeIterator* findNodes(const StringVector& names, bool ordered,
                                         bool withDependencies) const override;
    StringVector nodeTypes() const override;
    StringVector nodeNames(const String& type) const override;
    StringVector nodeNames(const StringVector& types) const override;
    interfaces::INodeIterator* nodes(const String& type, bool ordered) const override;
    interfaces::INodeIterator* nodes(const StringVector& types, bool ordered) const override;
    interfaces::INodeIterator* nodes(interfaces::ILibInfo* library) const override;
    interfaces::IInput* parseInputPath(const String& path) const override;

private:
    ~Scene() override;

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
    // A reported change of `subject`, told to the observers by `notification`.
    template <class Handle, class Subject>
    void react(Subject* subject, void (SceneObserver::*notification)(Handle));
    // The name a requested name was given while renames are recorded, else the name itself.
    String resolveName(const String& name) const;
    // Lowers a count by one, never below 0; true when it went from 1 to 0.
    static bool decrementToZero(std::atomic<int64>& count);

    int64 m_id = -1;
    uint64 m_fileVersion = kVsxFileVersion;
    String m_fileTime;
    StringVector m_fileComments;
    bool m_reading = false;
    bool m_parsing = false;
    bool m_parsingDefs = false;
    bool m_recordRenames = false;
    mutable std::recursive_mutex m_defsLock;
    mutable std::recursive_mutex m_nodesLock;
    ds::HashMap<String, Node*> m_defsByType;
    ds::HashMap<String, Node*> m_nodesByName;
    ds::Vector<Node*> m_defs;  // one reference each
    NodeList m_nodes;          // one reference each, every one an impl::Node
    std::atomic<uint64> m_nodeCount{0};
    ds::HashMap<String, NameSeqs> m_nameSeqs;
    ds::HashMap<String, String> m_renames;
    ds::Vector<SceneObserver*> m_observers;
    mutable std::recursive_mutex m_observersLock;
    std::atomic<int64> m_eventsDisabled{0};
    std::atomic<int64> m_eventGroupDepth{0};
    mutable std::recursive_mutex m_undoLock;
    static constexpr int64 kNoHash = -1;
    std::atomic<int64> m_cachedHash{kNoHash};
    std::atomic<bool> m_dirty{true};
    std::atomic<bool> m_dirtyCacheValid{false};
};

}  // namespace qm::vessa_sdk::impl

// A new scene with no reference; the caller takes the first.
QM_C_API qm::vessa_sdk::interfaces::IScene* impl_createScene();
// The number of scenes created and not yet destroyed.
QM_C_API qm::int64 impl_sceneInstanceCount();
