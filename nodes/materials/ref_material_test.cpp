// The reference material: a named node first, else the first material of a scene file copied in
// once, the default material otherwise, and references that come back to themselves.
#include <gmock/gmock.h>
#include <stdlib.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/test_support.h"
#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// Checks which material a reference node ends up with, by comparing the name in its outNode output
// with the node expected. Each test gets its own temporary folder, where sceneFile writes small
// scenes; reference then makes a node pointing at one, and outNode prepares it and returns the
// name. Node counts show whether a copy was reused, and captured console text shows that a cycle
// was reported. The last test feeds archives with misplaced entries to a pbr node and to a
// reference.
class RefMaterial : public MaterialScene {
protected:
    void SetUp() override {
        MaterialScene::SetUp();
        std::string pattern = std::filesystem::temp_directory_path() / "vessa-ref-XXXXXX";
        // mkdtemp writes the chosen name over the X characters in place, hence the writable
        // data(). A failed assertion here keeps the test body from running.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::filesystem::remove_all(m_root, ignored);
    }

    // A scene file holding nodes of `types` named "n0", "n1", ... in that order.
    std::string sceneFile(const std::string& name, std::initializer_list<const char*> types) {
        Scene file;
        EXPECT_TRUE(file.loadDefs("load-core-nodes-only"));
        int index = 0;
        for (const char* type : types)
            EXPECT_TRUE(file.createNode(type, ("n" + std::to_string(index++)).c_str())) << type;
        const std::string path = m_root + "/" + name;
        EXPECT_TRUE(file.write(path.c_str()));
        return path;
    }

    Node reference(const std::string& path, const char* name = "ref") {
        Node ref = m_scene.createNode("refMaterial", name);
        EXPECT_TRUE(ref);
        // An empty path leaves the node's path inputs as created, which gives the tests a
        // reference without a file.
        if (!path.empty()) {
            EXPECT_TRUE(ref.setPath(path.c_str()));
        }
        return ref;
    }

    static std::string outNode(Node ref) {
        // The output answers from the record kept for the node, so the preparation has to come
        // first.
        EXPECT_TRUE(ref.nodePrep());
        return ref.output("outNode").asString().buf();
    }

    std::string defaultMaterial() { return m_scene.defaultMaterial().id().buf(); }

    std::string m_root;
};

TEST_F(RefMaterial, TheNamedNodeBeatsTheFile) {
    Node ref = reference(sceneFile("a.vsa", {"plastic"}));
    const Node mine = m_scene.createNode("glass", "mine");
    ref.input("node").setNode(mine);
    const uint64 before = m_scene.nodeCount();
    EXPECT_EQ(outNode(ref), "mine");
    EXPECT_FALSE(m_scene.findNode("n0"));
    EXPECT_GE(m_scene.nodeCount(), before);
}

TEST_F(RefMaterial, TheFirstBlendMaterialIsCopiedWithWhatItNeeds) {
    // The blendMaterial stands behind a plastic, so picking simply the first material would fail
    // here: chosenMaterial asks for blend materials before any other.
    Node ref = reference(sceneFile("a.vsa", {"plastic", "blendMaterial", "glass"}));
    const std::string copy = outNode(ref);
    const Node copied = m_scene.findNode(copy.c_str());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied.type(), String("blendMaterial"));
}

TEST_F(RefMaterial, WithoutABlendMaterialTheFirstMaterial) {
    // The texture comes first in the file but is no material, so it must be passed over.
    Node ref = reference(sceneFile("a.vsa", {"fileTexture", "glass", "plastic"}));
    const Node copied = m_scene.findNode(outNode(ref).c_str());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied.type(), String("glass"));
}

TEST_F(RefMaterial, NothingToTakeGivesTheDefaultMaterial) {
    std::ofstream(m_root + "/empty.vsa").flush();
    // The missing file is stopped by the isFile test, while the empty file and the one with only a
    // texture are read and yield no material.
    for (const std::string& path : {std::string(), m_root + "/missing.vsa", m_root + "/empty.vsa",
                                    sceneFile("textures.vsa", {"fileTexture"})})
        EXPECT_EQ(outNode(reference(path, "r")), defaultMaterial()) << path;
}

TEST_F(RefMaterial, RepeatedPrepsReuseTheCopyUntilTheFileChanges) {
    const std::string path = sceneFile("a.vsa", {"plastic"});
    Node ref = reference(path);
    const std::string first = outNode(ref);
    const uint64 count = m_scene.nodeCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(outNode(ref), first);
    // An unchanged count shows that no further copies were made and dropped under other names; the
    // equal name alone would not.
    EXPECT_EQ(m_scene.nodeCount(), count);

    // Only the file's times change, not its contents. That is enough, because fileMaterial
    // compares the canonical path and the modification time.
    const struct utimbuf later { 2000000000, 2000000000 };
    ASSERT_EQ(::utime(path.c_str(), &later), 0);
    const std::string second = outNode(ref);
    // The earlier copy is left in the scene, so the new one gets another name and the node count
    // grows.
    EXPECT_NE(second, first);
    EXPECT_TRUE(m_scene.findNode(second.c_str()));
    EXPECT_GT(m_scene.nodeCount(), count);
    const uint64 afterChange = m_scene.nodeCount();
    EXPECT_EQ(outNode(ref), second);
    EXPECT_EQ(m_scene.nodeCount(), afterChange);

    // A copy the user removed is made again.
    ASSERT_TRUE(m_scene.removeNode(m_scene.findNode(second.c_str())));
    // Path and time still match the record here, but findNode no longer finds the copy, so
    // fileMaterial clones the material again.
    EXPECT_TRUE(m_scene.findNode(outNode(ref).c_str()));
}

// The scene refuses a node reference that closes a loop, so two files naming each other stand
// for two references naming each other.
TEST_F(RefMaterial, ReferencesNamingEachOtherEnd) {
    Node a = reference("", "a");
    Node b = reference("", "b");
    a.input("node").setNode(b);
    b.input("node").setNode(a);
    EXPECT_FALSE(b.input("node").asNode(false));

    const std::string first = m_root + "/first.vsa", second = m_root + "/second.vsa";
    // The first file is written before the second exists, so setPath has to accept a path with
    // nothing behind it.
    for (const auto& [path, other] : {std::pair{first, second}, std::pair{second, first}}) {
        Scene file;
        ASSERT_TRUE(file.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(file.createNode("refMaterial", "inner").setPath(other.c_str()));
        ASSERT_TRUE(file.write(path.c_str()));
    }
    Node ref = reference(first, "c");
    std::string out;
    const std::string printed = qm::testing::consoleOutputOf([&] { out = outNode(ref); });
    // The chain runs from c to the first file, through its copied inner reference to the second
    // file, and through that one's copy back to the first file, where the repeat is logged.
    EXPECT_THAT(printed, ::testing::HasSubstr("Reference material cycle: c -> " + first));
    // The reference that closes the cycle falls back to the default material, so the outer one
    // still names a node that exists.
    EXPECT_TRUE(m_scene.findNode(out.c_str()));
}

TEST_F(RefMaterial, AFileWhoseMaterialReferencesItselfEnds) {
    const std::string path = m_root + "/self.vsa";
    {
        Scene file;
        ASSERT_TRUE(file.loadDefs("load-core-nodes-only"));
        Node inner = file.createNode("refMaterial", "inner");
        ASSERT_TRUE(inner.setPath(path.c_str()));
        ASSERT_TRUE(file.write(path.c_str()));
    }
    Node ref = reference(path);
    std::string out;
    const std::string printed = qm::testing::consoleOutputOf([&] { out = outNode(ref); });
    EXPECT_THAT(printed, ::testing::HasSubstr("Reference material cycle: "));
    EXPECT_TRUE(m_scene.findNode(out.c_str()));
}

TEST_F(RefMaterial, PathOutputsJoinTheExtensionAsItIs) {
    Node ref = reference("");
    ref.input("dir").setString("/scenes");
    ref.input("file").setString("mat");
    ref.input("ext").setString(".vsx");
    // No file is needed at the joined path: the reference falls back to the default material and
    // the preparation still succeeds.
    ASSERT_TRUE(ref.nodePrep());
    EXPECT_EQ(ref.output("outPath").asString(), String("/scenes/mat.vsx"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

namespace qm::vessa_sdk::testing {
namespace {

// Referenced scenes and texture zips are outside input: an entry named absolutely or with ".."
// is refused, so nothing lands outside the folder they unpack into.
TEST_F(RefMaterial, ArchiveEntriesOutsideTheirFolderAreRefused) {
    const std::string outside = m_root + "/escaped";
    // The same three entries go into two archives: one climbing with "..", one absolute, and one
    // plain name that may be unpacked. The first argument is the outside folder, the rest are the
    // archives to write.
    const std::string script =
        "/usr/bin/python3 -c 'import sys, zipfile\n"
        "for name in sys.argv[2:]:\n"
        "    z = zipfile.ZipFile(name, \"w\")\n"
        "    z.writestr(\"../../escaped/wood_color.png\", b\"x\")\n"
        "    z.writestr(sys.argv[1] + \"/wood_ao.png\", b\"x\")\n"
        "    z.writestr(\"wood_roughness.png\", b\"x\")\n"
        "    z.close()' '" +
        outside + "' '" + m_root + "/set.zip' '" + m_root + "/scene.vsz'";
    ASSERT_EQ(std::system(script.c_str()), 0);

    Node pbr = m_scene.createNode("pbr", "p");
    ASSERT_TRUE(pbr.setPath((m_root + "/set.zip").c_str()));
    EXPECT_TRUE(pbr.nodePrep());
    // The colour and ao maps exist only as refused entries, so their path outputs stay empty.
    EXPECT_EQ(pbr.output("outColorPath").asString(), String());
    EXPECT_EQ(pbr.output("outAoPath").asString(), String());

    EXPECT_EQ(outNode(reference(m_root + "/scene.vsz")), defaultMaterial());
    // The absolute entry would create the first of these folders; the climbing one could create
    // either, depending on how deep the unpacking folder lies.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_root).parent_path() / "escaped"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
