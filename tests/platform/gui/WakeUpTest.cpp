// Other threads post to the GUI thread while it waits for messages: every post
// arrives and wakes it, none is lost. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"

namespace wakeuptest {

using namespace platform;

namespace {

constexpr uint32_t kPosted = WM_USER + 1;
constexpr uintptr_t kSafetyTimer = 7;
int received = 0;
bool timedOut = false;

LResult counterProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == kPosted)
        ++received;
    else if (message == WM_TIMER && wParam == kSafetyTimer)
        timedOut = true;
    return defWindowProc(w, message, wParam, lParam);
}

TEST(WakeUp, PostsFromOtherThreadsReachTheWaitingGuiThread)
{
    received = 0;
    timedOut = false;
    ASSERT_TRUE(registerClass({"WakeCounter", counterProc, 0, 0xFFFFFFFF}));
    WindowHandle w = createWindow("WakeCounter", "", WS_POPUP, 0, {0, 0, 10, 10}, nullptr);
    ASSERT_TRUE(w);
    // A lost wake-up would leave the loop asleep until this timer.
    setTimer(w, kSafetyTimer, 20000);
    constexpr int kThreads = 4, kPostsEach = 200;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ++started;
            for (int i = 0; i < kPostsEach; ++i) {
                postMessage(w, kPosted, WParam(i), 0);
                if (i % 16 == 0)
                    std::this_thread::yield(); // let the GUI thread fall asleep between bursts
            }
            wakeUp(); // a bare wake-up with nothing queued is harmless
        });
    Message m;
    while (received < kThreads * kPostsEach && !timedOut && getMessage(m, nullptr, 0, 0))
        dispatchMessage(m);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(started.load(), kThreads);
    EXPECT_EQ(received, kThreads * kPostsEach);
    EXPECT_FALSE(timedOut);
    resetWindowSystem();
}

} // namespace

} // namespace wakeuptest
