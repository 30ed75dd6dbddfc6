/*
 * Checks which notifications a scene's observers hear, and in what order, while groups, event
 * suppression and subscriptions change around node and input edits. The fixture's observer appends
 * a line to a shared journal for each notification, and the tests compare that journal with the
 * expected lines. Tests about a later edit create their nodes first and clear the journal, so the
 * creation's own lines don't count. Further observers write to the same journal under a prefix.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/testing/scene_test_support.h"

namespace {

using qm::vessa_sdk::testing::JournalSceneObserver;
using qm::vessa_sdk::testing::SceneFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace impl = qm::vessa_sdk::impl;

// The journal is declared before the observer because members are built in that order and the
// observer is constructed from it.
struct Events : SceneFixture {
    std::vector<std::string> journal;
    JournalSceneObserver observer{journal};
    Events() { scene.subscribe(&observer); }

    impl::Input* nameOf(impl::Node* node) { return node->inputByName("name"); }
};

TEST_F(Events, EachCreationIsOneGroupAroundTheAddition) {
    create("mesh");
    create("mesh");
    EXPECT_THAT(journal, ElementsAre("begin", "added mesh", "end", "begin", "added mesh0", "end"));
}

TEST_F(Events, NestedGroupsAreAnnouncedOnceAtTheOutermostPair) {
    scene.pushEventGroup();
    scene.pushEventGroup();
    EXPECT_TRUE(scene.inEventGroup());
    // The creation opens its own group at depth 3 and closes it back to 2, so it adds no brackets
    // to the journal.
    create("mesh");
    scene.popEventGroup();
    EXPECT_THAT(journal, ElementsAre("begin", "added mesh"));
    scene.popEventGroup();
    EXPECT_FALSE(scene.inEventGroup());
    EXPECT_THAT(journal, ElementsAre("begin", "added mesh", "end"));
}

// If the first pop took the depth to -1, the next push would not see 0 and its "begin" would be
// missing.
TEST_F(Events, UnmatchedClosesLeaveTheCountsAtZero) {
    scene.popEventGroup();
    scene.enableEvents();
    EXPECT_TRUE(scene.eventsEnabled());
    EXPECT_FALSE(scene.inEventGroup());
    scene.pushEventGroup();
    scene.popEventGroup();
    create("mesh");
    EXPECT_THAT(journal, ElementsAre("begin", "end", "begin", "added mesh", "end"));
}

TEST_F(Events, AnObserverSubscribedTwiceIsCalledOnce) {
    EXPECT_FALSE(scene.subscribe(&observer));
    create("mesh");
    EXPECT_THAT(journal, ElementsAre("begin", "added mesh", "end"));
    EXPECT_TRUE(scene.unsubscribe(&observer));
    EXPECT_FALSE(scene.unsubscribe(&observer));
    EXPECT_FALSE(scene.unsubscribeAll());
    create("mesh");
    // Still the three lines of the first creation: the one unsubscribe undid the only entry, so
    // the second mesh is not heard.
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(Events, UnsubscribingAllInsideANotificationEndsIt) {
    JournalSceneObserver second(journal, "second");
    scene.subscribe(&second);
    impl::Node* node = create("mesh");
    journal.clear();
    // The first observer empties the list while the notification is running over a copy of it. The
    // second is still in the copy but fails the membership check, so no "second:" line appears.
    observer.onChange = [&] { scene.unsubscribeAll(); };
    nameOf(node)->setString("Renamed");
    EXPECT_THAT(journal, ElementsAre("changed mesh.name"));
    nameOf(node)->setString("Again");
    EXPECT_THAT(journal, ElementsAre("changed mesh.name"));
}

TEST_F(Events, AnObserverSubscribedDuringANotificationHearsTheNextOne) {
    JournalSceneObserver late(journal, "late");
    impl::Node* node = create("mesh");
    journal.clear();
    observer.onChange = [&] { scene.subscribe(&late); };
    nameOf(node)->setString("a");
    EXPECT_THAT(journal, ElementsAre("changed mesh.name"));
    observer.onChange = nullptr;
    nameOf(node)->setString("b");
    EXPECT_THAT(journal,
                ElementsAre("changed mesh.name", "changed mesh.name", "late:changed mesh.name"));
}

TEST_F(Events, InputReactionsReachTheObservers) {
    impl::Node* source = create("source");
    impl::Node* target = create("target");
    auto* output = source->createOutput("out", qm::vessa_sdk::AttrType_Real);
    journal.clear();
    auto* input =
        static_cast<impl::Input*>(target->createInput("in", qm::vessa_sdk::AttrType_Real));
    input->connect(output);
    // The input is still connected here, yet its removal is reported as one line, with no separate
    // one for the lost connection.
    target->removeInput("in");
    EXPECT_THAT(journal, ElementsAre("inputAdded target.in", "connected target.in",
                                     "inputRemoved target.in"));
}

TEST_F(Events, DisabledEventsSilenceInputsUntilEnabledButStillInvalidate) {
    impl::Node* node = create("mesh");
    journal.clear();
    scene.disableEvents();
    scene.disableEvents();
    EXPECT_FALSE(scene.eventsEnabled());
    nameOf(node)->setString("quiet");
    scene.enableEvents();
    // Two disables and one enable leave the count at 1, so this change is still suppressed.
    nameOf(node)->setString("still quiet");
    EXPECT_THAT(journal, IsEmpty());
    // The quiet changes reached invalidate(), which runs before the suppression check.
    EXPECT_FALSE(scene.isDirtyCacheValid());
    scene.enableEvents();
    EXPECT_TRUE(scene.eventsEnabled());
    nameOf(node)->setString("heard");
    EXPECT_THAT(journal, ElementsAre("changed mesh.name"));
}

// Undo recording is off: no undo group opens, and its close is still announced.
TEST_F(Events, WithoutRecordingOnlyTheCloseOfAnUndoGroupIsAnnounced) {
    EXPECT_FALSE(scene.undoEnabled());
    scene.pushUndoGroup();
    EXPECT_FALSE(scene.inUndoGroup());
    scene.popUndoGroup("Redo", "Undo");
    EXPECT_THAT(journal, ElementsAre("endUndo"));
}

}  // namespace
