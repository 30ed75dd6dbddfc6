/*
 * Runs the three scene scopes through one table of cases over a scene double that logs its bracket
 * calls. The tests check that the opening call comes when a scope is made, that the closing call
 * waits for the last handle, and that a scope alone keeps its scene alive. Each test loops over
 * the table, so a further scope needs only a row with its factory and its two expected log lines.
 */
#include "sdk/api/scene_scopes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;

// Writes one line per bracket call, with the texts of a closed undo group in the order received.
class BracketScene : public testing::SceneDouble {
public:
    void pushUndoGroup() override { calls.push_back("pushUndoGroup"); }
    void popUndoGroup(const String& done, const String& undone) override {
        calls.push_back("popUndoGroup " + std::string(done.buf()) + "|" + undone.buf());
    }
    void pushEventGroup() override { calls.push_back("pushEventGroup"); }
    void popEventGroup() override { calls.push_back("popEventGroup"); }
    void disableEvents() override { calls.push_back("disableEvents"); }
    void enableEvents() override { calls.push_back("enableEvents"); }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

struct ScopeCase {
    const char* name;
    // Makes a scope over the scene and returns it as the common handle of its body.
    RefersTo<RefCounted> (*make)(const Scene&);
    // Whole log lines, compared exactly, so the closing line of the undo scope also checks its
    // texts.
    const char* open;
    const char* close;
};

const ScopeCase kScopes[] = {
    {"UndoScope",
     [](const Scene& scene) -> RefersTo<RefCounted> {
         // Redo comes before undo here and in popUndoGroup; swapped texts would log "popUndoGroup
         // Undo move|Redo move" and fail the case.
         return Scene::UndoScope(scene, "Redo move", "Undo move");
     },
     "pushUndoGroup", "popUndoGroup Redo move|Undo move"},
    {"EventScope",
     [](const Scene& scene) -> RefersTo<RefCounted> { return Scene::EventScope(scene); },
     "pushEventGroup", "popEventGroup"},
    {"DisableEvents",
     [](const Scene& scene) -> RefersTo<RefCounted> { return Scene::DisableEvents(scene); },
     "disableEvents", "enableEvents"},
};

TEST(SceneScopes, CopiesKeepTheBracketOpenUntilTheLastOneGoes) {
    for (const ScopeCase& scope : kScopes) {
        auto* double_ = new Counted<BracketScene>();
        // Outlives the inner block, so the double can still be read after the scope has closed.
        const Scene scene(double_);
        {
            // Held through a pointer so that the first handle can go before its copy does.
            auto first = std::make_unique<RefersTo<RefCounted>>(scope.make(scene));
            const RefersTo<RefCounted> copy = *first;
            EXPECT_EQ(double_->calls, Calls{scope.open}) << scope.name;
            first.reset();
            EXPECT_EQ(double_->calls, Calls{scope.open}) << scope.name << ": closed by a copy";
        }
        EXPECT_EQ(double_->calls, (Calls{scope.open, scope.close})) << scope.name;
    }
}

TEST(SceneScopes, TheSceneLivesAsLongAsTheScope) {
    for (const ScopeCase& scope : kScopes) {
        std::atomic<int> destroyed = 0;
        RefersTo<RefCounted> held;
        {
            const Scene scene(new Counted<BracketScene>(&destroyed));
            // The temporary handle lives to the end of this statement, so held has its own
            // reference to the body before the temporary drops one.
            held = scope.make(scene).impl();
        }
        EXPECT_EQ(destroyed, 0) << scope.name;
        held = nullptr;
        EXPECT_EQ(destroyed, 1) << scope.name;
    }
}

TEST(SceneScopes, OverAnOrphanSceneDoNothing) {
    for (const ScopeCase& scope : kScopes) {
        // The handle is true even here, since a body is made over a null scene too.
        const RefersTo<RefCounted> handle = scope.make(Scene(nullptr));
        EXPECT_TRUE(handle) << scope.name;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
