// The DirectMusic driver: absent on this platform (no alert, no ports), and
// its message parsing and packing behind a fake port and buffer.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "host/framework/PDirectMusicDevice.h"
#include "host/framework/PMidiEvent.h"

namespace dm = platform::dmusic;

namespace {

using DmBytes = std::vector<uint8_t>;

struct DmEvent
{
    dm::ReferenceTime time;
    DmBytes bytes;
};

class FakeBuffer : public dm::IDirectMusicBuffer
{
public:
    platform::HResult queryInterface(const platform::Guid&, void**) override { return platform::kENoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    platform::HResult flush() override
    {
        events.clear();
        used = 0;
        return platform::kSOk;
    }
    platform::HResult getUsedBytes(uint32_t* value) override
    {
        *value = used;
        return platform::kSOk;
    }
    platform::HResult getNextEvent(dm::ReferenceTime* time, uint32_t* group, uint32_t* length, uint8_t** data) override
    {
        if (readAt >= events.size())
            return platform::kSFalse;
        DmEvent& e = events[readAt++];
        *time = e.time;
        *group = 1;
        *length = uint32_t(e.bytes.size());
        *data = e.bytes.data();
        return platform::kSOk;
    }
    platform::HResult resetReadPtr() override
    {
        readAt = 0;
        return platform::kSOk;
    }
    platform::HResult packStructured(dm::ReferenceTime time, uint32_t, uint32_t message) override
    {
        packed.push_back({time, {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)}});
        used += 16;
        return platform::kSOk;
    }
    platform::HResult packUnstructured(dm::ReferenceTime time, uint32_t, uint32_t length, const uint8_t* data) override
    {
        packed.push_back({time, DmBytes(data, data + length)});
        used += length;
        return platform::kSOk;
    }
    std::vector<DmEvent> events;
    size_t readAt = 0;
    uint32_t used = 0;
    std::vector<DmEvent> packed;
};

class FakePort : public dm::IDirectMusicPort
{
public:
    platform::HResult queryInterface(const platform::Guid&, void**) override { return platform::kENoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    platform::HResult read(dm::IDirectMusicBuffer* target) override
    {
        if (reads.empty())
            return platform::kSFalse;
        auto* buffer = static_cast<FakeBuffer*>(target);
        buffer->events = reads.front();
        buffer->readAt = 0;
        reads.pop_front();
        return platform::kSOk;
    }
    platform::HResult playBuffer(dm::IDirectMusicBuffer*) override
    {
        ++plays;
        return platform::kSOk;
    }
    platform::HResult activate(bool) override { return platform::kSOk; }
    std::deque<std::vector<DmEvent>> reads;
    int plays = 0;
};

class DmRecorder : public IEventReceiver
{
public:
    void receive(int32_t, PEvent* event, PPort*) override
    {
        auto* midi = cmCast<PMidiEvent>(event);
        DmBytes bytes{midi->getStatus(), midi->getData1(), midi->getData2()};
        if (auto* sysex = cmCast<PSysexEvent>(event))
            bytes.assign(sysex->getData(), sysex->getData() + sysex->getSize());
        seen.push_back(bytes);
        times.push_back(midi->getTime());
    }
    std::vector<DmBytes> seen;
    std::vector<double> times;
};

int dmAlerts = 0;
int32_t countDmAlert(const char*, const char*, const char*, const char*, bool*)
{
    ++dmAlerts;
    return 1;
}

} // namespace

TEST(PDirectMusicDevice, IsAbsentWithoutAnAlert)
{
    dmAlerts = 0;
    setQuestionAlertFunction(&countDmAlert);
    auto* device = new PDirectMusicDevice();
    setQuestionAlertFunction(nullptr);
    EXPECT_FALSE(device->hasDirectMusic());
    EXPECT_EQ(device->getCreateResult(), platform::kRegDbEClassNotReg);
    EXPECT_EQ(dmAlerts, 0);
    EXPECT_EQ(device->countInputs() + device->countOutputs(), 0);
    EXPECT_FALSE(device->start());
    EXPECT_FALSE(device->stop());
    EXPECT_EQ(PDirectMusicDevice::getTimeOffset(), 0.0);
    device->removeReference();
}

TEST(PDirectMusicDevice, InputParsingBehindAFakePort)
{
    PDirectMusicInSocket socket(nullptr, "DM In", platform::Guid{});
    DmRecorder recorder;
    PMidiInput consumer(nullptr, "Consumer", "midi", &recorder, 0);
    ASSERT_TRUE(socket.connect(&consumer));
    FakePort port;
    FakeBuffer buffer;
    socket.attach(&port, &buffer);
    ASSERT_TRUE(socket.isOpen());
    port.reads.push_back({
        {10000000, {0x90, 60, 100}},
        {15000000, {0xC3, 5}},
        {15000000, {0xF2, 1, 2}}, // song position: never reaches the host
        {15000000, {0xF6}},
        {15000000, {0xFE}},
        {15000000, {0xFF}},
        {16000000, {0xF8}},
        {17000000, {0x01, 0x02}}, // data without a message: dropped
        {18000000, {0xF0, 0x43, 0x10}},
    });
    port.reads.push_back({
        {19000000, {0x20, 0x30}},
        {19000000, {0xF7}},
        {20000000, {0xF0, 0x01}},
        {21000000, {0xF0, 0x02, 0xF7}}, // a new start drops the unfinished one
    });
    socket.readPortEvents();
    const std::vector<DmBytes> expected = {
        {0x90, 60, 100}, {0xC3, 5, 0}, {0xF8, 0, 0}, {0xF0, 0x43, 0x10, 0x20, 0x30, 0xF7}, {0xF0, 0x02, 0xF7}};
    EXPECT_EQ(recorder.seen, expected);
    ASSERT_EQ(recorder.times.size(), 5u);
    // Two events half a second apart on the DirectMusic clock stay so.
    EXPECT_DOUBLE_EQ(recorder.times[1] - recorder.times[0], 0.5);
    EXPECT_DOUBLE_EQ(recorder.times[3], 1.8); // the time of the part with F0
    socket.detach();
    socket.disconnectAll();
}

TEST(PDirectMusicDevice, OutputStampsAndSystemExclusiveChunks)
{
    PDirectMusicOutSocket socket(nullptr, "DM Out", platform::Guid{});
    FakePort port;
    FakeBuffer buffer;
    socket.attach(&port, &buffer);
    ASSERT_TRUE(socket.isOpen());

    auto send = [&](PEvent* event) {
        socket.receiveEvent(event);
        event->removeReference();
    };
    auto* early = new PMidiEvent(0x90, 60, 1);
    early->setTime(-1.0);
    send(early);
    auto* sysex = new PSysexEvent();
    DmBytes body(600, 0x11);
    sysex->append(body.data(), uint32_t(body.size())); // without its F0
    sysex->setTime(-1.0);
    send(sysex);
    EXPECT_FALSE(socket.isIdle());
    auto* behind = new PMidiEvent(0x80, 60, 0);
    behind->setTime(-1.0);
    send(behind);
    socket.dispatch(0.0);
    socket.dispatch(0.0);
    EXPECT_TRUE(socket.dispatch(0.0) >= 0.0);
    EXPECT_TRUE(socket.isIdle());

    std::vector<size_t> sizes;
    std::vector<dm::ReferenceTime> stamps;
    for (const DmEvent& e : buffer.packed)
    {
        sizes.push_back(e.bytes.size());
        stamps.push_back(e.time);
    }
    // (Played buffers are flushed, so the packed list is what the fake kept.)
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 1, 256, 256, 88, 3}));
    EXPECT_EQ(buffer.packed[1].bytes[0], 0xF0);
    EXPECT_EQ(buffer.packed[5].bytes[0], 0x80);
    for (size_t i = 1; i < stamps.size(); ++i)
        EXPECT_GE(stamps[i], stamps[i - 1]) << i;
    socket.detach();
}

TEST(PDirectMusicDevice, TimedStampsNeverGoBack)
{
    PDirectMusicOutSocket socket(nullptr, "DM Out", platform::Guid{});
    FakePort port;
    FakeBuffer buffer;
    socket.attach(&port, &buffer);
    for (double t : {5.0, 3.0, 7.0})
    {
        auto* event = new PMidiEvent(0xB0, 7, 1);
        event->setTime(t);
        event->addFlags(PEvent::kNoAutoNoteOff);
        socket.packEvent(event);
        event->removeReference();
    }
    ASSERT_EQ(buffer.packed.size(), 3u);
    EXPECT_EQ(buffer.packed[0].time, 50000000);
    EXPECT_EQ(buffer.packed[1].time, 50000100); // earlier than the last: the last + 100
    EXPECT_EQ(buffer.packed[2].time, 70000000);
    socket.detach();
}
