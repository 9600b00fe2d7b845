// The pass a foreign modal loop calls: our windows paint and our timers run,
// while input waits for our own loop; off the GUI thread it touches nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"
#include "tests/platform/gui/MessagePump.h"

namespace paintsandtimerspumptest {

using namespace platform;

namespace {

std::vector<uint32_t> seen;

LResult recorder(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_PAINT || message == WM_TIMER || message == WM_KEYDOWN || message == WM_LBUTTONDOWN)
        seen.push_back(message);
    return defWindowProc(w, message, wParam, lParam);
}

class PaintsAndTimersPump : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        seen.clear();
        ASSERT_TRUE(registerClass({"PumpRecorder", recorder, 0, makeColorRef(255, 255, 255)}));
        window = createWindow("PumpRecorder", "", WS_POPUP | WS_VISIBLE, 0, {10, 10, 110, 110}, nullptr);
        ASSERT_TRUE(window);
        guitest::pump();
        setFocus(window);
        guitest::pump();
        seen.clear();
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
    }
    size_t count(uint32_t message) const { return size_t(std::count(seen.begin(), seen.end(), message)); }

    WindowHandle window = nullptr;
};

TEST_F(PaintsAndTimersPump, PaintsAndRunsTimersOnceAndLeavesInputQueued)
{
    setTimer(window, 1, 10);
    advanceClock(10);
    invalidateRect(window, nullptr, true);
    injectButton(1, true, {50, 50});
    injectButton(1, false, {50, 50});
    injectKey('A', true);
    injectKey('A', false);
    pumpPaintsAndTimers();
    EXPECT_EQ(count(WM_PAINT), 1u);
    EXPECT_EQ(count(WM_TIMER), 1u); // rescheduled, not due again within the pass
    EXPECT_EQ(count(WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(count(WM_KEYDOWN), 0u);
    // Our own loop takes the input afterwards, in order.
    seen.clear();
    guitest::pump();
    ASSERT_EQ(count(WM_LBUTTONDOWN), 1u);
    ASSERT_EQ(count(WM_KEYDOWN), 1u);
    EXPECT_LT(std::find(seen.begin(), seen.end(), WM_LBUTTONDOWN), std::find(seen.begin(), seen.end(), WM_KEYDOWN));
}

TEST_F(PaintsAndTimersPump, AnotherThreadTouchesNothing)
{
    setTimer(window, 1, 10);
    advanceClock(10);
    invalidateRect(window, nullptr, true);
    std::thread([] { pumpPaintsAndTimers(); }).join();
    EXPECT_TRUE(seen.empty());
    pumpPaintsAndTimers();
    EXPECT_EQ(count(WM_PAINT), 1u);
    EXPECT_EQ(count(WM_TIMER), 1u);
}

} // namespace

} // namespace paintsandtimerspumptest
