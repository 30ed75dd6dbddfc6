#include "corelib/os/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "corelib/os/last_error.h"
#include "corelib/os/module_exports.h"
#include "corelib/testing/built_file_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace {

using namespace qm::os;
using qm::String;
using qm::StringVector;

const std::string pluginPath = VESSA_TEST_PLUGIN;
const std::string pluginDir = pluginPath.substr(0, pluginPath.rfind('/'));
const std::string pluginName = pluginPath.substr(pluginPath.rfind('/') + 1);

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string("=") + value : std::string("(unset)");
}

// The loader's search settings stay as they were, whatever a load does.
class ModuleTest : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(env("PATH"), m_path);
        EXPECT_EQ(env("LD_LIBRARY_PATH"), m_libraryPath);
    }

private:
    std::string m_path = env("PATH");
    std::string m_libraryPath = env("LD_LIBRARY_PATH");
};

template <class F>
F function(void* address) {
    return reinterpret_cast<F>(address);
}

TEST_F(ModuleTest, PluginLoadedByPathAndItsSymbolsFound) {
    ModuleHandle plugin = qmOpen(pluginPath.c_str());
    ASSERT_NE(plugin, nullptr) << currentErrorMessage().buf();
    EXPECT_EQ(currentErrorCode(), 0);
    EXPECT_EQ(currentErrorCaller(), "qmOpen");

    void* answer = qmSym("modulePluginAnswer", plugin);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(currentErrorCode(), 0);
    EXPECT_EQ(currentErrorCaller(), "qmSym");
    EXPECT_EQ(function<int (*)()>(answer)(), 42);

    EXPECT_EQ(qmSym("modulePluginMissing", plugin), nullptr);
    EXPECT_NE(currentErrorCode(), 0);
    EXPECT_EQ(currentErrorCaller(), "qmSym");
    EXPECT_TRUE(currentErrorMessage().endsWith("undefined symbol: modulePluginMissing"))
        << currentErrorMessage().buf();

    EXPECT_TRUE(qmClose(plugin));
    EXPECT_EQ(currentErrorCaller(), "qmClose");
    EXPECT_EQ(currentErrorCode(), 0);
}

TEST_F(ModuleTest, BareNameFoundInSearchFolders) {
    ModuleHandle byPath = qmOpen(pluginPath.c_str());
    ASSERT_NE(byPath, nullptr);
    const struct {
        StringVector searchDirs;
        const char* note;
    } cases[] = {
        {{pluginDir.c_str()}, ""},
        {{pluginPath.c_str()}, ""},  // a file stands for its folder
        {{"/vessa-missing-a", pluginDir.c_str()},
         " qmOpen search dirs not found: /vessa-missing-a"},
    };
    for (const auto& c : cases) {
        ModuleHandle module = qmOpen(pluginName.c_str(), c.searchDirs);
        EXPECT_EQ(module, byPath) << c.searchDirs.join(",").buf();
        EXPECT_EQ(currentErrorCode(), 0);
        EXPECT_EQ(currentErrorMessage(), String(std::strerror(0)) + c.note);
        EXPECT_TRUE(qmClose(module));
    }
    EXPECT_TRUE(qmClose(byPath));
}

// A search folder is looked in where the system finds it: "link/.." is not folded by the text.
TEST_F(ModuleTest, SearchFolderThroughALinkAndDotDot) {
    const qm::testing::TempFolder folder;
    const qm::testing::LinkLayout links(folder.path());
    std::filesystem::create_directory_symlink(pluginDir, links.real("plugins"));
    ModuleHandle byPath = qmOpen(pluginPath.c_str());
    ASSERT_NE(byPath, nullptr);
    ModuleHandle module = qmOpen(pluginName.c_str(), {links.through("plugins").c_str()});
    EXPECT_EQ(module, byPath) << currentErrorMessage().buf();
    EXPECT_TRUE(qmClose(module));
    EXPECT_TRUE(qmClose(byPath));
}

TEST_F(ModuleTest, MissingModuleGivesNullAndTheLoadersText) {
    EXPECT_EQ(qmOpen("/vessa-missing/libnothing.so"), nullptr);
    EXPECT_NE(currentErrorCode(), 0);
    EXPECT_EQ(currentErrorCaller(), "qmOpen");
    EXPECT_EQ(currentErrorMessage(),
              "/vessa-missing/libnothing.so: cannot open shared object file: No such file or "
              "directory");

    // Every search folder missing: the system's search is still tried, and all are named.
    EXPECT_EQ(qmOpen(pluginName.c_str(), {"/vessa-missing-a", "/vessa-missing-b"}), nullptr);
    EXPECT_EQ(currentErrorCaller(), "qmOpen");
    const String message = currentErrorMessage();
    EXPECT_TRUE(message.startsWith(String(pluginName.c_str()) + ": cannot open shared object"))
        << message.buf();
    EXPECT_TRUE(
        message.endsWith(" qmOpen search dirs not found: /vessa-missing-a,/vessa-missing-b"))
        << message.buf();
}

// A file of the module's name that is no module is the answer: the search does not go on.
TEST_F(ModuleTest, BrokenModuleInASearchFolder) {
    char folder[] = "/tmp/vessa-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string broken = std::string(folder) + "/" + pluginName;
    FILE* file = std::fopen(broken.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a shared object\n", file);
    std::fclose(file);

    EXPECT_EQ(qmOpen(pluginName.c_str(), {folder, pluginDir.c_str()}), nullptr);
    EXPECT_EQ(currentErrorCaller(), "qmOpen");
    EXPECT_TRUE(currentErrorMessage().startsWith(broken.c_str())) << currentErrorMessage().buf();

    std::remove(broken.c_str());
    rmdir(folder);
}

// Built into a program, as in these tests, the library's own module is that program.
TEST_F(ModuleTest, EmptyNameIsTheLibrarysOwnModule) {
    setCurrentError(5, "kept", "untouched");
    ModuleHandle own = qmOpen("", {"/vessa-missing-a"});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(currentErrorCaller(), "kept");  // neither the search nor the record is touched

    void* program = dlopen(nullptr, RTLD_LAZY);
    EXPECT_EQ(own, program);
    dlclose(program);

    EXPECT_TRUE(qmClose(own));
    EXPECT_EQ(currentErrorCaller(), "kept");
    EXPECT_EQ(qmOpen(""), own);
    EXPECT_TRUE(qmClose(nullptr));
}

// The shared library, reached through a plug-in that links it: there the library's own module is
// the shared library itself, and a null module finds the library's exports.
TEST_F(ModuleTest, SharedLibraryFindsItsOwnExports) {
    ModuleHandle plugin = qmOpen(pluginPath.c_str());
    ASSERT_NE(plugin, nullptr) << currentErrorMessage().buf();
    auto libraryModule = function<void* (*)()>(qmSym("modulePluginLibraryModule", plugin));
    auto libraryLookup =
        function<void* (*)(const char*)>(qmSym("modulePluginLibraryLookup", plugin));
    auto libraryFunction = function<void* (*)()>(qmSym("modulePluginLibraryFunction", plugin));
    ASSERT_TRUE(libraryModule && libraryLookup && libraryFunction);

    void* library = dlopen(VESSA_ENGINE_SDK_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(libraryModule(), library);
    dlclose(library);

    // Look up an exported function of the library by its symbol name.
    void* exported = libraryFunction();
    Dl_info info;
    ASSERT_NE(dladdr(exported, &info), 0);
    ASSERT_NE(info.dli_sname, nullptr);
    EXPECT_EQ(libraryLookup(info.dli_sname), exported);
    EXPECT_EQ(libraryLookup("vessaNoSuchExport"), nullptr);

    EXPECT_TRUE(qmClose(plugin));
}

// The names read from a module's image are those readelf lists as its defined dynamic symbols
// that other modules may bind to (not hidden: the sanitizers' linker-made section bounds are): each
// is found, and none of the names it imports from the library or the C library is.
TEST_F(ModuleTest, ExportsAreTheDefinedDynamicSymbols) {
    std::set<std::string> defined, imported;
    FILE* tool = popen(("readelf --dyn-syms -W '" + pluginPath + "'").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char line[1024];
    while (std::fgets(line, sizeof line, tool)) {
        char bind[32], visibility[32], section[32], name[512];
        // Num: Value Size Type Bind Vis Ndx Name
        if (std::sscanf(line, "%*s %*s %*s %*s %31s %31s %31s %511s", bind, visibility, section,
                        name) != 4)
            continue;
        const std::string binding = bind;
        if (binding != "GLOBAL" && binding != "WEAK" && binding != "UNIQUE") continue;
        const std::string symbol = std::string(name).substr(0, std::string(name).find('@'));
        if (std::string(section) == "UND")
            imported.insert(symbol);
        else if (std::string(visibility) != "HIDDEN")
            defined.insert(symbol);
    }
    pclose(tool);
    ASSERT_EQ(defined.count("modulePluginAnswer"), 1u);
    ASSERT_EQ(imported.count("_ZN2qm2os7qmCloseEPv"), 1u);

    ModuleHandle plugin = qmOpen(pluginPath.c_str());
    ASSERT_NE(plugin, nullptr) << currentErrorMessage().buf();
    const ModuleExports exports(plugin);
    ASSERT_TRUE(exports.readable());
    std::set<std::string> read;
    for (const String& name : exports.names()) read.insert(name.buf());
    EXPECT_EQ(read, defined);
    for (const std::string& name : defined) EXPECT_TRUE(exports.defines(name.c_str())) << name;
    for (const std::string& name : imported) EXPECT_FALSE(exports.defines(name.c_str())) << name;
    EXPECT_FALSE(exports.defines("modulePluginMissing"));
    EXPECT_FALSE(exports.defines(""));
    EXPECT_TRUE(qmClose(plugin));

    const ModuleExports none(nullptr);
    EXPECT_FALSE(none.readable());
    EXPECT_FALSE(none.defines("modulePluginAnswer"));
    EXPECT_TRUE(none.names().empty());
}

}  // namespace
