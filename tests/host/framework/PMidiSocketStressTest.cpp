// An output socket is fed by several sender threads while its timing thread
// dispatches and the GUI thread flushes: every event sent is one that was
// scheduled, and the empty-queue check never races the senders.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/framework/PMidiEvent.h"
#include "host/framework/PMidiSocket.h"

namespace {

class CountingOutSocket : public PMidiOutSocket
{
public:
    CountingOutSocket() : PMidiOutSocket(nullptr, "Out") {}
    void send(PEvent*) override { sent.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> sent{0};
};

} // namespace

TEST(PMidiSocketStress, SendersDispatcherAndFlushesMeet)
{
    constexpr int kSenders = 3;
    constexpr int kEach = 3000;
    CountingOutSocket socket;
    std::atomic<bool> running{true};
    std::thread timing([&] {
        double now = 0.0;
        while (running.load(std::memory_order_relaxed))
            socket.dispatch(now += 0.001);
    });
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&socket, s] {
            for (int i = 0; i < kEach; ++i)
            {
                auto* event = new PMidiEvent(uint8_t(0xB0 | s), 7, uint8_t(i & 0x7F));
                event->setTime(i % 3 == 0 ? -1.0 : 0.0005 * i);
                socket.receiveEvent(event);
                event->removeReference();
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        socket.flushPending(nullptr);
        std::this_thread::yield();
    }
    for (auto& sender : senders)
        sender.join();
    running = false;
    timing.join();
    socket.dispatch(1e9);
    EXPECT_EQ(socket.countScheduled(), 0);
    EXPECT_LE(socket.sent.load(), kSenders * kEach);
    EXPECT_GE(socket.sent.load(), kSenders * (kEach / 3));
}
