// A recording stand-in for the scene document, for the tests of nodes, inputs and outputs.
#pragma once

#include <string>
#include <vector>

#include "sdk/input.h"
#include "sdk/output.h"
#include "sdk/scene_reactions.h"

namespace qm::vessa_sdk::testing {

// Writes one line per call it receives, "inputAdded n.x", "pushUndoGroup", in call order.
// Lives on the stack: reference counting does nothing.
class RecordingScene : public impl::SceneReactions {
public:
    // Only actions are written here; the const queries and the reference counting leave no line,
    // so a test can compare the whole list.
    std::vector<std::string> calls;
    // A test sets these two to choose what undoEnabled and isDirtyCacheValid answer; markDirty
    // leaves dirtyCacheValid as it is.
    bool recordsUndo = false;
    bool dirtyCacheValid = false;

    void incRef() override {}
    void decRef() override {}

    // Null means no node comes back, so code under test has to cope with a refused conversion.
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
        // The depth makes nesting work: after two pushes and one pop, inUndoGroup is still true.
        // Pops must match pushes, since the count may go below zero.
        ++m_undoDepth;
        record("pushUndoGroup");
    }
    void popUndoGroup(const String&, const String&) override {
        --m_undoDepth;
        record("popUndoGroup");
    }
    bool inUndoGroup() const override { return m_undoDepth > 0; }

    void inputAdded(interfaces::IInput* input) override { record("inputAdded", input); }
    void inputChanged(interfaces::IInput* input, const impl::Value&) override {
        record("inputChanged", input);
    }
    void inputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                        interfaces::IOutput* previous) override {
        // A first connection reads "inputConnected n.x to m.y from none"; a null output gives "to
        // none".
        record("inputConnected " + std::string(static_cast<impl::Input*>(input)->path().buf()) +
               " to " + pathOf(output) + " from " + pathOf(previous));
    }
    void inputRemoved(interfaces::IInput* input) override { record("inputRemoved", input); }
    void markDirty() override { record("markDirty"); }
    bool isDirtyCacheValid() const override { return dirtyCacheValid; }

private:
    static std::string pathOf(interfaces::IOutput* output) {
        return output ? static_cast<impl::Output*>(output)->path().buf() : "none";
    }
    void record(const std::string& call) { calls.push_back(call); }
    void record(const char* call, interfaces::IInput* input) {
        // The cast needs a real impl::Input, and it must not be null: only outputs have the "none"
        // fallback.
        calls.push_back(std::string(call) + " " + static_cast<impl::Input*>(input)->path().buf());
    }

    int m_undoDepth = 0;
};

}  // namespace qm::vessa_sdk::testing
