// The voice allocator: MIDI parsing, channel state, pedals, mono stack,
// curves, polyphony and stealing, and the block split.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VoicerTestSupport.h"

namespace {

// Records the note calls the parser makes, without starting voices.
class ParseRecorder : public Voicer
{
public:
    // The pool is empty, so a case can feed any bytes and compare the calls as plain strings, with
    // no voice allocation involved.
    ParseRecorder() : Voicer(nullptr, nullptr, 0) {}

    void noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t frameOffset, int32_t) override
    {
        calls.push_back("on " + std::to_string(channel) + " " + std::to_string(key) + " " + std::to_string(velocity) +
                        " @" + std::to_string(frameOffset));
    }
    void noteOff(int32_t channel, int32_t key, int32_t frameOffset, bool) override
    {
        // The release velocity does not arrive as an argument: the parser leaves it in the
        // releaseVelocity member, which is read here. It is written in thousandths so that the
        // expected text holds an integer, for example 0.5 becomes rv500.
        calls.push_back("off " + std::to_string(channel) + " " + std::to_string(key) + " rv" +
                        std::to_string(int(std::lround(releaseVelocity * 1000))) + " @" + std::to_string(frameOffset));
    }
    void programChange(int32_t channel, int32_t program) override
    {
        calls.push_back("prog " + std::to_string(channel) + " " + std::to_string(program));
    }
    void pitchBend(int32_t channel, int32_t lsb, int32_t msb) override
    {
        // The base class must run first, because the bend recorded below is read back from the
        // channel state it sets. Scaled by 8192, a centred wheel reads 0 and the bottom position
        // (-1.0) reads -8192.
        Voicer::pitchBend(channel, lsb, msb);
        calls.push_back("bend " + std::to_string(channel) + " " +
                        std::to_string(int(std::lround(getChannelPitchBend(channel) * 8192))));
    }
    // Unlike pitchBend, this does not forward to the base class, so pedals and channel volume stay
    // untouched while a stream is parsed.
    void controller(int32_t channel, int32_t number, int32_t value, int32_t frameOffset) override
    {
        calls.push_back("cc " + std::to_string(channel) + " " + std::to_string(number) + " " + std::to_string(value) +
                        " @" + std::to_string(frameOffset));
    }

    std::vector<std::string> calls;
};

// One byte stream and the calls it must produce, in order. An empty or shorter call list than the
// stream suggests means that the parser dropped bytes.
struct ParseCase
{
    const char* name;
    // Each byte has its own frame offset, which lets a case show whose offset wins: notes use the
    // one of the status byte, controllers the one of the last data byte.
    std::vector<std::pair<int, int>> bytes; // byte, frame offset
    bool multiChannel;
    std::vector<std::string> expected;
};

} // namespace

TEST(VoicerParser, ByteStreamsBecomeNoteCalls)
{
    // In the running-status case the status 0x93 arrives at frame 5 and its data bytes carry 0,
    // yet both notes come out at frame 5 on channel 3: the offset is kept along with the status.
    const std::vector<ParseCase> cases = {
        {"note-on", {{0x90, 7}, {60, 0}, {100, 0}}, true, {"on 0 60 100 @7"}},
        {"running status starts two notes", {{0x93, 5}, {60, 0}, {100, 0}, {62, 0}, {80, 0}}, true,
         {"on 3 60 100 @5", "on 3 62 80 @5"}},
        {"velocity 0 is a note-off with release velocity 0", {{0x90, 9}, {60, 0}, {0, 0}}, true, {"off 0 60 rv0 @9"}},
        {"note-off velocity goes through the value table", {{0x80, 0}, {60, 0}, {64, 0}}, true, {"off 0 60 rv500 @0"}},
        {"a real-time byte ends the running status", {{0x90, 0}, {60, 0}, {100, 0}, {0xF8, 0}, {62, 0}, {80, 0}},
         true, {"on 0 60 100 @0"}},
        {"a real-time byte inside a message drops it", {{0x90, 0}, {60, 0}, {0xFE, 0}, {100, 0}, {0x90, 0}, {61, 0},
                                                         {90, 0}},
         true, {"on 0 61 90 @0"}},
        {"data after polyphonic pressure is dropped", {{0xA0, 0}, {60, 0}, {10, 0}, {61, 0}, {0x90, 0}, {62, 0},
                                                        {70, 0}},
         true, {"on 0 62 70 @0"}},
        {"data before any status is dropped", {{60, 0}, {100, 0}, {0x91, 2}, {64, 0}, {50, 0}}, true,
         {"on 1 64 50 @2"}},
        {"multi-channel off: every message is channel 0", {{0x95, 0}, {60, 0}, {100, 0}, {0x8A, 0}, {60, 0}, {0, 0}},
         false, {"on 0 60 100 @0", "off 0 60 rv0 @0"}},
        {"program changes under running status", {{0xC3, 0}, {5, 0}, {6, 0}}, true, {"prog 3 5", "prog 3 6"}},
        {"pitch bend centre and bottom", {{0xE2, 0}, {0x00, 0}, {0x40, 0}, {0x00, 0}, {0x00, 0}}, true,
         {"bend 2 0", "bend 2 -8192"}},
        {"controllers take the data byte's offset", {{0xB4, 30}, {74, 9}, {20, 11}}, true, {"cc 4 74 20 @11"}},
    };
    for (const ParseCase& c : cases) {
        // The parser remembers the running status between bytes, so each case needs a fresh one;
        // otherwise data bytes at the start of a stream would attach to the previous case's
        // status.
        ParseRecorder parser;
        parser.setMultiChannel(c.multiChannel);
        for (auto [byte, frame] : c.bytes)
            parser.parseMidiByte(uint8_t(byte), frame, -1);
        EXPECT_EQ(parser.calls, c.expected) << c.name;
    }
}

TEST(VoicerParser, EventListGivesNotesTheirFrameAndPedalsFrameZero)
{
    TestVoicer voicer(8);
    vst::VstMidiEvent events[3] = {};
    // Note-on for key 60, sustain pedal down, note-off for key 60. In list order the pedal comes
    // before the note-off, so the note-off must find it down.
    const uint8_t bytes[3][3] = {{0x90, 60, 100}, {0xB0, 64, 127}, {0x80, 60, 0}};
    const int32_t frames[3] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) {
        events[i].type = vst::kVstMidiType;
        events[i].byteSize = 24;
        events[i].deltaFrames = frames[i];
        for (int b = 0; b < 3; ++b)
            events[i].midiData[b] = char(bytes[i][b]);
    }
    // Detune is given in cents and the voice stores semitones, so 25 becomes 0.25.
    events[0].detune = 25;
    // Stands in for vst::VstEvents with room for three event pointers. The fields must keep the
    // same order and types as that struct, because the list is passed through a cast.
    struct
    {
        int32_t numEvents;
        intptr_t reserved;
        vst::VstEvent* events[3];
    } list{3, 0, {reinterpret_cast<vst::VstEvent*>(&events[0]), reinterpret_cast<vst::VstEvent*>(&events[1]),
                  reinterpret_cast<vst::VstEvent*>(&events[2])}};
    voicer.processEvents(reinterpret_cast<vst::VstEvents*>(&list));

    ASSERT_EQ(voicer.getActiveCount(), 1);
    RecordingVoice* voice = voicer.newest();
    EXPECT_EQ(voice->startOffset, 100);
    EXPECT_DOUBLE_EQ(voice->detune, 0.25);
    // The start time is the sample counter, 1000 in a fresh allocator, plus the event's frame.
    EXPECT_EQ(voice->startTime, 1000 + 100);
    // The sustain pedal was down (at frame 0) when the note-off came.
    EXPECT_TRUE(voice->sustained);
    // A held pedal turns the note-off into a sustained flag, so no release may be scheduled for
    // frame 300 as well.
    EXPECT_FALSE(voice->noteOffPending);
    EXPECT_TRUE(voicer.isSustainDown(0));
}

TEST(Voicer, FreshStateAndTables)
{
    TestVoicer voicer(4);
    EXPECT_EQ(voicer.getVoiceCount(), 4);
    EXPECT_EQ(voicer.getSampleCounter(), 1000);
    // The comparison is exact: 64 maps to 0.5, not to 64/127 (about 0.504), while 127 still
    // reaches 1.0. Centred controllers depend on this. The default channel volume checked below is
    // a plain 99/127 and does not follow this table.
    EXPECT_EQ(voicer.getValueTableEntry(64), 0.5);
    EXPECT_DOUBLE_EQ(voicer.getValueTableEntry(127), 1.0);
    for (int c = 0; c < 16; ++c) {
        EXPECT_DOUBLE_EQ(voicer.getChannelVolume(c), 99.0 / 127.0);
        EXPECT_EQ(voicer.getChannelProgram(c), c);
    }
    // Voices are pushed onto the front of the free list, so the last one added, id 3, is the first
    // to be handed out.
    std::vector<int32_t> ids;
    for (Voice* v = voicer.getFreeHead(); v; v = v->getNext())
        ids.push_back(v->getId());
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 2, 1, 0}));
}

TEST(Voicer, NoteOnFillsTheVoiceFromTheChannel)
{
    TestVoicer voicer(4);
    // The channel is set up before the note starts, since the test checks that a new voice picks
    // up the state its channel already has. Pan 127 gives 1.0, wheel 64 gives 0.5, and a bend with
    // low byte 0 and high byte 0x40 is the centre, 0.0.
    voicer.channelPan(2, 127);
    voicer.modWheel(2, 64);
    voicer.pitchBend(2, 0, 0x40);
    voicer.programChange(2, 9);
    voicer.noteOn(2, 61, 64, 30, -1);
    RecordingVoice* voice = voicer.newest();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->state, Voice::kActive);
    EXPECT_EQ(voice->channel, 2);
    EXPECT_EQ(voice->key, 61);
    EXPECT_EQ(voice->program, 9);
    EXPECT_DOUBLE_EQ(voice->velocity, 0.5);
    EXPECT_EQ(voice->velocityIndex, 64);
    EXPECT_DOUBLE_EQ(voice->pan, 1.0);
    EXPECT_DOUBLE_EQ(voice->modWheel, 0.5);
    EXPECT_DOUBLE_EQ(voice->pitchBend, 0.0);
    EXPECT_EQ(voice->startOffset, 30);
    EXPECT_TRUE(voicer.isKeyHeld(2, 61));
    EXPECT_EQ(voicer.getLastStarted(), voice);
    // The mask has one bit per channel, here bit 2, and taking it clears it, so the second call
    // returns 0.
    EXPECT_EQ(voicer.takeProgramChangedMask(), 1u << 2);
    EXPECT_EQ(voicer.takeProgramChangedMask(), 0u);
}

TEST(Voicer, PlainVoicesAreFreedAtTheirRelease)
{
    // A plain voice answers false to release: the allocator frees it.
    Voicer voicer(nullptr, nullptr, 4);
    voicer.noteOn(0, 60, 100, 0, -1);
    EXPECT_EQ(voicer.getActiveCount(), 1);
    voicer.noteOff(0, 60, 0, false);
    EXPECT_EQ(voicer.getActiveCount(), 0);
    EXPECT_FALSE(voicer.isKeyHeld(0, 60));
}

TEST(Voicer, StackingOffReleasesTheHeldVoiceOfTheSameKey)
{
    // Stacking is off by default. The second note-on releases the first voice exactly once, but a
    // RecordingVoice answers true to release and keeps sounding, which is why two voices are
    // active.
    TestVoicer off(8);
    off.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* first = off.newest();
    off.noteOn(0, 60, 100, 0, -1);
    EXPECT_EQ(first->releases, 1);
    EXPECT_TRUE(first->released);
    EXPECT_EQ(off.getActiveCount(), 2);

    TestVoicer on(8);
    on.setStacking(true);
    on.noteOn(0, 60, 100, 0, -1);
    first = on.newest();
    on.noteOn(0, 60, 100, 0, -1);
    EXPECT_EQ(first->releases, 0);
    EXPECT_FALSE(first->released);
}

TEST(Voicer, PolyphonyHalfThePoolStealsAndAFullPoolReusesTheOldest)
{
    // A pool of 8 gives a default polyphony of 4. Four notes fit; the fifth steals the oldest,
    // which fades beside the new voice, so five are active.
    TestVoicer voicer(8);
    for (int k = 0; k < 4; ++k)
        voicer.noteOn(0, 40 + k, 100, 0, -1);
    RecordingVoice* oldest = static_cast<RecordingVoice*>(voicer.getActiveTail());
    voicer.noteOn(0, 50, 100, 0, -1);
    EXPECT_EQ(oldest->steals, 1);
    EXPECT_TRUE(oldest->stolen) << "it fades while the new voice starts";
    EXPECT_EQ(voicer.getActiveCount(), 5);

    // Stolen voices that keep fading fill the pool; then the oldest voice is
    // taken over at once, without being told.
    for (int k = 0; k < 3; ++k)
        voicer.noteOn(0, 51 + k, 100, 0, -1);
    ASSERT_EQ(voicer.getActiveCount(), 8);
    EXPECT_EQ(voicer.freeCount(), 0);
    RecordingVoice* tail = static_cast<RecordingVoice*>(voicer.getActiveTail());
    // The count is compared before and after the takeover, because a reused voice gets neither a
    // stop call nor a fade: it simply starts key 70.
    const int stopsBefore = tail->stops;
    voicer.noteOn(0, 70, 100, 0, -1);
    EXPECT_EQ(voicer.getActiveCount(), 8);
    EXPECT_EQ(voicer.newest(), tail);
    EXPECT_EQ(tail->key, 70);
    EXPECT_EQ(tail->stops, stopsBefore);
}

TEST(Voicer, AVictimThatRefusesToFadeIsFreedAtOnce)
{
    // With a pool of 4 the polyphony is 2, so the third note needs a victim. When steal answers
    // false, the allocator calls stop and puts the voice back on the free list before it looks for
    // a voice for the new note.
    TestVoicer voicer(4);
    for (RecordingVoice* v : voicer.all)
        v->fadesWhenStolen = false;
    voicer.noteOn(0, 40, 100, 0, -1);
    voicer.noteOn(0, 41, 100, 0, -1);
    RecordingVoice* oldest = static_cast<RecordingVoice*>(voicer.getActiveTail());
    voicer.noteOn(0, 42, 100, 0, -1);
    EXPECT_EQ(oldest->stops, 1);
    EXPECT_FALSE(oldest->stolen);
    // Freed, it was the first free voice again and plays the new note.
    EXPECT_EQ(voicer.newest(), oldest);
    EXPECT_EQ(oldest->key, 42);
    EXPECT_EQ(voicer.getActiveCount(), 2);
}

namespace {

// Mode 0 takes the oldest voice and mode 1 the quietest; 2 and other values split the voices into
// low and high keys. With three low voices the low group is spared: key 72 at 0.8 goes, although
// key 40 plays at 0.1. With four, the quietest low one goes, key 41 at 0.4.
struct StealCase
{
    const char* name;
    int32_t mode;
    std::vector<std::pair<int, double>> voices; // key, level, oldest first
    // Index 0 is the oldest voice, since the voices are started in list order.
    int victim;                                 // index into voices
};

} // namespace

TEST(Voicer, StealingModesPickTheirVictim)
{
    const std::vector<StealCase> cases = {
        {"oldest", 0, {{40, 0.1}, {41, 0.9}, {42, 0.5}}, 0},
        {"quietest", 1, {{40, 0.9}, {41, 0.2}, {42, 0.5}}, 1},
        {"quietest, equal levels: the oldest", 1, {{40, 0.5}, {41, 0.5}, {42, 0.5}}, 0},
        {"quietest, a tie below the oldest: the older of the two", 1, {{40, 0.9}, {41, 0.3}, {42, 0.3}}, 1},
        {"split, four low voices: quietest low although a high one is louder", 2,
         {{40, 0.5}, {41, 0.4}, {42, 0.6}, {43, 0.7}, {70, 0.9}}, 1},
        {"split, three low voices: the quietest high one", 2, {{40, 0.1}, {41, 0.4}, {42, 0.6}, {70, 0.9}, {72, 0.8}},
         4},
        {"split, a high voice quieter than every low one", 2, {{40, 0.5}, {70, 0.2}, {41, 0.6}}, 1},
        {"split, no high voice: the quietest low one", 2, {{40, 0.5}, {41, 0.2}, {42, 0.6}}, 1},
        {"any other mode behaves as split", 7, {{40, 0.5}, {70, 0.2}, {41, 0.6}}, 1},
    };
    for (const StealCase& c : cases) {
        // The pool is twice the number of voices, so the default polyphony equals that number:
        // nothing is stolen during setup, and a free voice remains for the note that forces the
        // steal.
        TestVoicer voicer(2 * int32_t(c.voices.size()));
        voicer.setStacking(true);
        voicer.setStealMode(c.mode);
        std::vector<RecordingVoice*> started;
        for (auto [key, level] : c.voices) {
            voicer.noteOn(0, key, 100, 0, -1);
            // The level is set by hand because no block is rendered here, and stealing compares
            // this field.
            voicer.newest()->level = level;
            started.push_back(voicer.newest());
        }
        voicer.setPolyphony(int32_t(c.voices.size()));
        // One note beyond the polyphony triggers exactly one steal. The loop then checks every
        // voice, so a second victim would fail as well as a wrong one.
        voicer.noteOn(0, 90, 100, 0, -1);
        for (size_t i = 0; i < started.size(); ++i)
            EXPECT_EQ(started[i]->stolen, int(i) == c.victim) << c.name << " voice " << i;
    }
}

TEST(Voicer, StealingSkipsVoicesAlreadyStolen)
{
    TestVoicer voicer(8);
    // The third note steals key 40, which stays in the active list while it fades. The fourth must
    // pass over it and take key 41; stealing key 40 twice would leave more unstolen voices than
    // the polyphony allows.
    voicer.setPolyphony(2);
    voicer.noteOn(0, 40, 100, 0, -1);
    voicer.noteOn(0, 41, 100, 0, -1);
    voicer.noteOn(0, 42, 100, 0, -1);
    voicer.noteOn(0, 43, 100, 0, -1);
    auto list = voicer.active(); // 43 42 41 40
    EXPECT_TRUE(list[3]->stolen);
    EXPECT_TRUE(list[2]->stolen);
    EXPECT_EQ(list[3]->steals, 1);
}

TEST(Voicer, LoweringPolyphonyStealsOneVoicePerBlock)
{
    TestVoicer voicer(16);
    // The default polyphony for 16 voices is 8, so six notes start without a steal.
    for (int k = 0; k < 6; ++k)
        voicer.noteOn(0, 40 + k, 100, 0, -1);
    voicer.setPolyphony(3);
    // The list is copied before rendering, so index 5 keeps naming the oldest voice and index 4
    // the next one after the active list shrinks.
    auto list = voicer.active();
    voicer.render(nullptr, nullptr, 64);
    EXPECT_TRUE(list[5]->stolen);
    EXPECT_FALSE(list[4]->stolen);
    // The stolen tail stays until it finishes; the next blocks steal nothing more.
    voicer.render(nullptr, nullptr, 64);
    EXPECT_FALSE(list[4]->stolen);
    // Setting the state by hand plays the part of a fade that has ended. The third block frees the
    // voice, and by the end of the fourth the next oldest is stolen.
    list[5]->state = Voice::kFinished;
    voicer.render(nullptr, nullptr, 64);
    EXPECT_EQ(voicer.getActiveCount(), 5);
    voicer.render(nullptr, nullptr, 64);
    EXPECT_TRUE(list[4]->stolen);
}

TEST(Voicer, SustainHoldsNotesUntilThePedalRises)
{
    TestVoicer voicer(8);
    // With stacking on, striking key 60 again leaves the first voice alone, so both voices wait
    // for the pedal and must each be released once when it rises.
    voicer.setStacking(true);
    voicer.sustainPedal(0, 127, 0);
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* a = voicer.newest();
    voicer.noteOff(0, 60, 0, false);
    EXPECT_TRUE(a->sustained);
    EXPECT_EQ(a->releases, 0);
    // The same key again under the pedal: its note-off holds the new voice.
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* b = voicer.newest();
    voicer.noteOff(0, 60, 0, false);
    EXPECT_TRUE(b->sustained);

    voicer.sustainPedal(0, 0, 0);
    EXPECT_EQ(a->releases, 1);
    EXPECT_EQ(b->releases, 1);
    EXPECT_FALSE(a->sustained);
    EXPECT_FALSE(b->sustained);
}

TEST(Voicer, SostenutoCatchesOnlyNotesNotYetReleasedWhenItGoesDown)
{
    TestVoicer voicer(8);
    // The second flag turns on the sostenuto pedal and the third the soft pedal; both are off by
    // default.
    voicer.enablePedals(0, true, true, false);
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* held = voicer.newest();
    voicer.noteOn(0, 62, 100, 0, -1);
    RecordingVoice* letGo = voicer.newest();
    voicer.noteOff(0, 62, 0, false);
    // The released voice still sits in the active list, because its release answered true. The
    // pedal must therefore look at whether a voice was released, not just whether it is active.
    EXPECT_EQ(letGo->releases, 1);

    voicer.sostenutoPedal(0, 127, 0);
    EXPECT_TRUE(held->sostenutoHeld);
    EXPECT_FALSE(letGo->sostenutoHeld) << "its key was up when the pedal went down";
    voicer.noteOn(0, 64, 100, 0, -1);
    RecordingVoice* later = voicer.newest();
    EXPECT_FALSE(later->sostenutoHeld);

    voicer.noteOff(0, 60, 0, false);
    EXPECT_EQ(held->releases, 0) << "outlives its note-off";
    voicer.noteOff(0, 64, 0, false);
    EXPECT_EQ(later->releases, 1) << "a key struck later ends at its note-off";

    voicer.sostenutoPedal(0, 0, 0);
    // The pedal releases the voices it caught. The one that ended earlier must stay at one
    // release, or its release would start over.
    EXPECT_EQ(held->releases, 1);
    EXPECT_EQ(letGo->releases, 1);
}

TEST(Voicer, SostenutoCatchesNotesHeldByTheSustainPedal)
{
    TestVoicer voicer(8);
    voicer.enablePedals(0, true, true, false);
    voicer.sustainPedal(0, 127, 0);
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* sustained = voicer.newest();
    voicer.noteOff(0, 60, 0, false);
    ASSERT_TRUE(sustained->sustained);

    // The key is already up, but the sustain pedal has kept the voice from its release, so it
    // still counts as sounding and can be caught. It is then released when the last of the two
    // pedals rises.
    voicer.sostenutoPedal(0, 127, 0);
    EXPECT_TRUE(sustained->sostenutoHeld);
    voicer.sustainPedal(0, 0, 0);
    EXPECT_EQ(sustained->releases, 0) << "the sostenuto pedal holds it past the sustain pedal";
    voicer.sostenutoPedal(0, 0, 0);
    EXPECT_EQ(sustained->releases, 1);
}

TEST(Voicer, SostenutoIsIgnoredUntilEnabled)
{
    TestVoicer voicer(8);
    voicer.noteOn(0, 60, 100, 0, -1);
    voicer.sostenutoPedal(0, 127, 0);
    voicer.noteOff(0, 60, 0, false);
    EXPECT_EQ(voicer.active()[0]->releases, 1);
}

TEST(Voicer, SoftPedalScalesLaterVelocities)
{
    TestVoicer voicer(8);
    // The pedal goes down while it is disabled, and is not sent again after it is enabled below.
    // The scaling of key 61 thus shows that the position is remembered even while the pedal has no
    // effect.
    voicer.midi(0xB0, 67, 127);
    voicer.midi(0x90, 60, 100);
    EXPECT_EQ(voicer.newest()->velocityIndex, 100) << "the soft pedal is disabled by default";
    voicer.enablePedals(0, true, false, true);
    voicer.midi(0x90, 61, 100);
    // 0.85 x 100 gives 85. The next note tells truncation from rounding up: 0.85 x 99 is 84.15,
    // stored as 84.
    EXPECT_EQ(voicer.newest()->velocityIndex, 85);
    voicer.midi(0x90, 62, 99);
    EXPECT_EQ(voicer.newest()->velocityIndex, 84) << "0.85 x 99 truncated";
    voicer.midi(0xB0, 67, 0);
    voicer.midi(0x90, 63, 100);
    EXPECT_EQ(voicer.newest()->velocityIndex, 100);
}

TEST(Voicer, ResetAllControllersAndAllNotesOff)
{
    TestVoicer voicer(8);
    voicer.midi(0xB1, 7, 100);
    voicer.midi(0xB1, 74, 33);
    // Both data bytes at 0 put the wheel at its bottom, so the later check for 0.0 proves a real
    // return to the centre.
    voicer.midi(0xE1, 0, 0);
    voicer.midi(0xB1, 1, 127);
    voicer.midi(0xB1, 64, 127);
    voicer.midi(0x91, 60, 100);
    RecordingVoice* sustained = voicer.newest();
    voicer.midi(0x81, 60, 0);
    ASSERT_TRUE(sustained->sustained);

    // Controller 121 resets the bend, the mod wheel and the sustain pedal, and lifting the pedal
    // releases the note it held. Channel volume and controller 74 keep their values.
    voicer.midi(0xB1, 121, 0);
    EXPECT_EQ(voicer.getChannelPitchBend(1), 0.0);
    EXPECT_EQ(voicer.getChannelModWheel(1), 0.0);
    EXPECT_EQ(sustained->releases, 1) << "the sustained note is released";
    EXPECT_DOUBLE_EQ(voicer.getChannelVolume(1), 100.0 / 127.0);
    EXPECT_EQ(voicer.getControllerValue(1, 74), 33);

    voicer.midi(0x90, 40, 100);
    RecordingVoice* other = voicer.newest();
    voicer.midi(0x95, 41, 100);
    RecordingVoice* fifth = voicer.newest();
    // It is sent on channel 3, where nothing sounds, so the releases on channels 0 and 5 cannot
    // come from a match on the channel.
    voicer.midi(0xB3, 123, 0);
    EXPECT_EQ(other->releases, 1) << "controller 123 acts on every channel";
    EXPECT_EQ(fifth->releases, 1);
    EXPECT_FALSE(voicer.isKeyHeld(5, 41));
}

TEST(Voicer, MonoStackSoundsThePreviousNoteAgain)
{
    TestVoicer voicer(8);
    voicer.setMonoMode(0, true);
    // The three velocities differ so that the restarted note can be identified: B must come back
    // with its own 91, which means that the stack stores the velocity with the key.
    voicer.noteOn(0, 57, 90, 0, -1); // A
    voicer.noteOn(0, 59, 91, 0, -1); // B
    voicer.noteOn(0, 60, 92, 0, -1); // C
    EXPECT_EQ(voicer.getNoteStackCount(0), 3);
    voicer.noteOff(0, 60, 0, false);
    EXPECT_EQ(voicer.newest()->key, 59) << "releasing C starts B again";
    EXPECT_EQ(voicer.newest()->velocityIndex, 91);
    EXPECT_EQ(voicer.getNoteStackCount(0), 2);
    // A is under B in the stack, so letting it go must remove its entry without touching the
    // sounding voice. The voice count is taken first to show that nothing is started.
    const size_t voices = voicer.active().size();
    voicer.noteOff(0, 57, 0, false);
    EXPECT_EQ(voicer.getNoteStackCount(0), 1) << "A leaves the stack";
    EXPECT_EQ(voicer.active().size(), voices) << "without a retrigger";
    voicer.setMonoMode(0, false);
    EXPECT_EQ(voicer.getNoteStackCount(0), 0);
}

TEST(Voicer, MonoStackHoldsFifteenNotes)
{
    // The pool is large enough that 20 notes cause no stealing (polyphony 32). The stack stops at
    // 15 entries; the test fixes the count, not which keys remain.
    TestVoicer voicer(64);
    voicer.setMonoMode(3, true);
    for (int k = 0; k < 20; ++k)
        voicer.noteOn(3, 40 + k, 100, 0, -1);
    EXPECT_EQ(voicer.getNoteStackCount(3), 15);
}

namespace {

// Renders blocks of 512 frames into two real buffers. Each voice knows the start of the left one,
// so it can record how far the allocator moved the output pointer for a partial block.
class BlockFixture : public ::testing::Test
{
protected:
    static constexpr int32_t kFrames = 512;
    BlockFixture() : voicer(8)
    {
        // The allocator and the voices hold raw pointers into the vectors, so these must not be
        // resized after construction.
        outputs[0] = left.data();
        outputs[1] = right.data();
        for (RecordingVoice* v : voicer.all)
            v->base = left.data();
    }
    void block() { voicer.render(nullptr, outputs, kFrames); }

    TestVoicer voicer;
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2];
};

} // namespace

TEST_F(BlockFixture, AVoiceStartedAtFrame100RendersFrom100)
{
    voicer.noteOn(0, 60, 100, 100, -1);
    RecordingVoice* v = voicer.newest();
    block();
    ASSERT_EQ(v->renders.size(), 1u);
    // The block is cut at the start frame: 512 - 100 leaves 412 frames, and the output pointer
    // moves by the same 100. The start offset is then used up, so the next block is rendered
    // whole.
    EXPECT_EQ(v->renders[0].frames, 412);
    EXPECT_EQ(v->renders[0].offset, 100);
    EXPECT_EQ(v->renders[0].advance, 100);
    EXPECT_EQ(v->startOffset, 0);
    block();
    EXPECT_EQ(v->renders[1].frames, 512);
    EXPECT_EQ(v->renders[1].advance, 0);
}

TEST_F(BlockFixture, ANoteOffAtFrame100SplitsTheBlockAtTheRelease)
{
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* v = voicer.newest();
    block();
    voicer.noteOff(0, 60, 100, false);
    EXPECT_EQ(v->releases, 0) << "released at its frame, not at once";
    block();
    // One call for the first block and two for the second: frames 0 to 99 before the release and
    // 100 to 511 after it. The release has to fall between those two calls to be accurate to the
    // frame.
    ASSERT_EQ(v->renders.size(), 3u);
    EXPECT_EQ(v->renders[1].frames, 100);
    EXPECT_EQ(v->renders[1].advance, 0);
    EXPECT_EQ(v->releases, 1);
    EXPECT_EQ(v->renders[2].frames, 412);
    EXPECT_EQ(v->renders[2].offset, 100);
    EXPECT_EQ(v->renders[2].advance, 100);
    EXPECT_TRUE(v->released);
}

TEST_F(BlockFixture, ANoteInTheSameBlockStartsAndReleases)
{
    voicer.noteOn(0, 60, 100, 100, -1);
    voicer.noteOff(0, 60, 300, false);
    RecordingVoice* v = voicer.newest();
    block();
    // Both cuts fall in one block: nothing before 100, then 200 frames from 100 to the release at
    // 300, then the remaining 212.
    ASSERT_EQ(v->renders.size(), 2u);
    EXPECT_EQ(v->renders[0].frames, 200);
    EXPECT_EQ(v->renders[0].advance, 100);
    EXPECT_EQ(v->renders[1].frames, 212);
    EXPECT_EQ(v->renders[1].advance, 300);
}

TEST_F(BlockFixture, ANoteOnAtFrame600StartsAtFrame88OfTheNextBlock)
{
    voicer.noteOn(0, 60, 100, 600, -1);
    RecordingVoice* v = voicer.newest();
    block();
    EXPECT_TRUE(v->renders.empty());
    // An offset beyond the block is carried over, less the block length: 600 - 512 = 88. The next
    // block then renders 512 - 88 = 424 frames.
    EXPECT_EQ(v->startOffset, 88);
    block();
    ASSERT_EQ(v->renders.size(), 1u);
    EXPECT_EQ(v->renders[0].frames, 424);
    EXPECT_EQ(v->renders[0].advance, 88);
}

TEST_F(BlockFixture, AReleaseOffsetOfExactlyTheBlockReleasesAtTheNextBlock)
{
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* v = voicer.newest();
    block();
    v->setStartOffset(0);
    // Frame 512 is one past the last frame of the block, so it belongs to the next one, as its
    // frame 0. There the release comes before rendering and the voice gets one call, not an empty
    // one followed by a full one.
    voicer.noteOff(0, 60, 512, false);
    block();
    EXPECT_EQ(v->releases, 0);
    ASSERT_EQ(v->renders.size(), 2u);
    EXPECT_EQ(v->renders[1].frames, 512);
    block();
    EXPECT_EQ(v->releases, 1);
    EXPECT_EQ(v->renders.size(), 3u);
}

TEST_F(BlockFixture, ANegativeReleaseFrameReleasesAtOnce)
{
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* v = voicer.newest();
    // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit an int
    // literal. A negative frame counts as 0 and releases at once, so the block is not split.
    voicer.noteOff(0, 60, -2147483647 - 1, false);
    EXPECT_EQ(v->releases, 1);
    EXPECT_EQ(v->releaseOffset, 0);
    block();
    ASSERT_EQ(v->renders.size(), 1u);
    EXPECT_EQ(v->renders[0].frames, 512);
}

TEST_F(BlockFixture, AVoiceThatEndsItsReleaseIsNotRenderedAfterIt)
{
    voicer.noteOn(0, 60, 100, 0, -1);
    RecordingVoice* v = voicer.newest();
    // The voice now answers false when released, which means that it has nothing left to play. It
    // is freed at frame 256, and the second half of the block must not reach it.
    v->keepsReleasing = false;
    voicer.noteOff(0, 60, 256, false);
    block();
    ASSERT_EQ(v->renders.size(), 1u);
    EXPECT_EQ(v->renders[0].frames, 256);
    EXPECT_EQ(v->state, Voice::kFree);
    EXPECT_EQ(voicer.getActiveCount(), 0);
}

TEST_F(BlockFixture, FinishedVoicesAreFreedAndTheCounterAdvances)
{
    voicer.noteOn(0, 60, 100, 0, -1);
    voicer.newest()->state = Voice::kFinished;
    block();
    EXPECT_EQ(voicer.getActiveCount(), 0);
    EXPECT_EQ(voicer.getSampleCounter(), 1000 + 512);
}

TEST(Voicer, TheSampleCounterWrapsInsteadOfOverflowing)
{
    TestVoicer voicer(2);
    // 2^32 frames: a full turn, past the signed limit half way.
    for (int i = 0; i < 1048576; ++i)
        voicer.render(nullptr, nullptr, 4096);
    EXPECT_EQ(voicer.getSampleCounter(), 1000);
    // The start time must wrap as well: 1000 + 2147483647 passes the signed limit and becomes
    // -2147482649. The expected value is computed unsigned, where wrapping is defined.
    voicer.noteOn(0, 60, 100, 2147483647, -1);
    EXPECT_EQ(voicer.newest()->startTime, int32_t(uint32_t(1000) + 2147483647u));
}

TEST(Voicer, ProcessClearsTheOutputsFirst)
{
    TestVoicer voicer(2, 3);
    std::vector<float> a(16, 1.0f), c(16, 1.0f);
    // The middle output has no buffer. It must be skipped without ending the loop, so the third
    // one is still cleared.
    float* outputs[3] = {a.data(), nullptr, c.data()};
    voicer.process(nullptr, outputs, 16);
    EXPECT_EQ(a[15], 0.0f);
    EXPECT_EQ(c[0], 0.0f);
}

TEST(Voicer, VelocityCurves)
{
    TestVoicer voicer(2);
    struct
    {
        // Type 0 leaves the velocity as it is. Type 1 follows a square root: sqrt(64 x 127) is
        // about 90.2, stored as 90. Type 2 follows a square: 64 x 64 / 127 is about 32.3, stored
        // as 32, and velocity 1 falls to 0. Type 3 gives 127 even for velocity 1.
        int32_t type, velocity, expected;
    } cases[] = {{0, 64, 64}, {1, 64, 90}, {1, 1, 11}, {1, 127, 127}, {2, 64, 32}, {2, 1, 0}, {2, 127, 127},
                 {3, 1, 127}};
    for (auto c : cases) {
        voicer.setVelocityCurve(4, c.type, nullptr);
        EXPECT_EQ(voicer.getVelocityCurveEntry(4, c.velocity), c.expected) << c.type << " " << c.velocity;
        EXPECT_EQ(voicer.getVelocityCurveType(4), c.type);
    }
    uint8_t table[128];
    for (int i = 0; i < 128; ++i)
        table[i] = uint8_t(127 - i);
    // Type -1 takes the entries from the caller's table. This one is reversed, so velocity 10
    // becomes 127 - 10 = 117.
    voicer.setVelocityCurve(4, -1, table);
    EXPECT_EQ(voicer.getVelocityCurveEntry(4, 10), 117);
    voicer.setVelocityCurve(4, 9, nullptr);
    EXPECT_EQ(voicer.getVelocityCurveEntry(4, 10), 117) << "an unknown type leaves the curve";
    // The type is stored even when it is unknown, so the reported type and the entries in use can
    // differ.
    EXPECT_EQ(voicer.getVelocityCurveType(4), 9);

    // Sent through the parser to show that a note on channel 4 really uses that channel's curve.
    voicer.midi(0x94, 60, 10);
    EXPECT_EQ(voicer.newest()->velocityIndex, 117);
}

TEST(Voicer, ChangingTheVolumeCurveKeepsTheControllerPosition)
{
    TestVoicer voicer(2);
    voicer.channelVolume(5, 100);
    voicer.setVolumeCurve(2);
    EXPECT_DOUBLE_EQ(voicer.getChannelVolume(5), (100.0 / 127.0) * (100.0 / 127.0));
    // The cube is taken from the controller position, about 0.787, and gives about 0.488. Raising
    // the already squared volume instead would drift further with each change of curve, and the
    // return to curve 1 could not restore 100/127.
    voicer.setVolumeCurve(3);
    EXPECT_DOUBLE_EQ(voicer.getChannelVolume(5), std::pow(100.0 / 127.0, 3));
    EXPECT_DOUBLE_EQ(voicer.getChannelVolume(0), std::pow(99.0 / 127.0, 3));
    voicer.setVolumeCurve(1);
    EXPECT_DOUBLE_EQ(voicer.getChannelVolume(5), 100.0 / 127.0);
    // Taking the flag clears it, so a change is reported once.
    EXPECT_TRUE(voicer.takeChannelChanged());
    EXPECT_FALSE(voicer.takeChannelChanged());
}

TEST(Voice, GainsFollowPanVolumeVelocityAndRandomPan)
{
    Voice voice(nullptr, 0);
    voice.setGainOptions(true, true, false);
    voice.velocity = 0.5;
    voice.volume = 0.8;
    // The two fields above are written directly, so the gains are worked out when setPan runs; it
    // has to come last. Left is 0.8 x 0.75 x 0.5 = 0.3 and right is 0.8 x 0.25 x 0.5 = 0.1.
    voice.setPan(0.25);
    EXPECT_DOUBLE_EQ(voice.gainLeft, 0.8 * 0.75 * 0.5);
    EXPECT_DOUBLE_EQ(voice.gainRight, 0.8 * 0.25 * 0.5);

    // Velocity is now left out of the gains and random pan is switched on, so the 0.5 no longer
    // appears in the results.
    voice.setGainOptions(true, false, true);
    voice.randomPanValue = -1.0;
    // Setting the depth recomputes the gains, so the random value has to be in place first. Pan
    // 0.25 is 0.25 from the left edge; a value of -1 at full depth moves it by exactly that, to 0.
    voice.setRandomPanDepth(1.0);
    // Moves at most the distance to the nearer edge.
    EXPECT_DOUBLE_EQ(voice.gainRight, 0.0);
    EXPECT_DOUBLE_EQ(voice.gainLeft, 0.8);

    // startNote draws from the shared random table, walking backwards.
    const float* table = voice.noise.table;
    voice.startNote(60, 100, nullptr);
    // The first draw reads the last table entry and leaves the position one lower, at the entry
    // for the next draw.
    EXPECT_DOUBLE_EQ(voice.randomPanValue, table[kNoiseTableSize - 1]);
    EXPECT_EQ(voice.noise.position, kNoiseTableSize - 2);
}

TEST(Voicer, OutOfRangeChannelsAndValuesAreRefused)
{
    TestVoicer voicer(4);
    voicer.noteOn(-9999, 60, 100, 0, -1);
    // 16 and, below, key 128 are the first values past the valid ranges 0 to 15 and 0 to 127, so
    // they catch a limit that is off by one.
    voicer.noteOn(16, 60, 100, 0, -1);
    voicer.noteOn(0, 128, 100, 0, -1);
    voicer.noteOff(-9999, 60, 0, true);
    voicer.controller(-9999, 7, 10, 0);
    voicer.controller(0, 9999, 10, 0);
    voicer.channelVolume(0, -9999);
    voicer.pitchBend(17, 0, 0);
    voicer.sustainPedal(-9999, 127, 0);
    voicer.setVelocityCurve(-9999, 3, nullptr);
    voicer.setMonoMode(-9999, true);
    voicer.channelNotesOff(-9999, true);
    voicer.programChange(-9999, 3);
    EXPECT_EQ(voicer.getActiveCount(), 0);
    // Getters answer 0 for a bad channel instead of reading outside their tables.
    EXPECT_EQ(voicer.getControllerValue(-9999, 7), 0);
    EXPECT_EQ(voicer.getChannelProgram(-9999), 0);
    EXPECT_EQ(voicer.takeProgramChangedMask(), 0u);
    // The post functions check their arguments before queueing and report a refusal as false, so a
    // bad command does not take up a place in the queue.
    EXPECT_FALSE(voicer.postNoteOn(-9999, 60, 100));
    EXPECT_FALSE(voicer.postController(0, 200, 1));
    EXPECT_FALSE(voicer.postPedal(7, 0, 127));
    EXPECT_FALSE(voicer.postChannelNotesOff(16, true));
    EXPECT_FALSE(voicer.postNoteOff(0, 60, -9999.0));
}

TEST(Voicer, PostedCommandsApplyAtTheNextBlockInOrder)
{
    TestVoicer voicer(8);
    ASSERT_TRUE(voicer.postNoteOn(2, 60, 100));
    ASSERT_TRUE(voicer.postProgramChange(2, 17));
    EXPECT_EQ(voicer.getActiveCount(), 0) << "nothing happens before the audio thread runs";
    voicer.render(nullptr, nullptr, 64);
    EXPECT_EQ(voicer.getActiveCount(), 1);
    EXPECT_EQ(voicer.getChannelProgram(2), 17);
    EXPECT_EQ(voicer.getAppliedCount(), voicer.getPostedCount());

    ASSERT_TRUE(voicer.postNoteOff(2, 60, 0.25));
    // An event list of null is accepted and still applies the posted commands, so processEvents
    // drains the queue just as render does.
    voicer.processEvents(nullptr);
    EXPECT_DOUBLE_EQ(voicer.active()[0]->releaseVelocity, 0.25);

    voicer.noteOn(3, 61, 100, 0, -1);
    // The kill is posted after the release and must win: both are applied in one block, and all 8
    // voices end up in the free list.
    voicer.postChannelNotesOff(3, true);
    voicer.postKillAllVoices();
    voicer.render(nullptr, nullptr, 64);
    EXPECT_EQ(voicer.getActiveCount(), 0);
    EXPECT_EQ(voicer.freeCount(), 8);

    int posted = 0;
    // The render above emptied the queue, so the number of accepted posts equals its full
    // capacity. Applying them makes room again, as the last check shows.
    while (voicer.postAllNotesOff())
        ++posted;
    EXPECT_EQ(posted, Voicer::kCommandQueueSize) << "a full queue refuses";
    voicer.render(nullptr, nullptr, 64);
    EXPECT_TRUE(voicer.postAllNotesOff());
}
