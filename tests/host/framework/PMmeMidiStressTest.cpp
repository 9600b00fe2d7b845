// The Windows MIDI driver where its threads meet: input injected from
// several threads while the GUI thread opens and closes the socket, and
// output fed by senders while the timing thread dispatches and the GUI
// thread connects, disconnects, starts and stops.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/framework/PMidiEvent.h"
#include "host/framework/PMmeMidiDevice.h"
#include "platform/midi/VirtualMidi.h"

namespace {

// Two threads inject input and two send output through one device, while the test thread connects,
// disconnects and restarts it for 60 rounds. Injected bytes reach the counter through a consumer
// port, and sent events leave through a source port. The workers run until a shared flag falls and
// are joined before the device is stopped and released. Beyond surviving this, the test asks only
// that some input was counted.
class StressCounter : public IEventReceiver
{
public:
    void receive(int32_t, PEvent*, PPort*) override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> count{0};
};

} // namespace

TEST(PMmeMidiStress, InputAndOutputWhileSocketsOpenAndClose)
{
    platform::midi::virtualmidi::reset();
    auto* device = new PMmeMidiDevice();
    device->start();
    PPort* in = device->findOutput(platform::midi::virtualmidi::kDefaultInput);
    PPort* out = device->findInput(platform::midi::virtualmidi::kDefaultOutput);
    ASSERT_TRUE(in && out);
    StressCounter counter;
    PMidiInput consumer(nullptr, "Consumer", "midi", &counter, 0);
    PMidiOutput source(nullptr, "Source", nullptr);

    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&running, t] {
            // A complete note-on and a complete system exclusive message share one buffer; for t =
            // 1 the first status byte is 0x91.
            const uint8_t bytes[] = {uint8_t(0x90 | t), 60, 100, 0xF0, 1, 2, 3, 0xF7};
            while (running.load(std::memory_order_relaxed))
                platform::midi::virtualmidi::inject(platform::midi::virtualmidi::kDefaultInput, bytes, sizeof bytes);
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&running, &source, t] {
            int i = 0;
            while (running.load(std::memory_order_relaxed))
            {
                PMidiEvent* event = (++i % 5 == 0) ? new PSysexEvent() : new PMidiEvent(uint8_t(0xB0 | t), 7, 1);
                if (auto* sysex = cmCast<PSysexEvent>(event))
                {
                    // The other 199 bytes are zero, so no 0xF7 ends this message.
                    const uint8_t body[200] = {0xF0};
                    sysex->append(body, sizeof body);
                }
                // Odd passes send -1.0, even ones a time just ahead of the clock. Sysex events get
                // both: pass 5 is odd, pass 10 even.
                event->setTime(i % 2 ? -1.0 : PMmeMidiDevice::clockNow() + 0.001);
                source.sendEvent(event);
                event->removeReference();
            }
        });

    for (int round = 0; round < 60; ++round)
    {
        in->connect(&consumer);
        source.connect(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        in->disconnect(&consumer);
        source.disconnect(out);
        // Rounds 9, 19 and so on to 59 restart the device while all four workers keep running.
        if (round % 10 == 9)
        {
            device->stop();
            device->start();
        }
    }
    running = false;
    for (auto& thread : threads)
        thread.join();
    device->stop();
    device->removeReference();
    platform::midi::virtualmidi::reset();
    EXPECT_GT(counter.count.load(), 0);
}
