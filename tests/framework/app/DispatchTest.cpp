/*
 * Fires commands and checks who is asked, in which order, and whose answer comes back. Windows,
 * handlers and an application append lines to one shared trace, which the tests compare with the
 * expected lines next to the returned number. The fixture places windows on the desktop's planes,
 * and fire() clears the trace before it sends, so receivers have to be in place before it is
 * called. The last test does without the fixture, sets up test mode itself and puts an application
 * at the end of the chain.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

using commandtest::describe;
using commandtest::RecordingHandler;
using commandtest::trace;

class RecordingWindow : public UWindow
{
public:
    RecordingWindow(const char* tag, int32_t answer)
        : UWindow(URect(0, 0, 100, 100), 0, FString(tag)), tag(tag), answer(answer)
    {
    }
    int32_t notify(FMessage& message) override
    {
        // Everything but the two command questions goes on to UWindow, so the window still behaves
        // normally and the trace holds nothing but commands.
        if (!message.isNamed("Interpret") && !message.isNamed("CanInterpret"))
            return UWindow::notify(message);
        trace().push_back(describe(tag, message));
        return answer;
    }
    std::string tag;
    int32_t answer;
};

class Dispatch : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        controller = new UController(1);
    }
    void TearDown() override
    {
        // Windows leave the controller while it still exists, then the reference from new is given
        // up. The controller follows, before the window system is reset.
        for (UWindow* w : windows) {
            controller->removeWindow(w);
            w->release();
        }
        delete controller;
        platform::resetWindowSystem();
        CommandFixture::TearDown();
    }
    // A modal window is put straight into its plane as a view, the other two go through the
    // controller. Any plane value other than modal or panel ends up as a document window.
    RecordingWindow* window(const char* tag, int32_t answer, int32_t plane)
    {
        auto* w = new RecordingWindow(tag, answer);
        if (plane == UDesktop::kModalPlane)
            controller->getDesktop()->getPlane(UDesktop::kModalPlane)->addView(w);
        else if (plane == UDesktop::kPanelPlane)
            controller->addPanel(w);
        else
            controller->addDocWindow(w);
        windows.push_back(w);
        return w;
    }
    // Returns a copy of the trace and leaves the command's answer in result, so result is read
    // after the call.
    std::vector<std::string> fire(const char* name)
    {
        trace().clear();
        GCommand* command = manager.addCommand("Test", name, nullptr);
        result = command->fire(0);
        return trace();
    }
    UController* controller = nullptr;
    std::vector<UWindow*> windows;
    int32_t result = 0;
};

using Lines = std::vector<std::string>;

// The modal window's 0 is final: the document window and the handler would both answer 1 but are
// not asked.
TEST_F(Dispatch, ModalWindowAnswersAlone)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    window("doc", 1, UDesktop::kDocPlane);
    window("modal", 0, UDesktop::kModalPlane);
    EXPECT_EQ(Lines{"modal:Interpret:Test/Go"}, fire("Go"));
    EXPECT_EQ(0, result);
    // Asking goes the same way.
    trace().clear();
    EXPECT_FALSE(manager.findCommand("Test", "Go")->canExecute(nullptr));
    EXPECT_EQ(Lines{"modal:CanInterpret:Test/Go"}, trace());
}

// The panel comes before the document window, and its -1 ends the search just as a positive answer
// would.
TEST_F(Dispatch, PanelRefusalStopsTheChain)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    window("doc", 1, UDesktop::kDocPlane);
    window("panel", -1, UDesktop::kPanelPlane);
    EXPECT_EQ(Lines{"panel:Interpret:Test/Go"}, fire("Go"));
    EXPECT_EQ(-1, result);
}

TEST_F(Dispatch, WindowsThenHandlersInOrder)
{
    RecordingHandler first("first", 0), second("second", 2), third("third", 1);
    manager.addHandler(&first);
    manager.addHandler(&second);
    manager.addHandler(&third);
    window("panel", 0, UDesktop::kPanelPlane);
    window("doc", 0, UDesktop::kDocPlane);
    EXPECT_EQ((Lines{"panel:Interpret:Test/Go", "doc:Interpret:Test/Go", "first:Interpret:Test/Go",
                     "second:Interpret:Test/Go"}),
              fire("Go"));
    // The answer is passed on as it is, 2 and not 1, and "third" is never reached.
    EXPECT_EQ(2, result);
    // Nobody: 0.
    second.answer = 0;
    third.answer = 0;
    fire("Go");
    EXPECT_EQ(0, result);
}

TEST_F(Dispatch, HandlerThatLeavesDuringDispatchIsNotAskedAgain)
{
    struct Remover : CmObject
    {
        CmObject* victim = nullptr;
        // The remover is registered first, so the victim leaves while the manager is still going
        // through its handlers. Answering 0 lets the search go on, and a victim still listed would
        // add a line to the trace.
        int32_t notify(FMessage& m) override
        {
            if (m.isNamed("Interpret"))
                GCommandManager::getGlobal()->removeHandler(victim);
            return 0;
        }
    } remover;
    RecordingHandler victim("victim", 1);
    remover.victim = &victim;
    manager.addHandler(&remover);
    manager.addHandler(&victim);
    EXPECT_TRUE(fire("Go").empty());
    EXPECT_EQ(0, result);
}

TEST_F(Dispatch, BlockedMessengerRefusesFiringButNotAsking)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(nullptr, messenger);
    messenger->setBlocked(true);
    EXPECT_TRUE(fire("Go").empty());
    EXPECT_EQ(-1, result);
    GAction action("Test", "Go");
    // Sending directly is refused like fire(), while both ways of asking still reach the handler's
    // 1.
    EXPECT_EQ(-1, manager.sendInterpret(&action));
    EXPECT_TRUE(manager.findCommand("Test", "Go")->canExecute(nullptr));
    EXPECT_TRUE(manager.sendCanInterpret(&action));
    EXPECT_TRUE(messenger->setBlocked(false));
    EXPECT_EQ(1, manager.sendInterpret(&action));
}

TEST_F(Dispatch, FiringInsideIdleDeliveryIsPerformedAfterIt)
{
    struct IdleFirer : CmObject
    {
        int32_t answer = 0;
        int32_t notify(FMessage& m) override
        {
            if (!m.isNamed("Idle"))
                return 0;
            trace().push_back("idle");
            // The firing answers 1 at once although no handler has run yet. Since the handler's
            // own answer is also 1, it is the trace that shows the delay.
            answer = GCommandManager::getGlobal()->findCommand("Test", "Later")->fire(0);
            trace().push_back("idle done");
            return 1;
        }
    } firer;
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    manager.addCommand("Test", "Later", nullptr);
    FMessenger* messenger = FMessenger::getInstance();
    messenger->deliverMessages(); // nothing older waiting
    controller->addIdleReceiver(&firer);
    controller->onIdle(false);
    controller->removeIdleReceiver(&firer);
    EXPECT_EQ(1, firer.answer);
    // The idle step's own delivery pass, right after the receivers, is skipped.
    EXPECT_EQ((Lines{"idle", "idle done"}), trace());
    messenger->deliverMessages();
    EXPECT_EQ((Lines{"idle", "idle done", "handler:Interpret:Test/Later"}), trace());
}

TEST_F(Dispatch, ToggleAlternateKeyCommandsIsTheManagersOwn)
{
    GAction toggle("Options", "Toggle Alternate Key Commands");
    EXPECT_TRUE(manager.sendCanInterpret(&toggle));
    GCommandManager::setAlternateKeyCommandsToggle(nullptr);
    EXPECT_EQ(-1, manager.sendInterpret(&toggle));
    // Static, so that the lambda can use it without a capture. The first call gives true and the
    // answer 1, the second false and -1.
    static int toggles = 0;
    GCommandManager::setAlternateKeyCommandsToggle([] { return ++toggles == 1; });
    EXPECT_EQ(1, manager.sendInterpret(&toggle));
    EXPECT_EQ(-1, manager.sendInterpret(&toggle));
    GCommandManager::setAlternateKeyCommandsToggle(nullptr);
    // An "Interpret" without an action attached is answered with 0.
    FMessage bare("Interpret");
    EXPECT_EQ(0, manager.notify(bare));
}

class RecordingApplication : public UApplication
{
public:
    RecordingApplication(const char* name) : UApplication(UController::kWindowMode, name, false) {}
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("Interpret") || message.isNamed("CanInterpret")) {
            trace().push_back(describe("application", message));
            return answer;
        }
        return UApplication::notify(message);
    }
    int32_t answer = -1;
};

// The handler's 0 passes the command on to the application, whose -1 becomes the result.
TEST(DispatchToApplication, ApplicationAnswersLastWhateverItSays)
{
    platform::setTestMode(true);
    testsupport::TempHome home;
    GCommandManager& manager = *GCommandManager::getGlobal();
    trace().clear();
    {
        // The process id keeps the names apart when several test processes run at once.
        RecordingApplication application(("DispatchTest" + std::to_string(getpid())).c_str());
        RecordingHandler handler("handler", 0);
        manager.addHandler(&handler);
        GCommand command("Test", "Last", nullptr);
        EXPECT_EQ(-1, command.fire(0));
        EXPECT_EQ((Lines{"handler:Interpret:Test/Last", "application:Interpret:Test/Last"}), trace());
        // The manager is global and outlives this block, so the handler is taken out before it is
        // destroyed.
        manager.removeHandler(&handler);
    }
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

} // namespace
