#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corelib/icons.h"
#include "sdk/svg/svg_icons.h"
#include "sdk/testing/scene_libs_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::texts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using SceneDefsTest = SceneLibsFixture;

// The types an iterator lists, in its order; releases the iterator.
std::vector<std::string> typesOf(interfaces::INodeIterator* nodes) {
    std::vector<std::string> types;
    for (interfaces::INode* node = nodes->first(); node; node = nodes->next())
        types.emplace_back(node->type().buf());
    nodes->decRef();
    return types;
}

TEST_F(SceneDefsTest, CategoriesAreFixedAndLookupsOutsideTheTableFindNothing) {
    const std::vector<std::string> categories{"environment", "camera",  "light", "geometry",
                                              "material",    "texture", "maths", "path",
                                              "pass",        "misc."};
    EXPECT_EQ(texts(scene.defCategories()), categories);
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    EXPECT_EQ(texts(scene.defCategories()), categories);

    EXPECT_FALSE(scene.findDef(scene.defCount()));
    EXPECT_FALSE(scene.findDef(""));
    EXPECT_EQ(scene.findDef(uint64(0)), scene.findDef(scene.findDef(uint64(0))->type()));

    const std::vector<std::string> cameras = typesOf(scene.defs("camera"));
    EXPECT_FALSE(cameras.empty());
    EXPECT_TRUE(std::is_sorted(cameras.begin(), cameras.end()));
    // Every definition is in exactly one category, "misc." taking the rest.
    uint64 listed = 0;
    for (const String& category : scene.defCategories())
        listed += typesOf(scene.defs(category)).size();
    EXPECT_EQ(listed, scene.defCount());
    EXPECT_EQ(typesOf(scene.defs("")).size(), scene.defCount());
}

TEST_F(SceneDefsTest, DefinitionsOfALibraryAreSortedByTypeIgnoringCase) {
    const std::string path = addFile("zz.vnf", libraryText("z", {"zB", "za", "zC"}));
    ASSERT_TRUE(scene.loadDefs(path.c_str()));
    EXPECT_THAT(typesOf(scene.defs(scene.libInfo(path.c_str()))), ElementsAre("za", "zB", "zC"));
    EXPECT_THAT(typesOf(scene.defs(static_cast<interfaces::ILibInfo*>(nullptr))), IsEmpty());
}

// Clearing drops the definitions but not the libraries; the built-in types come back bound to
// the library object they had.
TEST_F(SceneDefsTest, ClearedDefinitionsComeBackBoundToTheSameBuiltInLibrary) {
    const std::string alpha = addFile("alpha.vnf", libraryText("al", {"alThing"}));
    ASSERT_TRUE(scene.loadDefs(""));
    const uint64 count = scene.defCount();
    const interfaces::ILibInfo* builtIn = scene.libInfo("vessa_nodes.vnf");
    ASSERT_TRUE(builtIn);
    const StringVector ids = scene.libIDs();

    EXPECT_EQ(scene.clearDefs(), count);
    EXPECT_EQ(scene.defCount(), 0u);
    EXPECT_EQ(texts(scene.libIDs()), texts(ids));

    ASSERT_TRUE(scene.loadDefs(""));
    EXPECT_FALSE(scene.findDef("alThing"));
    EXPECT_EQ(scene.defCount(), count - 1);
    EXPECT_EQ(scene.findDef(uint64(0))->libInfo(), builtIn);
}

// Once the definitions are cleared, a type's next node is made from a definition made anew for
// it, never from the one that went.
TEST_F(SceneDefsTest, AfterClearingATypeIsDefinedAnewForItsNextNode) {
    auto* type = static_cast<impl::Node*>(scene.defineNode("redefined"));
    ASSERT_TRUE(type);
    ASSERT_TRUE(type->createInput("extra", AttrType_Real));
    ASSERT_TRUE(create("redefined"));
    EXPECT_TRUE(create("redefined")->hasInput("extra", AttrType_Null));

    scene.clearDefs();
    impl::Node* made = create("redefined");
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->hasInput("extra", AttrType_Null));
    EXPECT_TRUE(scene.findDef("redefined"));
}

TEST_F(SceneDefsTest, ParsedDefinitionsAreBoundToTheNextLibraryLoaded) {
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(scene.parseDefs(R"({"pdThing": {}})"));
    ASSERT_TRUE(scene.findDef("pdThing"));
    EXPECT_FALSE(scene.findDef("pdThing")->libInfo());

    const std::string alpha = addFile("alpha.vnf", libraryText("al", {"alThing"}));
    ASSERT_TRUE(scene.loadDefs(alpha.c_str()));
    EXPECT_EQ(scene.findDef("pdThing")->libInfo(), scene.libInfo(alpha.c_str()));
}

TEST_F(SceneDefsTest, ParsedDefinitionsKeepTheBuiltInLibraryOut) {
    ASSERT_TRUE(scene.parseDefs(R"({"node": {}, "pdThing": {}})"));
    EXPECT_TRUE(scene.loadDefs("load-core-nodes-only"));
    EXPECT_EQ(scene.defCount(), 2u);
    EXPECT_TRUE(scene.libPaths().empty());
}

// Loading is silent: defining the built-in types tells no observer anything and leaves no undo
// step; both come back on afterwards.
TEST_F(SceneDefsTest, LoadingTellsObserversNothingRecordsNoUndoAndRestoresBoth) {
    std::vector<std::string> journal;
    JournalSceneObserver observer(journal);
    scene.subscribe(&observer);
    scene.enableUndo();
    ASSERT_TRUE(scene.loadDefs(""));
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_TRUE(scene.eventsEnabled());
    EXPECT_TRUE(scene.undoEnabled());
    EXPECT_FALSE(scene.canUndo());
    scene.unsubscribe(&observer);

    scene.disableUndo();
    ASSERT_TRUE(scene.loadDefs(addFile("alpha.vnf", libraryText("al", {"alThing"})).c_str()));
    EXPECT_FALSE(scene.undoEnabled());
}

// Built-in types without an icon of their own take their type's table icon, else the nearest
// base's; the test knows nothing of the icon set, so it checks the rule on every type.
TEST_F(SceneDefsTest, BuiltInDefinitionsWithoutAnIconTakeTheirTypesOrNearestBases) {
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    for (uint64 i = 0; i < scene.defCount(); ++i) {
        const interfaces::INode* definition = scene.findDef(i);
        const String own = definition->svgIcon(true);
        if (!own.isEmpty()) continue;
        // None found anywhere: the type shows the question mark, and nothing without fallback.
        EXPECT_EQ(impl::findSvg(definition->type()), "") << definition->type().buf();
        for (const String& base : definition->bases())
            EXPECT_EQ(impl::findSvg(base), "") << definition->type().buf() << " " << base.buf();
        EXPECT_EQ(definition->svgIcon(false), icons::defaultNodeSvgIcon().removeUtf8Bom());
    }
}

TEST_F(SceneDefsTest, MissingIconsComeFromTheTypeThenTheLastBaseFirst) {
    const StringVector names = impl::svgIconNames();
    ASSERT_GE(names.size(), 2u);
    const std::string first = names[0].buf();
    const std::string second = names[1].buf();
    ASSERT_TRUE(scene.parseDefs(("{\"node\": {}, \"" + first + "\": {}, \"" + second + "\": {}," +
                                 R"("child": {"bases": [")" + first + "\", \"" + second + "\"]}," +
                                 R"("plain": {}, "own": {"svgIcon": "<svg/>"}})")
                                    .c_str()));
    scene.fillMissingIcons();
    EXPECT_EQ(scene.findDef(first.c_str())->svgIcon(true), impl::findSvg(first.c_str()));
    // Both bases have icons: the last of the list wins.
    const StringVector bases = scene.findDef("child")->bases();
    const String nearest = bases[bases.size() - 1];
    ASSERT_TRUE(nearest == first.c_str() || nearest == second.c_str()) << nearest.buf();
    EXPECT_EQ(scene.findDef("child")->svgIcon(true), impl::findSvg(nearest));
    EXPECT_EQ(scene.findDef("own")->svgIcon(true), "<svg/>");
    // "plain" has the one base every type has.
    const interfaces::INode* plain = scene.findDef("plain");
    EXPECT_EQ(plain->svgIcon(true), impl::findSvg("node"));
    if (impl::findSvg("node").isEmpty()) {
        EXPECT_EQ(plain->svgIcon(false), icons::defaultNodeSvgIcon().removeUtf8Bom());
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
