/*
 * Checks two services of a node: its place among the `children` lists of transforms, and its role
 * as a file path made of the texts `dir`, `file` and `ext`. The hierarchy tests build a small tree
 * and compare the names that a walk returns, or the index at which a parent lists a child. The
 * path tests write the three texts on a scene double and compare the joined path with the recorded
 * order of undo groups, event groups and change notices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/testing/hierarchy_test_support.h"
#include "sdk/api/interfaces/i_node_iterator.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::namesOf;
using qm::vessa_sdk::testing::SceneGraph;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;

// ---- Children ----

// x holds a and b; a holds c.
struct Hierarchy : ::testing::Test {
    // Comes first because the nodes below are made through it.
    SceneGraph graph;
    impl::Node* x = graph.xform("x");
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.node("mesh", "b");
    impl::Node* c = graph.node("mesh", "c");
    Hierarchy() {
        SceneGraph::add(x, a);
        SceneGraph::add(x, b);
        SceneGraph::add(a, c);
    }
};

// Depth 0 gives the direct children, 1 adds one level and -1 has no limit. Each node is followed
// at once by its own children, so `c` stands between `a` and `b`.
TEST_F(Hierarchy, ChildrenByDepthInPreOrder) {
    EXPECT_THAT(namesOf(x->children(0)), ElementsAre("a", "b"));
    EXPECT_THAT(namesOf(x->children(1)), ElementsAre("a", "c", "b"));
    EXPECT_THAT(namesOf(x->children(-1)), ElementsAre("a", "c", "b"));
    EXPECT_THAT(namesOf(a->children(-1)), ElementsAre("c"));
    EXPECT_THAT(namesOf(b->children(-1)), IsEmpty());
}

TEST_F(Hierarchy, ANodeListedTwiceAppearsOnce) {
    // `c` is now listed by both `a` and `x`. The full walk meets it below `a` first and skips it
    // later, while depth 0 sees only the entry in `x`, after `b`.
    SceneGraph::add(x, c);
    SceneGraph::add(x, a);
    EXPECT_THAT(namesOf(x->children(0)), ElementsAre("a", "b", "c"));
    EXPECT_THAT(namesOf(x->children(-1)), ElementsAre("a", "c", "b"));
}

TEST_F(Hierarchy, ALoopOfChildrenEnds) {
    impl::Node* d = graph.xform("d");
    SceneGraph::add(a, d);
    // Closes two loops: `d` lists the start of the walk and also its own parent.
    SceneGraph::addRaw(d, x);
    SceneGraph::addRaw(d, a);
    std::vector<std::string> names;
    const std::string log = consoleOutputOf([&] { names = namesOf(x->children(-1)); });
    // The start appears once, as a child of `d`, because a child list names it; the second mention
    // of `a` adds nothing.
    EXPECT_THAT(names, ElementsAre("a", "c", "d", "x", "b"));
    EXPECT_THAT(log, HasSubstr("Node 'd' lists its own ancestor 'x' among its children"));
}

// The negative results tell the reasons apart: -5 no parent, -6 the node itself, -4 no `children`
// input, -3 one that is not an array, -2 an array of another kind, -1 a proper list without the
// child. Only direct children count, so `c` is not found in `x`.
TEST_F(Hierarchy, IndexInNamesWhatIsWrongWithTheParent) {
    impl::Node* bare = graph.node("group", "bare");
    impl::Node* text = graph.node("group", "text");
    text->createInput("children", AttrType_String);
    impl::Node* reals = graph.node("group", "reals");
    reals->createArray("children", AttrType_Real);
    impl::Node* empty = graph.xform("empty");
    struct Case {
        impl::Node* child;
        interfaces::INode* parent;
        qm::int64 index;
    };
    const Case cases[] = {
        {c, nullptr, -5}, {c, c, -6}, {c, bare, -4}, {c, text, -3}, {c, reals, -2},
        {c, empty, -1},   {a, x, 0},  {b, x, 1},     {c, x, -1},    {c, a, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.child->name().buf()) + " in " +
                     (t.parent ? t.parent->name().buf() : "null"));
        EXPECT_EQ(t.child->indexIn(t.parent), t.index);
    }
}

TEST_F(Hierarchy, ParentToAppendsOnlyANewChild) {
    impl::Node* empty = graph.xform("empty");
    EXPECT_TRUE(c->parentTo(empty));
    EXPECT_EQ(c->indexIn(empty), 0);
    EXPECT_TRUE(b->parentTo(empty));
    EXPECT_EQ(b->indexIn(empty), 1);
    // Already listed there, so the call is refused and the list keeps its two entries.
    EXPECT_FALSE(c->parentTo(empty));
    EXPECT_EQ(SceneGraph::children(empty)->inputCount(), 2u);
    EXPECT_FALSE(c->parentTo(graph.node("group", "bare")));
    EXPECT_FALSE(c->parentTo(nullptr));
}

TEST_F(Hierarchy, UnparentLeavesAnEmptySlot) {
    impl::Node* d = graph.node("mesh", "d");
    SceneGraph::add(x, d);  // x holds a, b, d
    // The entry is emptied rather than removed, so the list keeps its length and `d` its index 2.
    // The walk passes over the empty slot.
    EXPECT_TRUE(b->unparentFrom(x));
    EXPECT_EQ(SceneGraph::children(x)->inputCount(), 3u);
    EXPECT_EQ(b->indexIn(x), -1);
    EXPECT_EQ(d->indexIn(x), 2);
    EXPECT_THAT(namesOf(x->children(0)), ElementsAre("a", "d"));
    // The first call emptied the slot, so `b` is no longer found.
    EXPECT_FALSE(b->unparentFrom(x));
    EXPECT_FALSE(b->unparentFrom(nullptr));
}

// ---- File-path nodes ----

// Also records the two texts that name each closed undo group.
class NamingScene : public qm::vessa_sdk::testing::RecordingScene {
public:
    // The texts are added to the entry that the base call has just recorded.
    void popUndoGroup(const String& done, const String& undone) override {
        RecordingScene::popUndoGroup(done, undone);
        calls.back() += std::string(" ") + done.buf() + " | " + undone.buf();
    }
};

struct FilePath : ::testing::Test {
    NamingScene scene;
    impl::Node* node = new impl::Node(&scene, "fileRef", "pic");
    FilePath() { set("d", "old", ".jpg"); }
    ~FilePath() override { node->decRef(); }
    // Forgets the calls made while setting up, so that a test sees only those of its own step.
    void set(const char* dir, const char* file, const char* ext) {
        node->createInput("dir", AttrType_String)->setString(dir);
        node->createInput("file", AttrType_String)->setString(file);
        node->createInput("ext", AttrType_String)->setString(ext);
        scene.calls.clear();
    }
};

// A dot is put before the extension only when it has none, and an empty extension adds no dot.
// Without a file name the result is empty, even though a directory is set.
TEST_F(FilePath, AsPathJoinsDirectoryFileAndExtension) {
    struct Case {
        const char* dir;
        const char* file;
        const char* ext;
        const char* path;
    };
    const Case cases[] = {
        {"d", "f", "png", "d/f.png"},
        {"d", "f", ".png", "d/f.png"},
        {"d", "f", "", "d/f"},
        {"d", "", "png", ""},
    };
    for (const Case& c : cases) {
        set(c.dir, c.file, c.ext);
        EXPECT_EQ(std::string(node->asPath().buf()), c.path)
            << c.dir << " " << c.file << " " << c.ext;
    }
}

TEST_F(FilePath, ANodeWithoutTheThreeTextsIsNoPath) {
    impl::Node* other = new impl::Node(&scene, "fileRef", "other");
    other->createInput("dir", AttrType_String);
    other->createInput("file", AttrType_String);
    // The input exists but holds a number, which is enough for the node not to count as a path.
    other->createInput("ext", AttrType_Real);
    EXPECT_FALSE(other->isPath());
    EXPECT_TRUE(node->isPath());
    const std::string log = consoleOutputOf([&] { EXPECT_TRUE(other->asPath().isEmpty()); });
    EXPECT_THAT(log, HasSubstr("Cannot read node 'other' as a path."));
    EXPECT_FALSE(other->setPath("a", "b", "c"));
    other->decRef();
}

TEST_F(FilePath, SettingTheCurrentValuesOpensNoUndoGroup) {
    // The stored extension is ".jpg" and still counts as equal to "jpg". The single text in the
    // next call splits into the same three values.
    EXPECT_TRUE(node->setPath("d", "old", "jpg"));
    EXPECT_TRUE(node->setPath("d/old.jpg"));
    EXPECT_THAT(scene.calls, IsEmpty());
}

TEST_F(FilePath, SetPathIsOneUndoGroupAroundOneEventGroup) {
    EXPECT_TRUE(node->setPath("e", "new", "png"));
    // The undo group encloses the event group, and the three changes arrive inside both. The undo
    // texts show file and extension without the directory, first the new value and then the old.
    EXPECT_THAT(scene.calls,
                ElementsAre("pushUndoGroup", "pushEventGroup", "inputChanged pic.dir",
                            "inputChanged pic.file", "inputChanged pic.ext", "popEventGroup",
                            "popUndoGroup Pic = new.png | Pic = old.jpg"));
    EXPECT_EQ(std::string(node->asPath().buf()), "e/new.png");
}

TEST_F(FilePath, SetPathSplitsAPathText) {
    // Split at the last slash and the last dot: "name.tar.gz" gives the file "name.tar" and the
    // extension ".gz", which keeps its dot.
    EXPECT_TRUE(node->setPath("some/dir/name.tar.gz"));
    String dir, file, ext;
    node->inputByName("dir")->asString(dir, false, nullptr);
    node->inputByName("file")->asString(file, false, nullptr);
    node->inputByName("ext")->asString(ext, false, nullptr);
    EXPECT_EQ(std::string(dir.buf()), "some/dir");
    EXPECT_EQ(std::string(file.buf()), "name.tar");
    EXPECT_EQ(std::string(ext.buf()), ".gz");
}

TEST_F(FilePath, AnEmptyFileDropsTheExtension) {
    // The extension "png" is passed but not stored, since there is no file it could belong to; the
    // undo text then has nothing after the equals sign.
    EXPECT_TRUE(node->setPath("d", "", "png"));
    String ext;
    node->inputByName("ext")->asString(ext, false, nullptr);
    EXPECT_TRUE(ext.isEmpty());
    EXPECT_EQ(scene.calls.back(), "popUndoGroup Pic =  | Pic = old.jpg");
}

TEST(PathNode, ABlankNameDisplaysTheFileName) {
    NamingScene scene;
    auto* node = new impl::Node(&scene, "path", "p1");
    node->setBases(qm::StringVector{"node"});
    // Two spaces count as no name, so the display falls back to the file and extension, joined
    // with a dot.
    node->createInput("name", AttrType_String)->setString("  ");
    node->createInput("dir", AttrType_String)->setString("tex");
    node->createInput("file", AttrType_String)->setString("wood");
    node->createInput("ext", AttrType_String)->setString("png");
    EXPECT_EQ(std::string(node->displayName().buf()), "wood.png");
    // A name with visible text takes precedence over the file name.
    node->inputByName("name")->setString("Floor");
    EXPECT_EQ(std::string(node->displayName().buf()), "Floor");
    node->decRef();
}

}  // namespace
