// The pass a foreign modal loop calls: our windows paint and our timers run,
// while input is dropped, then and once the loop ended; off the GUI thread it
// touches nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/gui/Keys.h"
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

TEST_F(PaintsAndTimersPump, PaintsAndRunsTimersOnceAndDropsTheInputForGood)
{
    injectKey(VK_SHIFT, true);
    guitest::pump();
    seen.clear();
    setTimer(window, 1, 10);
    advanceClock(10);
    invalidateRect(window, nullptr, true);
    injectButton(1, true, {50, 50});
    injectButton(1, false, {50, 50});
    injectKey('A', true);
    injectKey('A', false);
    injectKey(VK_SHIFT, false);
    pumpPaintsAndTimers();
    EXPECT_EQ(count(WM_PAINT), 1u);
    EXPECT_EQ(count(WM_TIMER), 1u); // rescheduled, not due again within the pass
    // Our own loop never gets what the user did meanwhile; the keys' state followed them.
    seen.clear();
    guitest::pump();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(count(WM_KEYDOWN), 0u);
    EXPECT_FALSE(getKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(getKeyState('A') & 0x8000);
}

TEST_F(PaintsAndTimersPump, TheEndOfTheForeignLoopDropsWhatCameAfterItsLastPass)
{
    // No pass ran: the end of a foreign call leaves the input to our loop.
    injectButton(1, true, {50, 50});
    endForeignModal();
    guitest::pump();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 1u);
    injectButton(1, false, {50, 50});
    guitest::pump();

    seen.clear();
    pumpPaintsAndTimers();
    injectKey('B', true);
    injectButton(1, true, {50, 50});
    endForeignModal();
    // Only once: input after the end is our loop's again.
    injectKey('C', true);
    endForeignModal();
    guitest::pump();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(count(WM_KEYDOWN), 1u);
    EXPECT_TRUE(getKeyState('B') & 0x8000);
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
