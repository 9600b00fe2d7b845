// Several MIDI threads fill the host MIDI input while the audio thread drains
// it block after block: nothing is lost but what the ring refused, and each
// sender's events arrive in the order it sent them; the port chosen and the
// resets pressed change meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/app/HostMidiInput.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PMidiPort.h"

TEST(HostMidiInputStressTest, SendersAndTheAudioThreadShareTheRingWithoutLocks)
{
    constexpr int kSenders = 4;
    constexpr int kPerSender = 16000; // below 2^14: the sequence never wraps
    constexpr int32_t kMax = 4096;
    HostMidiInput input;
    std::vector<uint8_t> storage(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * kMax);
    std::vector<vst::VstMidiEvent> records(kMax);
    auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
    for (int32_t i = 0; i < kMax; ++i)
        list->at(i) = reinterpret_cast<vst::VstEvent*>(&records[size_t(i)]);

    std::atomic<int> running{kSenders};
    std::atomic<int64_t> accepted{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            // The sender's channel; a 14-bit sequence in the data bytes.
            for (int i = 0; i < kPerSender; ++i) {
                const int n = i;
                if (input.push(-1.0, uint8_t(0xB0 | s), uint8_t(n >> 7), uint8_t(n & 0x7F)))
                    accepted.fetch_add(1);
                if ((i & 255) == 0)
                    std::this_thread::yield();
            }
            running.fetch_sub(1);
        });

    int64_t received = 0;
    int last[kSenders];
    std::fill(std::begin(last), std::end(last), -1);
    bool ordered = true;
    auto drain = [&] {
        const int32_t n = input.fillVstEvents(list, 0, kMax, {HostMidiInput::clockNow(), 256, 44100.0});
        for (int32_t i = 0; i < n; ++i) {
            const auto& e = records[size_t(i)];
            const int s = uint8_t(e.midiData[0]) & 0x0F;
            const int seq = (uint8_t(e.midiData[1]) << 7) | uint8_t(e.midiData[2]);
            if (seq <= last[s])
                ordered = false;
            last[s] = seq;
        }
        received += n;
    };
    while (running.load() > 0)
        drain();
    drain();
    for (std::thread& t : senders)
        t.join();
    drain();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, accepted.load());
    EXPECT_EQ(accepted.load() + input.getDroppedCount(), int64_t(kSenders) * kPerSender);
}

// The MIDI input chosen in the Preferences changes on the GUI thread (the
// host's port connected to one driver port, to the other, or to none) and
// "Reset MIDI" is pressed, while each driver's thread delivers on its port
// and the audio thread drains: every event arrives whole, each port's in the
// order it was sent, and every press as exactly one reset.
TEST(HostMidiInputStressTest, PortChoicesAndResetsWhileTheDriversDeliver)
{
    constexpr int kSources = 2;
    constexpr int kPerSource = 16000; // below 2^14: the sequence never wraps
    constexpr int32_t kMax = 4096;
    HostMidiInput input;
    PMidiOutput sources[kSources] = {{nullptr, "Driver In 1", "midi"}, {nullptr, "Driver In 2", "midi"}};
    std::vector<uint8_t> storage(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * kMax);
    std::vector<vst::VstMidiEvent> records(kMax);
    auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
    for (int32_t i = 0; i < kMax; ++i)
        list->at(i) = reinterpret_cast<vst::VstEvent*>(&records[size_t(i)]);

    // A driver keeps at most 512 events ahead of what the audio thread had
    // drained, and a press waits for the last one's reset: the ring never
    // refuses an event, so every press's reset arrives. The chooser runs
    // while the drivers deliver, by a handshake, whatever the threads'
    // scheduling: before each stretch of its events a driver waits for one
    // more press, and so for the rounds of port choices before it.
    constexpr int kStretch = 2000;
    std::atomic<int> drained[kSources] = {};
    std::atomic<int> sent[kSources] = {};
    std::atomic<int> resets{0};
    std::atomic<int> presses{0};
    std::atomic<int> sending{kSources};
    std::atomic<bool> stuck{false};
    // Spins until `done` holds; a bound only ends a wait for a state that never comes.
    const auto await = [&](const auto& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                stuck = true;
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    };
    std::vector<std::thread> drivers;
    for (int s = 0; s < kSources; ++s)
        drivers.emplace_back([&, s] {
            // Poly pressure, which no reset sends, on channel s; a 14-bit sequence.
            for (int n = 0; n < kPerSource; ++n) {
                const int pressed = n / kStretch + 1;
                if (!await([&] { return n - drained[s].load() <= 512 && presses.load() >= pressed; }))
                    break;
                PMidiEvent event(uint8_t(0xA0 | s), uint8_t(n >> 7), uint8_t(n & 0x7F));
                sources[s].sendEvent(&event);
                sent[s].store(n + 1);
            }
            sending.fetch_sub(1);
        });

    std::atomic<bool> choosing{true};
    std::thread gui([&] {
        for (int round = 0; choosing.load(); ++round) {
            PMidiInput* port = input.getPort();
            port->disconnectAll();
            if (round % 3 != 2)
                port->connect(&sources[round % 3]);
            if (round % 16 == 0 && presses.load() < 200 && resets.load() == presses.load()) {
                input.resetMidi();
                presses.fetch_add(1);
            }
            std::this_thread::yield();
        }
        input.getPort()->disconnectAll();
    });

    int last[kSources] = {-1, -1};
    bool ordered = true, whole = true;
    auto drain = [&] {
        int before[kSources];
        for (int s = 0; s < kSources; ++s)
            before[s] = sent[s].load();
        const int32_t n = input.fillVstEvents(list, 0, kMax, {HostMidiInput::clockNow(), 256, 44100.0});
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(records[size_t(i)].midiData);
            if (b[0] == 0xB0 && b[1] == 121)
                resets.fetch_add(1);
            if ((b[0] & 0xF0) != 0xA0)
                continue;
            const int s = b[0] & 0x0F;
            if (s >= kSources || b[1] > 127 || b[2] > 127) {
                whole = false;
                continue;
            }
            const int seq = (b[1] << 7) | b[2];
            ordered = ordered && seq > last[s];
            last[s] = seq;
        }
        // What was sent before the drain is in it, or was lost while no
        // port was connected to its driver's.
        for (int s = 0; s < kSources; ++s)
            drained[s].store(before[s]);
    };
    while (sending.load() > 0)
        drain();
    choosing = false;
    gui.join();
    for (std::thread& t : drivers)
        t.join();
    drain();
    ASSERT_FALSE(stuck) << "a driver waited in vain for the audio thread or the chooser";
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(input.getDroppedCount(), 0);
    EXPECT_EQ(resets.load(), presses.load());
    EXPECT_GT(presses.load(), 0);
}
