// Alerts asked for on worker threads: shown on the GUI thread with the
// answer handed back, each worker its own; the flag written before the
// worker goes on; the headless answer at once while no GUI loop runs; and a
// hand-over still waiting when the GUI's loop ends answered 0.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UMainThreadReceiver.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

// Pango starts fontconfig on a thread of its own while the first alert
// measures its text; the libraries are not instrumented, so ThreadSanitizer
// sees their own locking as races. Nothing of ours is suppressed.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libglib-2.0.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\n";
}

namespace alertthreadtest {

using namespace std::chrono_literals;

// Steps that each repeat, tick after tick, until they answer true; a step
// that never does fails the test after a few seconds of real time.
class Script : public CmObject
{
public:
    UTimer* timer = nullptr;
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + 20s;
    bool timedOut = false;
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("Timer") || message.getObjectAttribute("Timer") != timer || next >= steps.size())
            return 0;
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            next = steps.size();
            return 1;
        }
        // The worker threads run in real time while the virtual clock races.
        std::this_thread::sleep_for(1ms);
        if (steps[next]())
            ++next;
        return 1;
    }
};

class AlertThreads : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        UAlert::install();
    }
    void TearDown() override
    {
        UAlert::uninstall();
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // Runs the GUI loop of a host dialog while the steps run; the last step ends it.
    void runLoop(std::vector<std::function<bool()>> list)
    {
        host = new UModalDialog(URect(0, 0, 200, 100), 0, "host");
        Script script;
        script.steps = std::move(list);
        script.steps.push_back([this] {
            host->closeWindow();
            return true;
        });
        script.timer = controller->startTimer(&script, 0, 10);
        host->runModal();
        UTimer::stop(script.timer);
        host->release();
        host = nullptr;
        EXPECT_FALSE(script.timedOut);
    }
    static UAlert* shownAlert() { return cmCast<UAlert>(UWindow::fromHandle(platform::getActiveWindow())); }
    static void press(UAlert* alert, int32_t tag)
    {
        UControl* button = UModalDialog::findControlByTag(alert, tag);
        ASSERT_NE(nullptr, button);
        button->getValue()->getIValue2()->setValue(button->getValue()->getMax());
    }
    UModalDialog* host = nullptr;
};

TEST_F(AlertThreads, AWorkersAlertIsShownOnTheGuiThreadAndItsAnswerReturned)
{
    std::atomic<int32_t> answer{-1};
    std::thread worker;
    bool shownOnGuiThread = false;
    runLoop({[&] {
                 worker = std::thread([&] { answer = showAlert("From a worker", "One", "Two"); });
                 return true;
             },
             [&] {
                 UAlert* alert = shownAlert();
                 if (!alert)
                     return false;
                 shownOnGuiThread = controller->isGuiThread();
                 EXPECT_STREQ("From a worker", alert->getMessage());
                 EXPECT_EQ(-1, answer.load()); // the worker still waits
                 press(alert, 2);
                 return true;
             },
             [&] { return answer.load() != -1; }});
    worker.join();
    EXPECT_TRUE(shownOnGuiThread);
    EXPECT_EQ(2, answer.load());
}

TEST_F(AlertThreads, TwoWorkersGetTheirOwnAnswers)
{
    std::atomic<int32_t> first{-1}, second{-1};
    std::thread a, b;
    int32_t shown = 0;
    runLoop({[&] {
                 a = std::thread([&] { first = showQuestionAlert("first", "1", "2", "3"); });
                 b = std::thread([&] { second = showQuestionAlert("second", "1", "2", "3"); });
                 return true;
             },
             [&] {
                 // Whichever is on top: "first" is answered 3, "second" 1.
                 if (UAlert* alert = shownAlert()) {
                     press(alert, std::string(alert->getMessage()) == "first" ? 3 : 1);
                     ++shown;
                 }
                 return first.load() != -1 && second.load() != -1;
             }});
    a.join();
    b.join();
    EXPECT_EQ(2, shown);
    EXPECT_EQ(3, first.load());
    EXPECT_EQ(1, second.load());
}

TEST_F(AlertThreads, TheFlagIsWrittenBeforeTheWorkerGoesOn)
{
    bool flag = false;
    std::atomic<bool> seen{false};
    std::atomic<int32_t> answer{-1};
    std::thread worker;
    runLoop({[&] {
                 worker = std::thread([&] {
                     const int32_t a = showQuestionAlert("Ask again?", "Yes", "No", nullptr, &flag);
                     seen = flag; // read by the worker itself, right after its answer
                     answer = a;
                 });
                 return true;
             },
             [&] {
                 UAlert* alert = shownAlert();
                 if (!alert)
                     return false;
                 for (UView* v : alert->getSubViews())
                     if (auto* box = cmCast<UCheckBox>(v))
                         box->getValue()->getIValue2()->setValue(box->getValue()->getMax());
                 press(alert, 2);
                 return true;
             },
             [&] { return answer.load() != -1; }});
    worker.join();
    EXPECT_EQ(2, answer.load());
    EXPECT_TRUE(seen.load());
}

TEST_F(AlertThreads, WithoutAGuiLoopTheWorkerGetsTheHeadlessAnswerAtOnce)
{
    bool flag = true;
    auto answer = std::async(std::launch::async, [&] { return showQuestionAlert("Nobody shows it", "A", "B", nullptr, &flag); });
    ASSERT_EQ(std::future_status::ready, answer.wait_for(10s));
    EXPECT_EQ(1, answer.get());
    EXPECT_FALSE(flag);
    // A dialog is not run either.
    auto* dialog = new UModalDialog(URect(0, 0, 100, 50), 0, "never");
    auto run = std::async(std::launch::async, [&] { runModalOnMainThread(dialog); });
    ASSERT_EQ(std::future_status::ready, run.wait_for(10s));
    dialog->release();
}

TEST_F(AlertThreads, AHandOverStillWaitingWhenTheLoopEndsIsAnswered0)
{
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(nullptr, messenger);
    std::atomic<int32_t> answer{-1};
    std::thread worker;
    runLoop({[&] {
                 messenger->setBlocked(true); // nothing is delivered from now on
                 worker = std::thread([&] { answer = showAlert("Too late"); });
                 return true;
             },
             [&] { return messenger->hasPostedMessages(); }});
    // The loop ended with the alert undelivered: the worker is let go with 0.
    worker.join();
    EXPECT_EQ(0, answer.load());
    messenger->setBlocked(false);
    messenger->deliverMessages(); // nothing left for the receiver that is gone
    EXPECT_FALSE(messenger->hasPostedMessages());
}

TEST_F(AlertThreads, ADialogRunsOnTheGuiThreadForAWorker)
{
    auto* dialog = new UModalDialog(URect(0, 0, 150, 80), 0, "for a worker");
    std::atomic<bool> returned{false};
    std::thread worker;
    runLoop({[&] {
                 worker = std::thread([&] {
                     runModalOnMainThread(dialog);
                     returned = true;
                 });
                 return true;
             },
             [&] {
                 if (UWindow::fromHandle(platform::getActiveWindow()) != dialog)
                     return false;
                 EXPECT_FALSE(returned.load());
                 dialog->closeWindow();
                 return true;
             },
             [&] { return returned.load(); }});
    worker.join();
    EXPECT_TRUE(returned.load());
    dialog->release();
}

} // namespace alertthreadtest
