/*
 * Checks where private modules are looked for and what opening one gives. The paths are compared
 * with ones built from the running module's own folder, so the tests hold wherever the build lies.
 * Loading uses a real built plugin for success, and three kinds of failure for the error line.
 */
#include "corelib/private_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/built_file_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;

TEST(PrivateModule, LiesInTheVessaFolderBesideTheLibrary) {
    const String folder = qm::Path::dir(qm::os::modulePath(nullptr), false);
    EXPECT_EQ(qm::privateModulePath("a.so"), qm::Path::join(folder, "vessa/a.so"));
    EXPECT_EQ(qm::besideLibrary("vessa/ocio"), qm::Path::join(folder, "vessa/ocio"));
}

TEST(PrivateModule, EntryOfALoadedModule) {
    using Answer = int (*)();
    const auto answer =
        reinterpret_cast<Answer>(qm::openPrivateModule(VESSA_TEST_PLUGIN, "modulePluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
}

// Each failure is one error line that names the module's path and the loader's reason.
TEST(PrivateModule, FailuresLogOneErrorWithThePathAndTheReason) {
    qm::testing::TempFolder folder;
    // 4096 bytes of 'x' make a file that opens and is long enough to hold a header, but is no ELF
    // module.
    const std::string garbage = folder / "garbage.so";
    qm::testing::writeBytes(garbage, std::string(4096, 'x'));
    struct Case {
        std::string path;
        const char* entry;
        const char* reason;
    };
    const Case cases[] = {
        {folder / "missing.so", "entry", "cannot open shared object file"},
        {garbage, "entry", "invalid ELF header"},
        {VESSA_TEST_PLUGIN, "noSuchEntry", "noSuchEntry"},
    };
    for (const Case& c : cases) {
        // Starts as a non-null address, so the null seen below must come from the call.
        void* entry = &folder;
        const std::string log =
            consoleOutputOf([&] { entry = qm::openPrivateModule(c.path.c_str(), c.entry); });
        EXPECT_EQ(entry, nullptr) << c.path;
        EXPECT_THAT(log, HasSubstr("Cannot load the module " + c.path + ": ")) << c.path;
        EXPECT_THAT(log, HasSubstr(c.reason)) << c.path;
        // The second search starts one character after the first match, so finding nothing proves
        // that the line was logged once.
        EXPECT_EQ(log.find("Cannot load", log.find("Cannot load") + 1), std::string::npos) << log;
    }
}

}  // namespace
