// A recording stand-in for the scene document, for the tests of nodes, inputs and outputs.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "sdk/values/attr_info.h"
#include "sdk/model/input.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/scene_reactions.h"

namespace qm::vessa_sdk::testing {

// Writes one line per call it receives, "inputAdded n.x", "pushUndoGroup", in call order.
// Lives on the stack: reference counting does nothing. Holds a small table of node definitions
// made as the scene document makes them (one reference each).
class RecordingScene : public NeutralSceneOperations<impl::SceneReactions> {
public:
    using NeutralSceneOperations::cloneNode;
    // Lines are appended under m_recordLock, but a test reads this vector directly and without the
    // lock, so read it only after threads that record have finished.
    std::vector<std::string> calls;
    // Only changes what undoEnabled() answers; undo groups are recorded and counted whatever its
    // value.
    bool recordsUndo = false;
    bool dirtyCacheValid = false;

    RecordingScene() = default;
    RecordingScene(const RecordingScene&) = delete;
    RecordingScene& operator=(const RecordingScene&) = delete;
    ~RecordingScene() {
        // Releases the one reference each definition was created with. The map holds the same
        // pointers without a reference of its own, so it needs no release.
        for (impl::Node* def : m_defs) def->decRef();
    }

    void incRef() override {}
    void decRef() override {}

    interfaces::INode* defineNode(const String& type) override {
        // Both refusals come before anything is allocated, so a refused definition leaves the
        // tables as they were.
        if (!type.isSimpleCID()) {
            logError("Cannot define node with illegal (not valid C identifier) type name: '%s'.",
                     type.buf());
            return nullptr;
        }
        // The scan ignores case: once "mesh" is defined, "Mesh" is refused too.
        for (impl::Node* def : m_defs)
            if (def->type().compareNoCase(type) == 0) {
                logError("Cannot redefine existing node type '%s'.", type.buf());
                return nullptr;
            }
        auto* def = new impl::Node(this, type, type);
        def->setBases(StringVector{"node"});
        // Each definition starts with a string input "name", so input counts and indices in tests
        // include it.
        auto* name = static_cast<impl::Input*>(def->createInput("name", AttrType_String));
        auto* info = new impl::AttrInfo();
        // Only the type tag of the default is set here, so that it agrees with the input's type.
        info->defaultValue().tag = AttrType_String;
        name->setAttrInfo(info);
        // Both tables must receive the definition: the vector serves lookup by index, the
        // duplicate scan and the release, the map serves lookup by type and nodeTypes().
        m_defs.push_back(def);
        m_defsByType.set(type, def);
        return def;
    }
    interfaces::INode* findDef(const String& type) const override {
        const auto* entry = m_defsByType.find(type);
        return entry ? entry->value : nullptr;
    }
    interfaces::INode* findDef(uint64 index) const override {
        // With two definitions, index 2 already gives null.
        return index < m_defs.size() ? m_defs[index] : nullptr;
    }
    StringVector nodeTypes() const override {
        StringVector types;
        // The types come in the map's iteration order, so a test should not take it for the order
        // of definition.
        m_defsByType.forEach([&](const auto& entry) { types.push_back(entry.key); });
        return types;
    }

    interfaces::INode* convertNode(interfaces::INode*, const String& type) override {
        record("convertNode " + std::string(type.buf()));
        return nullptr;
    }
    interfaces::INode* cloneNode(interfaces::INode*, bool, bool) override {
        record("cloneNode");
        return nullptr;
    }
    bool undoEnabled() const override { return recordsUndo; }
    void pushUndoGroup() override {
        // A depth rather than a flag, so groups can nest: after two pushes and one pop the depth
        // is 1 and inUndoGroup() is still true.
        ++m_undoDepth;
        record("pushUndoGroup");
    }
    void popUndoGroup(const String&, const String&) override {
        --m_undoDepth;
        record("popUndoGroup");
    }
    bool inUndoGroup() const override { return m_undoDepth > 0; }
    void pushEventGroup() override { record("pushEventGroup"); }
    void popEventGroup() override { record("popEventGroup"); }

    void inputAdded(interfaces::IInput* input) override { record("inputAdded", input); }
    // The value argument is left out of the line; only the input's path is recorded.
    void inputChanged(interfaces::IInput* input, const impl::Value&) override {
        record("inputChanged", input);
    }
    void inputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                        interfaces::IOutput* previous) override {
        // A null output is written as "none", so a first connection ends in "from none" and a
        // disconnection reads "to none".
        record("inputConnected " + std::string(static_cast<impl::Input*>(input)->path().buf()) +
               " to " + pathOf(output) + " from " + pathOf(previous));
    }
    void inputRemoved(interfaces::IInput* input) override { record("inputRemoved", input); }
    void markDirty() override { record("markDirty"); }
    bool isDirtyCacheValid() const override { return dirtyCacheValid; }
    // The scene's nodes by name, from `nodes` (not counted: the test owns them).
    interfaces::INode* findNode(const String& name) const override {
        // An empty name matches nothing, not even an unnamed node; among nodes of equal name the
        // first in the list wins.
        for (impl::Node* node : nodes)
            if (!name.isEmpty() && node->name() == name) return node;
        return nullptr;
    }
    std::vector<impl::Node*> nodes;

private:
    static std::string pathOf(interfaces::IOutput* output) {
        return output ? static_cast<impl::Output*>(output)->path().buf() : "none";
    }
    // Nodes edited on several threads at once (the mesh optimizer's workers) record at once.
    void record(const std::string& call) {
        const std::lock_guard lock(m_recordLock);
        calls.push_back(call);
    }
    // The input must not be null, since its path is read at once. The text is built before the
    // lock is taken in the other overload.
    void record(const char* call, interfaces::IInput* input) {
        record(std::string(call) + " " + static_cast<impl::Input*>(input)->path().buf());
    }

    int m_undoDepth = 0;
    std::mutex m_recordLock;
    // Holds the owning references, in order of definition.
    std::vector<impl::Node*> m_defs;
    ds::HashMap<String, impl::Node*> m_defsByType;
};

}  // namespace qm::vessa_sdk::testing
