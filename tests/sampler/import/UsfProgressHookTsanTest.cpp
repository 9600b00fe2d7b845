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
        while (!step.isCanceled())
            step.setProgress(++progress % 1000);
        step.setProgress(progress);
    });
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        steps.requestCancel();
    });
    user.join();
    import.join();
    EXPECT_TRUE(canceled);
    steps.end();
    std::fclose(sink);
}
