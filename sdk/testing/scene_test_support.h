// A real scene document and a journal of what its observers hear, for the scene's own tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "corelib/ref_counted.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/node_observer.h"
#include "sdk/api/scene_observer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::testing {

// Writes one line per notification, "begin", "added mesh", "changed mesh.name", "end", into a
// journal that several observers may share (each line then starts with the observer's tag).
class JournalSceneObserver : public SceneObserver {
public:
    explicit JournalSceneObserver(std::vector<std::string>& journal, std::string tag = {})
        : m_journal(journal), m_tag(std::move(tag)) {}

    // Called from inside onInputChanged, after the line is written.
    std::function<void()> onChange;

    void onNodeAdded(Node node) override { write("added " + std::string(node->name().buf())); }
    void onNodeRemoved(Node node) override { write("removed " + std::string(node->name().buf())); }
    void onInputAdded(Input input) override { write("inputAdded " + pathOf(input)); }
    void onInputRemoved(Input input) override { write("inputRemoved " + pathOf(input)); }
    void onInputChanged(Input input) override {
        write("changed " + pathOf(input));
        if (onChange) onChange();
    }
    void onInputConnected(Input input) override { write("connected " + pathOf(input)); }
    void onBeginEventGroup() override { write("begin"); }
    void onEndEventGroup() override { write("end"); }
    void onBeginUndoGroup() override { write("beginUndo"); }
    void onEndUndoGroup() override { write("endUndo"); }

private:
    static std::string pathOf(const Input& input) {
        return static_cast<const impl::Input*>(input.impl())->path().buf();
    }
    void write(const std::string& line) {
        m_journal.push_back(m_tag.empty() ? line : m_tag + ":" + line);
    }
    std::vector<std::string>& m_journal;
    std::string m_tag;
};

// Runs `act` once, at the first change of an input of the node it observes: a host's handler that
// edits the scene in the middle of an operation.
struct ActOnFirstInputChange : NodeObserver {
    std::function<void()> act;
    void onInputChanged(const Input&) override {
        if (act) std::exchange(act, {})();
    }
};

// One scene held for the test, reached as the implementation.
struct SceneFixture : ::testing::Test {
    RefersTo<interfaces::IScene> handle{impl_createScene()};
    impl::Scene& scene = *static_cast<impl::Scene*>(handle.impl());

    impl::Node* create(const char* type, const char* name = "", const char* displayName = "") {
        return static_cast<impl::Node*>(scene.createNode(type, name, displayName));
    }
};

// The names of the nodes an iterator lists, in its order; releases the iterator.
inline std::vector<std::string> namesOf(interfaces::INodeIterator* nodes) {
    std::vector<std::string> names;
    if (!nodes) return names;
    for (interfaces::INode* node = nodes->first(); node; node = nodes->next())
        names.emplace_back(node->name().buf());
    nodes->decRef();
    return names;
}

}  // namespace qm::vessa_sdk::testing
