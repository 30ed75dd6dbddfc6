/*
 * Loads LibInfo records from definition texts, from files on disk and from plug-in modules, and
 * checks what each load leaves behind: status, fields, digests, summary and bound entry points.
 * The text tests write a small file into a TempFolder and load that; the module tests load
 * libraries built for the purpose. Where calls of libInit and libFree matter, a TestPlugin steers
 * and counts them. It is declared ahead of the LibInfoRef, so at the end of the scope the record
 * goes first and its unload still meets the plug-in's state.
 */
#include "sdk/defs/lib_info.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/os/last_error.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/built_file_test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/version.h"
#include "nodes/core_defs.h"
#include "sdk/defs/core_defs_text.h"
#include "sdk/testdata/plugins/plugin_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::TempFolder;
using ::testing::HasSubstr;
using testing::helpedLibraryPath;
using testing::LibInfoRef;
using testing::nodeLibraryPath;
using ::testing::Not;
using testing::sha256sum;
using testing::TestPlugin;

// The stream is a temporary, closed at the end of the statement, so the file is complete before a
// test loads it. Binary mode keeps the bytes as given, which the digest checks rely on.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Takes the inside of the object without its braces: "name": "x" becomes {"libInfo": {"name":
// "x"}}. The first closing brace ends libInfo, the second the document.
std::string libInfoText(const std::string& members) {
    return R"({"libInfo": {)" + members + "}}";
}

// Just the attributes that a .vnf file must have. A test adds more by appending text that begins
// with a comma.
const std::string kComplete = R"("prefix": "abc", "version": "1.0", "sdkVersion": "1.0")";

// One file to write and the status its load must leave; an empty status stands for a load that
// succeeds.
struct StatusCase {
    const char* label;
    const char* fileName;
    std::string text;
    // The status; "{path}" stands for the canonical path of the file.
    std::string status;
};

TEST(LibInfo, LoadFailuresReportTheirStatus) {
    TempFolder folder;
    const Version sdk = vessaSdkVersion();
    // One build above the running SDK, so the "too new" case holds whatever version the tests are
    // built with.
    const Version newer(sdk.major, sdk.minor, sdk.patch, sdk.build + 1);
    // Neighbouring cases mark the limits: the extension is matched ignoring case, "_1" passes as
    // an identifier while "1ab" does not, a null libInfo counts as one without members while an
    // array is refused for its kind, and a file of blanks is reported as having no text rather
    // than as a parse error.
    const StatusCase cases[] = {
        {"unknown extension", "lib.txt", libInfoText(kComplete),
         "unknown file type (must be .vnf or .vnl): lib.txt ({path})"},
        {"capital extension", "lib.VNF", libInfoText(kComplete), ""},
        {"missing attrs", "lib.vnf", libInfoText(R"("name": "x")"),
         "VNF libInfo missing required attrs: prefix, version, sdkVersion"},
        {"null libInfo", "lib.vnf", R"({"libInfo": null})",
         "VNF libInfo missing required attrs: prefix, version, sdkVersion"},
        {"digit prefix", "lib.vnf",
         libInfoText(R"("prefix": "1ab", "version": "1", "sdkVersion": "1")"),
         "VNF libInfo prefix '1ab' is not a valid C identifier."},
        {"underscore digit prefix", "lib.vnf",
         libInfoText(R"("prefix": "_1", "version": "1", "sdkVersion": "1")"), ""},
        {"too new", "lib.vnf",
         libInfoText(std::string(R"("prefix": "a", "version": "1", "sdkVersion": ")") +
                     newer.toString(true).buf() + "\""),
         std::string("VNF SDK version ") + newer.toString(true).buf() +
             " is too new for Vessa SDK version " + sdk.toString(true).buf() + "."},
        {"no text", "lib.vnf", " \n\t ", "failed to get VNF text."},
        {"not an object", "lib.vnf", "[1, 2]", "VNF doc is invalid (not a JSON object)."},
        {"no libInfo", "lib.vnf", R"({"nodes": {}})", "VNF must provide a libInfo object."},
        {"libInfo array", "lib.vnf", R"({"libInfo": []})",
         "VNF libInfo is invalid (a JSON array, not an object)."},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / c.fileName;
        writeFile(path, c.text);
        // A new record for each case, so that no status is carried over from the case before.
        LibInfoRef lib;
        const bool loaded = lib->load(path.c_str());
        std::string expected = c.status;
        const size_t at = expected.find("{path}");
        // 6 is the length of "{path}". The canonical form is taken here, while the file still
        // exists, because the temporary folder may itself be reached through a link.
        if (at != std::string::npos) expected.replace(at, 6, Path::canonical(path.c_str()).buf());
        EXPECT_EQ(lib->status().buf(), expected);
        // The status decides all three checks: load() returns true and ok() holds exactly when the
        // text is empty.
        EXPECT_EQ(loaded, expected.empty());
        EXPECT_EQ(lib->ok(), expected.empty());
        std::remove(path.c_str());
    }
}

TEST(LibInfo, MissingFileNamesTheFileAndItsCanonicalPath) {
    TempFolder folder;
    LibInfoRef lib;
    // "sub" does not exist, so the path has to be resolved by its text: "sub/../none.vnf" is
    // reported as "none.vnf" directly in the folder.
    EXPECT_FALSE(lib->load((folder / "sub/../none.vnf").c_str()));
    EXPECT_EQ(lib->status().buf(), "failed to find none.vnf: " + folder / "none.vnf");
    EXPECT_FALSE(lib->ok());
}

TEST(LibInfo, SyntaxErrorCarriesTheParserMessage) {
    TempFolder folder;
    // The text breaks off after the colon, so the parser fails at the end of input. Only fixed
    // parts of the message are checked, which leaves the rest of the parser's wording free.
    writeFile(folder / "bad.vnf", "{\"libInfo\": ");
    LibInfoRef lib;
    EXPECT_FALSE(lib->load((folder / "bad.vnf").c_str()));
    EXPECT_THAT(lib->status().buf(), HasSubstr("failed to parse VNF: "));
    EXPECT_THAT(lib->status().buf(), HasSubstr("parse error"));
}

TEST(LibInfo, FieldsAreTrimmedTextsAndOtherKindsReadEmpty) {
    TempFolder folder;
    const std::string path = folder / "fields-2.vnf";
    // The comment line ahead of the object must be accepted by the parser. The members cover the
    // kinds a text field can meet: padded text, a number, null and plain text.
    writeFile(path, "// a comment\n" + libInfoText(kComplete + R"(, "name": "  My lib  ",
        "author": 12, "url": null, "description": "d", "svgIcon": "<svg/>")"));
    LibInfoRef lib;
    ASSERT_TRUE(lib->load(path.c_str())) << lib->status().buf();
    EXPECT_EQ(lib->name(), String("My lib"));
    EXPECT_TRUE(lib->author().isEmpty());
    EXPECT_TRUE(lib->url().isEmpty());
    EXPECT_EQ(lib->description(), String("d"));
    EXPECT_EQ(lib->prefix(), String("abc"));
    EXPECT_EQ(lib->svgIcon(), String("<svg/>"));
    // The file's name without its folder and extension.
    EXPECT_EQ(lib->file(), String("fields-2"));
    EXPECT_EQ(lib->libPath(), Path::canonical(path.c_str()));
    // Without a module the digest is that of the text file itself, its comment line included.
    EXPECT_EQ(lib->libHash().buf(), sha256sum(path));
    EXPECT_FALSE(lib->vnfText().isEmpty());
    // A text file opens no module, so there is nothing to bind, and the lookup answers null.
    EXPECT_FALSE(lib->bindNodeEntryPoints("abcNode"));
    EXPECT_EQ(lib->findNodeInit("abcNode"), nullptr);
}

TEST(LibInfo, BuiltInSetNeedsNoPrefixAndDigestsTheLibraryModule) {
    LibInfoRef lib;
    // The definitions come in as the second argument instead of being read from the path. A file
    // with these same members would be refused for its missing prefix.
    ASSERT_TRUE(
        lib->load(kBuiltInLibPath, libInfoText(R"("version": "1", "sdkVersion": "1")").c_str()))
        << lib->status().buf();
    // Built into the test program, the library's module is the program itself.
    EXPECT_EQ(lib->libHash().buf(), sha256sum(std::filesystem::read_symlink("/proc/self/exe")));
    EXPECT_TRUE(lib->prefix().isEmpty());
    // Stays empty although a text was passed in; the record of a loaded .vnf file does hold its
    // text.
    EXPECT_TRUE(lib->vnfText().isEmpty());
    EXPECT_TRUE(lib->id().isEmpty());
    const std::string summary = lib->summary(nullptr).buf();
    // A missing name still gets its line, with nothing after the label, whereas the Prefix and
    // Types lines are left out altogether.
    EXPECT_THAT(summary, HasSubstr("vessa_nodes.vnf\n\n   Name:          \n"));
    EXPECT_THAT(summary, HasSubstr("   Status:        OK\n"));
    EXPECT_THAT(summary, Not(HasSubstr("Prefix")));
    EXPECT_THAT(summary, Not(HasSubstr("Types")));
}

// The embedded set is loaded without its text, from the record its pre-parsed form holds: it must
// read as the same library as its text does.
TEST(LibInfo, TheEmbeddedSetReadsAsItsText) {
    LibInfoRef embedded;
    ASSERT_TRUE(embedded->loadBuiltIn()) << embedded->status().buf();
    LibInfoRef fromText;
    ASSERT_TRUE(fromText->load(kBuiltInLibPath, coreDefsText())) << fromText->status().buf();
    EXPECT_TRUE(embedded->text().isEmpty());
    // Guards the comparisons below, which two empty records would pass as well.
    EXPECT_FALSE(embedded->version().isEmpty());
    EXPECT_EQ(embedded->summary(nullptr), fromText->summary(nullptr));
    EXPECT_EQ(embedded->svgIcon(), fromText->svgIcon());
    EXPECT_EQ(embedded->libPath(), String(kBuiltInLibPath));
    // The size the build records is that of the text it embedded.
    EXPECT_EQ(coreDefsBlobSize(), coreDefsText().len());
}

TEST(LibInfo, ModuleTextIdAndHash) {
    TestPlugin plugin;
    LibInfoRef lib;
    ASSERT_TRUE(lib->load(nodeLibraryPath())) << lib->status().buf();
    EXPECT_EQ(lib->name(), String("Test nodes"));
    EXPECT_TRUE(lib->author().isEmpty());
    EXPECT_EQ(lib->file(), String("tst-1.0"));
    EXPECT_EQ(lib->libHash().buf(), sha256sum(nodeLibraryPath()));
    // The id is the digest of the four characters "tst-", not of the module, so it differs from
    // libHash(), which covers the file's bytes.
    EXPECT_EQ(lib->id().buf(), sha256sum("-", "tst-"));
    const std::string summary = lib->summary(nullptr).buf();
    EXPECT_THAT(summary, HasSubstr("   Prefix:        tst\n"));
    // With a prefix the Types line is printed even when no type follows it.
    EXPECT_THAT(summary, HasSubstr("   Types:         \n"));
    EXPECT_THAT(summary, HasSubstr("   ID:            " + sha256sum("-", "tst-") + "\n"));
}

// A file in the current folder named like the cut text must not turn the id into its digest.
TEST(LibInfo, IdDigestsTheCutTextEvenWhenAFileHasItsName) {
    TestPlugin plugin;
    TempFolder folder;
    writeFile(folder / "tst-", "not the id");
    char previous[4096];
    // The current folder belongs to the whole process, so it is noted here and put back before the
    // test ends.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    LibInfoRef lib;
    // The result is not asserted: a failed ASSERT would return at this point and leave the process
    // in the temporary folder. The id is copied for the same reason and compared after the way
    // back.
    lib->load(nodeLibraryPath());
    const std::string id = lib->id().buf();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(id, sha256sum("-", "tst-"));
}

TEST(LibInfo, LibInitRunsOncePerPathAndLibFreeAfterTheLastUnload) {
    TestPlugin plugin;
    // Plain pointers rather than LibInfoRef, so that the test picks the moment each record is
    // released. Two loads of one path give one libInit; the first release leaves libFree at 0, the
    // second brings it to 1.
    auto* first = new LibInfo;
    auto* second = new LibInfo;
    ASSERT_TRUE(first->load(nodeLibraryPath())) << first->status().buf();
    ASSERT_TRUE(second->load(nodeLibraryPath()));
    EXPECT_EQ(plugin->libInitCalls, 1);
    first->decRef();
    EXPECT_EQ(plugin->libFreeCalls, 0);
    second->decRef();
    EXPECT_EQ(plugin->libFreeCalls, 1);
    // A new first load initialises again.
    LibInfoRef third;
    ASSERT_TRUE(third->load(nodeLibraryPath()));
    EXPECT_EQ(plugin->libInitCalls, 2);
}

TEST(LibInfo, FailedLibInitLeavesNoCountBehind) {
    TestPlugin plugin;
    {
        // Any count left by this failure would make the next load of the path skip libInit, so the
        // 2 calls expected below show that the path still counted as uninitialised.
        plugin->libInitResult = 3;
        LibInfoRef failed;
        EXPECT_FALSE(failed->load(nodeLibraryPath()));
        EXPECT_EQ(failed->status(), String("libInit() returned 3"));
        plugin->libInitResult = 0;
        LibInfoRef loaded;
        EXPECT_TRUE(loaded->load(nodeLibraryPath())) << loaded->status().buf();
        EXPECT_EQ(plugin->libInitCalls, 2);
        // Unloading the failed one must not end the working one's initialisation.
        failed->unload();
        EXPECT_EQ(plugin->libFreeCalls, 0);
    }
    // Both records are gone by now, but only the one whose libInit succeeded has called libFree.
    EXPECT_EQ(plugin->libFreeCalls, 1);
}

TEST(LibInfo, ThrowingLibInitIsReportedAsAnException) {
    TestPlugin plugin;
    plugin->libInitThrows = true;
    LibInfoRef lib;
    EXPECT_FALSE(lib->load(nodeLibraryPath()));
    EXPECT_EQ(lib->status(), String("exception in libInit()"));
    // The module stays open until the next load or unload.
    EXPECT_NE(lib->module(), nullptr);
    // Unloading closes the module without calling libFree, because its libInit did not complete.
    EXPECT_TRUE(lib->unload());
    EXPECT_EQ(lib->module(), nullptr);
    EXPECT_EQ(plugin->libFreeCalls, 0);
}

TEST(LibInfo, UnloadEmptiesTheRecord) {
    TestPlugin plugin;
    LibInfoRef lib;
    ASSERT_TRUE(lib->load(nodeLibraryPath()));
    // Asserted so that the null lookup after the unload is known to come from the unload and not
    // from a type that was never bound.
    ASSERT_TRUE(lib->bindNodeEntryPoints("tstValue"));
    EXPECT_TRUE(lib->unload());
    EXPECT_FALSE(lib->ok());
    EXPECT_TRUE(lib->libPath().isEmpty());
    EXPECT_TRUE(lib->name().isEmpty());
    EXPECT_TRUE(lib->text().isEmpty());
    EXPECT_EQ(lib->findNodeInit("tstValue"), nullptr);
    // A second unload finds nothing to release and says so by returning false.
    EXPECT_FALSE(lib->unload());
}

TEST(LibInfo, BindingTakesTheModulesOwnExports) {
    TestPlugin plugin;
    LibInfoRef lib;
    ASSERT_TRUE(lib->load(nodeLibraryPath()));
    // A modifier type exports Modify without Init and Free, and that is enough for the binding to
    // succeed.
    EXPECT_TRUE(lib->bindNodeEntryPoints("tstModifier"));
    EXPECT_NE(lib->findNodeModify("tstModifier"), nullptr);
    EXPECT_EQ(lib->findNodeInit("tstModifier"), nullptr);
    EXPECT_EQ(lib->findNodeFree("tstModifier"), nullptr);
    EXPECT_EQ(lib->findNodeInit("tstNeverBound"), nullptr);
    // "malloc" is found by the loader in the C library, which the module depends on.
    EXPECT_EQ(lib->findSymbol("malloc"), nullptr);
    // The lookup leaves its reason in the last error, which has to be read before another call
    // replaces it.
    EXPECT_THAT(os::currentErrorMessage().buf(), HasSubstr("not defined in the module"));
}

// The helper library that the plug-in links exports libInit and tstHelpedInit/Free; none of
// them belongs to the plug-in.
TEST(LibInfo, ExportsOfAModulesDependenciesAreNotBound) {
    LibInfoRef lib;
    lib->load(helpedLibraryPath());
    EXPECT_TRUE(lib->ok()) << lib->status().buf();
    // Binding succeeds although Init and Free stay null: the loader would find both in the helper,
    // but they are not the plug-in's own.
    EXPECT_TRUE(lib->bindNodeEntryPoints("tstHelped"));
    EXPECT_EQ(lib->findNodeInit("tstHelped"), nullptr);
    EXPECT_EQ(lib->findNodeFree("tstHelped"), nullptr);
}

// The SDK exports the built-in set's libInit and libFree; a plug-in that links the SDK without
// its own gets neither, although the loader's plain lookup finds the SDK's.
TEST(LibInfo, SdkLibInitIsNotAPluginsOwn) {
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so this handle does not
    // change what later lookups find.
    void* module = dlopen(VESSA_TEST_SDK_LINKED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The control for the checks below: dlsym() on a handle also searches the module's
    // dependencies and does find libInit, so the nulls from findSymbol() come from its own test of
    // where a symbol is defined.
    EXPECT_NE(dlsym(module, "libInit"), nullptr) << "the SDK is among the plug-in's dependencies";
    LibInfoRef lib;
    lib->load(VESSA_TEST_SDK_LINKED_LIBRARY);
    EXPECT_TRUE(lib->ok()) << lib->status().buf();
    EXPECT_EQ(lib->findSymbol("libInit"), nullptr);
    EXPECT_EQ(lib->findSymbol("libFree"), nullptr);
    // Gives back only this test's handle; the loader counts the opens of a module.
    dlclose(module);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
