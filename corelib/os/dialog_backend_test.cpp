/*
 * Checks how dialog requests become zenity argument arrays, and how the program's exit status and
 * output become results. Most tests create a FakeDialogRunner, call messageBox, inputBox or
 * fileDialog, and then compare the recorded arguments or the returned value. The fake installs
 * itself when constructed and puts the previous runner back when destroyed, so it must exist
 * before the call under test. The last two tests use SystemDialogRunner itself and control DISPLAY
 * through EnvScope, because that runner starts nothing without a display.
 */
#include "corelib/os/dialog_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "corelib/os/fake_dialog_runner.h"
#include "corelib/testing/os_test_support.h"
#include "corelib/test_support.h"

namespace {

using qm::testing::EnvScope;
using qm::testing::texts;
using namespace qm::os::impl;
using qm::String;
using Arguments = qm::StringVector;

// Whole arrays are compared, so the order of the arguments counts as well as their content. A
// YesNoCancel box is sent as --question whatever its icon: Yes takes the OK button, Cancel the
// cancel button, and No becomes the extra button. Its warning icon therefore travels separately,
// as --icon-name.
TEST(DialogBackend, MessageBoxArguments) {
    const struct {
        MessageButtons buttons;
        MessageIcon icon;
        // 1 makes the affirmative button the default and 0 the other one: the YesNo row with 0 is
        // the one that expects --default-cancel.
        int defaultButton;
        std::vector<std::string> expected;
    } cases[] = {
        {MessageButtons::Ok,
         MessageIcon::Info,
         1,
         {"zenity", "--info", "--title=T", "--text=M", "--no-markup"}},
        {MessageButtons::Ok,
         MessageIcon::Warning,
         1,
         {"zenity", "--warning", "--title=T", "--text=M", "--no-markup"}},
        {MessageButtons::Ok,
         MessageIcon::Error,
         1,
         {"zenity", "--error", "--title=T", "--text=M", "--no-markup"}},
        {MessageButtons::OkCancel,
         MessageIcon::Question,
         1,
         {"zenity", "--question", "--title=T", "--text=M", "--no-markup", "--ok-label=OK",
          "--cancel-label=Cancel"}},
        {MessageButtons::YesNo,
         MessageIcon::Question,
         0,
         {"zenity", "--question", "--title=T", "--text=M", "--no-markup", "--ok-label=Yes",
          "--cancel-label=No", "--default-cancel"}},
        {MessageButtons::YesNoCancel,
         MessageIcon::Warning,
         1,
         {"zenity", "--question", "--title=T", "--text=M", "--no-markup",
          "--icon-name=dialog-warning", "--ok-label=Yes", "--cancel-label=Cancel",
          "--extra-button=No"}},
    };
    for (const auto& c : cases) {
        // A fresh fake for each row, so calls[0] belongs to this row and the size check shows that
        // one box starts one program.
        FakeDialogRunner runner;
        messageBox("T", "M", c.buttons, c.icon, c.defaultButton);
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(texts(runner.calls[0]), c.expected);
    }
}

// Texts that look like options or markup stay the values of their own arguments.
TEST(DialogBackend, TextsCannotBecomeOptions) {
    FakeDialogRunner runner;
    messageBox("--version", "<b>--help</b> & more", MessageButtons::Ok, MessageIcon::Info, 1);
    // Each text is joined to its option by '=' within one array element, so "--version" arrives as
    // "--title=--version". The tags stay literal because --no-markup is passed.
    EXPECT_EQ(texts(runner.calls[0]),
              (std::vector<std::string>{"zenity", "--info", "--title=--version",
                                        "--text=<b>--help</b> & more", "--no-markup"}));
}

// No and Cancel both exit with 1 in a three-button box, so the printed label tells them apart:
// status 1 with "No\n" gives 2, status 1 with no output gives 0. A box with only OK gives 1 even
// when it was closed with status 1, as there is nothing to decline.
TEST(DialogBackend, MessageBoxAnswers) {
    const struct {
        MessageButtons buttons;
        // When false, exitStatus and output are not queued and serve only the failure message.
        bool ran;
        int exitStatus;
        const char* output;
        int expected;
    } cases[] = {
        {MessageButtons::OkCancel, true, 0, "", 1},
        {MessageButtons::OkCancel, true, 1, "", 0},
        {MessageButtons::YesNo, true, 0, "", 1},
        {MessageButtons::YesNo, true, 1, "", 0},
        {MessageButtons::YesNoCancel, true, 0, "", 1},
        {MessageButtons::YesNoCancel, true, 1, "No\n", 2},
        {MessageButtons::YesNoCancel, true, 1, "", 0},
        {MessageButtons::YesNoCancel, true, 5, "", 0},  // timed out
        {MessageButtons::YesNoCancel, false, -1, "", 0},
        {MessageButtons::Ok, true, 1, "", 1},
    };
    for (const auto& c : cases) {
        FakeDialogRunner runner;
        if (c.ran) {
            runner.answer(c.exitStatus, c.output);
        } else {
            // A program that never started must read as cancelled (0), not as a choice.
            runner.notStarted();
        }
        EXPECT_EQ(messageBox("t", "m", c.buttons, MessageIcon::Question, 1), c.expected)
            << int(c.buttons) << " " << c.exitStatus << " " << c.output;
    }
}

TEST(DialogBackend, InputBox) {
    FakeDialogRunner runner;
    // Only one answer is queued: the first box gets it, and the second falls back to the fake's
    // default, exit status 1, which is a cancel.
    runner.answer(0, "typed text\n");
    String entered;
    ASSERT_TRUE(inputBox("T", "M", "", entered));
    // The newline that ends the program's output is not part of the entered text.
    EXPECT_EQ(entered, "typed text");
    // A plain text box with an empty field: never the password form.
    EXPECT_EQ(texts(runner.calls[0]), (std::vector<std::string>{"zenity", "--entry", "--title=T",
                                                                "--text=M", "--entry-text="}));
    // A marker that is neither the typed text nor the default, to show that a cancelled box leaves
    // the caller's string untouched.
    entered = "unchanged";
    EXPECT_FALSE(inputBox("T", "M", "start", entered));
    EXPECT_EQ(entered, "unchanged");
    EXPECT_EQ(texts(runner.calls[1]).back(), "--entry-text=start");
}

// An empty default path leaves out --filename, and an empty pattern list leaves out --file-filter
// even when a description is given. In the filter, '|' separates the description from the
// patterns, so a bar inside the description is replaced: "a|b" with "*.exr" becomes "a/b | *.exr".
TEST(DialogBackend, FileDialogArguments) {
    const struct {
        FileDialogKind kind;
        bool multiple;
        const char* defaultPath;
        qm::StringVector patterns;
        const char* description;
        std::vector<std::string> expected;
    } cases[] = {
        {FileDialogKind::Open,
         false,
         "/tmp/a.png",
         {"*.png", "*.jpg"},
         "Images (png, .jpg)",
         {"zenity", "--file-selection", "--title=T", "--filename=/tmp/a.png",
          "--file-filter=Images (png, .jpg) | *.png *.jpg"}},
        {FileDialogKind::Open,
         true,
         "",
         {},
         "ignored",
         {"zenity", "--file-selection", "--title=T", "--multiple", "--separator=|"}},
        {FileDialogKind::Save,
         false,
         "out.exr",
         {"*.exr"},
         "a|b",
         {"zenity", "--file-selection", "--title=T", "--filename=out.exr", "--save",
          "--file-filter=a/b | *.exr"}},
        {FileDialogKind::Folder,
         false,
         "/home",
         {},
         "",
         {"zenity", "--file-selection", "--title=T", "--filename=/home", "--directory"}},
    };
    for (const auto& c : cases) {
        FakeDialogRunner runner;
        fileDialog(c.kind, "T", c.defaultPath, c.patterns, c.description, c.multiple);
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(texts(runner.calls[0]), c.expected);
    }
}

TEST(DialogBackend, FileDialogAnswers) {
    FakeDialogRunner runner;
    // Several chosen paths come back as one text joined by '|', the separator requested in the
    // arguments, without the final newline.
    runner.answer(0, "/a/x.png|/b/y.png\n");
    EXPECT_EQ(fileDialog(FileDialogKind::Open, "T", "", {}, "", true), "/a/x.png|/b/y.png");
    EXPECT_EQ(fileDialog(FileDialogKind::Open, "T", "", {}, "", true), "");  // cancelled
}

// The system runner with stand-in programs: the answer is what the program prints, its input is
// empty (so a program that reads never waits), and a missing program counts as not started.
TEST(DialogBackend, SystemRunnerStartsProgramsWithoutAShell) {
    // A display for the test's lifetime, so that the system runner starts programs.
    EnvScope display("DISPLAY", ":99");
    // Any non-empty value will do, as displayAvailable only tests for that and none of the
    // programs below opens the display.
    SystemDialogRunner system;

    // Each element reaches printf as one argument: "a b" is not split at the space, and $HOME and
    // the semicolon stay literal, which a shell would have changed.
    const DialogAnswer printed = system.run({"printf", "%s|%s", "a b", "$HOME;c"});
    EXPECT_TRUE(printed.ran);
    EXPECT_EQ(printed.exitStatus, 0);
    EXPECT_EQ(printed.output, "a b|$HOME;c");

    const DialogAnswer reader = system.run({"cat"});
    EXPECT_TRUE(reader.ran);
    EXPECT_EQ(reader.output, "");

    // The host's open files stay with the host.
    const int hostFile = open("/dev/null", O_RDONLY);
    // Opened without O_CLOEXEC, so only the way the child is started can keep this descriptor out
    // of it.
    ASSERT_GE(hostFile, 0);
    // An inherited host descriptor would add a line to this listing.
    EXPECT_EQ(system.run({"ls", "/proc/self/fd"}).output, "0\n1\n2\n3\n");  // 3: ls's own
    close(hostFile);

    // A failing program still counts as run and reports its own status; only a program that cannot
    // be started gives ran as false.
    EXPECT_EQ(system.run({"false"}).exitStatus, 1);
    EXPECT_FALSE(system.run({"vessa-no-such-dialog-program"}).ran);
}

// Without a display nothing is started and every dialog answers "cancelled" at once.
TEST(DialogBackend, HeadlessAnswersCancelled) {
    // Restored even when an assertion ends the test early.
    EnvScope display("DISPLAY", std::nullopt);
    // Both variables have to go, since either one is enough for displayAvailable.
    EnvScope wayland("WAYLAND_DISPLAY", std::nullopt);

    EXPECT_FALSE(displayAvailable());
    SystemDialogRunner system;
    EXPECT_FALSE(system.run({"zenity", "--info", "--text=never shown"}).ran);
    // Yes is the default button here, yet the answer is 0: a missing display means cancel, not the
    // default choice.
    EXPECT_EQ(messageBox("t", "m", MessageButtons::YesNo, MessageIcon::Question, 1), 0);
    String entered;
    EXPECT_FALSE(inputBox("t", "m", "d", entered));
    EXPECT_EQ(fileDialog(FileDialogKind::Open, "t", "", {}, "", false), "");
}

}  // namespace
