/*
 * Loads node libraries into a scene by keyword, by single path and by folder scan, then checks the
 * listings, the definitions found and the exact log text. Text libraries and built modules are
 * placed in the nodes folder before the load that should see them. Outcomes build up in the
 * scene's library table, so several tests load twice on purpose: the second call has to be
 * answered from the table. Where a clean table is needed midway, a second scene is created.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/string_vector.h"
#include "corelib/testing/built_file_test_support.h"
#include "sdk/testing/scene_libs_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::EnvScope;
using qm::testing::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using SceneLibsTest = SceneLibsFixture;

TEST_F(SceneLibsTest, LoadNoneLoadsNothingAndCoreOnlyLoadsTheBuiltInLibraryOnce) {
    EXPECT_TRUE(scene.loadDefs("load-none"));
    EXPECT_EQ(scene.defCount(), 0u);
    EXPECT_TRUE(scene.libPaths().empty());

    // This file lies in the nodes folder, so a listing with only the built-in library shows that
    // the keyword returns before the folder is scanned.
    addFile("alpha.vnf", libraryText("al", {"alThing"}));
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    const uint64 builtIn = scene.defCount();
    EXPECT_GT(builtIn, 0u);
    EXPECT_THAT(texts(scene.libPaths()), ElementsAre("vessa_nodes.vnf"));

    // The second request stops at the definition count, which is no longer zero, and never reaches
    // the library table.
    EXPECT_TRUE(scene.loadDefs("load-core-nodes-only"));
    EXPECT_EQ(scene.defCount(), builtIn);
    EXPECT_EQ(scene.libPaths().size(), 1u);
}

// The folder holds every kind of file; the libraries list in file-name order, whatever their
// letter case, each failure has its line, and loading goes on past every one.
TEST_F(SceneLibsTest, NodesFolderLoadsEveryLibraryFileAndListsThemByName) {
    // Listings and log lines carry the canonical path, so the comparisons below need addFile and
    // addModule to return paths already in that form.
    const std::string zeta = addFile("zeta.vnf", libraryText("zt", {"ztThing"}));
    const std::string alpha = addFile("Alpha.VNF", libraryText("al", {"alThing"}));
    // Truncated JSON fails only after the library has been entered in the table. That is why this
    // file still appears in the listing, between Alpha and good.
    const std::string bad = addFile("bad.vnf", "{ \"libInfo\": ");
    addFile("notes.txt", libraryText("nt", {"ntThing"}));
    // A module that opens but exports no vnfText is dropped by the scan before loadDefsInternal.
    // It gets its own log line, but no table entry and no "Failed to load node defs" line.
    const std::string novnf = addModule("novnf.vnl", VESSA_TEST_HELPER_LIBRARY);
    const std::string good = addModule("good.vnl", VESSA_TEST_DEFS_LIBRARY);

    bool loaded = false;
    const std::string log = loadLogged("", loaded);
    EXPECT_TRUE(loaded);
    EXPECT_THAT(texts(scene.libPaths()), ElementsAre("vessa_nodes.vnf", alpha, bad, good, zeta));
    EXPECT_THAT(log, HasSubstr("Failed to find vnfText() function in " + novnf));
    EXPECT_THAT(log, HasSubstr("Nodelib load error: failed to parse VNF"));
    EXPECT_THAT(log, HasSubstr("Failed to load " + bad + "."));
    EXPECT_THAT(log, HasSubstr("Failed to load node defs from " + bad));
    EXPECT_THAT(log, Not(HasSubstr("notes.txt")));
    EXPECT_THAT(log, Not(HasSubstr("Failed to load node defs from " + novnf)));

    // Both listings walk the same sorted order, so index i names one library in each of them.
    const StringVector ids = scene.libIDs();
    const StringVector paths = scene.libPaths();
    ASSERT_EQ(ids.size(), paths.size());
    for (uint64 i = 0; i < ids.size(); ++i) {
        interfaces::ILibInfo* lib = scene.libInfo(paths[i]);
        ASSERT_TRUE(lib) << paths[i].buf();
        EXPECT_EQ(lib->id(), ids[i]);
    }
    for (const auto& [type, path] : std::vector<std::pair<const char*, std::string>>{
             {"alThing", alpha}, {"ztThing", zeta}, {"gdpThing", good}}) {
        const interfaces::INode* definition = scene.findDef(type);
        ASSERT_TRUE(definition) << type;
        // Pointer equality is meant: a definition has to be bound to the very object the scene's
        // table holds, not to an equal copy.
        EXPECT_EQ(definition->libInfo(), scene.libInfo(path.c_str())) << type;
    }
    EXPECT_FALSE(scene.findDef("ntThing"));

    // A second scan finds every library in the table and loads nothing again; the module
    // that is no library is looked at again.
    const uint64 count = scene.defCount();
    // The whole log is compared, so bad.vnf must stay silent too: the scan skips any path with a
    // table entry, even one whose load failed. The module has no entry and is therefore opened
    // again.
    EXPECT_EQ(loadLogged("", loaded),
              "[ERROR] Failed to find vnfText() function in " + novnf + "\n");
    EXPECT_TRUE(loaded);
    EXPECT_EQ(scene.defCount(), count);
}

// A library that failed stays failed: asking for it again answers false without a second try
// and without new log lines, and it stays listed.
TEST_F(SceneLibsTest, RetryOfAFailedLibraryReturnsFalseAndKeepsItListed) {
    // The two cases fail at different stages. Broken text fails while the library info is
    // generated, which leaves the entry marked as not loaded. A type without its library's prefix
    // passes that stage and fails when the definitions are parsed, so loadDefsInternal has to set
    // the mark back to false; without that, the second request would answer true.
    const struct {
        const char* name;
        std::string text;
        const char* firstLine;
    } cases[] = {
        {"broken.vnf", "{ broken", "Failed to load "},
        {"wrongPrefix.vnf", libraryText("wp", {"otherThing"}), "Failed to parse node defs from "},
    };
    for (const auto& c : cases) {
        const std::string path = addFile(c.name, c.text);
        // Starting from true makes sure the false checked below comes from the load itself.
        bool loaded = true;
        EXPECT_THAT(loadLogged(path, loaded), HasSubstr(c.firstLine + path + "."));
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(loadLogged(path, loaded), "") << c.name;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_TRUE(scene.libPaths().contains(path.c_str(), false)) << c.name;
    }
}

TEST_F(SceneLibsTest, PathOnAFreshSceneLoadsTheBuiltInLibraryFirstAndOnlyOnce) {
    const std::string alpha = addFile("alpha.vnf", libraryText("al", {"alThing", "alOther"}));
    // A library path is refused while the scene has no definitions, so loadDefs has to bring in
    // the built-in set before it turns to the path.
    ASSERT_TRUE(scene.loadDefs(alpha.c_str()));
    EXPECT_THAT(texts(scene.libPaths()), ElementsAre("vessa_nodes.vnf", alpha));
    EXPECT_TRUE(scene.findDef("alOther"));
    const uint64 count = scene.defCount();

    EXPECT_TRUE(scene.loadDefs(alpha.c_str()));
    // The same file by another spelling of its path is the same library.
    EXPECT_TRUE(scene.loadDefs((nodesDir + "/./alpha.vnf").c_str()));
    EXPECT_EQ(scene.defCount(), count);
    EXPECT_EQ(scene.libPaths().size(), 2u);
}

TEST_F(SceneLibsTest, SingleLibraryPathsThatCannotLoadSayWhy) {
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    const std::string text = addFile("other.txt", libraryText("ot", {"otThing"}));
    const std::string missing = nodesDir + "/missing.vnf";
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {missing, "Nodelib not found: " + missing + "."},
        {text, "Unsupported nodelib file type (must be .vnl or .vnf): " + text},
    };
    // Both paths are turned away before a table entry is made. Unlike a broken library, such a
    // path is examined afresh on the next request.
    for (const auto& c : cases) {
        bool loaded = true;
        EXPECT_THAT(loadLogged(c.path, loaded), HasSubstr(c.line));
        EXPECT_FALSE(loaded) << c.path;
    }
    // Neither is a library the scene tried.
    EXPECT_EQ(scene.libPaths().size(), 1u);
}

TEST_F(SceneLibsTest, LibraryBeforeTheBuiltInOneIsRefused) {
    const std::string alpha = addFile("alpha.vnf", libraryText("al", {"alThing"}));
    bool loaded = true;
    const std::string log =
        consoleOutputOf([&] { loaded = scene.loadDefsInternal(alpha.c_str()); });
    EXPECT_FALSE(loaded);
    EXPECT_THAT(
        log, HasSubstr("You must load default nodes before attempting to load '" + alpha + "'."));
    EXPECT_TRUE(scene.libPaths().empty());
}

// Each scene holds its own library object of the module; the module's libInit runs for the
// first of them and its libFree when the last goes.
TEST_F(SceneLibsTest, ScenesSharingAModuleShareOneLibInitAndOneLibFree) {
    const std::string good = addModule("good.vnl", VESSA_TEST_DEFS_LIBRARY);
    DefsPluginRecord record(good);
    {
        // The second scene lives only in this block, so its library object goes first while the
        // fixture's scene still holds the module's other one.
        RefersTo<interfaces::IScene> other(impl_createScene());
        ASSERT_TRUE(scene.loadDefs(good.c_str()));
        ASSERT_TRUE(other->loadDefs(good.c_str()));
        EXPECT_EQ(record->libInitCalls, 1);
        // Each scene's definition ran its Init once.
        EXPECT_EQ(record->initCalls, 2);
        EXPECT_NE(scene.libInfo(good.c_str()), other->libInfo(good.c_str()));
    }
    EXPECT_EQ(record->libFreeCalls, 0);
    // Dropping the handle ends the fixture's scene and with it the last library object of the
    // module; `scene` must not be used after this.
    handle = nullptr;
    EXPECT_EQ(record->libFreeCalls, 1);
    EXPECT_EQ(record->libInitCalls, 1);
}

TEST_F(SceneLibsTest, VerboseLoadingNamesTheFolderAndEachLibrary) {
    const std::string alpha = addFile("alpha.vnf", libraryText("al", {"alThing"}));
    bool loaded = false;
    EXPECT_THAT(loadLogged("", loaded), Not(HasSubstr("Loaded nodelib")));

    EnvScope verbose("VESSA_DEBUG_NODE_LOADING", "1");
    // A fresh scene is needed: the first one already has alpha.vnf in its table, so its scan would
    // skip the file and have no loaded library to name. The variable is read on each loadDefs
    // call, so setting it midway takes effect.
    RefersTo<interfaces::IScene> other(impl_createScene());
    const std::string log = consoleOutputOf([&] { loaded = other->loadDefs(""); });
    EXPECT_THAT(log, HasSubstr("Loading 3rd party nodes from '" + nodesDir + "'."));
    EXPECT_THAT(log, HasSubstr("Loaded nodelib: alpha.vnf ("));
}

// The summary lists the types a user makes nodes of; the scene knows them, so nothing is logged.
TEST_F(SceneLibsTest, SummaryListsTheLibrarysOwnTypes) {
    // alBase is abstract and alTool internal, so both must be missing from the summary. alZeta is
    // declared before alAlpha to show that the types are listed by name and not in file order.
    const std::string path =
        addFile("alpha.vnf", R"({"libInfo": {"prefix": "al", "version": "1.0", "sdkVersion": "1.0"},
            "alZeta": {}, "alBase": {"abstract": true}, "alTool": {"internal": true},
            "alAlpha": {"bases": ["alBase"]}})");
    ASSERT_TRUE(scene.loadDefs(path.c_str()));
    interfaces::ILibInfo* lib = scene.libInfo(path.c_str());
    ASSERT_NE(lib, nullptr);
    std::string summary;
    EXPECT_EQ(consoleOutputOf([&] { summary = lib->summary(&scene).buf(); }), "");
    EXPECT_THAT(summary, HasSubstr("   Types:         alAlpha, alZeta\n"));
    EXPECT_THAT(std::string(lib->summary(nullptr).buf()), HasSubstr("   Types:         \n"));
}

TEST_F(SceneLibsTest, MissingNodesFolderLoadsTheBuiltInLibraryAlone) {
    EnvScope noFolder("VESSA_NODES_DIR", folder / "none");
    // The missing folder is reported only in verbose mode, and it is no failure: the built-in set
    // is loaded by then and loadDefs answers true.
    EnvScope verbose("VESSA_DEBUG_NODE_LOADING", "1");
    bool loaded = false;
    EXPECT_THAT(loadLogged("", loaded),
                HasSubstr("No 'nodes' dir found, not loading any 3rd party nodes."));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(scene.libPaths().size(), 1u);
}

// A first run: no user folder yet, so no nodes folder either, and nothing to warn about.
TEST_F(SceneLibsTest, FirstRunWithoutAUserFolderLoadsQuietly) {
    const std::string home = folder / "home";
    std::filesystem::create_directories(home);
    EnvScope homeEnv("HOME", home);
    EnvScope noUser("VESSA_USER_DIR", std::nullopt);
    EnvScope noNodes("VESSA_NODES_DIR", std::nullopt);
    bool loaded = false;
    EXPECT_EQ(loadLogged("", loaded), "");
    EXPECT_TRUE(loaded);
    // Looking for the nodes folder must not create the user folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(home + "/vessa"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
