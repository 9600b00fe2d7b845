// The progress yield on the virtual clock: input every 250 ms (a waiting click at once), refresh every 30 ms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerTestSupport.h"

#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UProgress.h"
#include "platform/gui/Window.h"

namespace {

std::vector<uint32_t> handledMessages;

platform::LResult recordingProc(platform::WindowHandle w, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam)
{
    if (message >= platform::WM_USER || message == platform::WM_LBUTTONDOWN)
        handledMessages.push_back(message);
    return platform::defWindowProc(w, message, wParam, lParam);
}

class Flushes : public CmObject
{
public:
    void update(CmObject*, int32_t) override { ++count; }
    int count = 0;
};

class ProgressYield : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        handledMessages.clear();
        platform::WindowClass c;
        c.name = "ProgressYieldRecorder";
        c.proc = recordingProc;
        platform::registerClass(c);
        window = platform::createWindow(c.name, "work", 0, 0, {0, 0, 50, 50}, nullptr);
        for (int i = 0; i < 40; ++i)
            platform::postMessage(window, platform::WM_USER + 1, 0, 0);
        value.addDependent(&flushes);
        // Start in step: a call long after the last dispatch handles one message.
        platform::advanceClock(1000);
        UProgress::yield();
    }
    void TearDown() override
    {
        value.removeDependent(&flushes);
        platform::destroyWindow(window);
        platform::unregisterClass("ProgressYieldRecorder");
        ControllerFixture::TearDown();
    }
    // One call after `ms`: "D" handled a message, "R" refreshed, "-" did nothing.
    std::string step(uint32_t ms)
    {
        platform::advanceClock(ms);
        const size_t before = handledMessages.size();
        const int flushed = flushes.count;
        value.changed(kChanged); // deferred until a refresh
        UProgress::yield();
        // The event loop flushes after a message too: a dispatch counts as "D" alone.
        if (handledMessages.size() > before)
            return "D";
        return flushes.count > flushed ? "R" : "-";
    }
    platform::WindowHandle window = nullptr;
    UIntValue value{0, 10};
    Flushes flushes;
};

TEST_F(ProgressYield, RefreshesEvery30MsAndHandlesInputEvery250)
{
    std::string trace;
    for (int i = 0; i < 20; ++i)
        trace += step(40);
    EXPECT_EQ(trace, "RRRRRRDRRRRRRDRRRRRR");
}

TEST_F(ProgressYield, QuickCallsDoNothingButAWaitingClickIsHandledAtOnce)
{
    std::string trace = step(40); // a refresh
    trace += step(10);
    trace += step(10);
    trace += step(11); // 31 ms after the refresh
    EXPECT_EQ(trace, "R--R");

    // While a click waits behind other messages, every call handles one, until the click is through.
    platform::postMessage(window, platform::WM_LBUTTONDOWN, 0, 0);
    int calls = 0;
    while (calls < 100 && (handledMessages.empty() || handledMessages.back() != platform::WM_LBUTTONDOWN)) {
        ASSERT_EQ(step(1), "D");
        ++calls;
    }
    EXPECT_GT(calls, 1);
    EXPECT_NE(step(1), "D"); // no click waits any more: input waits its 250 ms again
}

TEST_F(ProgressYield, TheIdleBusyFlagIsSetOnlyWhileItRuns)
{
    controller->setInProgress(false);
    step(300);
    EXPECT_FALSE(controller->setInProgress(true));
    step(300);
    EXPECT_TRUE(controller->setInProgress(false)); // nested: the outer state comes back
}

TEST_F(ProgressYield, AWrappedClockRefreshesAtOnce)
{
    step(40);
    // A tick count before the last refresh (the clock wrapped): refresh.
    platform::advanceClock(uint32_t(-100));
    const int flushed = flushes.count;
    value.changed(kChanged);
    UProgress::yield();
    EXPECT_GT(flushes.count, flushed);
}

} // namespace

#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UProgressValueLink.h"

namespace {

TEST(ProgressHook, WritesIntoTheValuesTheWindowLayerLinks)
{
    UProgressHook hook;
    EXPECT_EQ(hook.getDivisor(), 1);
    hook.setDivisor(10);
    EXPECT_EQ(hook.getDivisor(), 10);

    auto* progress = new UIntValue(0, 1);
    auto* text = new UStringValue();
    auto* busy = new UIntValue(0, 1);
    {
        UProgressValueLink progressLink(progress), textLink(text), busyLink(busy);
        hook.setProgressValue(&progressLink);
        hook.setTextValue(&textLink);
        hook.setBusyValue(&busyLink);
        hook.setMinimum(0);
        hook.setMaximum(500);
        hook.setProgress(10);
        hook.advance(5);
        EXPECT_EQ(progress->getValue(), 15);
        EXPECT_EQ(progress->getMax(), 500);
        EXPECT_EQ(hook.getProgress(), 15);
        hook.setText("Reading");
        EXPECT_STREQ(text->getString().text(), "Reading");
        hook.setBusy(true);
        EXPECT_EQ(busy->getValue(), 1);
        EXPECT_TRUE(hook.isBusy());
        hook.setBusy(false);
        EXPECT_FALSE(hook.isBusy());
        hook.setProgressValue(nullptr);
        hook.setTextValue(nullptr);
        hook.setBusyValue(nullptr);
    }
    progress->release();
    text->release();
    busy->release();

    EXPECT_FALSE(hook.isCanceled());
    hook.cancel(); // no flag: nothing to write
    EXPECT_FALSE(hook.isCanceled());
    bool stop = false;
    hook.setCancelFlag(&stop);
    hook.cancel();
    EXPECT_TRUE(stop);
    EXPECT_TRUE(hook.isCanceled());

    hook.begin();
    hook.begin();
    hook.end();
    EXPECT_TRUE(hook.isActive());
    hook.end();
    hook.end(); // unbalanced: below zero, inactive
    EXPECT_FALSE(hook.isActive());
}

} // namespace

#include "framework/gui/window/UProgressIntValue.h"

namespace {

TEST_F(ProgressYield, AProgressValueYieldsOnEveryChange)
{
    UProgressIntValue progress;
    EXPECT_EQ(progress.getMax(), 1);
    progress.setMax(100);
    progress.addDependent(&flushes);
    platform::advanceClock(40);
    const int flushed = flushes.count;
    progress.setValue(10); // its own change is deferred, and delivered by the refresh
    EXPECT_EQ(progress.getValue(), 10);
    EXPECT_GT(flushes.count, flushed);
    progress.removeDependent(&flushes);
    EXPECT_TRUE(progress.isTypeOf("UIntValue"));
}

// Steps slower than the input interval take the dispatch path every time; with
// nothing queued, their changes must still reach the views.
TEST_F(ProgressYield, SlowStepsWithAnEmptyQueueStillDeliverTheirChanges)
{
    platform::Message m;
    while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_REMOVE)) {
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(step(300), "R") << i;
}

} // namespace
