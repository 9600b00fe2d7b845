// The host MIDI input: events in time order at the frame their time falls
// on, the note off before a repeated note on, the ring's limits, and the way
// through the audio client into the plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "host/app/AudioClient.h"
#include "host/app/HostMidiInput.h"
#include "host/app/HostSettings.h"
#include "host/framework/FNode.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PPortRegistry.h"
#include "host/framework/PStudio.h"
#include "platform/midi/VirtualMidi.h"
#include "tests/host/app/FakeAsio.h"
#include "tests/support/TempHome.h"

namespace {

// Checks the host MIDI input from bare calls up to the whole path into a plug-in. The first tests
// push raw events with times from a made-up clock, call fillVstEvents() with a block's time,
// length and rate, and compare the list with Sent values. Later tests start a FakeRig, play blocks
// with bufferSwitch() and look at what the fake plug-in recorded; the real clock runs there, so
// frames are checked against a range. Sounding notes carry over from one fill to the next, so the
// order of pushes and fills within a test matters. The port tests pass a port name through
// HostSettings, openFromSettings() and close().
struct Sent
{
    int32_t frame;
    std::array<uint8_t, 3> bytes;
    bool operator==(const Sent&) const = default;
};

// Lets gtest print a failed comparison readably: {13, {0x80, 60, 0}} comes out as "@13 80 3c 0",
// the frame in decimal and the bytes in hex. std::hex sticks to a stream, hence the std::dec at
// the end.
std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "@" << s.frame << " " << std::hex << int(s.bytes[0]) << " " << int(s.bytes[1]) << " "
               << int(s.bytes[2]) << std::dec;
}

// The audio client's event list: records made once, pointed at once.
struct EventList
{
    // The full-ring test pushes kRingSize events and expects this many back, so it must not exceed
    // the ring's size. No fill in these tests is given a larger maximum, which could run past the
    // pointers set up here.
    static constexpr int32_t kSize = 4096;
    EventList()
    {
        // Room for the header and for one pointer per record behind it; what sizeof(VstEvents)
        // already counts of the pointer table is spare.
        storage.resize(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * kSize);
        // The records get their final size before their addresses are taken. Growing them later
        // would leave the list pointing at freed memory, and a copied EventList would point at the
        // records of the one it came from.
        records.resize(kSize);
        for (int32_t i = 0; i < kSize; ++i)
            list()->at(i) = reinterpret_cast<vst::VstEvent*>(&records[size_t(i)]);
    }
    vst::VstEvents* list() { return reinterpret_cast<vst::VstEvents*>(storage.data()); }
    // Reads back what the last fill wrote, from index `first` up to numEvents. It can go to the
    // records directly because list entry i points at record i. The casts matter where char is
    // signed: 0x90 would otherwise read as -112.
    std::vector<Sent> sent(int32_t first = 0)
    {
        std::vector<Sent> out;
        for (int32_t i = first; i < list()->numEvents; ++i) {
            const vst::VstMidiEvent& e = records[size_t(i)];
            out.push_back({e.deltaFrames, {uint8_t(e.midiData[0]), uint8_t(e.midiData[1]), uint8_t(e.midiData[2])}});
        }
        return out;
    }
    std::vector<uint8_t> storage;
    std::vector<vst::VstMidiEvent> records;
};

// Blocks of 64 frames at 1024 Hz: the lead is 1/16 s and every time below
// is exact in binary, so frames come out exact.
constexpr int32_t kFrames = 64;
constexpr double kRate = 1024.0;
constexpr double kNow = 100.0;
// 100 - 64/1024 = 99.9375. A block rendered at kNow takes the times from here up to, but not
// including, kNow, so atFrame(63) is its last frame and atFrame(64) already belongs to the next
// block.
constexpr double kWindow = kNow - kFrames / kRate; // the first frame's time
double atFrame(double frame) { return kWindow + frame / kRate; }

// The arguments of one push(). A time of -1.0 marks an event without a time, which goes to frame 0
// ahead of the timed ones.
struct Pushed
{
    double time;
    uint8_t status, data1, data2;
};

// One row of the table: what is pushed, in arrival order, and what a single fill must write. The
// size of `expected` is also the count the fill must return, inserted note offs included.
struct FillCase
{
    const char* name;
    std::vector<Pushed> pushed;
    int32_t maximum;
    std::vector<Sent> expected;
};

// The fake plug-in played through the audio client by the engine on the
// fake driver, which start() makes the current one.
struct FakeRig
{
    // The members are declared in the order they depend on each other: the client is built on the
    // plug-in and the engine on the client, so each pointer handed on belongs to an object that
    // already exists.
    hosttest::FakeDriver driver;
    hosttest::FakeEffect fake{2, true};
    std::unique_ptr<PluginInstance> plugin{hosttest::makeInstance(fake)};
    std::unique_ptr<AudioClient> client = std::make_unique<AudioClient>(plugin.get());
    std::unique_ptr<AsioEngine> engine = std::make_unique<AsioEngine>(client.get(), false);

    ~FakeRig() { stop(); }
    bool start()
    {
        asioCurrentDriver() = &driver;
        return engine->openDriver() && engine->start();
    }
    // Runs from the destructor too, so a second call finds no engine and returns. The engine is
    // stopped and loses its pointer to the client before the client is deleted; the other way
    // round it could call into a deleted object.
    void stop()
    {
        if (!engine)
            return;
        engine->stop();
        engine->setClient(nullptr);
        client.reset();
        engine.reset();
    }
    // One block's length in seconds, the delay between an event's time and its sound: 2048 frames
    // at 44100 Hz are about 0.046 s.
    double lead() const { return driver.frames / driver.rate; }
    // The frame an event time falls on in a block rendered at `now`; late ones at 0.
    int32_t frameAt(double time, double now) const
    {
        // The block covers the `lead()` seconds before `now`. With 2048 frames at 44100 Hz an
        // event 10 ms old falls 441 frames before the end, at about 1607. Rounding may shift this
        // by one, so the callers allow a frame either way.
        return std::clamp(int32_t((time - (now - lead())) * driver.rate), 0, driver.frames - 1);
    }
};

} // namespace

TEST(HostMidiInputTest, FillsEventsInTimeOrderAtTheirFrames)
{
    // An inserted note off takes the channel and key of the note on, velocity 0 and the same
    // frame: the second 0x92 60 at frame 2 is preceded by 0x82 60 0. Refused events show by their
    // absence from the expected list.
    const FillCase cases[] = {
        {"frames from times", {{atFrame(0), 0x90, 60, 100}, {atFrame(13), 0x80, 60, 0}, {atFrame(63), 0xB0, 7, 99}},
         4096, {{0, {0x90, 60, 100}}, {13, {0x80, 60, 0}}, {63, {0xB0, 7, 99}}}},
        {"late events at the first frame, untimed ones first",
         {{atFrame(-500), 0x90, 61, 1}, {-1.0, 0xB1, 64, 127}, {atFrame(5), 0x81, 2, 0}},
         4096, {{0, {0xB1, 64, 127}}, {0, {0x90, 61, 1}}, {5, {0x81, 2, 0}}}},
        {"out of order arrivals sorted, equal times in arrival order",
         {{atFrame(9), 0xC0, 1, 0}, {atFrame(3), 0xC0, 2, 0}, {atFrame(9), 0xC0, 3, 0}, {atFrame(3), 0xC0, 4, 0}},
         4096, {{3, {0xC0, 2, 0}}, {3, {0xC0, 4, 0}}, {9, {0xC0, 1, 0}}, {9, {0xC0, 3, 0}}}},
        {"a repeated note on gets a note off first",
         {{atFrame(1), 0x92, 60, 90}, {atFrame(2), 0x92, 60, 80}, {atFrame(3), 0x92, 61, 70}},
         4096, {{1, {0x92, 60, 90}}, {2, {0x82, 60, 0}}, {2, {0x92, 60, 80}}, {3, {0x92, 61, 70}}}},
        {"a note on of velocity 0 ends the note and passes unchanged",
         {{atFrame(1), 0x90, 60, 90}, {atFrame(2), 0x90, 60, 0}, {atFrame(3), 0x90, 60, 50}},
         4096, {{1, {0x90, 60, 90}}, {2, {0x90, 60, 0}}, {3, {0x90, 60, 50}}}},
        {"a note on of velocity 0 for a silent note leaves it silent",
         {{atFrame(1), 0x90, 60, 0}, {atFrame(2), 0x90, 60, 50}},
         4096, {{1, {0x90, 60, 0}}, {2, {0x90, 60, 50}}}},
        {"a note off ends the note; other channels count apart",
         {{atFrame(1), 0x90, 60, 90}, {atFrame(1), 0x91, 60, 90}, {atFrame(2), 0x80, 60, 0}, {atFrame(3), 0x90, 60, 9}},
         4096, {{1, {0x90, 60, 90}}, {1, {0x91, 60, 90}}, {2, {0x80, 60, 0}}, {3, {0x90, 60, 9}}}},
        {"notes of 128 or more and system-exclusive data are refused",
         {{atFrame(1), 0x90, 128, 90}, {atFrame(1), 0x80, 200, 0}, {atFrame(2), 0xF0, 0x7E, 0}, {atFrame(3), 0xF8, 0, 0}},
         4096, {{3, {0xF8, 0, 0}}}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new input for each case, since notes left sounding by one would bring note offs into
        // the next.
        auto input = std::make_unique<HostMidiInput>();
        for (const Pushed& p : c.pushed)
            input->push(p.time, p.status, p.data1, p.data2);
        EventList events;
        EXPECT_EQ(input->fillVstEvents(events.list(), 0, c.maximum, {kNow, kFrames, kRate}), int32_t(c.expected.size()));
        EXPECT_EQ(events.sent(), c.expected);
        // A block one second later finds nothing: the first fill used up what it delivered, and no
        // event was held back.
        EXPECT_EQ(input->fillVstEvents(events.list(), 0, c.maximum, {kNow + 1.0, kFrames, kRate}), 0);
    }
}

TEST(HostMidiInputTest, WithRoomForOneOnlyTheInsertedNoteOffGoes)
{
    HostMidiInput input;
    EventList events;
    input.push(atFrame(1), 0x90, 60, 90);
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 1, {kNow, kFrames, kRate}), 1);
    // Note 60 still sounds from the first fill, so this note on needs a note off before it. With a
    // maximum of 1 the note off takes the only place; the note on and the one for key 62 are
    // dropped, as the empty fill a second later shows.
    input.push(atFrame(2), 0x90, 60, 80);
    input.push(atFrame(3), 0x90, 62, 80);
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 1, {kNow, kFrames, kRate}), 1);
    EXPECT_EQ(events.sent(), (std::vector<Sent>{{2, {0x80, 60, 0}}}));
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 1, {kNow + 1.0, kFrames, kRate}), 0);
}

TEST(HostMidiInputTest, LaterEventsWaitForTheirBlockAndFollowWhatIsAlreadyInTheList)
{
    HostMidiInput input;
    input.push(atFrame(10), 0x90, 60, 1);
    input.push(atFrame(64), 0x90, 62, 1); // the next block's first frame
    input.push(atFrame(64 + 20), 0x80, 62, 0);
    input.push(atFrame(200), 0x80, 60, 0);
    EventList events;
    // Index 0 holds an event of the caller's.
    EXPECT_EQ(input.fillVstEvents(events.list(), 1, 4096, {kNow, kFrames, kRate}), 2);
    // The returned 2 is the list's length with the caller's entry counted, 1 + 1, and not the
    // number of events added. sent(1) skips that entry.
    EXPECT_EQ(events.sent(1), (std::vector<Sent>{{10, {0x90, 60, 1}}}));
    // This block starts at kNow, which is frame 64 of the first one, so the two events at 64 and
    // 84 land at frames 0 and 20.
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 4096, {kNow + kFrames / kRate, kFrames, kRate}), 2);
    EXPECT_EQ(events.sent(), (std::vector<Sent>{{0, {0x90, 62, 1}}, {20, {0x80, 62, 0}}}));
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 4096, {kNow + 2 * kFrames / kRate, kFrames, kRate}), 0);
    // The block before covered frames 128 to 191 and was empty. This one starts at 192, so the
    // event at 200 comes out at frame 8.
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 4096, {kNow + 3 * kFrames / kRate, kFrames, kRate}), 1);
    EXPECT_EQ(events.sent(), (std::vector<Sent>{{200 - 192, {0x80, 60, 0}}}));
}

TEST(HostMidiInputTest, DueEventsBeyondTheMaximumAreDroppedNotDelayed)
{
    HostMidiInput input;
    // Ten events at frames 0 to 9, all due in one block that may take four: those with values 0 to
    // 3 go, the other six are lost. Control changes are used because no note off is inserted for
    // them that would take a place.
    for (int i = 0; i < 10; ++i)
        input.push(atFrame(i), 0xB0, 1, uint8_t(i));
    EventList events;
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 4, {kNow, kFrames, kRate}), 4);
    EXPECT_EQ(events.sent().back(), (Sent{3, {0xB0, 1, 3}}));
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, 4, {kNow + 1.0, kFrames, kRate}), 0);
}

TEST(HostMidiInputTest, AFullRingRefusesAndCountsUntilTheAudioThreadDrainsIt)
{
    HostMidiInput input;
    // Untimed events are due in any block, so one fill can drain them all. The value repeats every
    // 128 events (event 130 carries 2), which keeps it within a data byte and still lets the loop
    // below check the order.
    for (int32_t i = 0; i < HostMidiInput::kRingSize; ++i)
        ASSERT_TRUE(input.push(-1.0, 0xB0, 1, uint8_t(i & 0x7F)));
    EXPECT_FALSE(input.push(-1.0, 0xB0, 2, 0));
    EXPECT_FALSE(input.push(-1.0, 0xB0, 3, 0));
    EXPECT_EQ(input.getDroppedCount(), 2);
    EventList events;
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, EventList::kSize, {kNow, kFrames, kRate}), EventList::kSize);
    const std::vector<Sent> sent = events.sent();
    for (int32_t i = 0; i < EventList::kSize; ++i)
        ASSERT_EQ(sent[size_t(i)].bytes[2], uint8_t(i & 0x7F)) << i;
    // The drain made room again. The next fill returns this event alone, so the two refused pushes
    // were counted but never stored.
    EXPECT_TRUE(input.push(-1.0, 0xB0, 4, 0));
    EXPECT_EQ(input.fillVstEvents(events.list(), 0, EventList::kSize, {kNow, kFrames, kRate}), 1);
    EXPECT_EQ(events.sent(), (std::vector<Sent>{{0, {0xB0, 4, 0}}}));
}

TEST(HostMidiInputTest, TakesMidiEventsOfThePortModelAndRefusesOthers)
{
    HostMidiInput input;
    // Each event is released before the fill further down, so receiveEvent() has to take the bytes
    // and the time out of it during the call.
    auto* note = new PMidiEvent(0x93, 64, 100);
    note->setTime(atFrame(7));
    EXPECT_TRUE(input.receiveEvent(note));
    note->release();
    auto* plain = new PEvent;
    EXPECT_FALSE(input.receiveEvent(plain));
    plain->release();
    auto* sysex = new PSysexEvent;
    sysex->append("\xF0\x7E\xF7", 3);
    EXPECT_FALSE(input.receiveEvent(sysex));
    sysex->release();
    EventList events;
    input.fillVstEvents(events.list(), 0, 4096, {kNow, kFrames, kRate});
    EXPECT_EQ(events.sent(), (std::vector<Sent>{{7, {0x93, 64, 100}}}));
}

TEST(HostMidiInputTest, ClearedCountersLetANoteOnPassAlone)
{
    HostMidiInput input;
    EventList events;
    input.push(-1.0, 0x90, 60, 100);
    input.fillVstEvents(events.list(), 0, 4096, {kNow, kFrames, kRate});
    // Without this the second note on would find key 60 still sounding and bring an 0x80 before
    // it, making two entries instead of one.
    input.clearNoteCounters();
    input.push(-1.0, 0x90, 60, 100);
    input.fillVstEvents(events.list(), 0, 4096, {kNow, kFrames, kRate});
    EXPECT_EQ(events.sent(), (std::vector<Sent>{{0, {0x90, 60, 100}}}));
}

// Through the audio client: the plug-in gets the events of the block at
// their frames, one block after their time.
TEST(HostMidiInputTest, TheAudioClientHandsEventsToThePluginAtTheirFrames)
{
    using namespace hosttest;
    testsupport::TempHome home;
    // The input is not handed to the rig; the audio client finds it by itself. Declared before the
    // rig, it is destroyed after it, so it exists for as long as the client may ask for events.
    HostMidiInput input;
    FakeRig rig;
    // Set before start() opens the driver. The block must be longer than the 40 ms of the oldest
    // event, or that event would come late and be moved to frame 0.
    rig.driver.frames = 2048;
    ASSERT_TRUE(rig.start());
    FakeEffect& fake = rig.fake;

    // Events stamped over the last 40 ms (the lead is 46 ms), oldest first,
    // one out of order.
    const double stamped = HostMidiInput::clockNow();
    const double offsets[] = {-0.040, -0.030, -0.010, -0.020, -0.001};
    for (size_t i = 0; i < std::size(offsets); ++i) {
        auto* event = new PMidiEvent(0x90, uint8_t(60 + i), 100);
        event->setTime(stamped + offsets[i]);
        input.receiveEvent(event);
        event->release();
    }
    // The client reads the clock somewhere inside bufferSwitch(), so the time it used lies between
    // these two readings.
    const double before = HostMidiInput::clockNow();
    AsioEngine::bufferSwitch(0, ASIOTrue);
    const double after = HostMidiInput::clockNow();
    ASSERT_EQ(fake.midi.size(), std::size(offsets));
    // The send indexes sorted by time: the event at -0.020 was sent fourth but belongs before the
    // one at -0.010, so the keys arrive as 60, 61, 63, 62, 64.
    const size_t order[] = {0, 1, 3, 2, 4};
    int32_t lastFrame = 0;
    for (size_t k = 0; k < std::size(order); ++k) {
        const FakeEffect::Midi& m = fake.midi[k];
        const double time = stamped + offsets[order[k]];
        EXPECT_EQ(m.bytes[1], 60 + order[k]);
        EXPECT_EQ(m.block, 0);
        EXPECT_GE(m.frame, lastFrame);
        // The block was rendered between `before` and `after`.
        EXPECT_GE(m.frame, rig.frameAt(time, after) - 1) << k;
        // A later render time moves an event towards the block's start. So `after` gives the
        // lowest frame possible and `before` the highest.
        EXPECT_LE(m.frame, rig.frameAt(time, before) + 1) << k;
        lastFrame = m.frame;
    }
}

TEST(HostMidiInputTest, ConnectsTheStoredPortAndStoresItAgainAtClose)
{
    testsupport::TempHome home;
    FNode device("Windows MIDI", nullptr);
    PMidiInput sameNameInput(&device, "Keys", "system", nullptr, 0); // an input cannot feed it
    PMidiOutput keys(&device, "Keys", "system");
    PPortRegistry& registry = PPortRegistry::instance();
    // The input goes into the registry ahead of the output of the same name, so a search by name
    // alone could meet the wrong one first.
    registry.registerPort(&sameNameInput);
    registry.registerPort(&keys);

    {
        // A name no port has (a keyboard unplugged at start-up): unconnected,
        // and the name survives the run.
        HostSettings::setString("KestrelMidi", "MIDI Port", "Gone");
        HostMidiInput input;
        EXPECT_STREQ(input.getPort()->getName().text(), "KestrelMidiIn");
        EXPECT_TRUE(input.getPort()->isSubtype("midi"));
        input.openFromSettings();
        EXPECT_EQ(input.getPort()->countConnections(), 0);
        input.close();
        EXPECT_EQ(HostSettings::getString("KestrelMidi", "MIDI Port"), std::string("Gone"));
    }
    {
        // Another port connected during the run is the one stored.
        HostMidiInput input;
        // The stored name is still "Gone" from the block above, so this connects nothing and the
        // connection comes from the connect() call alone.
        input.openFromSettings();
        input.getPort()->connect(&keys);
        input.close();
        EXPECT_EQ(HostSettings::getString("KestrelMidi", "MIDI Port"), std::string("Keys"));
    }
    {
        HostSettings::setString("KestrelMidi", "MIDI Port", "Keys");
        HostMidiInput input;
        input.openFromSettings();
        ASSERT_EQ(input.getPort()->countConnections(), 1);
        EXPECT_EQ(input.getPort()->getConnection(0), &keys);
        // What the port sends arrives in the ring.
        auto* note = new PMidiEvent(0x90, 60, 100);
        note->setTime(atFrame(4));
        keys.sendEvent(note);
        note->release();
        EventList events;
        input.fillVstEvents(events.list(), 0, 4096, {kNow, kFrames, kRate});
        EXPECT_EQ(events.sent(), (std::vector<Sent>{{4, {0x90, 60, 100}}}));
        // close() both disconnects the port and stores its name, so the name has to be taken while
        // the connection still exists.
        input.close();
        EXPECT_EQ(keys.countConnections(), 0);
        EXPECT_EQ(HostSettings::getString("KestrelMidi", "MIDI Port"), std::string("Keys"));
    }
    // The registry outlives this test, while both ports are on its stack, so they have to be taken
    // out before it returns.
    registry.unregisterPort(&keys);
    registry.unregisterPort(&sameNameInput);
    registry.removeAllSettings();
}

// The whole way in one process: bytes injected into the virtual MIDI port,
// the "Windows MIDI" driver's input socket, the connection to the host MIDI
// input, the ring, the audio client and the plug-in.
TEST(HostMidiInputTest, InjectedBytesReachThePluginOneBlockLaterAtTheirFrames)
{
    using namespace hosttest;
    namespace vm = platform::midi::virtualmidi;
    testsupport::TempHome home;
    // The virtual ports are shared by the whole process, so they are reset before the test and
    // again at its end.
    vm::reset();
    HostSettings::setString("KestrelMidi", "MIDI Port", vm::kDefaultInput);
    // The studio comes before openFromSettings(), which connects only to a port that exists by
    // then; a missing name leaves the input unconnected.
    auto* studio = new PStudio;
    HostMidiInput input;
    input.openFromSettings();
    ASSERT_EQ(input.getPort()->countConnections(), 1);
    EXPECT_STREQ(input.getPort()->getConnection(0)->getName().text(), vm::kDefaultInput);

    FakeRig rig;
    // 0.8 of the resulting 46 ms lead is about 37 ms, enough for three injections with 2 ms sleeps
    // between them.
    rig.driver.frames = 2048;
    ASSERT_TRUE(rig.start());
    FakeEffect& fake = rig.fake;
    const double lead = rig.lead();

    // Three notes a few milliseconds apart, the time of each injection
    // bracketed; the next block comes within a block's time of the first.
    // A machine too busy to inject them in time gets another round.
    struct Sent
    {
        double before, after;
        uint8_t key;
    };
    std::vector<Sent> sent;
    double before = 0.0, after = 0.0;
    for (int round = 0; round < 10; ++round) {
        // Plays a block first to drain what a failed round may have left in the ring. The
        // plug-in's record is emptied after it, so it holds the next block's events alone.
        AsioEngine::bufferSwitch(0, ASIOTrue);
        input.clearNoteCounters(); // the same notes again, each alone
        fake.midi.clear();
        sent.clear();
        for (uint8_t key : {60, 64, 67}) {
            const uint8_t bytes[] = {0x90, key, 100};
            Sent s{HostMidiInput::clockNow(), 0.0, key};
            ASSERT_TRUE(vm::inject(vm::kDefaultInput, bytes, sizeof bytes));
            s.after = HostMidiInput::clockNow();
            sent.push_back(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Waits until the first note is 0.8 of a lead old. It then falls at about a fifth of the
        // block, near frame 410, which leaves a margin before it would count as late.
        while (HostMidiInput::clockNow() < sent.front().before + 0.8 * lead)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        before = HostMidiInput::clockNow();
        AsioEngine::bufferSwitch(1, ASIOTrue);
        after = HostMidiInput::clockNow();
        // The round counts if the last injection ended before the time the block was due. After
        // ten slow rounds the checks run on the last one as it is.
        if (sent.back().after < sent.front().before + 0.8 * lead)
            break;
    }
    ASSERT_EQ(fake.midi.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const FakeEffect::Midi& m = fake.midi[i];
        EXPECT_EQ(m.block, fake.blocks.load() - 1);
        EXPECT_EQ(m.bytes[1], sent[i].key);
        // Stamps are whole milliseconds of the tick count.
        const double earliest = std::floor(sent[i].before * 1000.0) / 1000.0;
        // A stamp may lie up to a millisecond before the injection began: 12.3456 s is stamped
        // 12.345. The lower bound starts from that rounded time.
        EXPECT_GE(m.frame, rig.frameAt(earliest, after) - 1) << i;
        EXPECT_LE(m.frame, rig.frameAt(sent[i].after, before) + 1) << i;
        if (i > 0)
            EXPECT_GE(m.frame, fake.midi[i - 1].frame);
    }
    // Taken down from the plug-in's end backwards: the audio side stops first, then the input lets
    // go of the driver's port, and the devices that own such ports go last.
    rig.stop();
    input.close();
    studio->removeAllDevices();
    studio->release();
    vm::reset();
}

// A note held across a restart of the engine gets no inserted note off.
TEST(HostMidiInputTest, TheEngineStartingAgainForgetsSoundingNotes)
{
    using namespace hosttest;
    testsupport::TempHome home;
    HostMidiInput input;
    FakeRig rig;
    ASSERT_TRUE(rig.start());
    FakeEffect& fake = rig.fake;
    // The first block brings one note on, the second a note off and a note on, three events in
    // all. After the restart the same key adds just one more, its note on.
    input.push(-1.0, 0x90, 60, 100);
    AsioEngine::bufferSwitch(0, ASIOTrue);
    input.push(-1.0, 0x90, 60, 100);
    AsioEngine::bufferSwitch(1, ASIOTrue);
    ASSERT_EQ(fake.midi.size(), 3u); // on, then off and on
    EXPECT_EQ(fake.midi[1].bytes[0], 0x80);
    // Stops the engine itself and not the rig, whose stop() would delete both engine and client.
    rig.engine->stop();
    ASSERT_TRUE(rig.engine->start());
    input.push(-1.0, 0x90, 60, 100);
    AsioEngine::bufferSwitch(0, ASIOTrue);
    ASSERT_EQ(fake.midi.size(), 4u);
    EXPECT_EQ(fake.midi[3].bytes[0], 0x90);
}
