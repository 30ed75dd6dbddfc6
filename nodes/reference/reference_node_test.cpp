// The reference node on scene files the tests write: when it reads, what it keeps from the file,
// cycles and missing files, and the host's document left whole.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "nodes/reference/reference_read.h"
#include "nodes/testing/reference_test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::texts;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::ReferenceFiles;

// Each test gets a host document with the core node definitions loaded and a scratch folder of
// scene files. A failed load in SetUp is fatal, so the test body does not run on a host without
// definitions.
class ReferenceNode : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_host.loadDefs("load-core-nodes-only")); }

    // A reference node of the host document naming `file` (a .vsa in the scratch folder).
    Node reference(const std::string& file, const char* name = "ref") {
        Node node = m_host.createNode("reference", name);
        node.setPath(m_files.folder().c_str(), file.c_str(), ".vsa");
        return node;
    }
    // What Prep of `node` logs.
    std::string prep(Node node) {
        // Prep must report success in every test that comes through here, the ones with a missing
        // file included: a reference that cannot be read is a logged warning, not a failed Prep.
        return consoleOutputOf([&] { EXPECT_TRUE(node.nodePrep()); });
    }

    Scene m_host;
    ReferenceFiles m_files;
};

TEST(ReferenceNodeDefinition, IsATransformWithAFilePath) {
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    Node node = scene.createNode("reference");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node.isTypeOf("xform"));
    EXPECT_TRUE(node.isTypeOf("inputPath"));
    EXPECT_THAT(node.help("en").buf(), HasSubstr("References model files at render time"));
    // The default extension differs from the .vsa files these tests write, which is why the
    // fixture passes the extension along with each path.
    EXPECT_EQ(std::string(node.input("ext").asString(false).buf()), ".vsx");
    // The reading happens in Prep, so the node has Init, Prep and Free entry points but nothing to
    // evaluate.
    EXPECT_TRUE(node.hasNodeInit() && node.hasNodePrep() && node.hasNodeFree());
    EXPECT_FALSE(node.hasNodeEval());
}

TEST_F(ReferenceNode, ReadsOnceUntilAFileReadForItIsTouched) {
    m_files.write("B", {"meshB"});
    m_files.write("A", {"meshA"}, {"B"});
    Node ref = reference("A");
    prep(ref);
    // This handle is taken once and used after every later Prep, so the test also relies on a new
    // read refilling the same scene instead of replacing it.
    Scene read = testing::referenceScene(ref);
    ASSERT_TRUE(read.findNode("meshA"));
    ASSERT_TRUE(read.findNode("meshB"));

    // A mark on a read node survives as long as the file is not read again.
    auto rereads = [&](const char* touched) {
        // The mark is set anew on each call, since a read drops the marked mesh and brings back
        // one with its own display name.
        read.findNode("meshA").setDisplayName("marked");
        if (touched) m_files.touch(touched);
        prep(ref);
        return read.findNode("meshA").displayName() != "marked";
    };
    // With nothing touched the stamps still match and the mark stays.
    EXPECT_FALSE(rereads(nullptr));
    EXPECT_TRUE(rereads("A"));
    // The read just before must have renewed the stamps, or this Prep would read the file again.
    EXPECT_FALSE(rereads(nullptr));
    // B is only named inside A, yet touching it brings back meshA unmarked: a change in a nested
    // file reads the whole chain again from the top.
    EXPECT_TRUE(rereads("B"));
    // A change to the node's own children reads again too.
    m_host.createNode("mesh", "own").parentTo(ref);
    EXPECT_TRUE(rereads(nullptr));
}

// Every case writes its own files and host, so nothing read for one case can satisfy the next.
TEST_F(ReferenceNode, CyclesAndMissingFilesAreLoggedAndSkipped) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> files;  // name, references
        const char* logged;  // expected warning, or null
        const char* unseen;  // text that must not be logged, or null
        // Meshes that must be present even when a warning is expected: a skipped reference does
        // not undo what was already read.
        std::vector<std::string> meshes;
    };
    // In the first case B names A while the chain is A, B, so the warning shows those two and does
    // not repeat A. The second needs a file system that keeps A.vsa and a.vsa apart. In the third
    // the chain is only A, so the warning names the file holding the bad reference, not the
    // missing one.
    for (const Case& c : {
             Case{"a cycle stops where it closes",
                  {{"A", {"B"}}, {"B", {"A"}}},
                  "Found reference cycle: A.vsa -> B.vsa",
                  nullptr,
                  {"mesh_A", "mesh_B"}},
             Case{"names differing in case are two files",
                  {{"A", {"a"}}, {"a", {}}},
                  nullptr,
                  "Found reference cycle",
                  {"mesh_A", "mesh_a"}},
             Case{"a missing nested file",
                  {{"A", {"gone"}}},
                  "Reference not found: A.vsa",
                  nullptr,
                  {"mesh_A"}},
         }) {
        SCOPED_TRACE(c.what);
        ReferenceFiles files;
        // Each file holds one mesh named after it, so finding mesh_B proves that B was read.
        for (const auto& [name, refs] : c.files) files.write(name, {"mesh_" + name}, refs);
        Scene host;
        ASSERT_TRUE(host.loadDefs("load-core-nodes-only"));
        Node ref = host.createNode("reference", "ref");
        ref.setPath(files.folder().c_str(), "A", ".vsa");
        const std::string log = consoleOutputOf([&] { EXPECT_TRUE(ref.nodePrep()); });
        if (c.logged) {
            EXPECT_THAT(log, HasSubstr(c.logged));
        }
        if (c.unseen) {
            EXPECT_THAT(log, Not(HasSubstr(c.unseen)));
        }
        Scene read = testing::referenceScene(ref);
        for (const std::string& mesh : c.meshes) EXPECT_TRUE(read.findNode(mesh.c_str())) << mesh;
    }
}

TEST_F(ReferenceNode, NoFileLeavesTheNodeEmptyAndUnstamped) {
    m_files.write("A", {"meshA"});
    Node ref = reference("A");
    prep(ref);
    // Makes sure there were stamps to begin with; otherwise their absence at the end would prove
    // nothing.
    ASSERT_TRUE(ref.hasInput("_path"));

    // The file named no longer exists: a warning, and what was read goes.
    ref.setPath(m_files.folder().c_str(), "gone", ".vsa");
    EXPECT_THAT(prep(ref), HasSubstr("Failed to find file for ref: "));
    EXPECT_FALSE(testing::referenceScene(ref).findNode("meshA"));

    // An empty name is no mistake: nothing is said, nothing is stamped.
    Node empty = m_host.createNode("reference", "empty");
    const std::string log = prep(empty);
    EXPECT_THAT(log, Not(HasSubstr("Failed to find file")));
    // The first node had stamps and must have lost them, the second must not have gained them.
    for (Node node : {ref, empty}) {
        for (const char* name : {"_path", "_mtime", "_hash"})
            EXPECT_FALSE(node.hasInput(name)) << node.name().buf() << name;
    }
}

TEST_F(ReferenceNode, StagingNodesOfTheFileNeverArrive) {
    m_files.write("A", {"meshA"}, {}, /*withStaging=*/true);
    Node ref = reference("A");
    prep(ref);
    Scene read = testing::referenceScene(ref);
    ASSERT_TRUE(read.findNode("meshA"));
    EXPECT_THAT(texts(read.nodeNames(testing::stagingTypes())), IsEmpty());
    Node settings = read.settings();
    // A file scene may come without settings, and then there are no links to check.
    if (settings) {
        // The links have to be empty as well as the nodes gone, or the settings would still point
        // at what was removed.
        for (const char* name : {"camera", "environment", "sun", "groundPlane", "beautyPass"}) {
            EXPECT_FALSE(settings.input(name).asNode(false)) << name;
        }
    }
}

TEST_F(ReferenceNode, StampsTheNodeAndItsClone) {
    m_files.write("A", {"meshA"});
    Node ref = reference("A");
    prep(ref);
    // The stamp holds the canonical path, so the expected one is made canonical too; a scratch
    // folder reached through a symbolic link would otherwise compare unequal.
    const std::string path = std::filesystem::canonical(m_files.folder() + "/A.vsa").string();
    const auto mtime = m_files.mtime("A");
    // The clone lives in the scene that was read, not in the host, and its display name is what
    // tells it apart. The lookup may find nothing, hence the check inside the loop.
    Node clone = testing::findByDisplayName(testing::referenceScene(ref), "cloneref for A.vsa");
    for (Node node : {ref, clone}) {
        ASSERT_TRUE(node);
        EXPECT_EQ(std::string(node.input("_path").asString(false).buf()), path);
        EXPECT_EQ(node.input("_mtime").asUInt(false), mtime);
        // Only the presence and type are compared, because the clone is hashed with the read world
        // as its child and need not agree with the original node.
        EXPECT_TRUE(node.hasInput("_hash", AttrType_UInt));
    }
}

TEST_F(ReferenceNode, TheHostDocumentKeepsItsNodes) {
    m_files.write("A", {"meshA"});
    for (int i = 0; i < 10; ++i) m_host.createNode("mesh", ("own" + std::to_string(i)).c_str());
    const auto before = texts(m_host.nodeNames(String()));
    Node ref = reference("A");
    prep(ref);
    auto after = texts(m_host.nodeNames(String()));
    // The reference was created after the first list was taken, so it is the one permitted
    // difference.
    std::erase(after, "ref");
    EXPECT_EQ(after, before);
    // What was read belongs to the reference scene and must not be found by name in the host.
    EXPECT_FALSE(m_host.findNode("meshA"));
    EXPECT_TRUE(testing::referenceScene(ref).findNode("meshA"));
}

TEST(ReferenceBuffers, NestedScenesHandTheirBuffersOver) {
    Scene nested, parent;
    ASSERT_TRUE(nested.loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(parent.loadDefs("load-core-nodes-only"));
    Node mesh = nested.createNode("mesh", "m");
    float data[4] = {1, 2, 3, 4};
    BufRef given;
    given.ptr = data;
    given.type = DataType::Float;
    given.count = 4;
    ASSERT_TRUE(mesh.createInput("points", AttrType_Buffer).setBuffer(given));
    // The buffer is read back from the input so that the later comparison is with the pointer the
    // scene holds, whatever setBuffer did with the local array.
    const BufRef source = mesh.input("points").asBuffer(false);

    const uint64 before = nested.nodeNames(String()).size();
    nodes::markBufferOwnership(*nested.impl());
    nodes::markBufferOwnership(*nested.impl());  // a second mark finds the first
    EXPECT_EQ(nested.nodeNames(String()).size(), before + 1);
    Node copy = parent.cloneNode(mesh, true);
    // Equal pointers show that the clone took the buffer over; a copy would have an address of its
    // own.
    EXPECT_EQ(copy.input("points").asBuffer(false).ptr, source.ptr);
}

}  // namespace
}  // namespace qm::vessa_sdk
