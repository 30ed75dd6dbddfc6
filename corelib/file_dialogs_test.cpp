/*
 * Runs the dialog functions against a FakeDialogRunner, which supplies prepared answers and
 * records the arguments of each call. The tests check the paths that come back and the filter that
 * goes out. A runner must exist before the dialog function is called.
 */
#include "corelib/file_dialogs.h"

#include <gtest/gtest.h>

#include "corelib/os/fake_dialog_runner.h"

namespace {

using namespace qm::fs;
using qm::String;
using qm::StringVector;
using qm::os::impl::FakeDialogRunner;

// Needs at least one recorded call, since back() on an empty list is undefined.
String lastArgument(const FakeDialogRunner& runner) {
    return runner.calls.back().back();
}

TEST(FileDialogs, CancelGivesEmptyResults) {
    FakeDialogRunner runner;
    EXPECT_EQ(browseDir("t", "/"), "");
    EXPECT_EQ(browseFile("t", "", "Images", {"png"}), "");
    EXPECT_TRUE(browseFiles("t", "", "Images", {"png"}).empty());
    EXPECT_EQ(saveFile("t", "", "Images", {"png"}), "");
    // Four recorded calls show that each empty result came from a dialog that was really asked
    // for.
    EXPECT_EQ(runner.calls.size(), 4u);
}

TEST(FileDialogs, SeveralFilesInTheDialogsOrder) {
    FakeDialogRunner runner;
    // The order is not sorted, the empty piece between the two bars vanishes, and the final
    // newline is not part of the last path.
    runner.answer(0, "/c/3.png|/a/1.png||/b/2.png\n");
    const StringVector files = browseFiles("t", "", "", {});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "/c/3.png");
    EXPECT_EQ(files[1], "/a/1.png");
    EXPECT_EQ(files[2], "/b/2.png");

    runner.answer(0, "/x/one.exr\n");
    EXPECT_EQ(browseFile("t", "", "", {}), "/x/one.exr");
}

TEST(FileDialogs, PatternsBecomeWildcardsAndShowAsWritten) {
    const struct {
        const char* description;
        StringVector patterns;
        const char* filter;
    } cases[] = {
        {"Images",
         {"exr", ".hdr", "*.png"},
         "--file-filter=Images (exr, .hdr, *.png) | *.exr *.hdr *.png"},
        {"", {"png"}, "--file-filter= (png) | *.png"},
        {"All", {"*"}, "--file-filter=All (*) | *"},
    };
    for (const auto& c : cases) {
        // A new runner for each case, so the argument checked belongs to this case's call.
        FakeDialogRunner runner;
        saveFile("t", "", c.description, c.patterns);
        EXPECT_EQ(lastArgument(runner), c.filter);
    }
}

TEST(FileDialogs, NoPatternsNoFilter) {
    FakeDialogRunner runner;
    // The description "Images" alone must not produce a filter argument; it takes patterns.
    browseFile("t", "/data", "Images", {});
    for (const String& argument : runner.calls[0]) {
        EXPECT_FALSE(argument.startsWith("--file-filter")) << argument.buf();
    }
    browseDir("t", "/data");
    EXPECT_EQ(lastArgument(runner), "--directory");
}

}  // namespace
