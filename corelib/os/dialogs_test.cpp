/*
 * Checks the public dialog functions through the whole backend, with FakeDialogRunner in place of
 * the program. A test queues an answer, calls a dialog, and looks at the returned value and the
 * recorded arguments. Answers are used up in the order they were queued, and a call with none left
 * counts as cancelled. The calls list grows for as long as one fake lives, so its indexes follow
 * the order of the boxes.
 */
#include "corelib/os/dialogs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "corelib/os/fake_dialog_runner.h"

namespace {

using namespace qm::os;
using impl::FakeDialogRunner;
using qm::String;
using Rgb = qm::math::RgbT<double>;

TEST(Dialogs, MessageBoxesShowTheirKind) {
    FakeDialogRunner runner;
    infoBox("t", "m");
    warningBox("t", "m");
    errorBox("t", "m");
    ASSERT_EQ(runner.calls.size(), 3u);
    // Element 0 is the program name, so the kind of box is element 1.
    EXPECT_EQ(runner.calls[0][1], "--info");
    EXPECT_EQ(runner.calls[1][1], "--warning");
    EXPECT_EQ(runner.calls[2][1], "--error");
}

TEST(Dialogs, QuestionsAreTrueOnlyForOkOrYes) {
    FakeDialogRunner runner;
    runner.answer(0);
    EXPECT_TRUE(okCancelBox("t", "m", true));
    runner.answer(1);
    EXPECT_FALSE(okCancelBox("t", "m", true));
    runner.answer(1);
    EXPECT_FALSE(yesNoBox("t", "m", false));
    // The third box was opened with No as its default and the first with OK, so only the third
    // carries the option.
    EXPECT_TRUE(runner.calls[2].contains("--default-cancel"));
    EXPECT_FALSE(runner.calls[0].contains("--default-cancel"));
    runner.notStarted();
    EXPECT_FALSE(yesNoBox("t", "m", true));
}

TEST(Dialogs, YesNoCancelTellsNoFromCancel) {
    const struct {
        int exitStatus;
        const char* output;
        bool yes;
        bool cancelled;
    } cases[] = {{0, "", true, false}, {1, "No\n", false, false}, {1, "", false, true}};
    for (const auto& c : cases) {
        FakeDialogRunner runner;
        runner.answer(c.exitStatus, c.output);
        // Starts as the opposite of the expected value, so the check fails if the function does
        // not write it.
        bool cancelled = !c.cancelled;
        EXPECT_EQ(yesNoCancelBox("t", "m", true, &cancelled), c.yes) << c.output;
        EXPECT_EQ(cancelled, c.cancelled) << c.output;
    }
}

TEST(Dialogs, QuestionBoxByType) {
    FakeDialogRunner runner;
    runner.answer(0);
    EXPECT_TRUE(questionBox("t", "m", DialogType::YesNoCancel, true, nullptr));
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_TRUE(runner.calls[0].contains("--extra-button=No"));

    runner.answer(0);
    EXPECT_TRUE(questionBox("t", "m", DialogType::OkCancel, true));
    EXPECT_TRUE(runner.calls[1].contains("--ok-label=OK"));

    runner.answer(0);
    // The queued 0 would give true if a box were shown; false and an unchanged call count show
    // that none was.
    EXPECT_FALSE(questionBox("t", "m", DialogType(3), true));
    EXPECT_EQ(runner.calls.size(), 2u);  // nothing shown
}

TEST(Dialogs, InputBoxGivesEnteredTextOrEmpty) {
    FakeDialogRunner runner;
    runner.answer(0, "name\n");
    EXPECT_EQ(inputBox("t", "m", ""), "name");
    EXPECT_FALSE(runner.calls[0].contains("--hide-text"));
    EXPECT_TRUE(runner.calls[0].contains("--entry-text="));
    EXPECT_EQ(inputBox("t", "m", "default"), "");  // cancelled
}

TEST(Dialogs, ChooseColor) {
    const Rgb initial(1, 0.5, 0);
    FakeDialogRunner runner;

    runner.answer(0, "rgb(255,0,0)\n");
    const Rgb red = chooseColor("t", initial);
    // 1 becomes ff, 0.5 scales to 127.5 and rounds to 128, which is 80 in hex, and 0 becomes 00.
    EXPECT_TRUE(runner.calls[0].contains("--color=#ff8000"));
    EXPECT_EQ(red.r, 1.0);
    EXPECT_EQ(red.g, 0.0);
    EXPECT_EQ(red.b, 0.0);

    // Cancelled, or an answer that is no colour: the initial colour comes back.
    for (const char* output : {"", "rgb(1,2)", "rgb(300,0,0)", "#12"}) {
        // Only the empty output is queued as a cancel. The others exit with 0, so it is their text
        // that must be refused: a missing component, a component above 255, and too few hex
        // digits.
        runner.answer(output[0] ? 0 : 1, output);
        const Rgb same = chooseColor("t", initial);
        EXPECT_EQ(same.r, 1.0) << output;
        // Shows that the colour did not pass through bytes, as 128/255 would be about 0.502.
        EXPECT_EQ(same.g, 0.5) << output;
        EXPECT_EQ(same.b, 0.0) << output;
    }

    // A near-black choice stays near black, in both answer forms.
    for (const char* output : {"rgba(1,0,1,0.5)", "#010001"}) {
        runner.answer(0, output);
        const Rgb dark = chooseColor("t", initial);
        // Byte 1 gives 1/255 in both forms, and the fourth component of the first form has no
        // influence.
        EXPECT_DOUBLE_EQ(dark.r, 1.0 / 255) << output;
        EXPECT_EQ(dark.g, 0.0) << output;
        EXPECT_DOUBLE_EQ(dark.b, 1.0 / 255) << output;
    }
}

// Components outside 0..1 open the chooser at the nearest byte instead of wrapping around.
TEST(Dialogs, ChooseColorClampsTheInitialBytes) {
    FakeDialogRunner runner;
    // 1.2 scales to 306 and is clamped to 255; -0.3 and NaN both become 0.
    chooseColor("t", Rgb(1.2, -0.3, std::nan("")));
    EXPECT_TRUE(runner.calls[0].contains("--color=#ff0000"));
}

}  // namespace
