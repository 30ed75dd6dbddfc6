/*
 * Writes scenes and hand-made files into a temporary folder and checks what reading, merging,
 * saving, packing and importing make of them. The fixture gives each test a scene whose node types
 * are already loaded, as nodes are made by type name; a derived fixture adds two textures that
 * share a file name. Round trips save from one scene and read into another, so that a node found
 * there came from the file. Failures are judged by the null node or false returned, by the message
 * caught from the console, and by what the scene or folder still holds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/scene_progress.h"
#include "sdk/testing/vsx_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::readBytes;
using qm::testing::TempFolder;
using qm::testing::writeBytes;
using ::testing::HasSubstr;

// A scene with the built-in node types and a folder of its own for files.
struct SceneFiles : ::testing::Test {
    Scene scene;
    TempFolder folder;

    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with a
    // scene that lacks its node types.
    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }

    String at(const std::string& name) const { return (folder / name).c_str(); }
    bool has(const char* name) { return !scene.findNode(name).isNull(); }
    // A second scene with the same definitions and none of the test's nodes, for reading back what
    // the fixture's scene wrote: sharing one scene could let a leftover node pass for one that was
    // read.
    static Scene freshScene() {
        Scene made;
        made.loadDefs("load-core-nodes-only");
        return made;
    }
    std::string pathOf(const char* node) { return scene.findNode(node).asPath().buf(); }
};

TEST_F(SceneFiles, TypesAreListedInOrderAndReadableOnlyWhenTheFileExists) {
    // The order is part of the contract: the scene's own three types, then the five of the USD
    // family, then the six mesh formats. An extension added to a list must be added here in its
    // place.
    EXPECT_EQ(qm::testing::texts(scene.supportedFileTypes()),
              (std::vector<std::string>{".vsa", ".vsx", ".vsz", ".usd", ".usda", ".usdc", ".usdz",
                                        ".abc", ".3ds", ".blend", ".dae", ".fbx", ".obj", ".stl"}));
    writeBytes(folder / "KITCHEN.VSA", "camera cam;\n");
    // The content is a valid scene, so only the extension can be what makes this file unreadable.
    writeBytes(folder / "notes.txt", "camera cam;\n");
    EXPECT_TRUE(scene.canRead(at("KITCHEN.VSA")));
    EXPECT_FALSE(scene.canRead(at("missing.vsa")));
    EXPECT_FALSE(scene.canRead(at("notes.txt")));
}

TEST_F(SceneFiles, ATextSceneIsReadAsTextWhateverItsName) {
    // The extension claims the binary form while the content is text; the node is found only if
    // the reader goes by the content.
    writeBytes(folder / "text.vsx", "camera cam:\n  .resolution = vec2(640 480);\n");
    Node world = scene.read(at("text.vsx"));
    EXPECT_FALSE(world.isNull());
    EXPECT_TRUE(has("cam"));
    EXPECT_EQ(std::string(scene.location(false).buf()), folder / "text.vsx");
}

TEST_F(SceneFiles, AReadWithoutMergingStartsFromAnEmptySceneAndNoHistory) {
    scene.createNode("sensor", "old");
    scene.enableUndo();
    scene.createNode("sensor", "older");
    scene.removeNode(String("older"));
    // Without a history to lose, the canUndo check after the read would pass for nothing, so the
    // making and removal of 'older' are recorded first, and this makes sure of it.
    ASSERT_TRUE(scene.canUndo());
    writeBytes(folder / "s.vsa", "camera cam;\n");
    EXPECT_FALSE(scene.read(at("s.vsa")).isNull());
    EXPECT_FALSE(has("old"));
    EXPECT_TRUE(has("cam"));
    EXPECT_FALSE(scene.canUndo());
}

TEST_F(SceneFiles, AMergingReadKeepsTheSceneItsNodesAndItsHeader) {
    writeBytes(folder / "first.vsa",
               "# time: 2020-01-01T00:00:00+0000\n# first\ncamera cam:\n"
               "  .resolution = vec2(640 480);\n");
    writeBytes(folder / "second.vsa", "# time: 2021-01-01T00:00:00+0000\n# second\nsensor s;\n");
    ASSERT_FALSE(scene.read(at("first.vsa")).isNull());
    const std::string before = scene.serialize().buf();
    ASSERT_FALSE(scene.read(at("second.vsa"), true).isNull());
    EXPECT_TRUE(has("s"));
    EXPECT_EQ(std::string(scene.location(false).buf()), folder / "first.vsa");
    EXPECT_EQ(std::string(scene.fileTime().buf()), "2020-01-01T00:00:00+0000");
    EXPECT_EQ(qm::testing::texts(scene.fileComments()),
              (std::vector<std::string>{"# time: 2020-01-01T00:00:00+0000", "# first"}));
    // The text from the camera on must appear unbroken in the merged scene, which shows that the
    // merge left the camera's values alone. What precedes it is cut off, as the nodes added by the
    // merge may change it.
    EXPECT_THAT(std::string(scene.serialize().buf()),
                HasSubstr(before.substr(before.find("camera cam:"))));
}

TEST_F(SceneFiles, ParsingTextNeverChangesTheFileHeader) {
    writeBytes(folder / "s.vsa", "# time: 2020-01-01T00:00:00+0000\n# version: 20260424\n");
    scene.read(at("s.vsa"));
    // Taken before the parse and duplicated, so that the comparison at the end is with the list as
    // the file gave it.
    const StringVector comments = scene.fileComments().dup();
    EXPECT_TRUE(scene.parse("# version: 20180101\n# time: now\n# extra\ncamera cam;\n"));
    EXPECT_TRUE(has("cam"));
    EXPECT_EQ(scene.fileVersion(), 20260424u);
    EXPECT_EQ(std::string(scene.fileTime().buf()), "2020-01-01T00:00:00+0000");
    EXPECT_EQ(qm::testing::texts(scene.fileComments()), qm::testing::texts(comments));
}

TEST_F(SceneFiles, AFailedReadGivesNoNodeAndKeepsWhatCameBeforeTheError) {
    // The fourth statement names a node that was never made, and the read stops there. Nothing is
    // rolled back: the null result tells of the failure, while nodes made by earlier statements
    // stay in the scene.
    writeBytes(folder / "bad.vsa", "camera a;\nsensor b;\nsensor c;\nghost.size = 1.0;\n");
    Node read;
    std::string log = consoleOutputOf([&] { read = scene.read(at("bad.vsa")); });
    EXPECT_TRUE(read.isNull());
    EXPECT_THAT(log, HasSubstr("node 'ghost.size' not found"));
    EXPECT_TRUE(has("a"));
    EXPECT_TRUE(has("b"));

    Scene source = freshScene();
    source.createNode("camera", "a");
    source.createNode("sensor", "b");
    ASSERT_TRUE(source.write(at("whole.vsx")));
    const std::string whole = readBytes(folder / "whole.vsx");
    // Five bytes off the end leave the header and the first node whole, so the binary reader gets
    // as far as 'a' before it runs out of data. Only 'a' is looked for afterwards.
    writeBytes(folder / "cut.vsx", whole.substr(0, whole.size() - 5));
    Scene target = freshScene();
    log = consoleOutputOf([&] { read = target.read(at("cut.vsx")); });
    EXPECT_TRUE(read.isNull());
    EXPECT_THAT(log, HasSubstr("Failed to read"));
    EXPECT_FALSE(target.findNode("a").isNull());
}

TEST_F(SceneFiles, UnreadableFilesChangeNothing) {
    scene.createNode("sensor", "kept");
    writeBytes(folder / "notes.txt", "x");
    // Too short for the binary form's letters: the probe's read fails, so no scene is read.
    writeBytes(folder / "empty.vsa", "");
    writeBytes(folder / "short.vsx", "VS");
    // The first two are refused for their path alone, the others while the leading letters are
    // probed: the empty file fails at 'V', and "VS" yields two letters and fails at 'X'. A read
    // without merging empties the scene, so 'kept' surviving shows that each refusal comes before
    // that step.
    const struct {
        const char* file;
        const char* logged;
    } cases[] = {
        {"missing.vsa", "File not found: "},
        {"notes.txt", "Cannot read unsupported file format: "},
        {"empty.vsa", "Failed to read value: 'V' id"},
        {"short.vsx", "Failed to read value: 'X' id"},
    };
    for (const auto& c : cases) {
        Node read;
        const std::string log = consoleOutputOf([&] { read = scene.read(at(c.file)); });
        EXPECT_TRUE(read.isNull()) << c.file;
        EXPECT_THAT(log, HasSubstr(c.logged)) << c.file;
        EXPECT_TRUE(has("kept")) << c.file;
    }
}

TEST_F(SceneFiles, SavesReplaceTheOldFileOnlyWhenComplete) {
    for (const char* name : {"s.vsa", "s.vsx", "s.other"}) {
        SCOPED_TRACE(name);
        // Each target exists beforehand, so the save has to replace a file and not merely create
        // one.
        writeBytes(folder / name, "old content");
        scene.createNode("camera", "cam");
        ASSERT_TRUE(scene.write(at(name)));
        const std::string written = readBytes(folder / name);
        EXPECT_NE(written, "old content");
        // Anything but ".vsa" and ".vsz" is binary.
        EXPECT_EQ(written.rfind("VSX", 0) == 0, std::string(name) != "s.vsa");
        EXPECT_EQ(std::string(scene.location(false).buf()), folder / name);
    }
    // No temporary file stays beside the targets.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }

    // A save that fails midway (the file-size limit of a child process) leaves the old file.
    BufRef ref;
    // 300000 floats make 100000 points and 1200000 bytes, far over the 65536 bytes the child may
    // write, so the save is sure to break off partway.
    std::vector<float> points(300000, 0.5f);
    ref.ptr = points.data();
    ref.type = DataType::Pos3f;
    ref.count = points.size() / 3;
    scene.createNode("mesh", "big").input("steps").appendElement().input("points").setBuffer(ref);
    const std::string before = readBytes(folder / "s.vsx");
    // The limit is set in a child because a process cannot raise a lowered hard limit again
    // without privilege, and later tests need to write files of their own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default, passing the file-size limit raises a signal that ends the process. With it
        // ignored, the write call returns an error instead, and the save's own failure handling
        // runs, which is what is tested.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The code is turned round: 0 means that the save failed, as wanted. _exit runs no
        // destructors or exit handlers, so the child does not clean up what it shares with the
        // parent, such as the folder, nor report test results of its own.
        _exit(scene.write(at("s.vsx")) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save should have failed";
    EXPECT_EQ(readBytes(folder / "s.vsx"), before);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    // These are the three targets saved above; a temporary file left by the failed save would be a
    // fourth.
    EXPECT_EQ(entries, 3u);
}

// Two textures of one file name in different folders, a third that no node uses.
struct ZippedScene : SceneFiles {
    // The contents differ in length and in letter, so a texture that was swapped with the other,
    // or packed twice, shows when its bytes are compared.
    std::string woodA = std::string(200, 'a'), woodB = std::string(300, 'b');

    void SetUp() override {
        // The base must come first: it loads the definitions that the nodes made below need.
        SceneFiles::SetUp();
        std::filesystem::create_directories(folder / "a");
        std::filesystem::create_directories(folder / "b");
        writeBytes(folder / "a/wood.png", woodA);
        writeBytes(folder / "b/wood.png", woodB);
        scene.createNode("fileTexture", "texA").setPath(at("a/wood.png"));
        scene.createNode("fileTexture", "texB").setPath(at("b/wood.png"));
        scene.createNode("camera", "cam");
    }

    // Lists an archive with Python's zipfile, so that the scene's own unpacking does not vouch for
    // its packing. The names come back sorted, and expected lists must be sorted too, whatever the
    // order inside the archive.
    std::vector<std::string> entriesOf(const std::string& archive) {
        const std::string list = folder / "entries.txt";
        qm::testing::runPython(folder,
                               "import sys, zipfile\n"
                               "names = zipfile.ZipFile(sys.argv[1]).namelist()\n"
                               "open(sys.argv[2], 'w').write('\\n'.join(sorted(names)))\n",
                               archive + " " + list);
        std::vector<std::string> names;
        std::string text = readBytes(list), line;
        // The added line break ends the last name, which the file leaves without one; empty lines
        // give no entry, so an empty archive gives an empty list.
        for (char c : text + "\n") {
            if (c != '\n') {
                line += c;
            } else if (!line.empty()) {
                names.push_back(line);
                line.clear();
            }
        }
        return names;
    }
};

TEST_F(ZippedScene, PacksTheSceneAndItsResourcesUnderDistinctNames) {
    // An empty folder takes the place of the system's temporary one during the save, so that
    // anything packing leaves behind there can be seen.
    const std::string temp = folder / "tmp";
    std::filesystem::create_directories(temp);
    const char* savedTemp = std::getenv("TMPDIR");
    setenv("TMPDIR", temp.c_str(), 1);
    // The result is kept and asserted only after TMPDIR is put back: a failing ASSERT returns at
    // once and would leave the variable changed for the tests that follow.
    const bool saved = scene.write(at("kitchen.vsz"));
    savedTemp ? setenv("TMPDIR", savedTemp, 1) : unsetenv("TMPDIR");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_EQ(std::system(("unzip -tq " + (folder / "kitchen.vsz") + " >/dev/null").c_str()), 0);
    EXPECT_EQ(entriesOf(folder / "kitchen.vsz"),
              (std::vector<std::string>{"kitchen.vsx", "res/wood.png", "res/wood1.png"}));
    // The scene's own paths are the ones it had; an archive is no new location.
    EXPECT_EQ(pathOf("texA"), folder / "a/wood.png");
    EXPECT_EQ(pathOf("texB"), folder / "b/wood.png");
    EXPECT_EQ(std::string(scene.location(false).buf()), "");

    // Read into an empty scene: the paths name the unpacked resources, two different files.
    Scene target = freshScene();
    ASSERT_FALSE(target.read(at("kitchen.vsz")).isNull());
    // An archive is unpacked beside itself, into a folder with its name less the extension:
    // kitchen.vsz goes to kitchen/.
    const std::string unpacked = folder / "kitchen";
    const std::string pathA = target.findNode("texA").asPath().buf();
    const std::string pathB = target.findNode("texB").asPath().buf();
    EXPECT_EQ(pathA, unpacked + "/res/wood.png");
    EXPECT_EQ(pathB, unpacked + "/res/wood1.png");
    EXPECT_EQ(readBytes(pathA), woodA);
    EXPECT_EQ(readBytes(pathB), woodB);

    // The unpacked scene file was written back with those paths; a read into a scene that held
    // nodes leaves it alone.
    Scene again = freshScene();
    // The unpacked scene file is now read directly, without the archive. It can give the full path
    // only if the earlier read saved it again after pointing the textures at their unpacked files.
    ASSERT_FALSE(again.read((unpacked + "/kitchen.vsx").c_str()).isNull());
    EXPECT_EQ(std::string(again.findNode("texB").asPath().buf()), pathB);
    const std::string rewritten = readBytes(unpacked + "/kitchen.vsx");
    Scene busy = freshScene();
    busy.createNode("sensor", "s");
    ASSERT_FALSE(busy.read(at("kitchen.vsz")).isNull());
    // This read unpacks the archive again, which puts the packed scene file back over the
    // rewritten one. As the scene already held a node, no rewrite follows, and the two contents
    // differ.
    EXPECT_NE(readBytes(unpacked + "/kitchen.vsx"), rewritten);
}

TEST_F(ZippedScene, MinimalArchivesHoldTheReferencedResourcesOnly) {
    writeBytes(folder / "a/unused.png", "u");
    scene.createNode("fileTexture", "unused").setPath(at("a/unused.png"));
    scene.removeNode(String("unused"));
    // The node 'unused' is gone again, so the picture reaches the full archive through this node,
    // which no other node refers to.
    scene.createNode("fileTexture", "spare").setPath(at("a/unused.png"));
    Node global = scene.global(true);
    global.input("writeMinimalVsz") = true;
    ASSERT_TRUE(scene.write(at("minimal.vsz")));
    global.input("writeMinimalVsz") = false;
    ASSERT_TRUE(scene.write(at("all.vsz")));
    EXPECT_EQ(
        entriesOf(folder / "all.vsz"),
        (std::vector<std::string>{"all.vsx", "res/unused.png", "res/wood.png", "res/wood1.png"}));
    const auto minimal = entriesOf(folder / "minimal.vsz");
    // The scene file is first because the list is sorted and 'm' comes before the 'r' of "res/".
    EXPECT_EQ(minimal.front(), "minimal.vsx");
    EXPECT_LE(minimal.size(), 4u);
}

TEST_F(ZippedScene, AResourceNamedLikeTheSceneIsPackedUnderANumberedName) {
    writeBytes(folder / "a/kitchen.vsx", "not the scene");
    writeBytes(folder / "a/kitchen.png", "picture");
    scene.createNode("fileTexture", "texScene").setPath(at("a/kitchen.vsx"));
    scene.createNode("fileTexture", "texPicture").setPath(at("a/kitchen.png"));
    ASSERT_TRUE(scene.write(at("kitchen.vsz")));
    // The name without its extension is what must be unique: kitchen.png is numbered as well,
    // though only kitchen.vsx equals the scene file's full name. The two may share the number 1,
    // as their extensions differ. The wood textures are numbered against each other as before.
    EXPECT_EQ(entriesOf(folder / "kitchen.vsz"),
              (std::vector<std::string>{"kitchen.vsx", "res/kitchen1.png", "res/kitchen1.vsx",
                                        "res/wood.png", "res/wood1.png"}));
    Scene target = freshScene();
    ASSERT_FALSE(target.read(at("kitchen.vsz")).isNull());
    // The packed names differ from the original ones, so the contents show whether each node still
    // reaches its own file.
    EXPECT_EQ(readBytes(target.findNode("texScene").asPath().buf()), "not the scene");
    EXPECT_EQ(readBytes(target.findNode("texPicture").asPath().buf()), "picture");
}

TEST_F(ZippedScene, AnArchiveWithoutASceneFileFailsEvenAfterAnEarlierRead) {
    ASSERT_TRUE(scene.write(at("kitchen.vsz")));
    Scene first = freshScene();
    ASSERT_FALSE(first.read(at("kitchen.vsz")).isNull());
    // The same name, now an archive of one texture: the scene file unpacked before is stale.
    qm::testing::runPython(folder,
                           "import sys, zipfile\n"
                           "zipfile.ZipFile(sys.argv[1], 'w').writestr('res/x.png', 'x')\n",
                           folder / "kitchen.vsz");
    Scene second = freshScene();
    std::string log;
    log = consoleOutputOf([&] { EXPECT_TRUE(second.read(at("kitchen.vsz")).isNull()); });
    EXPECT_THAT(log, HasSubstr("The VSZ archive did not contain the expected scene file: "));
    // The scene file unpacked by the first read does hold 'cam', so finding it here would mean
    // that the stale file had been read in place of the archive's.
    EXPECT_TRUE(second.findNode("cam").isNull());
}

TEST_F(SceneFiles, NamesTheTextFormReadsAsValuesAreRepairedAndSaveReadably) {
    // The names are taken from the nodes made, not from the ones asked for, since the repair
    // decides the spelling. "after" is no value and checks that a harmless name is left as it is.
    // The comparison below ignores case, as "True" must be repaired just like "true".
    std::vector<std::string> names;
    for (const char* asked : {"null", "True", "FALSE", "nan", "after"})
        names.push_back(scene.createNode("camera", asked).name().buf());
    EXPECT_EQ(names.back(), "after");
    for (const std::string& name : names) {
        for (const char* keyword : {"null", "true", "false", "nan"})
            EXPECT_NE(String(name.c_str()).compareNoCase(keyword), 0) << name;
    }
    for (const char* file : {"names.vsa", "names.vsx"}) {
        ASSERT_TRUE(scene.write(at(file))) << file;
        Scene back = freshScene();
        ASSERT_FALSE(back.read(at(file)).isNull()) << file;
        for (const std::string& name : names)
            EXPECT_FALSE(back.findNode(name.c_str()).isNull()) << file << " " << name;
    }
}

TEST_F(SceneFiles, ABinaryFileWithNamesNoFormCanSaveReadsRepairedAndSavesReadably) {
    using testing::VsxBytes;
    // The file is put together byte by byte because creating nodes through a scene would already
    // repair these names. They hold a space, a dot, which parts a node from its input in a path,
    // and a word the text form reads as a value. The assignment still uses the old name, "my
    // cam.resolution".
    writeBytes(folder / "names.vsx", VsxBytes()
                                         .header()
                                         .create("camera", "my cam")
                                         .create("camera", "a.b")
                                         .create("camera", "Null")
                                         .assign(AttrType_Vec2, "my cam.resolution")
                                         .f64(640)
                                         .f64(480)
                                         .bytes());
    std::string log;
    log = consoleOutputOf([&] { EXPECT_FALSE(scene.read(at("names.vsx")).isNull()); });
    EXPECT_THAT(log, HasSubstr("Cannot create node with illegal name 'my cam', using 'my_cam'"));
    for (const char* name : {"my_cam", "a_b", "Null_"}) EXPECT_TRUE(has(name)) << name;
    // The value arrives only if the reader leads the old name in the assignment to the node now
    // called 'my_cam'.
    EXPECT_EQ(scene.findNode("my_cam").input("resolution").asVec2().x, 640);
    for (const char* file : {"names.vsa", "again.vsx"}) {
        ASSERT_TRUE(scene.write(at(file))) << file;
        Scene back = freshScene();
        ASSERT_FALSE(back.read(at(file)).isNull()) << file;
        for (const char* name : {"my_cam", "a_b", "Null_"})
            EXPECT_FALSE(back.findNode(name).isNull()) << file << " " << name;
    }
}

// A reference read before its node is made finds it under the name the read repaired, as it
// finds a node made earlier; one to a name never made is reported.
TEST_F(SceneFiles, ABinaryReferenceFindsANodeMadeLaterUnderItsRepairedName) {
    using testing::VsxBytes;
    // Each "[*]" appends an element, so the references land at 0, 1 and 2 in the order written.
    // The first names a mesh made only by the last record and has to wait for it, the second a
    // mesh made before, and the third a node that never comes.
    writeBytes(folder / "later.vsx", VsxBytes()
                                         .header()
                                         .create("mesh", "early mesh")
                                         .create("xform", "xf")
                                         .assign(AttrType_Node, "xf.children[*]")
                                         .text("my mesh")
                                         .assign(AttrType_Node, "xf.children[*]")
                                         .text("early mesh")
                                         .assign(AttrType_Node, "xf.children[*]")
                                         .text("nowhere")
                                         .create("mesh", "my mesh")
                                         .bytes());
    std::string log;
    log = consoleOutputOf([&] { EXPECT_FALSE(scene.read(at("later.vsx")).isNull()); });
    EXPECT_THAT(log, HasSubstr("Failed to find node 'nowhere', referenced by 'xf.children[2]'."));
    const Input children = scene.findNode("xf").input("children");
    // Comparing impl() shows that both handles stand for the same node, not just for nodes of
    // equal name. The index is typed because a plain 0 is also a null pointer constant.
    EXPECT_EQ(children.input(uint64{0}).asNode().impl(), scene.findNode("my_mesh").impl());
    EXPECT_EQ(children.input(uint64{1}).asNode().impl(), scene.findNode("early_mesh").impl());
    // An unresolved reference keeps its element and leaves it null, so the places of the others do
    // not shift.
    EXPECT_TRUE(children.input(uint64{2}).asNode().isNull());
}

TEST_F(SceneFiles, ATextSaveOfATypeTheTextCannotSpellFailsNamingTheNode) {
    // The type is called "null", which the text form reads as a value, so a line beginning with it
    // could not be read back as a node. The text save refuses and leaves the old file; the binary
    // form has no such trouble.
    scene.createNode("null", "odd");
    writeBytes(folder / "odd.vsa", "old");
    std::string log;
    log = consoleOutputOf([&] { EXPECT_FALSE(scene.write(at("odd.vsa"))); });
    EXPECT_THAT(log, HasSubstr("node 'odd' has the type 'null', which a text file cannot hold."));
    EXPECT_EQ(readBytes(folder / "odd.vsa"), "old");
    EXPECT_TRUE(scene.write(at("odd.vsx")));
}

TEST_F(SceneFiles, TheReservedTakeOwnershipNodeIsNeverRead) {
    // The reserved word is used both as a type and as a node name, and only the name is refused:
    // 'owner' is read. The skipped node's block has to be passed over as well, or the mesh after
    // it would be lost.
    writeBytes(folder / "owned.vsa",
               "__take_ownership__ owner;\n__take_ownership__ __take_ownership__:\n"
               "  .enabled = true;\nmesh m;\n");
    Node read;
    std::string log = consoleOutputOf([&] { read = scene.read(at("owned.vsa")); });
    EXPECT_FALSE(read.isNull());
    EXPECT_THAT(log, HasSubstr("Skipped node __take_ownership__"));
    EXPECT_TRUE(scene.findNode("__take_ownership__").isNull());
    EXPECT_TRUE(has("m"));
    EXPECT_TRUE(has("owner"));

    // Binary: the writer writes what a scene holds, the reader leaves the reserved node out.
    Scene source = freshScene();
    source.createNode("mesh", "m");
    source.createNode("sensor", "__take_ownership__").input("enabled") = true;
    ASSERT_TRUE(source.write(at("owned.vsx")));
    Scene target = freshScene();
    log = consoleOutputOf([&] { read = target.read(at("owned.vsx")); });
    EXPECT_FALSE(read.isNull());
    EXPECT_THAT(log, HasSubstr("Skipped node __take_ownership__"));
    EXPECT_TRUE(target.findNode("__take_ownership__").isNull());
    EXPECT_FALSE(target.findNode("m").isNull());
}

struct ProgressRecorder : SceneProgress {
    std::vector<std::pair<std::string, double>> reports;
    // The message is kept as a std::string so that whole reports compare by value, in the order in
    // which they came.
    void onProgress(String message, double fraction) override {
        reports.emplace_back(message.buf(), fraction);
    }
};

TEST_F(SceneFiles, ImportingAFragmentCopiesItsNodesAsOneUndoStep) {
    scene.enableUndo();
    Node root;
    const std::string log = consoleOutputOf(
        [&] { root = scene.import("global g;\nstate st;\ncamera c;\nsensor s;\n"); });
    // The fragment's state names no world, so there is no node to return, and null here does not
    // mean failure: the camera and the sensor are copied all the same. The fragment's global and
    // state nodes are left out.
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(has("c"));
    EXPECT_TRUE(has("s"));
    EXPECT_FALSE(has("g"));
    EXPECT_FALSE(has("st"));
    // Must be fatal: size() - 1 of an empty list would wrap round or give an index outside it.
    ASSERT_FALSE(scene.undoList().empty());
    EXPECT_EQ(std::string(scene.undoList()[scene.undoList().size() - 1].buf()), "Import fragment.");

    // A fragment whose state names a world gives that world's copy.
    const Node world = scene.import(
        "global g:\n  .states[*] = st;\nstate st:\n  .world = w;\n"
        "xform w;\n");
    ASSERT_FALSE(world.isNull());
    EXPECT_EQ(std::string(world.type().buf()), "xform");
}

TEST_F(SceneFiles, ImportReportsMergingEveryHundredthOfTheNodes) {
    // With 250 nodes the step is 250 / 100 = 2, giving reports at nodes 0, 2, 4 up to 248: 125 of
    // them after the opening one. With 99 the opening report is the only one, and its fraction is
    // -1.
    for (int count : {250, 99}) {
        SCOPED_TRACE(count);
        std::string text;
        for (int i = 0; i < count; ++i) text += "sensor n" + std::to_string(i) + ";\n";
        ProgressRecorder progress;
        scene.import(text.c_str(), &progress);
        std::vector<std::pair<std::string, double>> expected{
            {"Merging nodes", count > 100 ? 0.0 : -1.0}};
        // The test for more than 100 also guards the loop itself: 99 / 100 is 0, and a step of 0
        // would never end. For 250 the second report of the loop is 2 / 250 = 0.008.
        for (int i = 0; count > 100 && i < count; i += count / 100) {
            expected.emplace_back("Merging nodes", double(i) / count);
        }
        // Fractions are compared exactly, so the importer must divide as the loop above does;
        // summing up steps could differ in the last bits.
        EXPECT_EQ(progress.reports, expected);
    }
}

TEST_F(SceneFiles, ForeignFormatsFailClearlyUntilTheirImportIsBuilt) {
    writeBytes(folder / "model.usd", "#usda 1.0\n");
    scene.createNode("sensor", "kept");
    Node result;
    std::string log = consoleOutputOf([&] { result = scene.read(at("model.usd")); });
    EXPECT_TRUE(result.isNull());
    EXPECT_THAT(log, HasSubstr("foreign scene import is not available in this build."));
    // Given a path instead of scene text, import has to take it for a file and fail with the same
    // message as read, not with a parse error about the path.
    log = consoleOutputOf([&] { result = scene.import(at("model.usd")); });
    EXPECT_TRUE(result.isNull());
    EXPECT_THAT(log, HasSubstr("foreign scene import is not available in this build."));
}

}  // namespace
}  // namespace qm::vessa_sdk
