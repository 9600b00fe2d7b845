// The dialog progress hook: nesting, the cancel control, the animated bar,
// cancelling every running hook when its owner goes, and the log lines of a
// run without dialogs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "sampler/browser/UDialogHook.h"
#include "tests/framework/gui/skin/WizardFixture.h"

namespace dialoghooktest {

// A controller in test mode and a scheme for the dialogs' cancel buttons.
class DialogHooks : public testskin::WizardFixture
{
protected:
    static std::string infoText(UProgressDialog* dialog)
    {
        char text[256] = {};
        dialog->getValues().getValue("info")->getIValue2()->getText(text);
        return text;
    }
};

TEST_F(DialogHooks, NestedBeginsKeepOneDialogUntilTheLastEnd)
{
    UDialogHook hook("Expanding ...", "first", UDialogHook::kAnimated);
    UProgressDialog* made = hook.getDialog();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isVisible()); // made, not shown
    EXPECT_EQ("first", infoText(made));
    EXPECT_STREQ("Expanding ...", made->getName().text());

    hook.begin();
    EXPECT_TRUE(made->isVisible());
    hook.begin();
    hook.end();
    EXPECT_EQ(made, hook.getDialog()); // the inner pair changes only the count
    EXPECT_TRUE(hook.isActive());
    hook.setText("a/b");
    EXPECT_EQ("a/b", infoText(made));
    hook.end();
    EXPECT_EQ(nullptr, hook.getDialog());
    EXPECT_FALSE(hook.isActive());

    // A later run builds a new dialog.
    hook.begin();
    ASSERT_TRUE(hook.getDialog());
    EXPECT_TRUE(hook.getDialog()->isVisible());
    hook.end();
    hook.setText("after"); // without a dialog nothing happens
    EXPECT_EQ(nullptr, hook.getDialog());
}

TEST_F(DialogHooks, TheCancelControlWritesTheCallersFlag)
{
    UDialogHook hook("Work", "", 0);
    bool cancel = false;
    EXPECT_EQ(nullptr, UModalDialog::findControlByTag(hook.getDialog(), UProgressDialog::kAbortTag));
    hook.setCancelFlag(&cancel);
    hook.begin();
    UControl* abort = UModalDialog::findControlByTag(hook.getDialog(), UProgressDialog::kAbortTag);
    ASSERT_TRUE(abort);
    EXPECT_FALSE(hook.isCanceled());
    abort->getValue()->getIValue2()->setValue(1);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(hook.isCanceled());
    hook.end();

    // A dialog made again for the next run has the control too.
    cancel = false;
    hook.begin();
    EXPECT_TRUE(UModalDialog::findControlByTag(hook.getDialog(), UProgressDialog::kAbortTag));
    hook.end();

    // A flag that is already set cancels at once: the caller clears it first.
    UDialogHook other("Work", "", 0);
    bool set = true;
    other.setCancelFlag(&set);
    EXPECT_TRUE(other.isCanceled());
}

TEST_F(DialogHooks, ProgressAndTheAnimatedBar)
{
    UDialogHook hook("Work", nullptr, UDialogHook::kAnimated);
    UProgressBar* bar = hook.getDialog()->getProgressBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->getMode() & UDialogHook::kAnimated); // running from the start
    hook.setBusy(false);
    EXPECT_FALSE(bar->getMode() & UDialogHook::kAnimated);
    hook.setBusy(true);
    EXPECT_TRUE(bar->getMode() & UDialogHook::kAnimated);

    hook.begin();
    hook.setMaximum(1000);
    hook.setProgress(10);
    hook.advance(5);
    EXPECT_EQ(15, hook.getProgress());
    EXPECT_EQ(15, hook.getDialog()->getValues().getValue("progress")->getValue());
    hook.end();
}

// The owner of an operation goes away while the operation yields: every
// running hook is cancelled and loses its dialog; the operation ends at its
// next poll and its end finds nothing left to close.
TEST_F(DialogHooks, CancelRunningStopsEveryRunningHook)
{
    UDialogHook idle("Idle", "", 0);
    UDialogHook outer("Outer", "", 0);
    UDialogHook inner("Inner", "", 0);
    bool flag = false;
    outer.setCancelFlag(&flag);
    outer.begin();
    inner.begin();
    EXPECT_EQ(2, UDialogHook::countRunning());
    EXPECT_EQ(2, UDialogHook::cancelRunning());
    EXPECT_TRUE(outer.isCanceled());
    EXPECT_TRUE(inner.isCanceled());
    EXPECT_FALSE(idle.isCanceled());
    EXPECT_EQ(nullptr, outer.getDialog());
    outer.setText("still working"); // safe without the dialog
    inner.end();
    outer.end();
    EXPECT_EQ(0, UDialogHook::countRunning());
    EXPECT_EQ(0, UDialogHook::cancelRunning());
}

TEST(DialogHookHeadless, LogsInsteadOfShowingADialog)
{
    // The test main runs non-interactive; outside test mode that means no dialogs.
    FILE* log = std::tmpfile();
    ASSERT_TRUE(log);
    {
        UDialogHook hook("Expanding ...", "", UDialogHook::kAnimated);
        EXPECT_TRUE(hook.isLogging());
        EXPECT_EQ(nullptr, hook.getDialog());
        hook.setOutput(log);
        bool cancel = false;
        hook.setCancelFlag(&cancel);
        hook.begin();
        EXPECT_EQ(nullptr, hook.getDialog());
        hook.setText("/data/a");
        hook.setProgress(3);
        cancel = true;
        hook.end();
    }
    std::rewind(log);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, log))
        text += buffer;
    std::fclose(log);
    EXPECT_EQ("Expanding ... started\nExpanding ... /data/a\nExpanding ... cancelled\n", text);
}

} // namespace dialoghooktest
