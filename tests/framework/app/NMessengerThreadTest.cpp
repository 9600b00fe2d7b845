// The sender worker and start/stop under load; also run under ThreadSanitizer.
#include "tests/framework/app/NMessengerTestSupport.h"

namespace NMessengerThreadTest {

using namespace messengertest;

using MessengerThreads = MessengerPair;

TEST_F(MessengerThreads, SendsStampTheirOwnCopiesWhileTheMessengerStops)
{
    b.addNetworkReceiver("Probe");
    meet();
    auto* ticks = new CountingTicks;
    a.setTickSource(ticks);
    ticks->removeReference();

    FMessage message("Ping");
    constexpr int kSends = 40;
    for (int i = 0; i < kSends; ++i) {
        message.setIntAttribute("x", i);
        a.sendToAll("Probe", &message);
    }
    ASSERT_TRUE(pumpUntil([&] { return probe.count() == kSends; }, 20000));
    // Each frame carries its own stamp and its own value.
    std::vector<int64_t> stamps = probe.ticks;
    std::sort(stamps.begin(), stamps.end());
    EXPECT_EQ(std::unique(stamps.begin(), stamps.end()), stamps.end());
    std::vector<int64_t> values = probe.values;
    std::sort(values.begin(), values.end());
    for (int i = 0; i < kSends; ++i)
        EXPECT_EQ(values[size_t(i)], i);

    // Stop while sends are still queued, then start again.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i)
            a.sendToAll("Probe", &message);
        a.stop();
        ASSERT_TRUE(a.start());
    }
}

} // namespace NMessengerThreadTest
