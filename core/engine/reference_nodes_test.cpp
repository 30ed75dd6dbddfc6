// Reference nodes in the engine scene: the reference scene built for each, its root, the joined
// paths into its geometry, and when the scene update reads a referenced file again.
#include "core/engine/reference_nodes.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "core/testing/geometry_scene_test_support.h"
#include "corelib/path.h"
#include "corelib/testing/file_test_support.h"
#include "nodes/testing/reference_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {
namespace {

using F = UpdateFlag;
using ::testing::HasSubstr;

// Sets up a file with three meshes and one reference node pointing at it. The node starts without
// a parent, so a test that needs it visible parents it first. Tests then run the whole update or
// call prepareReferenceNode and findReferencePaths one at a time.
struct ReferenceNodes : GeometrySceneFixture {
    vessa_sdk::testing::ReferenceFiles files;
    qm::testing::TempFolder scratch;
    vessa_sdk::Node ref;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        files.write("inner", {"meshA", "meshB", "meshC"});
        ref = sdk.createNode("reference", "ref");
        ref.setPath(files.folder().c_str(), "inner", ".vsa");
    }

    // The scene the engine filed for the reference node; null when none.
    vessa_sdk::Scene filed() const {
        // A lookup with find files no entry. The null scene is built explicitly because a
        // default-constructed Scene is a new, usable one.
        const auto* entry = scene->referenceSceneMap.find(ref);
        return entry ? entry->value : vessa_sdk::Scene(nullptr);
    }
    std::vector<std::string> joinedTexts() const {
        std::vector<std::string> texts;
        if (const auto* entry = scene->referencePathMap.find(ref))
            for (const vessa_sdk::Path& path : entry->value) texts.emplace_back(path.path().buf());
        return texts;
    }
    UpdateFlags updateReferences() {
        UpdateFlags flags{F::References};
        logOf([&] { scene->update(&flags, false); });
        return flags;
    }
    // Moves the file's modification time on by whole seconds, as an outside program would.
    void touchWithPython(const std::string& file) {
        // Dropping the fraction and adding 7 moves the time by more than six seconds, so a stamp
        // in whole seconds is sure to differ.
        ASSERT_EQ(qm::testing::runPython(scratch,
                                         "import os, sys\n"
                                         "t = int(os.stat(sys.argv[1]).st_mtime) + 7\n"
                                         "os.utime(sys.argv[1], (t, t))\n",
                                         file),
                  0);
    }
};

TEST_F(ReferenceNodes, APreparedReferenceHasARootAndOnlyDirtyGeometry) {
    ref.parentTo(world);
    UpdateFlags flags;
    // Both start as the opposite of what is expected, so the call has to write them.
    bool existed = true, changed = false;
    logOf([&] { scene->prepareReferenceNode(ref, existed, changed, &flags); });
    EXPECT_FALSE(existed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(flags, (UpdateFlags{F::Materials, F::MaterialReferences, F::Geometry}));
    vessa_sdk::Scene first = filed();
    ASSERT_TRUE(first);
    vessa_sdk::Node root = referenceRoot(ref, first);
    ASSERT_TRUE(root);
    EXPECT_EQ(first.paths("geometry", true).size(), 3u);
    for (vessa_sdk::Node node : first.nodes(String()))
        EXPECT_EQ(node.dirty(false), node.isTypeOf("geometry")) << node.name().buf();

    // A second call does not reuse the filed scene: it reports existed and files another clone in
    // its place.
    logOf([&] { scene->prepareReferenceNode(ref, existed, changed, &flags); });
    EXPECT_TRUE(existed);
    EXPECT_NE(filed(), first);
}

TEST_F(ReferenceNodes, AWorldThatIsNoReferenceHasNoRootAndNoPaths) {
    vessa_sdk::Scene plain;
    ASSERT_TRUE(plain.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node plainWorld = plain.world(true);
    std::string log = logOf([&] { EXPECT_FALSE(referenceRoot(ref, plain)); });
    EXPECT_THAT(
        log, HasSubstr("Expected reference for ref, found " + std::string(plainWorld.type().buf()) +
                       " " + plainWorld.name().buf() + "."));

    // Filing this scene by hand takes findReferencePaths as far as the root check, which fails and
    // returns with the path list already emptied.
    scene->referenceSceneMap.set(ref, plain);
    scene->referenceUseMap[ref].push_back(world.firstPathTo(ref));
    logOf([&] { scene->findReferencePaths(ref, ref, true); });
    EXPECT_TRUE(joinedTexts().empty());
}

TEST_F(ReferenceNodes, JoinedPathsAreGroupedByOuterPath) {
    for (const char* name : {"left", "right"}) under(world, "xform", name).input("children");
    ref.parentTo(sdk.findNode("left"));
    ref.parentTo(sdk.findNode("right"));
    updateReferences();
    const std::vector<std::string> joined = joinedTexts();
    // Two outer paths times three meshes. The outer paths form the outer loop, so entries 0 to 2
    // belong to the first and 3 to 5 to the second, which is what i / 3 picks below.
    ASSERT_EQ(joined.size(), 6u);
    const vessa_sdk::PathVector outer = sdk.paths("reference", false);
    ASSERT_EQ(outer.size(), 2u);
    for (size_t i = 0; i < joined.size(); ++i) {
        const std::string prefix = std::string(outer[i / 3].path().buf()) + "|";
        EXPECT_EQ(joined[i].rfind(prefix, 0), 0u) << joined[i];
    }
    // Each joined path ends at one of the file's meshes.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(joined[i], joined[(i + 1) % 3]);
}

TEST_F(ReferenceNodes, AFileIsReadAgainOnlyWhenItChanges) {
    ref.parentTo(world);
    updateReferences();
    vessa_sdk::Scene first = filed();
    ASSERT_TRUE(first);
    const String file = ref.asPath();
    // Reading the file stamps the copy; copyStamp carries the stamp over to the node itself, where
    // the next update compares it.
    EXPECT_EQ(ref.input("_mtime").asUInt(false), Path::mtime(file));

    // Unchanged: not read again, but a visible reference still has its geometry updated.
    const UpdateFlags unchanged = updateReferences();
    EXPECT_EQ(filed(), first);
    EXPECT_TRUE(unchanged.has(F::Geometry));

    touchWithPython(file.buf());
    updateReferences();
    vessa_sdk::Scene second = filed();
    EXPECT_NE(second, first);
    EXPECT_EQ(ref.input("_mtime").asUInt(false), Path::mtime(file));

    // A time an older file stored in another unit: read once more, then the new one holds.
    ref.input("_mtime").setUInt(Path::mtime(file) * 1000);
    updateReferences();
    vessa_sdk::Scene third = filed();
    EXPECT_NE(third, second);
    EXPECT_EQ(ref.input("_mtime").asUInt(false), Path::mtime(file));
    updateReferences();
    EXPECT_EQ(filed(), third);

    // A reference no longer in the scene leaves every table.
    sdk.removeNode(ref);
    updateReferences();
    EXPECT_FALSE(filed());
    EXPECT_TRUE(joinedTexts().empty());
}

TEST_F(ReferenceNodes, AfterAReloadAnInstanceKeepsItsKeyAndTakesTheNewPath) {
    ref.parentTo(world);
    bool existed = false, changed = false;
    UpdateFlags flags;
    // The whole update is not run here, so the outer path is filed by hand; without it there would
    // be nothing to join.
    scene->referenceUseMap[ref].push_back(world.firstPathTo(ref));
    logOf([&] { scene->prepareReferenceNode(ref, existed, changed, &flags); });
    logOf([&] { scene->findReferencePaths(ref, ref, false); });
    ASSERT_EQ(joinedTexts().size(), 3u);
    // This handle is kept separately because the second search empties the vector it came from.
    const vessa_sdk::Path old = scene->referencePathMap[ref][0];
    const uint64 key = old.hash();
    scene->reserveFixedSlots();
    // The size is read after the fixed slots are in place and before push_back, so it equals the
    // instance's position. Surface and material can be null because just the key and path are
    // checked.
    auto* instance = new Instance(uint32(scene->instances.size()), old, key, nullptr, math::Mat4d(),
                                  nullptr, PartMaterialMap(), 0);
    scene->instances.push_back(instance);
    scene->instanceMap.set(key, instance);

    logOf([&] { scene->prepareReferenceNode(ref, existed, changed, &flags); });
    // Passing existed as the refresh argument matters: it is true by now, so each joined path is
    // looked up by hash and a matching instance receives the new handle. With false the instance
    // would keep the old path.
    logOf([&] { scene->findReferencePaths(ref, ref, existed); });
    ASSERT_TRUE(existed);
    EXPECT_EQ(instance->key, key);
    EXPECT_EQ(instance->path.hash(), key);
    // Comparing handles tells path objects apart, not node chains: old and new share a hash and
    // are still unequal.
    EXPECT_NE(instance->path, old);
    EXPECT_EQ(instance->path, scene->referencePathMap[ref][0]);
}

}  // namespace
}  // namespace qm::vessa::testing
