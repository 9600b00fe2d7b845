// The "Windows MIDI" driver over the virtual MIDI provider: ports listed,
// input events stamped and delivered in order, system-exclusive input whole,
// timed output sent by the timing thread, long output in chunks, and the
// Reset MIDI burst.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "host/framework/PDirectMusicDevice.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PMmeMidiDevice.h"
#include "host/framework/PStudio.h"
#include "platform/midi/VirtualMidi.h"

namespace vm = platform::midi::virtualmidi;

namespace {

using MmeBytes = std::vector<uint8_t>;

// Runs the driver device over a virtual provider, so that bytes injected into a named input come
// out as events at a recorder, and events sent to an output can be read back as captured bytes.
// The device lists its ports when it is constructed, so the ports must exist before it. Sockets
// open on the first connection after start, and events with a later time are sent by the device's
// timing thread, which runs between start and stop. The provider and the stored settings are
// shared by the tests, so the fixture clears them around each one. A test disconnects its consumer
// before that goes out of scope.
struct MmeSeen
{
    uint8_t status, data1, data2;
    double time;
    MmeBytes sysex;
};

// A consumer of the driver's input, on the driver's thread.
class MmeRecorder : public IEventReceiver
{
public:
    // Runs on the driver's thread while the test reads from its own, so the list is touched under
    // the lock. The event is copied before the lock is taken, which keeps the time it is held
    // short.
    void receive(int32_t, PEvent* event, PPort*) override
    {
        auto* midi = cmCast<PMidiEvent>(event);
        MmeSeen seen{midi->getStatus(), midi->getData1(), midi->getData2(), midi->getTime(), {}};
        if (auto* sysex = cmCast<PSysexEvent>(event))
            seen.sysex.assign(sysex->getData(), sysex->getData() + sysex->getSize());
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(seen);
    }
    // Returns a copy and does not empty the list, so later calls count from the first event of the
    // test.
    std::vector<MmeSeen> take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    std::mutex lock;
    std::vector<MmeSeen> events;
};

// Writes down the long messages as the port gets them.
class ChunkRecordingSocket : public PMmeMidiOutSocket
{
public:
    // Made without an owner, so no device and no timing thread drive it; the test calls dispatch
    // itself.
    explicit ChunkRecordingSocket(const platform::midi::PortInfo& info) : PMmeMidiOutSocket(nullptr, info, 0) {}
    // Keeps a copy and passes the data on to the real method, so the socket's own state moves on
    // as usual. The letters in order show how long and short messages were mixed, which the two
    // separate lists cannot.
    bool sendLongMessage(const uint8_t* data, uint32_t size) override
    {
        chunks.emplace_back(data, data + size);
        order.push_back('L');
        return PMmeMidiOutSocket::sendLongMessage(data, size);
    }
    bool sendShortMessage(uint32_t message) override
    {
        shorts.push_back(message);
        order.push_back('S');
        return PMmeMidiOutSocket::sendShortMessage(message);
    }
    std::vector<MmeBytes> chunks;
    std::vector<uint32_t> shorts;
    std::string order;
};

class MmeMidiTest : public ::testing::Test
{
protected:
    // Starts from an empty provider, so ports left by another test cannot be listed. It must run
    // before a test creates its device.
    void SetUp() override
    {
        vm::reset();
        vm::addInput("Keys");
        vm::addOutput("Synth Out");
        vm::addOutput("Time Base");
    }
    void TearDown() override
    {
        vm::reset();
        // Port ids and the timestamp setting are stored under the device name and would otherwise
        // carry over into the next test.
        getDefaultPool()->removeDefaults(PMmeMidiDevice::kDeviceName);
    }

    // Looks the port up in the provider's current list and returns a copy. An unknown name gives
    // an empty PortInfo.
    static platform::midi::PortInfo virtualOutput(const char* name)
    {
        for (const auto& info : vm::outputs())
            if (info.name == name)
                return info;
        return {};
    }

    // Asks first and sleeps after, so a condition that already holds returns without delay. The
    // steady clock is not moved by changes to the system time, and the long limit costs time just
    // when the condition stays false.
    template <class Predicate>
    static bool waitFor(Predicate done, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

} // namespace

TEST_F(MmeMidiTest, ListsThePortsAndKeepsTheirIds)
{
    auto* device = new PMmeMidiDevice();
    EXPECT_STREQ(device->getName().text(), "Windows MIDI");
    // The directions cross here too: a hardware input is an output of the device, and a hardware
    // output is one of its inputs.
    PPort* keys = device->findOutput("Keys");
    PPort* synth = device->findInput("Synth Out");
    PPort* timeBase = device->findInput("Time Base");
    ASSERT_TRUE(keys && synth && timeBase);
    EXPECT_TRUE(cmCast<PMmeMidiInSocket>(keys));
    EXPECT_TRUE(cmCast<PMmeMidiOutSocket>(synth));
    EXPECT_STREQ(keys->getSubtype(), "system");
    EXPECT_TRUE(keys->getFlags() & PPort::kRegistered);
    // The port is listed like the others but not registered, so a test for its presence alone
    // would miss the difference.
    EXPECT_FALSE(timeBase->getFlags() & PPort::kRegistered);
    ASSERT_NE(device->findMidiNode(keys, 0), nullptr);

    uint8_t first[16];
    ASSERT_TRUE(keys->getSystemID(first));
    EXPECT_NE(getDefaults("Windows MIDI")->getObject("PortUID Input Keys", "CmUID"), nullptr);
    // The first device is gone before the second is made, so the equal id can only come from the
    // stored settings, which remain.
    device->removeReference();

    // The next run reads the stored id instead of making a new one.
    auto* again = new PMmeMidiDevice();
    uint8_t second[16];
    ASSERT_TRUE(again->findOutput("Keys")->getSystemID(second));
    EXPECT_EQ(std::memcmp(first, second, 16), 0);
    uint8_t other[16];
    again->findInput("Synth Out")->getSystemID(other);
    EXPECT_NE(std::memcmp(first, other, 16), 0);
    again->removeReference();
}

TEST_F(MmeMidiTest, InputEventsArriveInOrderWithTheirTimes)
{
    auto* device = new PMmeMidiDevice();
    device->start();
    auto* keys = cmCast<PMmeMidiInSocket>(device->findOutput("Keys"));
    MmeRecorder recorder;
    PMidiInput consumer(nullptr, "Consumer", "midi", &recorder, 0);
    // The device is started already, so this connection opens the port, and the injected times
    // count from that moment.
    ASSERT_TRUE(keys->connect(&consumer));
    ASSERT_TRUE(keys->isOpen());

    const uint32_t start = platform::midi::nowMs();
    const uint8_t on[] = {0x90, 60, 100};
    // Running status: two data bytes without a status byte take over the 0x90 of the message
    // before, which the check of events[1].status confirms.
    const uint8_t running[] = {62, 90};
    const uint8_t sensing[] = {0xFE};
    const uint8_t off[] = {0x80, 60, 0};
    // The last argument is in milliseconds since the port was started: 250 must come out as 0.25
    // seconds behind the start.
    ASSERT_TRUE(vm::injectAt("Keys", on, 3, 100));
    ASSERT_TRUE(vm::injectAt("Keys", running, 2, 250));
    ASSERT_TRUE(vm::injectAt("Keys", sensing, 1, 300));
    ASSERT_TRUE(vm::injectAt("Keys", off, 3, 400));
    // Read without waiting, which relies on injectAt having delivered the events before it
    // returns.
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), 3u); // active sensing is dropped
    const double times[] = {0.1, 0.25, 0.4};
    const uint8_t keysSeen[] = {60, 62, 60};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(events[i].data1, keysSeen[i]);
        // The port's start lies within a few milliseconds of ours.
        EXPECT_NEAR(events[i].time - start / 1000.0, times[i], 0.005) << i;
        if (i)
            EXPECT_GT(events[i].time, events[i - 1].time);
    }
    EXPECT_EQ(events[1].status, 0x90);

    keys->disconnect(&consumer);
    EXPECT_FALSE(keys->isOpen());
    EXPECT_FALSE(vm::inject("Keys", on, 3)); // closed: the port was stopped
    device->stop();
    device->removeReference();
}

TEST_F(MmeMidiTest, SystemTimestampStampsWithTheClock)
{
    auto* device = new PMmeMidiDevice();
    // Set before the device starts and the port is opened, so the first event is already stamped
    // in the new way.
    device->getUseSystemTimestamp().setValue(1);
    device->start();
    MmeRecorder recorder;
    PMidiInput consumer(nullptr, "Consumer", "midi", &recorder, 0);
    PPort* keys = device->findOutput("Keys");
    keys->connect(&consumer);
    const uint8_t on[] = {0x90, 60, 100};
    const double before = PMmeMidiDevice::clockNow();
    // A stamp of 100000 ms would put the event 100 seconds away, far outside the tolerance of 0.01
    // below.
    vm::injectAt("Keys", on, 3, 100000); // the port's stamp is ignored
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].time, before, 0.01);
    device->storeSettings();
    int32_t stored = 0;
    EXPECT_TRUE(getDefaults("Windows MIDI")->findInt("Use System Timestamp", stored));
    EXPECT_EQ(stored, 1);
    keys->disconnect(&consumer);
    device->stop();
    device->removeReference();
}

TEST_F(MmeMidiTest, LongSystemExclusiveInputArrivesWhole)
{
    auto* device = new PMmeMidiDevice();
    device->start();
    auto* keys = cmCast<PMmeMidiInSocket>(device->findOutput("Keys"));
    MmeRecorder recorder;
    PMidiInput consumer(nullptr, "Consumer", "midi", &recorder, 0);
    keys->connect(&consumer);

    MmeBytes message(65536);
    message.front() = 0xF0;
    for (size_t i = 1; i + 1 < message.size(); ++i)
        message[i] = uint8_t(i % 127);
    message.back() = 0xF7;
    // Handed over in a single call, yet it must arrive as one event with all 65536 bytes, however
    // the driver splits it on the way.
    ASSERT_TRUE(vm::injectAt("Keys", message.data(), message.size(), 50));
    auto events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sysex, message);

    // A message without its end: dropped once too long, and counted.
    MmeBytes endless(PMidiInSocket::kMaxSysexSize + 1000, 0x12);
    endless.front() = 0xF0;
    vm::injectAt("Keys", endless.data(), endless.size(), 60);
    const uint8_t note[] = {0x90, 61, 1};
    vm::injectAt("Keys", note, 3, 70);
    events = recorder.take();
    // The recorder still holds the long message from before; the note is the second event and the
    // endless message left none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].status, 0x90);
    EXPECT_EQ(keys->countDroppedSysex(), 1u);
    keys->disconnect(&consumer);
    device->stop();
    device->removeReference();
}

TEST_F(MmeMidiTest, ResetMidiSendsItsBurstOnce)
{
    auto* device = new PMmeMidiDevice();
    device->start();
    auto* synth = cmCast<PMmeMidiOutSocket>(device->findInput("Synth Out"));
    PMidiOutput source(nullptr, "Source", nullptr);
    ASSERT_TRUE(source.connect(synth));
    ASSERT_TRUE(synth->isOpen());
    // Neither a channel nor the reduced form is set, so the full burst for 16 channels is due.
    FMessage reset(PMidiInput::kResetMidi);
    EXPECT_EQ(source.sendMessage(reset), 1);

    MmeBytes expected;
    // A channel takes 5 * 3 bytes for the controllers, 2 for channel pressure and 3 for pitch
    // bend, so 20 bytes, and 16 * 20 = 320. Channel pressure is two bytes on the wire.
    for (uint8_t c = 0; c < 16; ++c)
    {
        for (uint8_t controller : {1, 2, 64, 121, 123})
            expected.insert(expected.end(), {uint8_t(0xB0 | c), controller, 0});
        expected.insert(expected.end(), {uint8_t(0xD0 | c), 0});
        expected.insert(expected.end(), {uint8_t(0xE0 | c), 0, 64});
    }
    ASSERT_EQ(expected.size(), 320u); // 112 messages
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing more comes
    EXPECT_EQ(vm::captured("Synth Out"), expected);
    source.disconnect(synth);
    device->stop();
    device->removeReference();
}

TEST_F(MmeMidiTest, TimedOutputGoesOutWhenDue)
{
    auto* device = new PMmeMidiDevice();
    device->start();
    ASSERT_TRUE(device->isTimingThreadRunning());
    PPort* synth = device->findInput("Synth Out");
    PMidiOutput source(nullptr, "Source", nullptr);
    ASSERT_TRUE(source.connect(synth));

    // Event times are on the scale of clockNow, so the due time is built from it. The note-on is
    // due at now + 0.03 and its note-off another 0.03 later.
    const double now = PMmeMidiDevice::clockNow();
    auto* on = new PMidiEvent(0x90, 64, 80);
    on->setTime(now + 0.03);
    on->setLength(0.03);
    source.sendEvent(on);
    on->removeReference();
    EXPECT_TRUE(vm::captured("Synth Out").empty());
    // Six bytes are both messages, three each; waiting for fewer could stop between the note-on
    // and the note-off.
    ASSERT_TRUE(waitFor([] { return vm::captured("Synth Out").size() == 6; }));
    EXPECT_EQ(vm::captured("Synth Out"), (MmeBytes{0x90, 64, 80, 0x80, 64, 0}));
    const double late = PMmeMidiDevice::clockNow();
    // Just the lower bound is checked: the messages must not be early, while how late they are
    // depends on the load of the machine.
    EXPECT_GE(late - now, 0.06);

    source.disconnect(synth);
    device->stop();
    EXPECT_FALSE(device->isTimingThreadRunning());
    device->removeReference();
}

TEST_F(MmeMidiTest, LongOutputGoesInChunksAndRealTimePassesIt)
{
    ChunkRecordingSocket socket(virtualOutput("Synth Out"));
    ASSERT_TRUE(socket.open());
    auto* sysex = new PSysexEvent();
    // 300 bytes, all below 128. The event puts its own F0 in front, which makes the 301 bytes
    // counted at the end.
    MmeBytes body(300);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = uint8_t(i % 128);
    sysex->append(body.data(), uint32_t(body.size()));
    sysex->setTime(-1.0);
    EXPECT_TRUE(socket.receiveEvent(sysex));
    sysex->removeReference();
    // The first chunk goes out within receiveEvent; the others wait for dispatch.
    ASSERT_EQ(socket.chunks.size(), 1u);
    EXPECT_TRUE(socket.hasPendingSysex());

    // An ordinary message must not split a system-exclusive one, so the note waits until the last
    // chunk is out. The real-time byte F8 may appear in the middle of one under the MIDI standard
    // and goes out at once.
    auto* note = new PMidiEvent(0x90, 1, 2);
    note->setTime(-1.0);
    socket.receiveEvent(note);
    note->removeReference();
    auto* clock = new PMidiEvent(0xF8, 0, 0);
    clock->setTime(-1.0);
    socket.receiveEvent(clock);
    clock->removeReference();
    EXPECT_EQ(socket.countWaiting(), 1);
    ASSERT_EQ(socket.shorts.size(), 1u);
    EXPECT_EQ(socket.shorts[0], 0xF8u);

    // Three calls are enough for the two chunks left and the waiting note: 301 = 128 + 128 + 45.
    socket.dispatch(0.0);
    socket.dispatch(0.0);
    socket.dispatch(0.0);
    ASSERT_EQ(socket.chunks.size(), 3u);
    EXPECT_EQ(socket.chunks[0].size(), 128u);
    EXPECT_EQ(socket.chunks[0][0], 0xF0);
    EXPECT_EQ(socket.chunks[0][1], 0x00);
    EXPECT_EQ(socket.chunks[1].size(), 128u);
    EXPECT_EQ(socket.chunks[2].size(), 45u);
    EXPECT_EQ(socket.order, "LSLLS"); // the clock, then the note behind the message
    EXPECT_FALSE(socket.hasPendingSysex());
    EXPECT_EQ(socket.countWaiting(), 0);
    MmeBytes all;
    for (const auto& chunk : socket.chunks)
        all.insert(all.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(all.size(), 301u);
    // Skips the F0 at the front, so that the chunks joined together are compared with the body as
    // it was handed in.
    EXPECT_TRUE(std::equal(body.begin(), body.end(), all.begin() + 1));
    socket.close();
}

TEST_F(MmeMidiTest, FifoInputArrivesOnItsThreadStampedOnArrival)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder[] = "/tmp/mme-fifo-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/in";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    vm::addInput("Fifo In", path);
    auto* device = new PMmeMidiDevice();
    device->start();
    MmeRecorder recorder;
    PMidiInput consumer(nullptr, "Consumer", "midi", &recorder, 0);
    PPort* fifo = device->findOutput("Fifo In");
    ASSERT_NE(fifo, nullptr);
    ASSERT_TRUE(fifo->connect(&consumer));

    // Opening a FIFO for writing blocks until a reader has it open. The connection above opened
    // the port, so it must come first.
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::vector<double> sentAt;
    for (uint8_t key : {60, 64, 67})
    {
        const uint8_t on[] = {0x90, key, 100};
        // Taken just before the write, so the difference to the event's time is the delay of the
        // way through the FIFO and its thread.
        sentAt.push_back(PMmeMidiDevice::clockNow());
        ASSERT_EQ(::write(writer, on, 3), 3);
        ASSERT_TRUE(waitFor([&] { return recorder.take().size() == sentAt.size(); }));
        // The gap of 30 ms is wider than the tolerance of 20 ms below, so a stamp cannot match the
        // note next to it. Waiting for the arrival first keeps the notes in separate reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ::close(writer);
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), 3u);
    const uint8_t keysSent[] = {60, 64, 67};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(events[i].data1, keysSent[i]);
        EXPECT_NEAR(events[i].time, sentAt[i], 0.02) << i;
    }
    fifo->disconnect(&consumer);
    device->stop();
    device->removeReference();
    ::unlink(path.c_str());
    ::rmdir(folder);
}

TEST_F(MmeMidiTest, PortsDirectMusicOffersAreLeftOut)
{
    auto* studio = new PStudio();
    auto* directMusic = new PDirectMusicDevice();
    // The name is longer than that of the virtual port, and "Synth Out" is left out all the same,
    // so the names need not be equal.
    directMusic->addInput(new PDirectMusicOutSocket(directMusic, "Synth Out Port", platform::Guid{}), false);
    directMusic->addInput(new PDirectMusicOutSocket(directMusic, "Time Base", platform::Guid{}), false);
    // The DirectMusic device must be in the studio before the other one is constructed, as that is
    // when the ports are listed and filtered.
    ASSERT_TRUE(studio->addDevice(directMusic, PStudio::kDriverDevice));
    ASSERT_FALSE(directMusic->ignoresPortFilter());

    auto* device = new PMmeMidiDevice();
    EXPECT_EQ(device->findInput("Synth Out"), nullptr);
    // DirectMusic offers a port of this very name, and still it is kept. The default output, which
    // SetUp does not add, stays as well.
    EXPECT_NE(device->findInput("Time Base"), nullptr);
    EXPECT_NE(device->findInput(vm::kDefaultOutput), nullptr);
    device->removeReference();
    // Takes the DirectMusic device out of the studio, so the device made next finds none to
    // compare its ports with.
    studio->removeAllDevices();
    studio->removeReference();

    // Without a DirectMusic device nothing is filtered.
    auto* alone = new PMmeMidiDevice();
    EXPECT_NE(alone->findInput("Synth Out"), nullptr);
    alone->removeReference();
}
