// What the voices tell an attached editor while they take MIDI: keys, pedals,
// wheels, all-notes-off and learned controllers, with the values the editor shows.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sampler/engine/Voicer.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

// Drives one running sampler with a recording editor attached. Each test sends raw MIDI bytes
// through play and compares the strings the editor recorded.
class EditorNotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        sampler.dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        sampler.dispatcher(vst::effSetBlockSize, 0, kBlock, nullptr, 0);
        sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
        buffers.assign(size_t(sampler.getAeffect()->numOutputs), std::vector<float>(kBlock));
        for (auto& b : buffers)
            pointers.push_back(b.data());
        sampler.setEditorController(&editor);
        // Starting to process clears every key the editor shows.
        EXPECT_FALSE(play({}).empty());
    }
    void TearDown() override
    {
        // The editor is declared after the sampler and so is destroyed first; detaching it here
        // keeps the sampler from holding a pointer to a dead editor.
        sampler.setEditorController(nullptr);
        sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }
    // Sends the messages, renders one block and returns what the editor was told meanwhile. The
    // log is cleared first, so a result holds nothing from earlier calls, and an empty list still
    // renders a block.
    std::vector<std::string> play(const std::vector<std::array<uint8_t, 3>>& bytes)
    {
        editor.events.clear();
        MidiList list(bytes);
        sampler.dispatcher(vst::effProcessEvents, 0, 0, list.events(), 0);
        sampler.processReplacing(nullptr, pointers.data(), kBlock);
        return editor.events;
    }

    static constexpr int32_t kBlock = 64;
    testsupport::TempHome home;
    VstSamplerEdit sampler{quietHost};
    RecordingEditor editor;
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

} // namespace

TEST_F(EditorNotificationTest, VoicesReportWhatTheyReceive)
{
    struct Case
    {
        std::array<uint8_t, 3> bytes;
        // The complete list of notifications in order; an extra one fails the case just as a
        // missing one does.
        std::vector<std::string> told;
    };
    // The low four bits of the status byte are the channel, so 0x93 reports channel 3. Pitch bend
    // shows as 1 - value / 16384: bytes 0, 64 make 8192 and give 0.5, bytes 127, 127 make 16383
    // and give 0.000061. Controllers 64, 66 and 67 are pedals 0, 1 and 2, down from value 64
    // upwards, so 63 reports 0 and 64 reports 1.
    const Case cases[] = {
        {{0x90, 60, 100}, {"key 0 60 100 1"}},
        {{0x93, 61, 1}, {"key 3 61 1 1"}},
        {{0x80, 60, 0}, {"off 0 60 0"}},
        {{0x90, 62, 0}, {"off 0 62 0"}}, // velocity 0 is a note-off
        {{0xE0, 0, 64}, {"x 0 0.500000"}},
        {{0xE2, 127, 127}, {"x 2 0.000061"}},
        {{0xB0, 1, 127}, {"y 0 1.000000"}},
        {{0xB0, 64, 127}, {"pedal 0 0 1"}},
        {{0xB1, 66, 63}, {"pedal 1 1 0"}},
        {{0xB1, 67, 64}, {"pedal 1 2 1"}},
        {{0xB0, 123, 0}, {"all off"}},
    };
    // All cases run on the same sampler in table order, so keys and pedals set by one case are
    // still in effect for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]) << " " << std::dec << int(c.bytes[1]));
        EXPECT_EQ(play({c.bytes}), c.told);
    }
}

TEST_F(EditorNotificationTest, LearnModeHandsControllersToTheEditorInstead)
{
    sampler.setReceiveMidiControllers(true);
    sampler.setMidiLearn(true);
    // Channel 4, controller 20, and the value 127 scaled to 1.0.
    EXPECT_EQ(play({{0xB4, 20, 127}}), (std::vector<std::string>{"learn 4 20 1.000000"}));
    sampler.setMidiLearn(false);
    // With learning off the same controller tells the editor nothing, so the previous result came
    // from learn mode alone.
    EXPECT_EQ(play({{0xB4, 20, 127}}), std::vector<std::string>{});
    // Without controller reception nothing is learnt.
    sampler.setReceiveMidiControllers(false);
    // Learn mode is switched back on so that the missing controller reception is the only thing
    // that can silence the message.
    sampler.setMidiLearn(true);
    EXPECT_EQ(play({{0xB4, 20, 127}}), std::vector<std::string>{});
}

TEST_F(EditorNotificationTest, WithoutAnEditorTheVoicesStillPlay)
{
    sampler.setEditorController(nullptr);
    // The log stays empty because the recording editor is no longer attached. The last message,
    // all-notes-off, comes in the same block as the note and the pedal, after which no voice may
    // be active.
    EXPECT_TRUE(play({{0x90, 60, 100}, {0xB0, 64, 127}, {0xB0, 123, 0}}).empty());
    EXPECT_EQ(sampler.getVoicer()->getActiveCount(), 0);
}
