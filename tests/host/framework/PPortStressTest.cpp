// Connections change on one thread while other threads deliver along them:
// a delivery walks a whole list, old or new, and never a partner that is gone.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/framework/PEvent.h"
#include "host/framework/PPort.h"

namespace {

class Counter : public PMultiInput
{
public:
    bool receiveEvent(PEvent*) override
    {
        received.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    std::atomic<int> received{0};
};

} // namespace

TEST(PPortStress, ConnectionsChangeWhileEventsFlow)
{
    constexpr int kReceivers = 6;
    PMultiOutput sources[2];
    std::atomic<bool> running{true};
    std::vector<std::thread> senders;
    for (auto& source : sources)
        senders.emplace_back([&source, &running] {
            PEvent event;
            while (running.load(std::memory_order_relaxed))
                source.sendEvent(&event);
        });

    // The GUI thread: receivers come, get connected, disconnected and go.
    int made = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<Counter*> receivers;
        for (int i = 0; i < kReceivers; ++i)
        {
            auto* receiver = new Counter();
            sources[i & 1].connect(receiver);
            receivers.push_back(receiver);
            ++made;
        }
        std::this_thread::yield();
        for (Counter* receiver : receivers)
        {
            receiver->disconnectAll();
            receiver->removeReference();
        }
    }
    running = false;
    for (auto& sender : senders)
        sender.join();
    EXPECT_EQ(made, 300 * kReceivers);
    EXPECT_EQ(sources[0].countConnections(), 0);
    EXPECT_EQ(sources[1].countConnections(), 0);
}
