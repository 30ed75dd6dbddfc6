/*
 * Checks what one node reports to its observers and to its scene, and in what order. The observers
 * append to one journal and the scene double keeps its own list in scene.calls, so a test triggers
 * changes and compares either list with the exact sequence it expects. Creating and removing
 * inputs or outputs notifies by itself, while changes, connections, conversion and the node's own
 * removal are announced by calling the notify methods directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/model/input.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/node_observer.h"
#include "sdk/model/node.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/output.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::vessa_sdk::testing::NodeFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

// Writes "<name>:<handler> <what>" for every call into a shared journal; may unsubscribe
// another observer from inside onInputChanged.
class JournalObserver : public NodeObserver {
public:
    JournalObserver(std::vector<std::string>& journal, const char* name)
        : m_journal(journal), m_name(name) {}

    // Must be set whenever dropOnChange is: the handler uses it unchecked.
    impl::Node* node = nullptr;
    NodeObserver* dropOnChange = nullptr;

    void onRemoved() override { write("removed", ""); }
    void onConverted(const Node& converted) override {
        write("converted", converted->name().buf());
    }
    // The entry is written first, then the other observer is dropped. The unsubscribe takes the
    // lock that callObservers already holds on this thread, which works because that lock is
    // recursive.
    void onInputChanged(const Input& input) override {
        write("changed", static_cast<const impl::Input*>(input.impl())->path().buf());
        if (dropOnChange) node->unsubscribe(dropOnChange);
    }
    void onInputConnected(const Input& input) override {
        write("connected", static_cast<const impl::Input*>(input.impl())->path().buf());
    }

private:
    // The space is left out when there is nothing to name: observer "a" writes "a:removed" for an
    // empty `what` and "a:changed n.x" for "n.x".
    void write(const char* handler, const char* what) {
        m_journal.push_back(m_name + ":" + handler + (*what ? " " : "") + what);
    }
    std::vector<std::string>& m_journal;
    std::string m_name;
};

struct NotifyFixture : NodeFixture {
    std::vector<std::string> journal;
};

TEST_F(NotifyFixture, SubscribingTwiceIsRefusedAndUnsubscribingTellsWhetherItWasThere) {
    JournalObserver a(journal, "a");
    EXPECT_FALSE(node->unsubscribeAll());
    EXPECT_TRUE(node->subscribe(&a));
    EXPECT_FALSE(node->subscribe(&a));
    EXPECT_TRUE(node->unsubscribe(&a));
    EXPECT_FALSE(node->unsubscribe(&a));
    EXPECT_TRUE(node->subscribe(&a));
    EXPECT_TRUE(node->unsubscribeAll());
}

TEST_F(NotifyFixture, AnObserverRemovedByAnEarlierHandlerIsNotCalled) {
    JournalObserver a(journal, "a");
    JournalObserver b(journal, "b");
    a.node = node;
    a.dropOnChange = &b;
    node->subscribe(&a);
    node->subscribe(&b);
    // Creation is reported to the scene only, so the journal is still empty when the changes
    // start.
    auto* x = node->createInput("x", AttrType_Real);
    // Observers are called in the order they subscribed: a drops b while b is still in the copy
    // being walked, and the membership check skips it. At the second change b is missing from the
    // copy as well.
    node->notifyInputChanged(x, impl::Value(AttrType_Real));
    node->notifyInputChanged(x, impl::Value(AttrType_Real));
    EXPECT_THAT(journal, ElementsAre("a:changed n.x", "a:changed n.x"));
}

TEST_F(NotifyFixture, TheSceneHearsEveryReactionInOrderEachInItsOwnUndoGroup) {
    JournalObserver a(journal, "a");
    node->subscribe(&a);
    // notify opens a group only when the scene reports undo as enabled, which this switch makes
    // the double do.
    scene.recordsUndo = true;

    auto* x = node->createInput("x", AttrType_Real);
    node->notifyInputChanged(x, impl::Value(AttrType_Real));
    node->notifyInputConnected(x, nullptr, nullptr);
    node->createOutput("out", AttrType_Real);
    node->removeInput("x");
    node->notifyRemoved();

    // A new output arrives as a plain markDirty, without its path. The node's removal makes no
    // scene call of its own, which leaves the last group empty.
    EXPECT_THAT(scene.calls, ElementsAre("pushUndoGroup", "inputAdded n.x", "popUndoGroup",    //
                                         "pushUndoGroup", "inputChanged n.x", "popUndoGroup",  //
                                         "pushUndoGroup", "inputConnected n.x to none from none",
                                         "popUndoGroup",                                       //
                                         "pushUndoGroup", "markDirty", "popUndoGroup",         //
                                         "pushUndoGroup", "inputRemoved n.x", "popUndoGroup",  //
                                         "pushUndoGroup", "popUndoGroup"));
    EXPECT_THAT(journal, ElementsAre("a:changed n.x", "a:connected n.x", "a:removed"));
}

TEST_F(NotifyFixture, AnOpenUndoGroupIsNotNested) {
    scene.recordsUndo = true;
    // The single push in the expected list is this one: notify sees the open group and adds none.
    scene.pushUndoGroup();
    node->createInput("x", AttrType_Real);
    EXPECT_THAT(scene.calls, ElementsAre("pushUndoGroup", "inputAdded n.x"));
    scene.popUndoGroup(String(), String());
}

TEST_F(NotifyFixture, MetaInputsAreNotReportedAddedOrRemoved) {
    auto* meta = static_cast<impl::Input*>(node->meta());
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->isMeta());
    EXPECT_EQ(node->meta(), meta);
    EXPECT_EQ(node->findMeta(), meta);
    // Inputs made below the meta input must stay unreported too.
    meta->createInput("x", AttrType_Real);
    meta->removeInput("x");
    node->removeInput("_meta");
    EXPECT_THAT(scene.calls, IsEmpty());
    // findMeta only looks: after the removal it gives null and does not make the input again.
    EXPECT_EQ(node->findMeta(), nullptr);
}

TEST_F(NotifyFixture, AQuietNodeOnlyMarksItselfDirty) {
    JournalObserver a(journal, "a");
    node->subscribe(&a);
    node->setQuiet(true);
    auto* x = node->createInput("x", AttrType_Real);
    // The creation has already set the flag, so it is reset here for the checks to show the effect
    // of the change below alone.
    node->setDirty(false);
    scene.calls.clear();
    node->notifyInputChanged(x, impl::Value(AttrType_Real));
    EXPECT_TRUE(node->dirty(false));
    EXPECT_THAT(scene.calls, IsEmpty());
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(NotifyFixture, ConversionHandsTheObserverTheNewNode) {
    JournalObserver a(journal, "a");
    node->subscribe(&a);
    auto* converted = new impl::Node(&scene, "U", "n2");
    node->notifyConverted(converted);
    converted->decRef();
    EXPECT_THAT(journal, ElementsAre("a:converted n2"));
}

}  // namespace
