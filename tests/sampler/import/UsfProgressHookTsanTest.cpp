/*
 * Runs an import loop on a worker thread while the cancel request comes from another, first
 * against the console progress hook and then against the multi-step dialog. In both tests the
 * worker reports progress through an inner step hook and polls for the request between reports.
 * The request enters at the outer hook, and the worker is joined before the plain bool given to
 * setCancelFlag() is read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "sampler/import/ULogProgressHook.h"

// The import polls on its thread while another thread cancels: the request
// travels through the hook's atomic, and the import's own flag is written
// only by the import thread.
TEST(UsfProgressHookTsan, CancelFromAnotherThread)
{
    FILE* sink = std::fopen("/dev/null", "w");
    ULogProgressHook steps("Import...");
    steps.setOutput(sink);
    bool canceled = false;
    steps.setCancelFlag(&canceled);
    steps.begin();
    ULogStepProgressHook step(steps);

    std::thread import([&] {
        int32_t progress = 0;
        // The request is the sole way out of this loop, so the test ends only if requestCancel()
        // on `steps` is seen through `step`.
        while (!step.isCanceled())
            step.setProgress(++progress % 1000);
        step.setProgress(progress);
    });
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        steps.requestCancel();
    });
    // Both joins come before the check of `canceled`: it is not atomic, and the join is what
    // orders the worker's write before this thread's read.
    user.join();
    import.join();
    EXPECT_TRUE(canceled);
    steps.end();
    std::fclose(sink);
}

#include <atomic>
#include <chrono>
#include <string>

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "platform/gui/Window.h"
#include "sampler/import/UMultiStepDialogHook.h"

// An import on a worker reports the programs (step line and bar) and each
// program's progress (main line and bar) to the GUI thread's multi-step
// dialog; the dialog's Abort stops the worker through the atomic request.
using UsfProgressHookTsanGui = controllertest::PlainSchemeFixture;

TEST_F(UsfProgressHookTsanGui, AWorkerReportsStepsAndProgramsToTheGuiThreadsDialog)
{
    {
        UMultiStepDialogHook steps("Import...", "", UDialogHook::kShowTime);
        bool canceled = false;
        steps.setCancelFlag(&canceled);
        steps.setMaximum(3);
        steps.begin();
        auto* dialog = static_cast<UMultiStepProgressDialog*>(steps.getDialog());
        ASSERT_NE(dialog, nullptr);
        // Polled by the GUI loop below while the worker still runs, hence atomic, unlike
        // `canceled`.
        std::atomic<bool> done{false};
        std::thread import([&] {
            for (int32_t program = 0; program < 3 && !steps.isCanceled(); ++program) {
                steps.setText(("Import \"P" + std::to_string(program) + "\"...").c_str());
                UStepProgressHook step(steps);
                step.begin();
                step.setMaximum(100);
                for (int32_t i = 0; i < 100 && !step.isCanceled(); ++i) {
                    step.setText("Voice");
                    step.setProgress(i);
                }
                step.end();
                // Program 0 holds its bar at 99 until the abort arrives, so the GUI loop has a
                // steady state to wait for, however the threads are scheduled.
                if (program == 0)
                    // The second program waits for the user.
                    while (!steps.isCanceled())
                        step.setProgress(99);
                // This also runs for the program that was aborted, which is why the dialog ends at
                // step 1 and not 0.
                steps.advance(1);
            }
            done = true;
        });
        auto text = [&](const char* name) {
            FString t;
            dialog->getValues().getValue(name)->toString(t);
            return std::string(t.text());
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Idle calls are pumped until the step line, the main line and the bar all show program 0
        // waiting; the deadline turns a lost update into failed checks instead of a hang.
        while (!(text("step") == "Import \"P0\"..." && text("info") == "Voice" &&
                 dialog->getValues().getValue("progress")->getValue() == 99) &&
               std::chrono::steady_clock::now() < deadline)
            controller->onIdle(false);
        EXPECT_EQ(text("step"), "Import \"P0\"...");
        EXPECT_EQ(text("info"), "Voice");
        EXPECT_EQ(dialog->getStep(), 0);
        UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
        ASSERT_NE(abort, nullptr);
        abort->getValue()->getIValue2()->setValue(1);
        while (!done && std::chrono::steady_clock::now() < deadline)
            controller->onIdle(false);
        ASSERT_TRUE(done);
        import.join();
        // The worker's last advance() may come after the loop's last idle call, so one more is
        // made before the step is read.
        controller->onIdle(false);
        EXPECT_EQ(dialog->getStep(), 1) << "the first program counted, no other began";
        EXPECT_TRUE(canceled);
        steps.end();
    }
}
