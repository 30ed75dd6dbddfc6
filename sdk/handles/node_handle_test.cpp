/*
 * Tests the Node handle with three kinds of implementation behind it. With none, each method must
 * give its quiet fallback and print nothing. With RecordingNode, answers and a call log show that
 * a method reaches its own operation with its own arguments. With ListingNode, reference counts
 * show that lists and paths are wrapped without leaking or releasing too much. The doubles are
 * created bare and kept alive by the handles built over them, so a raw pointer may be used only
 * while such a handle lives.
 */
#include "sdk/api/node_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "corelib/icons.h"
#include "corelib/test_support.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/testing/typed_results_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using testing::Counted;
using testing::describe;
using testing::NodeDouble;
using testing::NodeIteratorDouble;
using testing::PathDouble;
using testing::PathIteratorDouble;
using testing::ResultRow;

// The table pairs each call with its expected answer as text. Overloads have separate rows, as
// each one has a null check of its own that could be forgotten.
TEST(NodeHandle, AnOrphanAnswersItsTableSilently) {
    Node orphan;
    std::vector<ResultRow> rows;
    // The calls run inside the capture and the comparisons come after it, so the log holds what
    // the handle's methods print.
    const std::string log = consoleOutputOf([&] {
        // It returns nothing and so has no row; it is called here to show that an orphan accepts
        // it without a crash or a message.
        orphan.setDirty(true);
        // The rows are assigned to a vector declared outside the lambda, which keeps them for the
        // check that follows the capture.
        rows = {
            {"id", describe(orphan.id()), "\"\""},
            {"name", describe(orphan.name()), "\"\""},
            {"displayName", describe(orphan.displayName()), "\"\""},
            {"setDisplayName", describe(orphan.setDisplayName("n")), "false"},
            {"label", describe(orphan.label("en")), "\"\""},
            {"help", describe(orphan.help("en")), "\"\""},
            {"type", describe(orphan.type()), "\"\""},
            {"typeDesc", describe(orphan.typeDesc()), "\"\""},
            {"bases", describe(orphan.bases().size()), "0"},
            {"isAbstract", describe(orphan.isAbstract()), "false"},
            {"isInternal", describe(orphan.isInternal()), "false"},
            {"isTypeOf(type)", describe(orphan.isTypeOf(String("node"))), "false"},
            {"isTypeOf(types)", describe(orphan.isTypeOf(StringVector{"node"})), "false"},
            {"hash", describe(orphan.hash()), "0"},
            {"dirty", describe(orphan.dirty(true)), "false"},
            {"scene", describe(orphan.scene(true)), "orphan"},
            {"clone", describe(orphan.clone(true)), "orphan"},
            {"convertTo", describe(orphan.convertTo("mesh")), "orphan"},
            {"subscribe", describe(orphan.subscribe(nullptr)), "false"},
            {"unsubscribe", describe(orphan.unsubscribe(nullptr)), "false"},
            {"unsubscribeAll", describe(orphan.unsubscribeAll()), "false"},
            {"findInput", describe(orphan.findInput("n.a")), "orphan"},
            {"parseInputPath", describe(orphan.parseInputPath("n.a")), "orphan"},
            {"meta", describe(orphan.meta()), "orphan"},
            {"createOutput", describe(orphan.createOutput("o", AttrType_Real)), "orphan"},
            {"hasOutput(name)", describe(orphan.hasOutput("o")), "false"},
            {"hasOutput(index)", describe(orphan.hasOutput(0)), "false"},
            {"outputCount", describe(orphan.outputCount()), "0"},
            {"output(name)", describe(orphan.output("o")), "orphan"},
            {"output(index)", describe(orphan.output(0)), "orphan"},
            {"outputs", describe(orphan.outputs().size()), "0"},
            {"findOutput", describe(orphan.findOutput("n.o")), "orphan"},
            {"removeOutput(name)", describe(orphan.removeOutput("o")), "false"},
            {"removeOutput(index)", describe(orphan.removeOutput(0)), "false"},
            {"removeLastOutput", describe(orphan.removeLastOutput()), "false"},
            {"clearOutputs", describe(orphan.clearOutputs()), "false"},
            {"isPath", describe(orphan.isPath()), "false"},
            {"asPath", describe(orphan.asPath()), "\"\""},
            {"setPath(path)", describe(orphan.setPath("/a/b.c")), "false"},
            {"setPath(parts)", describe(orphan.setPath("/a", "b", "c")), "false"},
            {"children", describe(orphan.children(-1).size()), "0"},
            {"indexIn", describe(orphan.indexIn(Node())), "-1"},
            {"parentTo", describe(orphan.parentTo(Node())), "false"},
            {"unparentFrom", describe(orphan.unparentFrom(Node())), "false"},
            {"paths(type)", describe(orphan.paths("mesh", true).size()), "0"},
            {"paths(types)", describe(orphan.paths(StringVector{"mesh"}).size()), "0"},
            {"pathsTo(node)", describe(orphan.pathsTo(Node()).size()), "0"},
            {"pathsTo(name)", describe(orphan.pathsTo(String("m")).size()), "0"},
            {"firstPathTo(node)", describe(orphan.firstPathTo(Node())), "orphan"},
            {"firstPathTo(name)", describe(orphan.firstPathTo(String("m"))), "orphan"},
            {"dependencies", describe(orphan.dependencies(true, true).size()), "0"},
            {"libInfo", describe(orphan.libInfo()), "orphan"},
            {"libPath", describe(orphan.libPath()), "\"\""},
            {"libID", describe(orphan.libID()), "\"\""},
            {"hasNodeInit", describe(orphan.hasNodeInit()), "false"},
            {"hasNodePrep", describe(orphan.hasNodePrep()), "false"},
            {"hasNodeEval", describe(orphan.hasNodeEval()), "false"},
            {"hasNodeModify", describe(orphan.hasNodeModify()), "false"},
            {"hasNodeChanged", describe(orphan.hasNodeChanged()), "false"},
            {"hasNodeFree", describe(orphan.hasNodeFree()), "false"},
            {"nodePrep", describe(orphan.nodePrep()), "false"},
            {"nodeModify", describe(orphan.nodeModify(nullptr, Node())), "false"},
            {"nodeChanged", describe(orphan.nodeChanged(Input())), "false"},
            {"data", describe(orphan.data() == nullptr), "true"},
            {"layout", describe(orphan.layout()), "orphan"},
            {"svgIcon(true)", describe(orphan.svgIcon(true)), "\"\""},
            {"svgIcon(false)", describe(orphan.svgIcon(false)),
             describe(icons::defaultNodeSvgIcon())},
            {"htmlHelp", describe(orphan.htmlHelp(true, "en")), "\"\""},
            {"serialize", describe(orphan.serialize(true, false)), "\"\""},
            {"checkMesh", describe(orphan.checkMesh()), "\"\""},
            {"pointCloudCount", describe(orphan.pointCloudCount()), "0"},
            {"pointCloud", describe(orphan.pointCloud(1.0, -1)), "zero"},
        };
    });
    testing::expectRows(rows);
    EXPECT_EQ(log, "");
    // The rows for the methods of the container come from a shared helper. They are both made and
    // checked inside this capture, so those methods are held to the same silence.
    EXPECT_EQ(consoleOutputOf([&] { testing::expectRows(testing::orphanContainerRows(orphan)); }),
              "");
    // The svgIcon(false) row compares with the default icon itself and would also pass if that
    // icon were empty, so its presence is checked separately.
    EXPECT_FALSE(orphan.svgIcon(false).isEmpty());
}

// A node whose texts and flags each answer something of their own and write down which
// operation was reached, so a method wired to a neighbour's operation shows.
class RecordingNode : public NodeDouble {
public:
    // Mutable because the recorded operations are const and still have to add to it.
    mutable std::vector<std::string> calls;

// Both the log entry and the answer are the operation's own name, so a crossed wire shows in the
// result as well as in the log. The flags below can only answer true, which leaves the log as the
// one way to tell them apart.
#define RECORDED_TEXT(operation)        \
    String operation() const override { \
        calls.push_back(#operation);    \
        return #operation;              \
    }
    RECORDED_TEXT(id)
    RECORDED_TEXT(name)
    RECORDED_TEXT(displayName)
    RECORDED_TEXT(type)
    RECORDED_TEXT(typeDesc)
    RECORDED_TEXT(asPath)
    RECORDED_TEXT(libPath)
    RECORDED_TEXT(libID)
    RECORDED_TEXT(checkMesh)
#undef RECORDED_TEXT
#define RECORDED_FLAG(operation)      \
    bool operation() const override { \
        calls.push_back(#operation);  \
        return true;                  \
    }
    RECORDED_FLAG(isAbstract)
    RECORDED_FLAG(isInternal)
    RECORDED_FLAG(isPath)
    RECORDED_FLAG(hasNodeInit)
    RECORDED_FLAG(hasNodePrep)
    RECORDED_FLAG(hasNodeEval)
    RECORDED_FLAG(hasNodeModify)
    RECORDED_FLAG(hasNodeChanged)
    RECORDED_FLAG(hasNodeFree)
#undef RECORDED_FLAG
    String label(const String& lang) const override {
        // The language is part of the answer, so "de" gives "label de" and a dropped argument
        // would show.
        return String("label ") + lang;
    }
    String help(const String& lang) const override {
        return String("help ") + lang;
    }
    uint64 hash(const StringVector& ignore) const override {
        // The size of the list is added to 100, so two ignored names give 102. This differs from
        // the orphan's 0 and shows that the list arrived.
        return 100 + ignore.size();
    }
    bool dirty(bool deep) override {
        return deep;
    }
    int64 indexIn(interfaces::INode* parent) const override {
        // The value -6 is negative but not the handle's own fallback of -1, so the test sees
        // whether negative answers come through unchanged. A parent other than this node, null
        // included, gives 4.
        return parent == this ? -6 : 4;
    }
    String svgIcon(bool ownOnly) const override {
        return ownOnly ? "own" : "inherited";
    }
    BufRef pointCloud(double, int64 maxCount) override {
        BufRef cloud;
        // The limit is echoed as the count, so asking for at most 12 points gives a count of 12
        // without any point data.
        cloud.count = uint64(maxCount);
        return cloud;
    }
    bool setPath(const String& path) override {
        // Only this overload knows the word "one", so a call that landed in the version with three
        // parts would not pass.
        return path == "one";
    }
    bool setPath(const String& dir, const String& file, const String&) override {
        // Directory and file are compared in their own places, so swapping them on the way gives
        // false.
        return dir == "d" && file == "f";
    }
};

TEST(NodeHandle, ForwardsEveryMethodToItsOperation) {
    // The raw pointer stays usable for reading the log because the handle below holds the object
    // to the end of the test.
    auto* object = new Counted<RecordingNode>();
    const Node node(object);
    // Braced lists are evaluated from left to right, so the answers stand in the order of the
    // calls.
    const std::vector<std::string> texts = {
        node.id().buf(),      node.name().buf(),     node.displayName().buf(),
        node.type().buf(),    node.typeDesc().buf(), node.asPath().buf(),
        node.libPath().buf(), node.libID().buf(),    node.checkMesh().buf()};
    EXPECT_EQ(texts, (std::vector<std::string>{"id", "name", "displayName", "type", "typeDesc",
                                               "asPath", "libPath", "libID", "checkMesh"}));
    // The texts have been logged too; without this the comparison of the flags would start with
    // nine text names.
    object->calls.clear();
    // The chain stops at the first false. As the double answers true throughout, all nine flags
    // are reached, and in the order written, which the log comparison relies on.
    const bool flags = node.isAbstract() && node.isInternal() && node.isPath() &&
                       node.hasNodeInit() && node.hasNodePrep() && node.hasNodeEval() &&
                       node.hasNodeModify() && node.hasNodeChanged() && node.hasNodeFree();
    EXPECT_TRUE(flags);
    EXPECT_EQ(object->calls, (std::vector<std::string>{
                                 "isAbstract", "isInternal", "isPath", "hasNodeInit", "hasNodePrep",
                                 "hasNodeEval", "hasNodeModify", "hasNodeChanged", "hasNodeFree"}));
    // The node is const, while pointCloud and setPath are not const on the handle. The copy shares
    // the same implementation, which is also why indexIn(copy) finds the node itself and answers
    // -6.
    Node copy = node;
    const ResultRow rows[] = {
        {"label", describe(node.label("de")), "\"label de\""},
        {"help", describe(node.help("fr")), "\"help fr\""},
        {"hash", describe(node.hash({"a", "b"})), "102"},
        {"dirty", describe(node.dirty(true)), "true"},
        {"indexIn(self)", describe(node.indexIn(copy)), "-6"},
        {"indexIn(other)", describe(node.indexIn(Node())), "4"},
        {"svgIcon(true)", describe(node.svgIcon(true)), "\"own\""},
        {"svgIcon(false)", describe(node.svgIcon(false)), "\"inherited\""},
        {"pointCloud", describe(copy.pointCloud(0.5, 12).count), "12"},
        {"setPath(path)", describe(copy.setPath("one")), "true"},
        {"setPath(parts)", describe(copy.setPath("d", "f", "e")), "true"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// A node whose lists arrive as new iterators with the caller's reference, over nodes and paths
// whose counts the test watches; every iterator that goes is counted.
class ListingNode : public NodeDouble {
public:
    // The counter is handed on to the iterators and paths made below; it does not count this node.
    // It must outlive them, since it is held as a bare pointer.
    ListingNode(std::atomic<int>* freedLists, std::vector<interfaces::INode*> nodes,
                std::vector<interfaces::IPath*> paths)
        : m_freed(freedLists), m_nodes(std::move(nodes)), m_paths(std::move(paths)) {}

    // The list operations ignore their arguments: what is tested with this class is the ownership
    // of the results, not which nodes or paths are selected.
    interfaces::INodeIterator* children(int64) override { return nodeList(); }
    interfaces::INodeIterator* dependencies(bool, bool) override { return nodeList(); }
    interfaces::IPathIterator* paths(const String&, bool) override { return pathList(); }
    interfaces::IPathIterator* paths(const StringVector&, bool) override { return pathList(); }
    interfaces::IPathIterator* pathsTo(interfaces::INode*, bool) override { return pathList(); }
    interfaces::IPathIterator* pathsTo(const String&, bool) override { return pathList(); }
    interfaces::IPath* firstPathTo(interfaces::INode*, bool) override { return newPath(); }
    interfaces::IPath* firstPathTo(const String&, bool) override { return newPath(); }

    // Outputs dropping to one while they are listed.
    uint64 outputCount() const override { return m_outputs.size(); }
    // Returns a bare pointer with no reference added for the caller, unlike the lists and paths of
    // this class, so the handle has to count its own.
    interfaces::IOutput* output(uint64 index) const override {
        // The pointer is read before the list is cut, otherwise an index of 1 or more would be
        // tested against the shortened list.
        interfaces::IOutput* output = index < m_outputs.size() ? m_outputs[index] : nullptr;
        // Starting from three outputs, the first read leaves one, so a caller that took the count
        // beforehand would ask for indices that are gone.
        m_outputs.resize(1);
        return output;
    }
    void setOutputs(std::vector<interfaces::IOutput*> outputs) { m_outputs = std::move(outputs); }

private:
    interfaces::INodeIterator* nodeList() {
        // The first argument of Counted is the counter to raise when the object goes; the rest is
        // passed to the double's constructor.
        auto* list = new Counted<NodeIteratorDouble>(m_freed, m_nodes);
        // A new object starts at a count of zero. This makes it one, and the receiver has to give
        // that one back for the iterator to be freed.
        list->incRef();  // the caller's reference
        return list;
    }
    interfaces::IPathIterator* pathList() {
        auto* list = new Counted<PathIteratorDouble>(m_freed, m_paths);
        list->incRef();
        return list;
    }
    // Each call makes a new path with its own count, tied to the freed counter, so a single path
    // can be checked in the same way as an iterator.
    interfaces::IPath* newPath() {
        auto* path = new Counted<PathDouble>(m_freed);
        path->incRef();
        return path;
    }

    std::atomic<int>* m_freed;
    std::vector<interfaces::INode*> m_nodes;
    std::vector<interfaces::IPath*> m_paths;
    // Mutable because output() is const and yet shortens the list as it is read.
    mutable std::vector<interfaces::IOutput*> m_outputs;
};

// Each result is built and dropped while the counts of the listed objects are watched. Afterwards
// these must be back where they were, and the iterator or new path must have gone exactly once.
TEST(NodeHandle, ListsLeaveEveryCountWhereItWasAndFreeTheirIterators) {
    auto* child = new Counted<NodeDouble>();
    auto* path = new Counted<PathDouble>();
    auto* output = new Counted<testing::OutputDouble>();
    // These handles hold the one lasting reference to each double. Without them, the first list to
    // be dropped would take the counts to zero and free objects that the later cases still use.
    const Node keepChild(child);
    const Path keepPath(path);
    const Output keepOutput(output);
    std::atomic<int> freed{0};
    // Counted takes the null as its own counter, so the end of this node is not counted; the other
    // arguments go to ListingNode. The child is listed twice to show that duplicates are kept and
    // counted one by one.
    auto* object =
        new Counted<ListingNode>(nullptr, &freed, std::vector<interfaces::INode*>{child, child},
                                 std::vector<interfaces::IPath*>{path});
    // Set once for the whole test, since the first output() call cuts the list for good.
    object->setOutputs({output, output, output});
    const Node node(object);

    struct Case {
        const char* method;
        int size;  // of the result while it lives
        std::function<int()> call;
    };
    // Each call returns a plain number, so the vector or path it was taken from is already
    // destroyed when the counts are checked. For firstPathTo, the number is 1 if a path came back
    // and 0 if not.
    const Case cases[] = {
        {"children", 2, [&] { return int(node.children(-1).size()); }},
        {"dependencies", 2, [&] { return int(node.dependencies(true, true).size()); }},
        {"paths(type)", 1, [&] { return int(node.paths("mesh").size()); }},
        {"paths(types)", 1, [&] { return int(node.paths(StringVector{"mesh"}).size()); }},
        {"pathsTo(node)", 1, [&] { return int(node.pathsTo(keepChild).size()); }},
        {"pathsTo(name)", 1, [&] { return int(node.pathsTo(String("c")).size()); }},
        {"firstPathTo(node)", 1, [&] { return int(node.firstPathTo(keepChild).isNull() ? 0 : 1); }},
        {"firstPathTo(name)", 1,
         [&] { return int(node.firstPathTo(String("c")).isNull() ? 0 : 1); }},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that the check for 1 concerns this call alone.
        freed = 0;
        EXPECT_EQ(c.call(), c.size) << c.method;
        // For the six list calls this is the iterator, for the two firstPathTo calls the path
        // itself. A 0 would mean that the caller's reference was never released.
        EXPECT_EQ(freed.load(), 1) << c.method;
        // While children() had its result, the child had two more references, one for each entry;
        // only that of keepChild may remain.
        EXPECT_EQ(child->refCount(), 1) << c.method;
        EXPECT_EQ(path->refCount(), 1) << c.method;
    }
    {
        const OutputVector outputs = node.outputs();
        // One entry from three outputs: after index 0 the count is 1, and the loop in outputs()
        // ends because it asks again.
        EXPECT_EQ(outputs.size(), 1u);
        // One reference belongs to keepOutput and one to the entry in the vector, so the handle
        // counted the bare pointer it received.
        EXPECT_EQ(output->refCount(), 2);
    }
    // The block has ended and taken the vector with it, which leaves the reference of keepOutput.
    EXPECT_EQ(output->refCount(), 1);
}

}  // namespace
}  // namespace qm::vessa_sdk
