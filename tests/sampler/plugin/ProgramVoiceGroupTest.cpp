// A program's voice groups limit the voices its zones start, through the
// sampler's voices; resume gives the groups' nodes back and they keep working.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/engine/Voicer.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

class ProgramVoiceGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto folder = std::filesystem::path(home.path()) / "files";
        std::filesystem::create_directories(folder);
        wave = (folder / "tone.wav").string();
        // Longer than a block, shorter than four: voices end by themselves,
        // never because the pages of a released zone stopped coming.
        writeWave(wave, 600);
        sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        sampler.dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        sampler.dispatcher(vst::effSetBlockSize, 0, kBlock, nullptr, 0);
        sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
        buffers.assign(size_t(sampler.getAeffect()->numOutputs), std::vector<float>(kBlock));
        for (auto& b : buffers)
            pointers.push_back(b.data());
    }
    void TearDown() override { sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    // A zone over the whole keyboard in voice group 3 of the program.
    void addZone(int32_t program)
    {
        VstSamplerPatch* patch = sampler.getProgramPatch(program);
        VstSample* zone = sampler.getSamplesPool()->newSample(patch);
        VstPath path(wave.c_str());
        zone->setPath(&path);
        zone->setKeyRange(0, 127);
        zone->voiceGroup = 3;
        ASSERT_TRUE(patch->addSample(zone));
        sampler.programChanged(patch, true);
        ASSERT_EQ(zone->loaded, 1);
    }
    void render(int32_t blocks)
    {
        for (int32_t i = 0; i < blocks; ++i)
            sampler.processReplacing(nullptr, pointers.data(), kBlock);
    }
    // The notes start in the next block; a voice told to fade for its group
    // is gone by the block's end.
    void queue(int32_t channel, int32_t notes, int32_t firstKey = 48)
    {
        for (int32_t n = 0; n < notes; ++n)
            sampler.queueNote(channel, firstKey + n, 100, true);
    }
    void play(int32_t channel, int32_t notes)
    {
        queue(channel, notes);
        render(1);
    }
    void stopAll()
    {
        sampler.dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
        sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
        render(1);
    }

    static constexpr int32_t kBlock = 256;
    testsupport::TempHome home;
    VstSamplerEdit sampler{quietHost};
    std::string wave;
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

} // namespace

TEST_F(ProgramVoiceGroupTest, GroupLimitOfTheProgramStealsVoices)
{
    addZone(0);
    struct Case
    {
        int32_t limit, notes, sounding;
    };
    for (const Case c : {Case{2, 3, 2}, Case{1, 4, 1}, Case{16, 5, 5}, Case{3, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", notes " << c.notes);
        ASSERT_TRUE(sampler.getProgramPatch(0)->setVoiceLimit(3, c.limit));
        play(0, c.notes);
        EXPECT_EQ(sampler.getVoicer()->getActiveCount(), c.sounding);
        stopAll();
        EXPECT_EQ(sampler.getVoicer()->getActiveCount(), 0);
    }
}

TEST_F(ProgramVoiceGroupTest, EachProgramCountsItsOwnVoices)
{
    addZone(0);
    addZone(1);
    sampler.getProgramPatch(0)->setVoiceLimit(3, 2);
    sampler.getProgramPatch(1)->setVoiceLimit(3, 3);
    // Channels 0 and 1 play programs 0 and 1.
    queue(0, 4);
    queue(1, 4, 60);
    render(1);
    EXPECT_EQ(sampler.getVoicer()->getActiveCount(), 5);
}

TEST_F(ProgramVoiceGroupTest, ReplacedProgramsAndResetsLeaveNoVoiceBehind)
{
    addZone(0);
    sampler.getProgramPatch(0)->setVoiceLimit(3, 2);
    play(0, 3);
    // The sounding program is replaced by an empty one; the slot's groups stay usable.
    sampler.clearProgramsFrom(0);
    render(4);
    ASSERT_EQ(sampler.getVoicer()->getActiveCount(), 0);
    addZone(0);
    sampler.getProgramPatch(0)->setVoiceLimit(3, 2);
    play(0, 3);
    EXPECT_EQ(sampler.getVoicer()->getActiveCount(), 2);
    for (int32_t round = 0; round < 3; ++round) {
        stopAll();
        play(0, 3);
        EXPECT_EQ(sampler.getVoicer()->getActiveCount(), 2) << "the groups work after the nodes were reset";
    }
}
