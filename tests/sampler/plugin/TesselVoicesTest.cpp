// MIDI from a host and notes from the editor reach the voice allocator of
// the built Tessel.so. No program here holds zones, so notes are held but
// start no voice. The test looks at the allocator of the loaded instance
// through its record (the module and this test are built from the same
// sources, so the layouts agree).

#include <gtest/gtest.h>

#include "sampler/engine/Voicer.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"

namespace {

class TesselVoicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.load()) << host.error();
        host.start();
        sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
        ASSERT_NE(sampler, nullptr);
        voicer = sampler->getVoicer();
        ASSERT_NE(voicer, nullptr);
    }

    VstTestHost host;
    VstSampler* sampler = nullptr;
    Voicer* voicer = nullptr;
};

} // namespace

TEST_F(TesselVoicesTest, HostMidiStartsAndEndsVoices)
{
    EXPECT_EQ(voicer->getVoiceCount(), VstSampler::kDefaultVoiceCount);
    host.sendMidi({{0, 0x90, 60, 100}, {100, 0x93, 64, 90}, {120, 0xB3, 7, 64}});
    EXPECT_EQ(voicer->getActiveCount(), 0);
    EXPECT_TRUE(voicer->isKeyHeld(0, 60));
    EXPECT_TRUE(voicer->isKeyHeld(3, 64));
    EXPECT_EQ(voicer->getControllerValue(3, 7), 64);
    host.render(512);
    for (const auto& channel : host.outputs())
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f) << "parts without zones play nothing";

    host.sendMidi({{0, 0x80, 60, 0}, {0, 0x93, 64, 0}});
    EXPECT_EQ(voicer->getActiveCount(), 0);
    EXPECT_FALSE(voicer->isKeyHeld(3, 64));
}

TEST_F(TesselVoicesTest, EditorNotesAndPedalsArePlayedAtTheNextBlock)
{
    sampler->queueNote(2, 70, 100, true);
    sampler->queuePedal(0, 2, true);
    EXPECT_FALSE(voicer->isKeyHeld(2, 70));
    host.render(64);
    EXPECT_TRUE(voicer->isKeyHeld(2, 70));
    EXPECT_TRUE(voicer->isSustainDown(2));

    sampler->queueNote(2, 70, 0, false);
    sampler->queuePedal(0, 2, false);
    host.render(64);
    EXPECT_FALSE(voicer->isSustainDown(2));

    // A pedal for a channel out of range is refused.
    sampler->queuePedal(0, 200, true);
    host.render(64);
    for (int c = 0; c < 16; ++c)
        EXPECT_FALSE(voicer->isSustainDown(c));
}

TEST_F(TesselVoicesTest, SuspendAndResumeFreeTheVoices)
{
    host.sendMidi({{0, 0x90, 60, 100}, {0, 0x90, 62, 100}});
    host.render(64);
    EXPECT_TRUE(voicer->isKeyHeld(0, 60));
    host.dispatch(vst::effMainsChanged, 0, 0);
    host.dispatch(vst::effMainsChanged, 0, 1);
    host.render(64);
    EXPECT_EQ(voicer->getActiveCount(), 0);
    EXPECT_FALSE(voicer->isKeyHeld(0, 60));
}
