// The built Tessel.so plays: a program with one zone on a generated sine,
// handed to the module as a host does (a program chunk), sounds through our
// test host when MIDI notes arrive.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"
#include "tests/support/Signal.h"

namespace tesselplaystest {

namespace {

using testsupport::measurePeriod;

using namespace plugintest;

constexpr int32_t kFrames = 20000; // inside what is preloaded into memory
constexpr double kPeriod = kSinePeriod;
constexpr int32_t kBlock = 512;
// The voices add a tiny offset against denormals; below this is silence.
constexpr float kQuiet = 1e-8f;

class TesselPlaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        writeBytes(wave, sineWave(kFrames));
        ASSERT_TRUE(host.load()) << host.error();
        host.start(startRate(), kBlock);
        const std::vector<uint8_t>& bytes = program(wave);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(bytes.size()), chunk.data()), 1);
        waitUntilPlayable();
    }

    // Program 0 of a sampler made here, with one plain zone over every key:
    // no envelope, filter or velocity response, root key 60.
    const std::vector<uint8_t>& program(const std::filesystem::path& wave)
    {
        chunk = plainZoneChunk(wave, false, [this](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& zone) {
            shape(maker, patch, zone);
        });
        return chunk;
    }

    // The rate the host sets before it hands over the program.
    virtual float startRate() const { return 44100.0f; }

    // What a derived fixture adds to the program before it is handed over.
    virtual void shape(VstSamplerEdit&, VstSamplerPatch&, VstSample&) {}

    // The sample is read into memory by the streaming thread: notes find it
    // there shortly after the program is loaded.
    virtual void waitUntilPlayable()
    {
        const bool played = pollUntil([&] {
            const std::vector<float> out = play(60, 2);
            int32_t silent = 0;
            for (float v : out)
                silent += std::fabs(v) <= kQuiet;
            return silent < 100; // only the zero crossings of the sine
        });
        if (!played)
            FAIL() << "the zone never played";
    }

    // Plays `key` from the start of a block for `blocks` blocks and ends it;
    // answers the first output. A note-off at `offFrame` of the last block
    // when given.
    std::vector<float> play(int32_t key, int32_t blocks, int32_t offFrame = -1)
    {
        std::vector<float> left;
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        for (int32_t b = 0; b < blocks; ++b) {
            if (b == blocks - 1 && offFrame >= 0)
                host.sendMidi({{offFrame, 0x80, uint8_t(key), 0}});
            host.render(kBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        // Ended, then blocks until the voice has gone quiet.
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int32_t b = 0; b < 100 && !silentBlock(); ++b) {
        }
        return left;
    }

    VstSampler* sampler() const { return static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect())); }

    // Voices that still wait for their note-off.
    int32_t held() const
    {
        int32_t count = 0;
        for (Voice* v = sampler()->getVoicer()->getActiveHead(); v; v = v->getNext())
            count += v->getState() == Voice::kActive && !v->isReleased() && !v->isNoteOffPending();
        return count;
    }

    // Renders until every voice has ended, well before the sample does;
    // false when one still sounds.
    bool allVoicesEnd()
    {
        for (int32_t b = 0; b < 20; ++b) {
            if (sampler()->getVoicer()->getActiveCount() == 0)
                return true;
            host.render(kBlock);
        }
        return false;
    }

    bool silentBlock()
    {
        host.render(kBlock);
        for (const auto& channel : host.outputs())
            for (float v : channel)
                if (std::fabs(v) > kQuiet)
                    return false;
        return true;
    }

    testsupport::TempHome home;
    VstTestHost host;
    std::vector<uint8_t> chunk;
};

} // namespace

TEST_F(TesselPlaysTest, RootKeyPlaysTheFileTimesTheGain)
{
    const std::vector<float> out = play(60, 8);
    // Channel level 1 and master 1; the centre pan halves each side.
    const double gain = 0.5;
    int32_t mismatches = 0;
    for (size_t i = 0; i < out.size(); ++i)
        mismatches += std::fabs(out[i] - gain * sineAt(int64_t(i))) > 1e-5;
    EXPECT_EQ(mismatches, 0);
}

TEST_F(TesselPlaysTest, AnOctaveUpPlaysAtTwiceTheRate)
{
    EXPECT_NEAR(measurePeriod(play(60, 8)), kPeriod, 0.05);
    EXPECT_NEAR(measurePeriod(play(72, 8)), kPeriod / 2.0, 0.05);
    EXPECT_NEAR(measurePeriod(play(48, 8)), kPeriod * 2.0, 0.1);
}

TEST_F(TesselPlaysTest, ANoteOffInsideTheBlockReleasesAtItsFrame)
{
    const std::vector<float> held = play(60, 2);
    const std::vector<float> released = play(60, 2, 100);
    ASSERT_EQ(held.size(), released.size());
    for (size_t i = 0; i < kBlock + 100; ++i)
        ASSERT_NEAR(held[i], released[i], 1e-6) << i;
    int32_t differing = 0;
    for (size_t i = kBlock + 100; i < held.size(); ++i)
        differing += std::fabs(held[i] - released[i]) > 1e-4;
    EXPECT_GT(differing, 300) << "from frame 100 of the block on, the release is heard";
}

TEST_F(TesselPlaysTest, MasterTuneShiftsEveryNote)
{
    vst::AEffect* effect = host.effect();
    effect->setParameter(effect, 1, 1.0f); // a sixth of an octave up
    EXPECT_NEAR(measurePeriod(play(60, 8)), kPeriod / std::exp2(1.0 / 6.0), 0.05);
    effect->setParameter(effect, 1, 0.5f);
    EXPECT_NEAR(measurePeriod(play(60, 8)), kPeriod, 0.05);
}

// A host may change its rate after restoring the program, as a session
// moved to another rate does: the sample keeps its pitch at every rate.
TEST_F(TesselPlaysTest, TheRateSetAfterTheProgramKeepsThePitch)
{
    for (const float rate : {48000.0f, 88200.0f, 96000.0f, 22050.0f, 192000.0f, 44100.0f}) {
        SCOPED_TRACE(rate);
        host.dispatch(vst::effMainsChanged, 0, 0);
        host.timeInfo.sampleRate = rate;
        host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
        host.dispatch(vst::effMainsChanged, 0, 1);
        EXPECT_NEAR(measurePeriod(play(60, 8)), kPeriod * rate / 44100.0, 0.1);
    }
}

namespace {

// The zone lets a key sound several voices at once.
class TesselStackedKeysTest : public TesselPlaysTest
{
protected:
    void shape(VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) override { zone.keyVoiceLimit = 8; }
};

} // namespace

// A key struck three times ends one voice per note-off, the oldest first,
// inside a part's velocity range too.
TEST_F(TesselStackedKeysTest, EachNoteOffOfARepeatedKeyEndsOneVoice)
{
    for (const int32_t lowVelocity : {0, 10}) {
        SCOPED_TRACE(lowVelocity);
        sampler()->getVoices()->setChannelVelocityRange(0, lowVelocity, 127);
        host.render(kBlock);
        host.sendMidi({{0, 0x90, 60, 100}, {10, 0x90, 60, 90}, {20, 0x90, 60, 80}});
        host.render(kBlock);
        ASSERT_EQ(held(), 3);
        for (int32_t off = 1; off <= 3; ++off) {
            Voicer* voicer = sampler()->getVoicer();
            const Voice* oldest = voicer->getActiveTail();
            host.sendMidi({{0, 0x80, 60, 64}});
            host.render(kBlock);
            EXPECT_EQ(held(), 3 - off);
            if (off == 1) {
                // Released, or already ended and gone: a voice that rendered
                // beside the one before it is freed within the block it ends.
                bool stillActive = false;
                for (Voice* v = voicer->getActiveHead(); v; v = v->getNext())
                    stillActive = stillActive || v == oldest;
                EXPECT_TRUE(!stillActive || oldest->isReleased()) << "the oldest ends first";
                EXPECT_FALSE(voicer->getActiveHead()->isReleased());
            }
        }
        EXPECT_TRUE(allVoicesEnd());
    }
}

// Notes caught by the sostenuto pedal on a transposed part end when it is
// let go: the pedal ends the voices of the key they sound.
TEST_F(TesselPlaysTest, SostenutoEndsTheNotesOfATransposedPart)
{
    sampler()->getVoices()->setChannelTranspose(0, 12);
    host.render(kBlock);
    host.sendMidi({{0, 0x90, 60, 100}});
    host.render(kBlock);
    host.sendMidi({{0, 0xB0, 66, 127}, {10, 0x80, 60, 64}, {20, 0x90, 64, 100}, {30, 0x80, 64, 64}});
    for (int32_t b = 0; b < 4; ++b)
        host.render(kBlock);
    EXPECT_EQ(held(), 1) << "the caught note outlives its note-off, the later one does not";
    for (Voice* v = sampler()->getVoicer()->getActiveHead(); v; v = v->getNext())
        EXPECT_TRUE(v->isReleased() || v->getKey() == 72) << v->getKey();
    host.sendMidi({{0, 0xB0, 66, 0}});
    host.render(kBlock);
    EXPECT_EQ(held(), 0);
    EXPECT_TRUE(allVoicesEnd());
}

namespace {

// Two zones on every key: one plays a key that is not sounding, the other
// plays a key struck again and ends the voice already sounding it.
class TesselRepeatZoneTest : public TesselPlaysTest
{
protected:
    void shape(VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& first) override
    {
        VstSample* repeat = maker.getSamplesPool()->newSample(&patch);
        ASSERT_NE(repeat, nullptr);
        repeat->copySettingsFrom(&first, false);
        float low = 0.0f;
        for (VstSample* zone : {&first, repeat}) {
            zone->triggerCondition[0] = 5; // range entry 0
            zone->triggerController[0] = 123;
            zone->triggerLow[0] = low;
            low = 0.5f;
        }
        ASSERT_TRUE(patch.addSample(repeat));
    }
};

} // namespace

// The repeat zone's new voice may be the very voice it ends, stolen and
// handed out again by the allocation: the new note sounds on.
TEST_F(TesselRepeatZoneTest, ARepeatedKeyKeepsItsNewVoice)
{
    struct Case
    {
        int32_t polyphony;
        int32_t secondFrame; // in the first block: the first voice has not rendered yet
    };
    for (const Case c : {Case{0, 600}, Case{1, 600}, Case{1, 10}}) {
        SCOPED_TRACE(c.polyphony);
        SCOPED_TRACE(c.secondFrame);
        sampler()->getVoicer()->setPolyphony(c.polyphony);
        std::vector<VstTestHost::Midi> notes = {{0, 0x90, 60, 100}};
        if (c.secondFrame < kBlock)
            notes.push_back({c.secondFrame, 0x90, 60, 100});
        host.sendMidi(notes);
        host.render(kBlock);
        if (c.secondFrame >= kBlock) {
            host.sendMidi({{c.secondFrame - kBlock, 0x90, 60, 100}});
            host.render(kBlock);
        }
        EXPECT_EQ(held(), 1);
        host.render(kBlock);
        EXPECT_EQ(held(), 1) << "the repeat sounds on";
        host.sendMidi({{0, 0x80, 60, 64}, {0, 0x80, 60, 64}});
        EXPECT_TRUE(allVoicesEnd());
    }
}

namespace {

// The host sets its rate before it hands over the program.
class TesselHostRateTest : public TesselPlaysTest, public ::testing::WithParamInterface<float>
{
protected:
    float startRate() const override { return GetParam(); }
};

} // namespace

TEST_P(TesselHostRateTest, TheRateSetBeforeTheProgramKeepsThePitch)
{
    EXPECT_NEAR(measurePeriod(play(60, 8)), kPeriod * GetParam() / 44100.0, 0.1);
    EXPECT_NEAR(measurePeriod(play(72, 8)), kPeriod / 2.0 * GetParam() / 44100.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(HostRates, TesselHostRateTest, ::testing::Values(44100.0f, 48000.0f, 88200.0f, 96000.0f));

namespace {

// The program's first insert slot holds a short delay with feedback: its
// echoes go on after the note has ended.
class TesselInsertEffectTest : public TesselPlaysTest
{
protected:
    void shape(VstSamplerEdit&, VstSamplerPatch& patch, VstSample& zone) override
    {
        zone.output = -1; // into the program's effects
        VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
        ASSERT_NE(delay, nullptr);
        delay->setParameter(0, 1.0f); // wet only
        delay->setParameter(2, 0.0f); // a 64th
        delay->setParameter(3, 0.5f); // feedback
        delay->setActive(true);
        patch.getInsertEffects(true)->setEffect(0, delay);
    }
};

// Two zones behind the key-switch values 36 and 37, and an alternate that
// steps through both: successive notes take turns. The second zone sounds an
// octave lower, so the period tells which one played.
class TesselAlternateTest : public TesselPlaysTest
{
protected:
    void shape(VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& first) override
    {
        VstSample* second = maker.getSamplesPool()->newSample(&patch);
        ASSERT_NE(second, nullptr);
        second->copySettingsFrom(&first, false);
        second->rootKey = 72;
        int32_t value = 36;
        for (VstSample* zone : {&first, second}) {
            zone->triggerCondition[0] = 1; // note-on
            zone->triggerCondition[1] = 5; // and range entry 0
            zone->triggerController[0] = 122;
            zone->triggerLow[0] = zone->triggerHigh[0] = intToNormalized(value++, 0, 127);
        }
        ASSERT_TRUE(patch.addSample(second));
        Alternate* alternate = patch.getAlternate(true);
        alternate->appendStep("first", 36);
        alternate->appendStep("second", 37);
        alternate->enabled = true;
    }
};

// The zone plays into the program's first send slot, which holds a delay.
class TesselSendSlotTest : public TesselPlaysTest
{
protected:
    void shape(VstSamplerEdit&, VstSamplerPatch& patch, VstSample& zone) override
    {
        zone.output = -1; // send slot 0
        VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
        ASSERT_NE(delay, nullptr);
        delay->setActive(true);
        patch.getInsertEffects(true);
        patch.getSendEffects(true)->setEffect(0, delay);
    }
    // The main outputs do not carry this zone on their own.
    void waitUntilPlayable() override {}
};

} // namespace

// The buses of the send slots are made when the program arrives: the audio
// thread, which plays its first note, never allocates them.
TEST_F(TesselSendSlotTest, TheBusesExistBeforeTheFirstBlock)
{
    VstTestHost fresh;
    ASSERT_TRUE(fresh.load()) << fresh.error();
    fresh.start(48000.0f, kBlock);
    ASSERT_EQ(fresh.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
    auto* other = static_cast<VstSampler*>(AudioEffect::fromRecord(fresh.effect()));
    EXPECT_TRUE(other->getVoices()->hasBusBuffers());
    // So do they after a rate change, which remakes them.
    fresh.dispatch(vst::effMainsChanged, 0, 0);
    fresh.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 96000.0f);
    fresh.dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_TRUE(other->getVoices()->hasBusBuffers());
}

TEST_F(TesselInsertEffectTest, TheProgramsInsertEffectIsHeard)
{
    host.sendMidi({{0, 0x90, 60, 100}});
    for (int32_t b = 0; b < 4; ++b)
        host.render(kBlock);
    host.sendMidi({{0, 0x80, 60, 0}});
    // Well past the voice's end, the echoes still sound.
    int32_t sounding = 0;
    for (int32_t b = 0; b < 40; ++b)
        sounding += !silentBlock();
    EXPECT_GT(sounding, 4);
}

TEST_F(TesselAlternateTest, SuccessiveNotesTakeTurns)
{
    // The second zone's sample may still be on its way into memory.
    std::vector<double> periods;
    pollUntil([&] {
        periods.clear();
        for (int32_t i = 0; i < 4; ++i)
            periods.push_back(measurePeriod(play(60, 4)));
        return std::none_of(periods.begin(), periods.end(), [](double p) { return p == 0.0; });
    });
    const double a = periods[0], b = periods[1];
    EXPECT_TRUE((std::fabs(a - kPeriod) < 0.1 && std::fabs(b - 2 * kPeriod) < 0.1) ||
                (std::fabs(b - kPeriod) < 0.1 && std::fabs(a - 2 * kPeriod) < 0.1))
        << a << " " << b;
    EXPECT_NEAR(periods[2], a, 0.1);
    EXPECT_NEAR(periods[3], b, 0.1);
}

// Zones that share one file take its header from the first zone that opened
// it: they play exactly as the same zones on copies of the file do.
TEST(TesselSharedFileTest, ZonesOnOneFilePlayAsZonesOnCopiesOfIt)
{
    testsupport::TempHome home;
    const auto first = std::filesystem::path(home.path()) / "first.wav";
    const auto copy = std::filesystem::path(home.path()) / "copy.wav";
    writeBytes(first, sineWave(kFrames));
    writeBytes(copy, sineWave(kFrames));
    auto render = [&](const std::filesystem::path& second) {
        VstSamplerEdit maker(quietHost);
        maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        VstSamplerPatch* patch = maker.getProgramPatch(0);
        EXPECT_TRUE(patch->addSample(newPlainZone(maker, patch, first, 0, 63, 60)));
        EXPECT_TRUE(patch->addSample(newPlainZone(maker, patch, second, 64, 127, 72)));
        EXPECT_TRUE(patch->addSample(newPlainZone(maker, patch, first, 64, 127, 67)));
        std::vector<uint8_t> chunk = takeChunk(maker, false);
        std::vector<float> out;
        VstTestHost host;
        if (!host.load()) {
            ADD_FAILURE() << host.error();
            return out;
        }
        host.start(44100.0f, kBlock);
        EXPECT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
        // The samples are on their way into memory for a while after the load.
        pollUntil([&] {
            out.clear();
            for (uint8_t key : {60, 70}) {
                host.sendMidi({{0, 0x90, key, 100}});
                for (int32_t b = 0; b < 2; ++b) {
                    host.render(kBlock);
                    for (int32_t channel = 0; channel < 2; ++channel) // the main pair
                        out.insert(out.end(), host.outputs()[channel].begin(), host.outputs()[channel].end());
                }
                host.sendMidi({{0, 0x80, key, 0}});
                for (int32_t b = 0; b < 40; ++b)
                    host.render(kBlock);
            }
            const auto silent = std::count_if(out.begin(), out.end(), [](float v) { return std::fabs(v) <= kQuiet; });
            return silent < 100;
        });
        return out;
    };
    const std::vector<float> shared = render(first);
    ASSERT_FALSE(shared.empty());
    EXPECT_EQ(shared, render(copy));
}

} // namespace tesselplaystest
