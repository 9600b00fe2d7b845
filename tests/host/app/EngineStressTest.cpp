// Routing changes, time defaults and driver stops while blocks play on another thread: the
// audio thread must never read a routing that is being freed, nor a buffer
// that stopping took away (run under ThreadSanitizer with the tsan label).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "host/app/AudioClient.h"
#include "host/app/PluginManager.h"
#include "tests/host/app/FakeAsio.h"
#include "tests/support/TempHome.h"

using namespace hosttest;

TEST(EngineStress, RoutingChangesAndStopsWhileBlocksPlay)
{
    testsupport::TempHome home;
    // The blocks read the time information's defaults while the GUI sets them.
    PluginManager manager(false);
    FakeDriver driver;
    FakeEffect fake(2, true);
    std::unique_ptr<PluginInstance> plugin(makeInstance(fake));
    auto client = std::make_unique<AudioClient>(plugin.get());
    auto engine = std::make_unique<AsioEngine>(client.get(), false);
    asioCurrentDriver() = &driver;
    ASSERT_TRUE(engine->openDriver());
    ASSERT_TRUE(engine->start());

    // The driver's thread: switches as fast as it can, half after half, the
    // way the driver calls them (the worker renders).
    std::atomic<bool> playing{true};
    std::atomic<bool> paused{false};
    std::atomic<int> pauseRequests{0};
    std::atomic<int> pauseAcks{0};
    std::thread driverThread([&] {
        int32_t half = 0;
        while (playing.load()) {
            // Out of the callback: a pause asked for before now is kept from here on.
            pauseAcks.store(pauseRequests.load());
            if (paused.load()) {
                std::this_thread::yield();
                continue;
            }
            AsioEngine::bufferSwitch(half, ASIOFalse);
            half ^= 1;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    // At least a while and some blocks: a loaded machine schedules the threads late.
    const auto start = std::chrono::steady_clock::now();
    int32_t round = 0;
    while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(1000)
           || (client->getBlockCount() < 50 && std::chrono::steady_clock::now() < start + std::chrono::seconds(20))) {
        OutputRouting next = client->getRouting();
        next.setChannel(round & 1, (round >> 1) & 1);
        client->setRouting(next);
        manager.setTimeInfoDefaults(44100.0 + round % 7, 100.0 + round % 5, 3 + round % 2, 4);
        if (round % 16 == 15) {
            // The driver stops calling before it is stopped, as a driver does.
            paused.store(true);
            const int request = pauseRequests.fetch_add(1) + 1;
            while (pauseAcks.load() != request)
                std::this_thread::yield();
            engine->stop();
            ASSERT_TRUE(engine->start());
            paused.store(false);
        }
        ++round;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    playing.store(false);
    driverThread.join();
    engine->stop();
    EXPECT_GE(client->getBlockCount(), 50);
    engine->setClient(nullptr);
    client.reset();
    engine.reset();
}
