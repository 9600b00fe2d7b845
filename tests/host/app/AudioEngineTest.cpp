// The engine and the audio client over a driver made in the test: blocks,
// routing, dropped blocks, driver rates, the message callback.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "host/app/AudioClient.h"
#include "host/app/HostSettings.h"
#include "tests/host/app/FakeAsio.h"
#include "tests/platform/BlockedThreads.h"
#include "tests/support/TempHome.h"

using namespace hosttest;

namespace {

// The engine and the client run over a fake driver and a fake effect whose output n holds the
// constant (n + 1) / 8, so sums and routing can be read straight from the driver's buffers. SetUp
// makes the plug-in instance, and open joins client, engine and driver; a test then starts the
// engine and plays the driver's part by calling bufferSwitch with a buffer half. With ASIOTrue the
// block is ready when the call returns, while with ASIOFalse a worker renders it and the test has
// to wait. Driver and effect settings that a test changes are set before open.
class AudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin.reset(makeInstance(fake));
    }
    // The engine holds a plain pointer to the client, so it is detached and stopped before the
    // client goes. Tests with several cases call this between them as well, and the check for an
    // engine covers the first case, where nothing is open yet. The plug-in instance stays for the
    // next open.
    void TearDown() override
    {
        if (engine) {
            engine->setClient(nullptr);
            engine->stop();
        }
        client.reset();
        engine.reset();
    }

    void open(int32_t outputs = 4)
    {
        // The channel count and the current driver must be in place before openDriver, which works
        // on whatever driver is current.
        driver.outputs = outputs;
        client = std::make_unique<AudioClient>(plugin.get());
        engine = std::make_unique<AsioEngine>(client.get(), false);
        asioCurrentDriver() = &driver;
        ASSERT_TRUE(engine->openDriver());
    }

    // Waits until the worker has rendered `count` blocks in all.
    void waitBlocks(int64_t count)
    {
        EXPECT_TRUE(blockedthreads::await([&] { return client->getBlockCount() >= count; }));
        // The conversion follows the client's block on the same thread, which then waits for the next.
        EXPECT_TRUE(blockedthreads::await(blockedthreads::othersWait));
    }

    // Settings such as saved routings go to a temporary home, not to that of the person running
    // the tests.
    testsupport::TempHome home;
    FakeDriver driver;
    // Declared before the plug-in instance made around it, so it is destroyed after it.
    FakeEffect fake{2, true};
    std::unique_ptr<PluginInstance> plugin;
    std::unique_ptr<AudioClient> client;
    std::unique_ptr<AsioEngine> engine;
};

} // namespace

TEST_F(AudioEngineTest, DirectBlocksPlayEachOutputOnItsChannel)
{
    open();
    ASSERT_TRUE(engine->start());
    EXPECT_EQ(fake.mainsOn, 1);
    AsioEngine::bufferSwitch(1, ASIOTrue);
    // A channel without a buffer gives null, so both are checked before the loop reads them.
    ASSERT_TRUE(driver.floats(0, 1) && driver.floats(1, 1));
    for (int f = 0; f < driver.frames; ++f) {
        EXPECT_EQ(driver.floats(0, 1)[f], 0.125f);
        EXPECT_EQ(driver.floats(1, 1)[f], 0.25f);
    }
    // Channels 2 and 3 are not active: no buffers were asked for them.
    EXPECT_EQ(driver.floats(2, 1), nullptr);
    engine->stop();
    EXPECT_EQ(fake.mainsOn, 0);
}

TEST_F(AudioEngineTest, TwoOutputsOnOneChannelSumAndTheOtherChannelIsSilent)
{
    open();
    OutputRouting both = client->getRouting();
    // Output 1 joins output 0 on channel 0, which must then hold 0.125 + 0.25 = 0.375, and channel
    // 1 is left without a source. The routing is a copy and takes effect only through setRouting.
    both.setChannel(1, 0);
    client->setRouting(both);
    ASSERT_TRUE(engine->start());
    AsioEngine::bufferSwitch(0, ASIOTrue);
    AsioEngine::bufferSwitch(1, ASIOTrue);
    for (int half : {0, 1})
        for (int f = 0; f < driver.frames; ++f) {
            EXPECT_EQ(driver.floats(0, half)[f], 0.375f);
            // Channel 1 keeps no stale audio and is not the converted bits of a float.
            EXPECT_EQ(driver.floats(1, half)[f], 0.0f);
        }
}

TEST_F(AudioEngineTest, OutputsWithoutPinsPairUpAndMonoPinsPlayOnBothSidesThreeDecibelsDown)
{
    // Output n plays (n + 1) / 8.
    constexpr float kDown = 0.70710678f;
    // The value -1 stands for a pin the effect gives no answer about, which is a different case
    // from a pin that answers mono.
    constexpr int32_t kUnanswered = -1, kMono = vst::kVstPinIsActive, kStereo = vst::kVstPinIsStereo;
    const struct
    {
        const char* what;
        std::vector<int32_t> pins;
        float left, right;
    } cases[] = {
        {"a synth that does not answer", {kUnanswered, kUnanswered}, 0.125f, 0.25f},
        {"four unanswered outputs in two pairs", {kUnanswered, kUnanswered, kUnanswered, kUnanswered},
         0.125f + 0.375f, 0.25f + 0.5f},
        {"a stereo pair and a mono output", {kStereo, kStereo, kMono}, 0.125f + 0.375f * kDown,
         0.25f + 0.375f * kDown},
        {"one mono output", {kMono}, 0.125f * kDown, 0.125f * kDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The client and engine of the previous case are dropped so that open builds new ones
        // against the changed number of outputs and pins. With four unanswered outputs on two
        // channels, outputs 0 and 2 meet on the left as 0.125 + 0.375 = 0.5, and outputs 1 and 3
        // on the right as 0.25 + 0.5 = 0.75.
        TearDown();
        fake.effect.numOutputs = int32_t(c.pins.size());
        fake.pins = c.pins;
        open(2);
        ASSERT_TRUE(engine->start());
        AsioEngine::bufferSwitch(1, ASIOTrue);
        ASSERT_TRUE(driver.floats(0, 1) && driver.floats(1, 1));
        // The output is constant over a block, so a sample every 97 frames is enough.
        for (int f = 0; f < driver.frames; f += 97) {
            EXPECT_FLOAT_EQ(driver.floats(0, 1)[f], c.left);
            EXPECT_FLOAT_EQ(driver.floats(1, 1)[f], c.right);
        }
        engine->stop();
    }
}

TEST_F(AudioEngineTest, IntegerChannelsAreConvertedOutOfPlace)
{
    driver.type = ASIOSTInt32LSB;
    open();
    OutputRouting both = client->getRouting();
    both.setChannel(1, 0);
    client->setRouting(both);
    ASSERT_TRUE(engine->start());
    // The same half twice: the second conversion must start from floats again.
    AsioEngine::bufferSwitch(0, ASIOTrue);
    AsioEngine::bufferSwitch(0, ASIOTrue);
    // The driver hands out its buffers as floats, but with this sample type they hold 32-bit
    // integers.
    const auto* left = reinterpret_cast<const int32_t*>(driver.floats(0, 0));
    const auto* right = reinterpret_cast<const int32_t*>(driver.floats(1, 0));
    // The product is 805306367.625 and the cast cuts it to 805306367, so the engine must truncate
    // here too.
    EXPECT_EQ(left[0], int32_t(0.375 * 2147483647.0));
    EXPECT_EQ(right[0], 0);
    // From here the effect renders NaN, which must reach the driver as silence and not as some
    // extreme integer.
    fake.nanOut = true;
    AsioEngine::bufferSwitch(0, ASIOTrue);
    EXPECT_EQ(left[0], 0);
}

TEST_F(AudioEngineTest, WorkerRendersAndDroppedBlocksPlaySilence)
{
    open();
    ASSERT_TRUE(engine->start());
    AsioEngine::bufferSwitch(1, ASIOFalse);
    waitBlocks(1);
    EXPECT_EQ(driver.floats(0, 1)[0], 0.125f);
    // The worker is still on half 0 when half 1 comes due: that block is
    // dropped and plays silence, not what half 1 held before.
    fake.hold = true;
    AsioEngine::bufferSwitch(0, ASIOFalse);
    while (fake.blocks.load() < 1)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AsioEngine::bufferSwitch(1, ASIOFalse);
    // Checked without waiting: the drop is counted and the silence written inside the bufferSwitch
    // call, while the worker is still held.
    EXPECT_EQ(engine->getDroppedBlocks(), 1);
    EXPECT_EQ(driver.floats(0, 1)[0], 0.0f);
    EXPECT_EQ(driver.floats(1, 1)[0], 0.0f);
    fake.hold = false;
    // The first block and the held one make two; the dropped block was never rendered and adds
    // nothing to the count.
    waitBlocks(2);
    EXPECT_EQ(driver.floats(0, 0)[0], 0.125f);
    // Stopping joins the worker before the buffers go.
    engine->stop();
    EXPECT_TRUE(driver.buffers.empty());
}

TEST_F(AudioEngineTest, RoutingBeyondTheDriverPlaysNowhereAndReturnsToItsDefault)
{
    open(2);
    OutputRouting far = client->getRouting();
    // The driver has only channels 0 and 1. Output 1 must fall silent on channel 5 and not be
    // folded onto channel 1, and the start must still succeed.
    far.setChannel(1, 5);
    client->setRouting(far);
    ASSERT_TRUE(engine->start());
    AsioEngine::bufferSwitch(0, ASIOTrue);
    EXPECT_EQ(driver.floats(0, 0)[0], 0.125f);
    EXPECT_EQ(driver.floats(1, 0)[0], 0.0f);
    // The channel that does not exist is replaced by the output's default, which for output 1 is
    // channel 1.
    client->outputsChanged(false);
    EXPECT_EQ(client->getRouting().getChannel(1), 1);
}

TEST_F(AudioEngineTest, EachDriverKeepsItsOwnRouting)
{
    open();
    OutputRouting routing = client->getRouting();
    routing.setChannel(0, 3);
    // The routing is stored under the driver's name. A name with nothing stored gives the default
    // channels, and loading the first name again brings channel 3 back for output 0 alone.
    ASSERT_TRUE(routing.save("Fake"));
    OutputRouting other = client->getRouting();
    other.load("Other Driver");
    EXPECT_EQ(other.getChannel(0), 0);
    other.load("Fake");
    EXPECT_EQ(other.getChannel(0), 3);
    EXPECT_EQ(other.getChannel(1), 1);
}

TEST_F(AudioEngineTest, SetOutputActiveWorksOnPairs)
{
    open();
    // Channel 3 belongs to the pair 2 and 3, so switching it on brings channel 2 along; in the
    // same way switching off 0 takes 1 with it.
    engine->setOutputActive(3, true);
    EXPECT_TRUE(engine->isOutputActive(2));
    EXPECT_TRUE(engine->isOutputActive(3));
    engine->setOutputActive(0, false);
    EXPECT_FALSE(engine->isOutputActive(1));
}

TEST_F(AudioEngineTest, DriverRates)
{
    struct Case
    {
        double reported;
        bool accepts;
        double expected;
        int sets;
    };
    // A rate the driver reports is kept without setting one. A report of 0 makes the engine ask
    // for 44100 exactly once, and it goes on with 44100 even when the driver refuses.
    for (const Case& c : {Case{48000.0, true, 48000.0, 0}, Case{0.0, true, 44100.0, 1}, Case{0.0, false, 44100.0, 1}}) {
        TearDown();
        driver.rate = c.reported;
        driver.acceptRate = c.accepts;
        driver.rateSets = 0;
        open();
        EXPECT_EQ(engine->getSampleRate(), c.expected);
        EXPECT_EQ(driver.rateSets, c.sets);
        EXPECT_EQ(client->getSampleRate(), c.expected);
    }
}

TEST_F(AudioEngineTest, MessagesAndResetRequest)
{
    open();
    // The selector query must agree with what the engine handles: a resync request is denied, a
    // reset request is affirmed and then accepted below.
    EXPECT_EQ(AsioEngine::asioMessage(kAsioSelectorSupported, kAsioResyncRequest, nullptr, nullptr), 0);
    EXPECT_EQ(AsioEngine::asioMessage(kAsioSelectorSupported, kAsioResetRequest, nullptr, nullptr), 1);
    EXPECT_EQ(AsioEngine::asioMessage(kAsioEngineVersion, 0, nullptr, nullptr), 2);
    EXPECT_EQ(AsioEngine::asioMessage(kAsioSupportsTimeCode, 0, nullptr, nullptr), 0);
    EXPECT_EQ(AsioEngine::asioMessage(kAsioResetRequest, 0, nullptr, nullptr), 1);
}

TEST(AsioCallLayer, WithoutADriver)
{
    asioCurrentDriver() = nullptr;
    // Starting from 5 shows that the zeros are written by the failing call.
    int32_t in = 5, out = 5;
    EXPECT_EQ(ASIOGetChannels(&in, &out), ASE_NotPresent);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 0);
    ASIOChannelInfo info{};
    EXPECT_EQ(ASIOGetChannelInfo(&info), ASE_NotPresent);
    EXPECT_STREQ(info.name, "None");
    EXPECT_EQ(info.channelGroup, -1);
}

// The driver's system handle: the host record when the info names none (no
// window set: the desktop), whatever the info names otherwise.
TEST(AsioCallLayer, InitHandsTheDriverTheHostRecord)
{
    FakeDriver driver;
    // The window is global state, so it is cleared here to make the record's xWindow 0 whatever
    // ran before.
    asioSetHostWindow(nullptr);
    asioCurrentDriver() = &driver;
    ASIODriverInfo info{};
    ASSERT_EQ(ASIOInit(&info), ASE_OK);
    const auto* record = static_cast<const AsioHostWindow*>(driver.sysHandle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, kAsioHostWindowMagic);
    EXPECT_EQ(record->size, sizeof(AsioHostWindow));
    EXPECT_EQ(record->xWindow, 0u);
    ASSERT_NE(record->pump, nullptr);
    record->pump(record->context); // nothing queued: returns at once

    int own = 0;
    info = {};
    // A handle named by the caller must arrive as that very pointer, not wrapped in the host
    // record.
    info.sysRef = &own;
    ASSERT_EQ(ASIOInit(&info), ASE_OK);
    EXPECT_EQ(driver.sysHandle, &own);
    // The driver is local to this test, so the global pointer to it must not outlive it.
    asioCurrentDriver() = nullptr;
}
