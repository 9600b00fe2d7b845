// Several MIDI threads fill the host MIDI input while the audio thread drains
// it block after block: nothing is lost but what the ring refused, and each
// sender's events arrive in the order it sent them.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/app/HostMidiInput.h"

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
