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
