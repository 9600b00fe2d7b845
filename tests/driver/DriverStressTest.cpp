// The driver's threads under load: the host starts, stops, changes the rate
// and asks for positions while the transfer thread runs; the host's callback
// stalls (a resync on the resync thread) and stops the stream from inside.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "driver/ComServer.h"
#include "driver/Registration.h"
#include "platform/asio/Asio.h"
#include "platform/audio/AudioClock.h"

using namespace asio;

namespace {

struct StressHost
{
    IASIO* driver = nullptr;
    ASIOBufferInfo infos[4] = {{ASIOTrue, 0, {}}, {ASIOTrue, 1, {}}, {ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    std::int32_t frames = 256;
    std::atomic<std::int64_t> switches{0};
    std::atomic<int> resyncs{0};
};

StressHost* stress = nullptr;

void stressSwitch(std::int32_t index, ASIOBool)
{
    StressHost& h = *stress;
    const std::int64_t n = h.switches.fetch_add(1);
    for (int c = 2; c < 4; ++c) {
        auto* out = static_cast<std::int16_t*>(h.infos[c].buffers[index]);
        for (std::int32_t f = 0; f < h.frames; ++f)
            out[f] = std::int16_t(n + f);
    }
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    h.driver->getSamplePosition(&position, &stamp);
    if (n % 97 == 50) {
        // Late by three buffers: lost blocks and a resync.
        platform::audio::Clock& clock = platform::audio::Clock::instance();
        if (clock.stepped())
            clock.advanceNs(std::uint64_t(3.0 * h.frames / 44100.0 * 1e9));
        else
            std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(3.0 * h.frames / 44100.0 * 1e6)));
    }
    if (n % 89 == 88)
        h.driver->stop(); // from the transfer thread itself
}

std::int32_t stressMessage(std::int32_t selector, std::int32_t value, void*, double*)
{
    if (selector == kAsioResyncRequest)
        ++stress->resyncs;
    return selector == kAsioSelectorSupported ? 1 : 0;
}

void noRate(ASIOSampleRate) {}

ASIOCallbacks stressCallbacks{stressSwitch, noRate, stressMessage, nullptr};

} // namespace

TEST(DriverStress, StartStopAndResyncWhileTheTransferThreadRuns)
{
    ASSERT_EQ(registerServer(), 0);
    platform::IClassFactory* factory = nullptr;
    ASSERT_EQ(driverGetClassObject(kDriverClassId, platform::kIIDIClassFactory, reinterpret_cast<void**>(&factory)),
              platform::kSOk);
    StressHost h;
    stress = &h;
    ASSERT_EQ(factory->createInstance(nullptr, kDriverClassId, reinterpret_cast<void**>(&h.driver)), platform::kSOk);
    factory->release();
    ASSERT_EQ(h.driver->init(nullptr), ASIOTrue);
    ASSERT_EQ(h.driver->createBuffers(h.infos, 4, h.frames, &stressCallbacks), ASE_OK);

    // A second host thread asks for positions and latencies all along.
    std::atomic<bool> done{false};
    std::thread observer([&] {
        while (!done.load()) {
            ASIOSamples position{};
            ASIOTimeStamp stamp{};
            std::int32_t in = 0, out = 0;
            h.driver->getSamplePosition(&position, &stamp);
            h.driver->getLatencies(&in, &out);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Two seconds of it, and on a loaded machine as long as it takes to make
    // the rounds and switches checked below (at most a minute).
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    const auto enough = [&] { return rounds > 10 && h.switches.load() > 100 && h.resyncs.load() > 0; };
    while (std::chrono::steady_clock::now() < limit && (std::chrono::steady_clock::now() < end || !enough())) {
        const std::int64_t before = h.switches.load();
        h.driver->start(); // may find the stream still stopping: then it answers an error
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (h.switches.load() < before + 40 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (rounds % 5 == 4) {
            EXPECT_EQ(h.driver->setSampleRate(rounds % 10 == 4 ? 48000.0 : 44100.0), ASE_OK);
        }
        h.driver->stop();
        ++rounds;
    }
    done = true;
    observer.join();
    EXPECT_EQ(h.driver->disposeBuffers(), ASE_OK);
    EXPECT_GT(h.switches.load(), 100);
    EXPECT_GT(rounds, 5);
    EXPECT_GT(h.resyncs.load(), 0);
    h.driver->release();
    stress = nullptr;
    EXPECT_EQ(driverCanUnloadNow(), platform::kSOk);
}
