// A worker that the GUI thread's operation runs polls the hook's cancel while
// the GUI thread (a closing editor) asks for it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sampler/browser/UDialogHook.h"

TEST(DialogHookThreads, AWorkerSeesACancelAskedOnAnotherThread)
{
    // Outside test mode the hook logs; the cancel request is the same.
    UDialogHook hook("Work", "", 0);
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        while (!hook.isCanceled())
            std::this_thread::yield();
    });
    while (!started)
        std::this_thread::yield();
    hook.setCanceled(true);
    worker.join();
    EXPECT_TRUE(hook.isCanceled());
}

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "platform/gui/Window.h"

#include <chrono>
#include <string>

// A worker reports to a hook whose dialog the GUI thread owns: its texts and
// progress reach the dialog in the GUI thread's idle steps (ThreadSanitizer
// sees any window touched from the worker), and the user's cancel in the
// dialog reaches the worker's poll through the atomic request.
using DialogHookThreadsGui = controllertest::PlainSchemeFixture;

TEST_F(DialogHookThreadsGui, AWorkersReportsReachTheDialogOnTheGuiThreadAndItsCancelComesBack)
{
    {
        UDialogHook hook("Work", "", 0);
        bool cancel = false;
        hook.setCancelFlag(&cancel);
        hook.setMaximum(1000);
        hook.begin();
        UProgressDialog* dialog = hook.getDialog();
        ASSERT_NE(dialog, nullptr);
        std::atomic<int32_t> reports{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int32_t i = 0; !hook.isCanceled(); ++i) {
                hook.setText(("Step " + std::to_string(i % 500)).c_str());
                hook.setProgress(i % 500);
                hook.advance(1);
                reports.fetch_add(1);
            }
            hook.setText("Stopped");
            done = true;
        });
        // The GUI thread runs its idle steps until a report has reached the dialog.
        auto seen = [&](const std::string& prefix) {
            FString text;
            dialog->getValues().getValue("info")->toString(text);
            return std::string(text.text()).rfind(prefix, 0) == 0;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto progress = [&] { return dialog->getValues().getValue("progress")->getValue(); };
        while (!(reports.load() > 10 && seen("Step ") && progress() > 0) && std::chrono::steady_clock::now() < deadline)
            controller->onIdle(false);
        EXPECT_TRUE(seen("Step "));
        EXPECT_GT(progress(), 0);
        // The user's Abort, on the GUI thread; the worker ends at its next poll.
        UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
        ASSERT_NE(abort, nullptr);
        abort->getValue()->getIValue2()->setValue(1);
        EXPECT_TRUE(cancel);
        while (!done)
            controller->onIdle(false);
        worker.join();
        controller->onIdle(false);
        EXPECT_TRUE(seen("Stopped"));
        hook.end();
    }
}
