// ICommandManager called from a worker thread while this thread plays the GUI
// thread: it delivers the messenger's messages as the GUI loop would. Also
// run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/app/GCommandManager.h"
#include "framework/app/ICommandManager.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/IGuiServices.h"
#include "tests/framework/app/OutsideHandlerSupport.h"

namespace {

using commandtest::OutsideHandler;
using Lines = std::vector<std::string>;

class OutsideThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.removeAllCommands();
        messenger->deliverMessages();
        face->addCommandHandler(&handler);
    }
    void TearDown() override
    {
        face->removeCommandHandler(&handler);
        messenger->deliverMessages();
        manager.removeAllCommands();
    }
    // Runs the work on a worker while this thread delivers posted messages, as the GUI loop does.
    template <class Work>
    void onWorker(Work work)
    {
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            work();
            finished = true;
        });
        while (!finished) {
            messenger->deliverMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
    }

    GCommandManager& manager = *GCommandManager::getGlobal();
    ICommandManager* face = manager.getFace();
    FMessenger* messenger = FMessenger::getInstance();
    OutsideHandler handler{kResultOk};
};

TEST_F(OutsideThreads, ExecutePostsByNameAndFindsTheCommandWhenDelivered)
{
    manager.addCommand("Plug", "Go", nullptr);
    tresult answer = kResultFailed;
    std::thread worker([&] { answer = face->executeCommand("Plug", "Go"); });
    worker.join();
    EXPECT_EQ(kResultOk, answer);
    EXPECT_TRUE(handler.takeCalls().empty()); // not yet: it waits for the GUI thread

    // The command goes before the message arrives: it is looked up by name
    // then, and a temporary one stands in.
    manager.removeCommand("Plug", "Go");
    messenger->deliverMessages();
    EXPECT_EQ(Lines{"do Plug/Go"}, handler.takeCalls());
    EXPECT_EQ(nullptr, manager.findCommand("Plug", "Go"));
}

TEST_F(OutsideThreads, OtherOperationsRunOnTheGuiThread)
{
    struct Results
    {
        tresult registered = -1, name = -1, last = -1, can = -1;
        int32_t categories = -2, index = -2, commands = -2;
        const char* text = nullptr;
    } r;
    manager.addCommand("Edit", "Open", nullptr)->fire(0);
    handler.takeCalls();
    onWorker([&] {
        r.registered = face->registerCommand("Plug", "Made");
        r.categories = face->getCategoryCount();
        r.index = face->findCategory("Plug");
        r.commands = face->getCommandCount(r.index);
        r.name = face->getCommandName(r.index, 0, &r.text);
        r.can = face->canExecuteCommand("Plug", "Made");
        const char* category = nullptr;
        const char* name = nullptr;
        r.last = face->getLastCommand(&category, &name);
    });
    EXPECT_EQ(kResultOk, r.registered);
    EXPECT_EQ(2, r.categories);
    EXPECT_EQ(1, r.index);
    EXPECT_EQ(1, r.commands);
    EXPECT_EQ(kResultOk, r.name);
    EXPECT_STREQ("Made", r.text);
    EXPECT_EQ(kResultOk, r.can);
    EXPECT_EQ(kResultOk, r.last);
    EXPECT_NE(nullptr, manager.findCommand("Plug", "Made"));
    EXPECT_EQ(Lines{"check Plug/Made"}, handler.takeCalls());

    // Handlers come and go the same way.
    OutsideHandler other(kResultFailed);
    tresult added = -1, removed = -1;
    onWorker([&] {
        added = face->addCommandHandler(&other);
        removed = face->removeCommandHandler(&other);
    });
    EXPECT_EQ(kResultOk, added);
    EXPECT_EQ(kResultOk, removed);
    EXPECT_EQ(1, other.references.load());
}

TEST_F(OutsideThreads, AnUnansweredCallFailsAfterTheTimeOut)
{
    int32_t count = 0;
    const char* text = "untouched";
    tresult named = kResultOk;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        count = face->getCategoryCount();
        named = face->getCategoryName(0, &text);
    });
    worker.join(); // nobody delivers meanwhile
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(-1, count);
    EXPECT_EQ(kResultFailed, named);
    EXPECT_STREQ("untouched", text);
    EXPECT_GE(waited, std::chrono::milliseconds(2 * kOutsideCallTimeout - 100));
    // The calls delivered late run without their callers and harm nothing.
    messenger->deliverMessages();
}

} // namespace
