// MIDI ports and the driver sockets: the reset burst, system-exclusive
// assembly, scheduling on the output side and when sockets open.

#include <gtest/gtest.h>

#include <vector>

#include "framework/foundation/FMessage.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PMidiSocket.h"

namespace {

using MidiBytes = std::vector<uint8_t>;

// Checks MIDI from the ports down to the driver sockets without hardware and on a single thread.
// On the input side raw bytes enter a socket, are assembled into events and reach a recorder
// through a connected port. On the output side events enter through receiveEvent, wait in the
// socket's schedule and leave through send when dispatch is called. The tests pass the time to
// dispatch themselves, so nothing depends on a clock. What arrives is copied into plain values,
// because the tests release their events after handing them over.
struct SeenMidi
{
    uint8_t status, data1, data2;
    double time;
    uint16_t flags;
    MidiBytes sysex;
};

// Keeps what reaches a MIDI input.
class MidiRecorder : public IEventReceiver
{
public:
    // A failed ASSERT in here leaves this method alone, not the test that caused the call. The
    // byte list stays empty for events that are not system-exclusive, so short messages compare by
    // their three bytes.
    void receive(int32_t cookie, PEvent* event, PPort* port) override
    {
        lastCookie = cookie;
        lastPort = port;
        auto* midi = cmCast<PMidiEvent>(event);
        ASSERT_NE(midi, nullptr);
        SeenMidi seen{midi->getStatus(), midi->getData1(), midi->getData2(), midi->getTime(), midi->getFlags(), {}};
        if (auto* sysex = cmCast<PSysexEvent>(event))
            seen.sysex.assign(sysex->getData(), sysex->getData() + sysex->getSize());
        events.push_back(seen);
    }
    std::vector<SeenMidi> events;
    // Starts at a value that none of the tests passes as a cookie, so that 7 can only come from a
    // delivered event.
    int32_t lastCookie = -1;
    PPort* lastPort = nullptr;
};

// A hardware output that writes down what it is asked to send.
class FakeOutSocket : public PMidiOutSocket
{
public:
    FakeOutSocket() : PMidiOutSocket(nullptr, "Out") {}
    // Sets the open state itself instead of calling the base, so the test sees when the socket
    // logic asks for an open and no port is involved.
    bool open() override
    {
        ++opens;
        setOpen(true);
        return true;
    }
    bool close() override
    {
        ++closes;
        setOpen(false);
        return true;
    }
    // Notes the time the event carries at this moment, which lets the tests see the times the
    // socket gives to early note-offs.
    void send(PEvent* event) override
    {
        auto* midi = cmCast<PMidiEvent>(event);
        sent.push_back({midi->getStatus(), midi->getData1(), midi->getData2(), midi->getTime(), midi->getFlags(), {}});
    }
    void playBuffer() override { ++plays; }
    std::vector<SeenMidi> sent;
    int opens = 0, closes = 0, plays = 0;
};

class FakeInSocket : public PMidiInSocket
{
public:
    FakeInSocket() : PMidiInSocket(nullptr, "In") {}
    bool open() override
    {
        // Counts the request before the base handles it, so the number tells how often an open was
        // asked for, whatever the base answers.
        ++opens;
        return PMidiInSocket::open();
    }
    bool close() override
    {
        ++closes;
        return PMidiInSocket::close();
    }
    int opens = 0, closes = 0;
};

// The caller owns the one reference of the returned event. A time of -1 means at once. A length of
// 0 still brings a note-off, placed right behind the note.
PMidiEvent* midiNote(uint8_t status, uint8_t key, uint8_t velocity, double time, double length = 0.0)
{
    auto* event = new PMidiEvent(status, key, velocity);
    event->setTime(time);
    event->setLength(length);
    return event;
}

// Gives up the caller's reference as soon as the socket has accepted the event. Whatever waits in
// the schedule must therefore be kept alive by the socket itself.
void offerMidi(PMidiOutSocket& socket, PMidiEvent* event)
{
    EXPECT_TRUE(socket.receiveEvent(event));
    event->removeReference();
}

} // namespace

TEST(PMidiPort, TypesSubtypesAndReceiver)
{
    MidiRecorder recorder;
    PMidiInput input(nullptr, "KestrelMidiIn", "midi", &recorder, 7);
    PMidiOutput output(nullptr, "All MIDI Inputs", "merged");
    EXPECT_STREQ(input.getType(), "midi");
    EXPECT_STREQ(input.getSubtype(), "midi");
    EXPECT_STREQ(output.getSubtype(), "merged");
    EXPECT_NE(input.getIndex(), -1);
    ASSERT_TRUE(output.connect(&input));
    PMidiEvent* event = midiNote(0x90, 60, 100, 1.5);
    EXPECT_TRUE(output.sendEvent(event));
    event->removeReference();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.lastCookie, 7);
    EXPECT_EQ(recorder.lastPort, &input);
    EXPECT_EQ(recorder.events[0].data1, 60);
    // Both ports live on the stack, so the link is undone before either of them is destroyed.
    output.disconnectAll();
}

TEST(PMidiPort, ResetMidiBursts)
{
    // A full reset is 7 messages for a channel and a reduced one 2, so without a channel the
    // counts are 16 * 7 = 112 and 16 * 2 = 32. Any other value than 0 stands for a single channel,
    // even 17 and -1, which lie outside 1 to 16.
    struct Case
    {
        int channel, reduced;
        size_t count;
    } cases[] = {{0, 0, 112}, {0, 1, 32}, {3, 0, 7}, {10, 1, 2}, {17, 1, 2}, {-1, 0, 7}};
    for (const Case& c : cases)
    {
        MidiRecorder recorder;
        PMidiInput input(nullptr, "In", nullptr, &recorder, 0);
        FMessage message(PMidiInput::kResetMidi);
        // A 0 is not written into the message, so these cases also cover the missing attribute and
        // its default.
        if (c.channel)
            message.setIntAttribute("Channel", c.channel);
        if (c.reduced)
            message.setIntAttribute("Reduced", 1);
        EXPECT_EQ(input.notify(message), 1);
        ASSERT_EQ(recorder.events.size(), c.count) << c.channel << " " << c.reduced;
        for (const SeenMidi& e : recorder.events)
        {
            EXPECT_EQ(e.time, -1.0);
            // Both bits of the mask must be set; other flags may be set as well.
            EXPECT_EQ(e.flags & 0x0110, 0x0110);
        }
    }
    // One full channel, in the fixed order.
    MidiRecorder recorder;
    PMidiInput input(nullptr, "In", nullptr, &recorder, 0);
    FMessage message(PMidiInput::kResetMidi);
    // The attribute counts channels from 1 and the status byte from 0: channel 3 gives 0xB2, and
    // channel 10 further down gives 0xB9.
    message.setIntAttribute("Channel", 3);
    input.notify(message);
    // Five controllers, then channel pressure, then pitch bend. Channel pressure has a single data
    // byte, the 0, so the 127 behind it is not part of the wire message. The bend bytes 0 and 64
    // make 64 * 128 = 8192, the centre of the wheel.
    const uint8_t expected[7][3] = {{0xB2, 1, 0},   {0xB2, 2, 0},   {0xB2, 64, 0}, {0xB2, 121, 0},
                                    {0xB2, 123, 0}, {0xD2, 0, 127}, {0xE2, 0, 64}};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(recorder.events[size_t(i)].status, expected[i][0]);
        EXPECT_EQ(recorder.events[size_t(i)].data1, expected[i][1]);
        EXPECT_EQ(recorder.events[size_t(i)].data2, expected[i][2]);
    }
    // Channel 10, reduced: exactly B9 79 00 then B9 7B 00.
    MidiRecorder ten;
    PMidiInput tenInput(nullptr, "In", nullptr, &ten, 0);
    FMessage reduced(PMidiInput::kResetMidi);
    reduced.setIntAttribute("Channel", 10);
    reduced.setIntAttribute("Reduced", 1);
    tenInput.notify(reduced);
    ASSERT_EQ(ten.events.size(), 2u);
    EXPECT_EQ(ten.events[0].status, 0xB9);
    EXPECT_EQ(ten.events[0].data1, 0x79);
    EXPECT_EQ(ten.events[1].data1, 0x7B);
}

TEST(PMidiPort, OtherMessagesGoToTheOwner)
{
    // Neither port has an owner to pass the message to, so the answer is 0.
    PMidiInput input(nullptr, "In", nullptr, nullptr, 0);
    PMidiOutput output(nullptr, "Out", nullptr);
    FMessage other("Something");
    EXPECT_EQ(input.notify(other), 0);
    EXPECT_EQ(output.notify(other), 0);
}

TEST(PMidiInSocket, AssemblesSystemExclusiveBytes)
{
    // In order: a real-time byte (F8) inside a message is taken out; a second F0 throws away what
    // was begun, here the 01; another status byte (90) is left out while its data bytes 3C 64
    // stay; data without an F0 gives nothing; one block may hold two messages.
    struct Case
    {
        MidiBytes in;
        std::vector<MidiBytes> out;
    } cases[] = {
        {{0xF0, 0x7E, 0x00, 0xF8, 0x09, 0x01, 0xF7}, {{0xF0, 0x7E, 0x00, 0x09, 0x01, 0xF7}}},
        {{0xF0, 0x01, 0xF0, 0x02, 0xF7}, {{0xF0, 0x02, 0xF7}}},
        {{0xF0, 0x90, 0x3C, 0x64, 0xF7}, {{0xF0, 0x3C, 0x64, 0xF7}}},
        {{0x7F, 0x01, 0xF7}, {}},
        {{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}, {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}},
    };
    for (const Case& c : cases)
    {
        MidiRecorder recorder;
        PMidiInSocket socket(nullptr, "In");
        PMidiInput sink(nullptr, "Sink", nullptr, &recorder, 0);
        ASSERT_TRUE(socket.connect(&sink));
        // The socket is not started or opened here. Handing in the bytes needs just the connection
        // to the sink.
        socket.receiveSysexBytes(2.0, c.in.data(), uint32_t(c.in.size()));
        ASSERT_EQ(recorder.events.size(), c.out.size());
        for (size_t i = 0; i < c.out.size(); ++i)
        {
            EXPECT_EQ(recorder.events[i].sysex, c.out[i]);
            EXPECT_EQ(recorder.events[i].time, 2.0);
        }
        socket.disconnectAll();
    }
}

TEST(PMidiInSocket, LongMessagesArriveWholeAndEndlessOnesAreDropped)
{
    MidiRecorder recorder;
    PMidiInSocket socket(nullptr, "In");
    PMidiInput sink(nullptr, "Sink", nullptr, &recorder, 0);
    ASSERT_TRUE(socket.connect(&sink));

    // 64 KB in the 128-byte pieces a driver hands on, over many blocks; the
    // time is the one of the block with the F0.
    MidiBytes message(65536);
    message.front() = 0xF0;
    // Keeps clear of the first and last byte, and the modulo keeps the values below 0x80, so no
    // status byte can cut the message short.
    for (size_t i = 1; i + 1 < message.size(); ++i)
        message[i] = uint8_t(i * 7 % 128);
    message.back() = 0xF7;
    // 65536 / 128 makes 512 blocks. The first is stamped 1.25 and the others 9.0, so the time
    // checked below can come from the first block alone.
    for (size_t done = 0; done < message.size(); done += 128)
        socket.receiveSysexBytes(done == 0 ? 1.25 : 9.0, message.data() + done, 128);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].sysex, message);
    EXPECT_EQ(recorder.events[0].time, 1.25);

    // A message that never ends is dropped once it passes the limit; the
    // data after it is dropped too, and the next message gets through.
    MidiBytes piece(4096, 0x11);
    piece.front() = 0xF0;
    socket.receiveSysexBytes(3.0, piece.data(), uint32_t(piece.size()));
    // From here on the piece is plain data. With the F0 left in front, each block would begin a
    // new message and the limit would not be reached.
    piece.front() = 0x11;
    // Starts with the 4096 bytes already fed and runs on past the limit, so that several blocks
    // arrive after the message was given up.
    for (uint32_t fed = 4096; fed <= PMidiInSocket::kMaxSysexSize + 8192; fed += 4096)
        socket.receiveSysexBytes(3.0, piece.data(), uint32_t(piece.size()));
    // 22 F7 is the tail of the dropped message and must give no event. F0 05 F7 is a complete new
    // one and shows that the socket has recovered.
    const uint8_t end[] = {0x22, 0xF7, 0xF0, 0x05, 0xF7};
    socket.receiveSysexBytes(4.0, end, sizeof end);
    // The drop counts once for the message, not once for each block that was thrown away after it.
    EXPECT_EQ(socket.countDroppedSysex(), 1u);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].sysex, (MidiBytes{0xF0, 0x05, 0xF7}));
    socket.disconnectAll();
}

TEST(PMidiInSocket, OpensWhileStartedAndConnected)
{
    FakeInSocket socket;
    PMidiInput a(nullptr, "A", nullptr, nullptr, 0);
    PMidiInput b(nullptr, "B", nullptr, nullptr, 0);
    EXPECT_TRUE(socket.start());
    // Starting is not enough without a connection, and the first connection then opens the socket.
    // The second finds it open already, so opens stays at 1.
    EXPECT_FALSE(socket.isOpen());
    ASSERT_TRUE(socket.connect(&a));
    EXPECT_TRUE(socket.isOpen());
    ASSERT_TRUE(socket.connect(&b));
    EXPECT_EQ(socket.opens, 1);
    socket.disconnect(&a);
    // One connection is left, so the socket stays open; it closes when the last one goes.
    EXPECT_TRUE(socket.isOpen());
    socket.disconnect(&b);
    EXPECT_FALSE(socket.isOpen());
    // Connected before the start: the start opens it, the stop closes it.
    ASSERT_TRUE(socket.connect(&a));
    socket.stop();
    EXPECT_FALSE(socket.isOpen());
    socket.start();
    EXPECT_TRUE(socket.isOpen());
    socket.stop();
    EXPECT_FALSE(socket.isOpen());
    socket.disconnectAll();
    // A pending message is dropped on close.
    const uint8_t start[] = {0xF0, 0x01};
    const uint8_t rest[] = {0x02, 0xF7};
    MidiRecorder recorder;
    PMidiInput sink(nullptr, "Sink", nullptr, &recorder, 0);
    socket.start();
    ASSERT_TRUE(socket.connect(&sink));
    socket.receiveSysexBytes(0.0, start, 2);
    socket.stop();
    socket.start();
    socket.receiveSysexBytes(0.0, rest, 2);
    EXPECT_TRUE(recorder.events.empty());
    socket.stop();
    socket.disconnectAll();
}

TEST(PMidiOutSocket, SchedulesNotesWithTheirNoteOffs)
{
    FakeOutSocket socket;
    PMidiEvent* on = midiNote(0x91, 60, 100, 5.0, 0.5);
    on->setReleaseVelocity(33);
    offerMidi(socket, on);
    // The note becomes two entries: the note-on at 5.0 and its note-off at 5.0 + 0.5 = 5.5.
    EXPECT_EQ(socket.countScheduled(), 2);
    EXPECT_EQ(socket.dispatch(5.0), 0.0); // not yet due: the previous last time
    EXPECT_TRUE(socket.sent.empty());
    // An event goes out when the time passed in is later than its own: 5.0 left the note-on
    // waiting, 5.2 sends it. The answer is the time of the last event sent while something still
    // waits, and kNothingPending once the schedule is empty.
    EXPECT_EQ(socket.dispatch(5.2), 5.0);
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.sent[0].status, 0x91);
    EXPECT_EQ(socket.dispatch(6.0), PMidiOutSocket::kNothingPending);
    ASSERT_EQ(socket.sent.size(), 2u);
    // The note-off keeps the channel of its note-on: 0x91 becomes 0x81. Its second data byte is
    // the release velocity set above.
    EXPECT_EQ(socket.sent[1].status, 0x81);
    EXPECT_EQ(socket.sent[1].data1, 60);
    EXPECT_EQ(socket.sent[1].data2, 33);
    EXPECT_EQ(socket.sent[1].time, 5.5);

    // Length 0: the note-off goes right behind it; flag 0x200: none at all.
    FakeOutSocket zero;
    offerMidi(zero, midiNote(0x90, 61, 100, 1.0));
    EXPECT_EQ(zero.countScheduled(), 2);
    zero.dispatch(2.0);
    // Both entries have the time 1.0, so their order matters: with the note-off first the note
    // would go on sounding.
    ASSERT_EQ(zero.sent.size(), 2u);
    EXPECT_EQ(zero.sent[0].status, 0x90);
    EXPECT_EQ(zero.sent[1].status, 0x80);
    FakeOutSocket none;
    PMidiEvent* plain = midiNote(0x90, 62, 100, 1.0, 0.5);
    plain->addFlags(PEvent::kNoAutoNoteOff);
    offerMidi(none, plain);
    EXPECT_EQ(none.countScheduled(), 1);

    // Events without a time go out at once; non-MIDI events are refused.
    FakeOutSocket now;
    offerMidi(now, midiNote(0xB0, 7, 90, -1.0));
    EXPECT_EQ(now.sent.size(), 1u);
    // An event sent at once is followed by playBuffer in the same call, with no dispatch needed.
    EXPECT_EQ(now.plays, 1);
    EXPECT_EQ(now.countScheduled(), 0);
    PEvent other;
    EXPECT_FALSE(now.receiveEvent(&other));
}

TEST(PMidiOutSocket, AllNotesOffReleasesWaitingNotes)
{
    FakeOutSocket socket;
    // Two entries, at 5.0 and 5.5. The note-on has not gone out when the all-notes-off comes, so
    // its note-off is not needed either.
    offerMidi(socket, midiNote(0x90, 60, 100, 5.0, 0.5));
    offerMidi(socket, midiNote(0x80, 64, 0, 7.0)); // a note-off without its note-on
    offerMidi(socket, midiNote(0xB0, 1, 5, 8.0));
    offerMidi(socket, midiNote(0xB0, 123, 0, -1.0));
    // The lone note-off goes at once, the pair and the rest are dropped, then
    // the all-notes-off itself.
    ASSERT_EQ(socket.sent.size(), 2u);
    EXPECT_EQ(socket.sent[0].status, 0x80);
    EXPECT_EQ(socket.sent[0].data1, 64);
    // The released note-off does not keep its 7.0. It gets the time of the last event sent plus
    // 0.1, and as nothing was sent before, that is 0 + 0.1.
    EXPECT_DOUBLE_EQ(socket.sent[0].time, 0.1);
    EXPECT_EQ(socket.sent[1].status, 0xB0);
    EXPECT_EQ(socket.sent[1].data1, 123);
    EXPECT_EQ(socket.countScheduled(), 0);
    EXPECT_EQ(socket.dispatch(100.0), PMidiOutSocket::kNothingPending);
    EXPECT_EQ(socket.sent.size(), 2u);
}

TEST(PMidiOutSocket, FlushPendingSendsTheNoteOffsOfOneSource)
{
    FakeOutSocket socket;
    PMidiOutput a(nullptr, "A", nullptr);
    PMidiOutput b(nullptr, "B", nullptr);
    PMidiEvent* fromA = midiNote(0x90, 60, 100, 5.0, 1.0);
    fromA->setSource(&a);
    offerMidi(socket, fromA);
    PMidiEvent* fromB = midiNote(0x90, 70, 100, 5.0, 1.0);
    fromB->setSource(&b);
    offerMidi(socket, fromB);
    // Sends both note-ons, due at 5.0, and leaves the note-offs of 6.0 waiting. Clearing the list
    // then leaves just what the flush sends.
    socket.dispatch(5.5);
    socket.sent.clear();
    socket.flushPending(&a);
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.sent[0].status, 0x80);
    EXPECT_EQ(socket.sent[0].data1, 60);
    // Last event sent plus 0.1 again: 5.0 + 0.1, not the 5.5 given to dispatch and not the planned
    // 6.0.
    EXPECT_DOUBLE_EQ(socket.sent[0].time, 5.1);
    EXPECT_EQ(socket.countScheduled(), 1);
    // A null source stands for all sources, so the note-off from the other port leaves the
    // schedule too.
    socket.flushPending(nullptr);
    EXPECT_EQ(socket.countScheduled(), 0);
}

TEST(PMidiOutSocket, OpensWhileStartedAndConnected)
{
    FakeOutSocket socket;
    PMidiOutput source(nullptr, "Source", nullptr);
    socket.start();
    EXPECT_FALSE(socket.isOpen());
    ASSERT_TRUE(source.connect(&socket));
    EXPECT_TRUE(socket.isOpen());
    source.disconnect(&socket);
    EXPECT_FALSE(socket.isOpen());
    EXPECT_EQ(socket.opens, 1);
    // The close comes from the last disconnect, while the socket is still started; stop has not
    // run yet.
    EXPECT_EQ(socket.closes, 1);
    socket.stop();
}
