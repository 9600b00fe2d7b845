#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VoiceTestSupport.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/kernels/RoutineTable.h"
#include "tests/support/Signal.h"

using voicetest::Engine;
using voicetest::WaveSpec;

namespace {

using testsupport::measurePeriod;

int32_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-7f)
            return int32_t(i);
    return -1;
}

} // namespace

TEST(SamplerVoice, NewVoiceState)
{
    Engine engine(2);
    auto* voice = static_cast<VstSamplerVoice*>(engine.voices->getFreeHead());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getFlags(), 2u);
    EXPECT_EQ(voice->renderState().noteKey, 36);
    EXPECT_EQ(voice->renderState().windowFrames, 128);
    EXPECT_EQ(voice->getRoutine(), &renderGeneric);
}

// A zone played at its root key gives the file's frames times the gain:
// pan 0.5 halves each side, the zone's output gain scales both.
TEST(SamplerVoice, RootKeyPlaysTheFileTimesTheGain)
{
    struct Case
    {
        int32_t channels;
        float outputGain;
    };
    for (const Case c : {Case{1, 1.0f}, Case{2, 0.5f}, Case{4, 1.0f}}) {
        SCOPED_TRACE(c.channels);
        // A zone of more channels writes each to its own output.
        Engine engine(16, 512, c.channels > 2 ? c.channels : 2);
        const WaveSpec spec{44100, c.channels};
        VstSample* zone = engine.addZone(spec);
        ASSERT_NE(zone, nullptr);
        zone->outputGain = c.outputGain;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        ASSERT_EQ(engine.activeCount(), 1);
        const float gain = 0.5f * c.outputGain;
        int32_t mismatches = 0;
        for (int32_t block = 0; block < 8; ++block) {
            engine.render(512);
            for (int32_t i = 0; i < 512; ++i) {
                const int64_t frame = int64_t(block) * 512 + i;
                for (size_t o = 0; o < engine.out.size(); ++o) {
                    const int32_t channel = c.channels == 1 ? 0 : int32_t(o);
                    const float expected = voicetest::floatAt(frame, channel) * gain;
                    mismatches += std::fabs(engine.out[o][size_t(i)] - expected) > 1e-6f;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// An octave above the root plays the file at twice the rate.
TEST(SamplerVoice, OctaveUpPlaysAtTwiceTheRate)
{
    Engine engine;
    const WaveSpec spec{44100, 1, 100.0};
    ASSERT_NE(engine.addZone(spec), nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    std::vector<float> rootSignal, upSignal;
    for (int32_t key : {60, 72}) {
        engine.noteOn(0, key);
        std::vector<float>& signal = key == 60 ? rootSignal : upSignal;
        for (int32_t block = 0; block < 8; ++block) {
            engine.render(512);
            signal.insert(signal.end(), engine.out[0].begin(), engine.out[0].end());
        }
        engine.voices->killAllVoices();
    }
    EXPECT_NEAR(measurePeriod(rootSignal), 100.0, 0.05);
    EXPECT_NEAR(measurePeriod(upSignal), 50.0, 0.05);
}

// A note-off at frame 100 of a 512-frame block starts the release there:
// the block equals the one without note-off up to frame 100 only.
TEST(SamplerVoice, NoteOffInsideTheBlockReleasesAtItsFrame)
{
    std::vector<float> held, released;
    for (bool noteOff : {false, true}) {
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        MultiPointEnvelope& envelope = *zone->ampEnvelope;
        envelope.getPoint(3).set(0.01, 0.0, 0.0); // a release of 0.1 s
        envelope.update();
        zone->ampEnvelopeOn = 1;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        for (int32_t block = 0; block < 40; ++block) // into the sustain
            engine.render(512);
        if (noteOff)
            engine.noteOff(0, 60, 100);
        engine.render(512);
        (noteOff ? released : held) = engine.out[0];
        if (noteOff) {
            ASSERT_EQ(engine.activeCount(), 1);
            EXPECT_TRUE(engine.newest()->isReleased());
        }
    }
    const int32_t first = firstDifference(held, released);
    EXPECT_GE(first, 100);
    EXPECT_LE(first, 102);
}

// At the polyphony limit the oldest voice is stolen: it fades out and the
// newer notes play on.
TEST(SamplerVoice, PolyphonyStealsTheOldest)
{
    Engine engine(8);
    ASSERT_NE(engine.addZone(WaveSpec{44100 * 4, 1}), nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.voices->setPolyphony(2);
    engine.voices->setStealMode(Voicer::kStealOldest);
    for (int32_t key : {60, 62, 64}) {
        engine.noteOn(0, key);
        engine.render(512);
    }
    for (int32_t block = 0; block < 20; ++block)
        engine.render(512);
    std::vector<int32_t> keys;
    for (VstSamplerVoice* voice : engine.active())
        keys.push_back(voice->getKey());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{62, 64}));
}

// A zone's per-key limit: with limit 0 a second note on the key releases the first.
TEST(SamplerVoice, KeyVoiceLimitReleasesTheEarlierVoice)
{
    Engine engine;
    VstSample* zone = engine.addZone(WaveSpec{44100 * 4, 1});
    ASSERT_NE(zone, nullptr);
    zone->keyVoiceLimit = 0;
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.noteOn(0, 60);
    engine.render(64);
    VstSamplerVoice* first = engine.newest();
    engine.noteOn(0, 60);
    EXPECT_TRUE(first->isReleased());
    EXPECT_FALSE(engine.newest()->isReleased());
}

// Key switches pick zones through play-if entries on the key-switch value;
// an alternate object rotates the value note by note (round robin).
TEST(SamplerVoice, KeySwitchesAndRoundRobin)
{
    Engine engine;
    VstSample* a = engine.addZone(WaveSpec{44100, 1}, 48, 127);
    VstSample* b = engine.addZone(WaveSpec{44100, 1}, 48, 127);
    ASSERT_TRUE(a && b);
    int32_t value = 36;
    for (VstSample* zone : {a, b}) {
        zone->triggerCondition[0] = 1; // note-on
        zone->triggerCondition[1] = 5; // and range entry 0
        zone->triggerController[0] = 122;
        zone->triggerLow[0] = zone->triggerHigh[0] = intToNormalized(value++, 0, 127);
    }
    engine.host.switchKeys = {36, 37};
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());

    auto zoneOfNote = [&](int32_t key) -> VstSample* {
        const int32_t before = engine.activeCount();
        engine.noteOn(0, key);
        VstSample* zone = engine.activeCount() > before ? engine.newest()->getZone() : nullptr;
        engine.voices->killAllVoices();
        return zone;
    };
    EXPECT_EQ(zoneOfNote(36), nullptr); // a key switch without zones plays nothing
    EXPECT_EQ(engine.voices->getKeySwitch(0), 36);
    EXPECT_EQ(zoneOfNote(60), a);
    EXPECT_EQ(zoneOfNote(37), nullptr);
    EXPECT_EQ(zoneOfNote(60), b);

    Alternate alternate;
    alternate.appendStep("a", 36);
    alternate.appendStep("b", 37);
    engine.host.alternate = &alternate;
    std::vector<VstSample*> played;
    for (int32_t i = 0; i < 4; ++i)
        played.push_back(zoneOfNote(60));
    ASSERT_NE(played[0], nullptr);
    EXPECT_NE(played[0], played[1]);
    EXPECT_EQ(played[0], played[2]);
    EXPECT_EQ(played[1], played[3]);
}

// Two parts that listen to one MIDI channel both play its notes; a part on
// another channel does not.
TEST(SamplerVoice, TwoPartsOnOneChannel)
{
    Engine engine;
    TestNode second(&engine.root);
    TestNode third(&engine.root);
    VstSample* a = engine.addZone(WaveSpec{44100, 1});
    VstSample* b = engine.addZone(WaveSpec{44100, 1}, 0, 127, 60, &second);
    VstSample* c = engine.addZone(WaveSpec{44100, 1}, 0, 127, 60, &third);
    ASSERT_TRUE(a && b && c);
    engine.assign(0, &engine.program);
    engine.assign(1, &second);
    engine.assign(2, &third);
    engine.voices->setChannelMidiChannel(1, 0);
    engine.voices->applyPending();
    ASSERT_TRUE(engine.waitPreloaded());

    vst::VstMidiEvent event{};
    event.type = 1;
    event.byteSize = sizeof event;
    event.midiData[0] = char(0x90);
    event.midiData[1] = 60;
    event.midiData[2] = 100;
    vst::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    engine.voices->processEvents(&events);
    std::vector<VstSample*> played;
    for (VstSamplerVoice* voice : engine.active())
        played.push_back(voice->getZone());
    std::sort(played.begin(), played.end());
    std::vector<VstSample*> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(played, expected);
}

// A long sample streamed from disk plays equal to the file.
TEST(SamplerVoice, LongStreamedSampleEqualsTheFile)
{
    Engine engine(4, 512);
    const int64_t frames = 44100 * 12;
    VstSample* zone = engine.addZone(WaveSpec{frames, 2});
    ASSERT_NE(zone, nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.noteOn(0, 60);
    SampleAudioFileNewDs* file = engine.files[0];
    const int32_t F = file->getFramesPerPage();
    int32_t mismatches = 0;
    const int64_t last = frames - 1 - 66 - 512 - 256;
    for (int64_t done = 0; done + 512 < last; done += 512) {
        // The voice asks for its pages ahead; give the disk time to bring them.
        ASSERT_TRUE(voicetest::waitUntil([&] {
            CacheReadEpoch::Section section;
            auto* cache = SampleAudioFileNewDs::Manager::instance().getCache();
            for (int64_t page = (done + 128) / F; page <= (done + 512 + 256) / F; ++page) {
                PageKey key({file->getFileId(), int32_t(page)});
                if (!cache->contains(&key))
                    return false;
            }
            return true;
        })) << done;
        engine.render(512);
        ASSERT_EQ(engine.activeCount(), 1) << done;
        for (int32_t i = 0; i < 512; ++i) {
            mismatches += std::fabs(engine.out[0][size_t(i)] - voicetest::floatAt(done + i, 0) * 0.5f) > 1e-6f;
            mismatches += std::fabs(engine.out[1][size_t(i)] - voicetest::floatAt(done + i, 1) * 0.5f) > 1e-6f;
        }
        ASSERT_EQ(mismatches, 0) << done;
    }
}

// A voice whose envelope never ends still ends with its sample.
TEST(SamplerVoice, EndlessEnvelopeEndsWithTheSample)
{
    Engine engine;
    VstSample* zone = engine.addZone(WaveSpec{4000, 1});
    ASSERT_NE(zone, nullptr);
    zone->ampEnvelopeOn = 1; // the default shape holds its sustain until a note-off
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.noteOn(0, 60);
    for (int32_t block = 0; block < 12 && engine.activeCount() > 0; ++block)
        engine.render(512);
    EXPECT_EQ(engine.activeCount(), 0);
}

// Values from a zone that would reach outside the voice's tables or window
// are kept inside or refused at note start; ASan watches the reads.
TEST(SamplerVoice, OutOfRangeZoneValuesStayInside)
{
    Engine engine(4, 512, 18);
    engine.host.monoOutputs = 4;
    VstSample* high = engine.addZone(WaveSpec{44100, 1}, 0, 63);
    VstSample* mismatch = engine.addZone(WaveSpec{44100, 2}, 64, 127);
    ASSERT_TRUE(high && mismatch);
    high->octave = 10;                // +5 octaves from the root: a step of 32 frames and more
    high->tuneCoarse = 11;
    high->activeRouteCount = 50;      // more routings than a voice has
    high->activeSource[0] = 200;      // selectors beyond the tables
    high->activeAmount[0] = 99;
    high->activeTarget[0] = 77;
    high->activeAmountCount = 100;
    high->activeAmountIndex[0] = 250;
    high->renderMode = 42;
    mismatch->channelCount = 1;       // the file has two: refused
    engine.host.partOutput[0] = -9999; // an unset output
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());

    engine.noteOn(0, 127 - 64);
    ASSERT_EQ(engine.activeCount(), 1);
    const VoiceRenderState& state = engine.newest()->renderState();
    EXPECT_LE(state.routingCount, 12);
    EXPECT_LE(state.blockRoutingCount, 24);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_GE(state.outputIndex[i], 0);
        EXPECT_LT(state.outputIndex[i], 18);
    }
    for (int32_t block = 0; block < 4; ++block)
        engine.render(512);

    engine.voices->killAllVoices();
    engine.noteOn(0, 80);
    EXPECT_EQ(engine.activeCount(), 0);
}

// Resampling quality codes set the kept frames; an unknown code changes nothing.
TEST(SamplerVoice, ResamplingQualityCodes)
{
    Engine engine(2);
    const struct
    {
        int32_t code, kept, quality;
    } cases[] = {{-1, 0, -1}, {0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {4, 3, 4}, {5, 3, 4}};
    for (const auto& c : cases) {
        engine.voices->setResamplingQuality(c.code);
        EXPECT_EQ(engine.voices->getShared().keptFrames, c.kept) << c.code;
        EXPECT_EQ(engine.voices->getShared().quality, c.quality) << c.code;
    }
}

// Rate factors: below 0.05 limited, from 0.95 on full rate; the block in
// which a change is seen stays silent, the next renders at the new rate.
TEST(SamplerVoice, RateReduction)
{
    Engine engine;
    ASSERT_NE(engine.addZone(WaveSpec{44100, 1, 100.0}), nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.voices->setRateFactor(0.97);
    engine.render(512);
    EXPECT_EQ(engine.voices->getRateFactor(), 1.0);
    engine.voices->setRateFactor(0.5);
    engine.noteOn(0, 60);
    engine.render(512);
    EXPECT_EQ(engine.voices->getRateFactor(), 0.5);
    EXPECT_TRUE(std::all_of(engine.out[0].begin(), engine.out[0].end(), [](float x) { return x == 0.0f; }));
    std::vector<float> signal;
    for (int32_t block = 0; block < 8; ++block) {
        engine.render(512);
        signal.insert(signal.end(), engine.out[0].begin(), engine.out[0].end());
    }
    // Half the voices' frames, stretched back: the pitch stays.
    EXPECT_NEAR(measurePeriod(signal), 100.0, 0.5);
}

// A voice taken over while it still fades (the pool exhausted) gives back
// what its previous note held: per-key counts and zone references balance.
TEST(SamplerVoice, VoiceTakenOverGivesBackItsNote)
{
    Engine engine(2);
    VstSample* zone = engine.addZone(WaveSpec{44100 * 2, 1});
    ASSERT_NE(zone, nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    const int32_t references = zone->getRefCount();
    for (int32_t key : {60, 61, 62, 63}) {
        engine.noteOn(0, key);
        engine.render(64);
    }
    engine.voices->killAllVoices();
    engine.voices->collectRetiredZones();
    int32_t counted = 0;
    for (const auto& count : zone->keyVoiceCount)
        counted += count.load();
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(zone->getRefCount(), references);
}

// Notes end faster than anyone collects (a host that loads chunks and sends
// no idle call): the references of the zones they played beyond what the
// ring of retired zones holds are kept for the collector too, never
// dropped where the notes end, where the last one would free the zone.
TEST(SamplerVoice, ZonesRetiredBeyondTheRingWaitForTheCollector)
{
    Engine engine(2);
    VstSample* zone = engine.addZone(WaveSpec{44100 * 2, 1});
    ASSERT_NE(zone, nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    const int32_t references = zone->getRefCount();
    // Two voices, so each note takes one over; the ring holds four.
    constexpr int32_t kNotes = 20;
    for (int32_t key = 40; key < 40 + kNotes; ++key) {
        engine.noteOn(0, key);
        engine.render(64);
    }
    engine.voices->killAllVoices();
    EXPECT_EQ(zone->getRefCount(), references + kNotes) << "references dropped as the notes ended";
    engine.voices->collectRetiredZones();
    EXPECT_EQ(zone->getRefCount(), references);
    // The list the collector emptied takes zones again.
    engine.noteOn(0, 60);
    engine.render(64);
    engine.voices->killAllVoices();
    engine.voices->collectRetiredZones();
    EXPECT_EQ(zone->getRefCount(), references);
}

// A legato zone's new note takes over the envelope of the part's held note
// instead of starting its attack from zero.
TEST(SamplerVoice, LegatoCarriesTheEnvelope)
{
    for (int32_t legato : {0, 1}) {
        SCOPED_TRACE(legato);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100 * 2, 1});
        ASSERT_NE(zone, nullptr);
        zone->ampEnvelopeOn = 1; // the default shape: a slow attack
        zone->legato = legato;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        for (int32_t block = 0; block < 10; ++block)
            engine.render(512);
        const double held = engine.newest()->getAmpEnvelope().getValue();
        ASSERT_GT(held, 0.0);
        engine.noteOn(0, 62);
        const double started = engine.newest()->getAmpEnvelope().getValue();
        if (legato)
            EXPECT_DOUBLE_EQ(started, held);
        else
            EXPECT_EQ(started, 0.0);
    }
}

// Pitch bend moves a raw-play voice by up to two semitones; a kernel voice
// without a routing from the wheel ignores it.
TEST(SamplerVoice, PitchBendMovesRawPlayOnly)
{
    struct Case
    {
        bool rawPlay;
        double expectedPeriod;
    };
    for (const Case c : {Case{true, 100.0 / std::pow(2.0, 2.0 / 12.0)}, Case{false, 100.0}}) {
        SCOPED_TRACE(c.rawPlay);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1, 100.0});
        ASSERT_NE(zone, nullptr);
        if (c.rawPlay)
            zone->flags |= VstSampleParameters::kRawPlay;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.voices->pitchBend(0, 127, 127); // the wheel at the top
        engine.noteOn(0, 60);
        std::vector<float> signal;
        for (int32_t block = 0; block < 8; ++block) {
            engine.render(512);
            signal.insert(signal.end(), engine.out[0].begin(), engine.out[0].end());
        }
        EXPECT_NEAR(measurePeriod(signal), c.expectedPeriod, 0.1);
    }
}

// A zone's own send levels feed the four send pairs beside its outputs; a
// zone routed to its program's effects reaches the outputs through the
// program's part pair, and its insert row's send levels feed the sends.
TEST(SamplerVoice, RoutesIntoOutputsAndSends)
{
    for (bool throughProgram : {false, true}) {
        SCOPED_TRACE(throughProgram);
        Engine engine(4, 512, 4);
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        VsEffectSlots inserts(4, 4), sends(4, 4);
        if (throughProgram) {
            zone->output = -9; // an effect input beyond the send row: the program's insert row
            inserts.setSendLevel(1, 0.25f);
            inserts.updateSendFlag();
            inserts.setOutput(0, 2);
            engine.host.inserts = &inserts;
            engine.host.sends = &sends;
            engine.host.effectsActive = true;
            engine.host.partOutput[0] = -1;
        } else {
            zone->usageCopy = VoiceUsage::sends;
            zone->setSendLevel(1, 0.25f);
            zone->usageCopy = VoiceUsage::sends;
            zone->ampEnvelopeOn = 0;
            engine.host.partOutput[0] = 2;
        }
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        engine.render(512);
        float* const* sendPairs = engine.voices->getSendBuffers();
        int32_t mismatches = 0;
        for (int32_t i = 0; i < 512; ++i) {
            const float expected = voicetest::floatAt(i, 0) * 0.5f;
            mismatches += std::fabs(engine.out[2][size_t(i)] - expected) > 1e-6f;
            mismatches += std::fabs(engine.out[3][size_t(i)] - expected) > 1e-6f;
            mismatches += engine.out[0][size_t(i)] != 0.0f || engine.out[1][size_t(i)] != 0.0f;
            mismatches += std::fabs(sendPairs[2][i] - 0.25f * expected) > 1e-6f;
            mismatches += std::fabs(sendPairs[3][i] - 0.25f * expected) > 1e-6f;
            mismatches += sendPairs[0][i] != 0.0f;
        }
        EXPECT_EQ(mismatches, 0);
        engine.host.inserts = engine.host.sends = nullptr;
        engine.voices->killAllVoices();
    }
}

// A release zone scaled by velocity takes the note-off's velocity, or the
// note-on's when the option says so or the note-off carries none.
TEST(SamplerVoice, ReleaseZoneTakesTheNoteOffVelocity)
{
    struct Case
    {
        uint8_t status;
        uint8_t offVelocity;
        bool noteOnVelocity;
        int32_t expected; // velocity the scale was made from
    };
    for (const Case c : {Case{0x80, 32, false, 32}, Case{0x80, 32, true, 100}, Case{0x90, 0, false, 100}}) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " " << int(c.offVelocity) << " " << c.noteOnVelocity);
        Engine engine;
        ASSERT_NE(engine.addZone(WaveSpec{44100 * 2, 1}), nullptr);
        VstSample* release = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(release, nullptr);
        release->triggerCondition[0] = 2; // plays at note-off
        release->releaseMode = 3;
        release->releaseAmount = 1.0;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.voices->setNoteOffVeloToNoteOn(c.noteOnVelocity);
        engine.noteOn(0, 60, 100);
        engine.render(64);
        vst::VstMidiEvent off{};
        off.type = vst::kVstMidiType;
        off.midiData[0] = char(c.status);
        off.midiData[1] = 60;
        off.midiData[2] = char(c.offVelocity);
        engine.voices->processMidiEvent(&off, c.status);
        VstSamplerVoice* played = nullptr;
        for (VstSamplerVoice* voice : engine.active())
            if (voice->getZone() == release)
                played = voice;
        ASSERT_NE(played, nullptr);
        const double v = engine.voices->getValueTableEntry(c.expected);
        EXPECT_FLOAT_EQ(played->renderState().levelScale, float(v * v));
    }
}

// Each of the zone's thirteen curves, as a record numbers them, shapes its
// own source and no other: a flat table on curve k moves only that source's
// cell, at note start or, for the note-off velocity, at the release.
TEST(SamplerVoice, EachCurveShapesItsOwnSource)
{
    struct Case
    {
        int32_t curve, cell;
    };
    const Case cases[] = {{kCurveController1, 7},     {kCurveController1 + 1, 8}, {kCurveController1 + 2, 9},
                          {kCurveController1 + 3, 10}, {kCurveNote, 14},           {kCurveNote2, 18},
                          {kCurveVelocity, 3},         {kCurveVelocity2, 19},      {kCurvePitch, 4},
                          {kCurvePitch2, 20},          {kCurveMod, 5},             {kCurveMod2, 21},
                          {kCurveNoteOffVelocity, 15}};
    constexpr int32_t kCells = 22;
    // The source cells of a note of velocity 90, held, then released with 40.
    auto cells = [](int32_t curve) {
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100 * 2, 1});
        EXPECT_NE(zone, nullptr);
        std::vector<float> out;
        if (!zone)
            return out;
        if (curve >= 0) {
            XFadeEnvelope* flat = zone->getModulationCurve(curve, true);
            for (int32_t i = 0; i < 4; ++i)
                flat->x[i] = uint8_t(i * 40), flat->y[i] = 0x4000;
            EXPECT_TRUE(zone->setModulationCurveTable(curve, true));
        }
        engine.assign(0, &engine.program);
        EXPECT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60, 90);
        engine.render(64);
        VstSamplerVoice* voice = engine.newest();
        EXPECT_NE(voice, nullptr);
        if (!voice)
            return out;
        out.assign(voice->renderState().sourceValues, voice->renderState().sourceValues + kCells);
        vst::VstMidiEvent off{};
        off.type = vst::kVstMidiType;
        off.midiData[0] = char(0x80);
        off.midiData[1] = 60;
        off.midiData[2] = 40;
        engine.voices->processMidiEvent(&off, 0x80);
        out[15] = voice->renderState().sourceValues[15];
        return out;
    };
    const std::vector<float> plain = cells(-1);
    ASSERT_EQ(plain.size(), size_t(kCells));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve);
        const std::vector<float> shaped = cells(c.curve);
        ASSERT_EQ(shaped.size(), size_t(kCells));
        for (int32_t cell = 0; cell < kCells; ++cell)
            if (cell == c.cell)
                EXPECT_NE(shaped[size_t(cell)], plain[size_t(cell)]) << "its source stayed unshaped";
            else
                EXPECT_EQ(shaped[size_t(cell)], plain[size_t(cell)]) << "it shaped source " << cell;
    }
}

// Notes the sustain pedal lets go end without their release zones; a key
// still held through the pedal keeps its own note-off.
TEST(SamplerVoice, PedalReleaseSkipsReleaseZones)
{
    for (const int32_t offset : {0, 17}) {
        SCOPED_TRACE(offset);
        Engine engine;
        VstSample* body = engine.addZone(WaveSpec{44100 * 2, 1});
        ASSERT_NE(body, nullptr);
        VstSample* release = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(release, nullptr);
        release->triggerCondition[0] = 2; // plays at note-off
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        auto countOf = [&](const VstSample* zone, bool releasedToo) {
            int32_t n = 0;
            for (VstSamplerVoice* voice : engine.active())
                if (voice->getZone() == zone && (releasedToo || !voice->isReleased()))
                    ++n;
            return n;
        };
        engine.noteOn(0, 60, 100);
        engine.noteOn(0, 64, 100);
        engine.voices->sustainPedal(0, 127, 0);
        engine.voices->noteOff(0, 60, 0, false);
        engine.render(64);
        EXPECT_EQ(countOf(body, false), 2);
        EXPECT_EQ(countOf(release, true), 0);

        engine.voices->sustainPedal(0, 0, offset);
        engine.render(64);
        EXPECT_EQ(countOf(release, true), 0);
        EXPECT_EQ(countOf(body, false), 1); // key 64 is still down

        engine.voices->noteOff(0, 64, 0, false);
        engine.render(64);
        EXPECT_EQ(countOf(release, true), 1);
        EXPECT_EQ(countOf(body, false), 0);
    }
}

// A note into a send slot needs the bus buffers, which the audio thread
// never makes: without them the note plays dry and asks the next idle for
// them; the notes after it feed the slot.
TEST(SamplerVoice, ANoteIntoASendSlotPlaysDryUntilTheIdleMakesTheBuses)
{
    Engine engine(4, 512, 2);
    VstSample* zone = engine.addZone(WaveSpec{44100, 1});
    ASSERT_NE(zone, nullptr);
    zone->output = -1; // send slot 0 of the program
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    // The slot is filled after the program was assigned, as an edit would.
    VsEffectSlots inserts(4, 4), sends(4, 4);
    sends.setEffect(0, new VsEffect);
    ASSERT_EQ(sends.getEffectCount(), 1);
    engine.host.inserts = &inserts;
    engine.host.sends = &sends;
    engine.host.partOutput[0] = -1;

    auto loudness = [](const std::vector<float>& signal) {
        double sum = 0.0;
        for (float v : signal)
            sum += std::fabs(v);
        return sum;
    };
    engine.noteOn(0, 60);
    engine.render(512);
    EXPECT_FALSE(engine.voices->hasBusBuffers());
    EXPECT_GT(loudness(engine.out[0]), 1.0) << "dry";
    engine.voices->killAllVoices();

    engine.voices->idle();
    ASSERT_TRUE(engine.voices->hasBusBuffers());
    engine.noteOn(0, 60);
    engine.render(512);
    EXPECT_EQ(loudness(engine.out[0]), 0.0) << "into the slot's input";
    const float* bus = engine.voices->getBusBuffer(0, 0, 0);
    EXPECT_GT(loudness(std::vector<float>(bus, bus + 512)), 1.0);
    engine.host.inserts = engine.host.sends = nullptr;
    engine.voices->killAllVoices();
}

namespace {

// A note-on or note-off with a detune in cents, as a host sends it.
void sendNote(Engine& engine, uint8_t status, int32_t key, int32_t velocity, int8_t cents)
{
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = 24;
    event.midiData[0] = char(status);
    event.midiData[1] = char(key);
    event.midiData[2] = char(velocity);
    event.detune = char(cents);
    vst::VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    engine.voices->processEvents(&list);
}

} // namespace

// A release zone's level follows the voice it ends, by its release mode; it
// sounds in that voice's tuning. Without a sounding voice the modes that
// follow it give silence.
TEST(SamplerVoice, ReleaseZoneLevelsFollowTheHeldVoice)
{
    struct Case
    {
        int32_t mode;
        int32_t heldBlocks; // 0: no voice sounds the key; the attack takes some blocks
    };
    const Case cases[] = {{1, 1}, {2, 1}, {4, 14}, {5, 1}, {5, 14}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {0, 0}};
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.heldBlocks);
        Engine engine;
        VstSample* body = engine.addZone(WaveSpec{44100 * 2, 1});
        ASSERT_NE(body, nullptr);
        VstSample* release = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(release, nullptr);
        release->triggerCondition[0] = 2; // plays at note-off
        release->releaseMode = c.mode;
        release->releaseAmount = 0.5;
        release->keyOffDecay = 0.015625; // 6890 frames at 44.1 kHz
        if (c.heldBlocks == 0)
            body->mute = 1; // the note-on sounds nothing
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        sendNote(engine, 0x90, 60, 100, 30);
        for (int32_t b = 0; b < c.heldBlocks; ++b)
            engine.render(512);
        VstSamplerVoice* held = c.heldBlocks ? engine.newest() : nullptr;
        const double heldLevel = held ? held->level : 0.0;
        const double heldEnvelope = held ? held->getAmpEnvelope().getValue() : 0.0;
        sendNote(engine, 0x80, 60, 64, 0);
        VstSamplerVoice* played = nullptr;
        for (VstSamplerVoice* voice : engine.active())
            if (voice->getZone() == release)
                played = voice;
        ASSERT_NE(played, nullptr);
        EXPECT_NEAR(played->detune, 0.3, 1e-6);
        if (held)
            EXPECT_TRUE(held->isReleased());
        float expected = 0.0f;
        const int32_t frames = 512 * c.heldBlocks;
        switch (c.mode) {
        case 0: expected = 1.0f; break;
        case 1: {
            MPEProcessor envelope;
            envelope.setEnvelope(*release->ampEnvelope);
            expected = held ? float(envelope.restart(frames) * 0.5) : 0.0f;
            break;
        }
        case 2: expected = float(heldEnvelope * 0.5); break;
        case 4: expected = float(heldLevel * 3.0 * 0.5); break;
        case 5: {
            const double x = 1.0 - frames / 6890.0;
            expected = held && frames < 6890 ? float(x * x * 0.5) : 0.0f;
            break;
        }
        }
        EXPECT_FLOAT_EQ(played->renderState().levelScale, expected);
        if (c.mode == 4 && held)
            EXPECT_GT(expected, 0.0f);
    }
}

// Volume and pan change no part's state; a program change does.
TEST(SamplerVoice, OnlyProgramChangesRaiseTheChannelChange)
{
    Engine engine;
    engine.voices->takeChannelChanged();
    engine.voices->controlChange(0, 7, 100, 0);
    engine.voices->controlChange(0, 10, 30, 0);
    EXPECT_FALSE(engine.voices->takeChannelChanged());
    EXPECT_DOUBLE_EQ(engine.voices->getChannelPan(0), engine.voices->getValueTableEntry(30));
    engine.voices->programChange(0, 5);
    engine.voices->controlChange(0, 7, 90, 0);
    EXPECT_TRUE(engine.voices->takeChannelChanged());
}

// Clearing the maps of a program silences every part that plays it, and only those.
TEST(SamplerVoice, ClearingTheMapsOfAProgram)
{
    Engine engine;
    ASSERT_NE(engine.addZone(WaveSpec{44100, 1}), nullptr);
    engine.assign(0, &engine.program);
    engine.assign(1, &engine.program);
    TestNode other{&engine.root};
    engine.assign(2, &other);
    engine.voices->clearMapsOfProgram(&engine.program);
    auto zoneOn = [&](int32_t part) {
        const KeyMapCell* cell = engine.voices->getPart(part)->getCell(60, 100);
        return cell ? cell->zone : nullptr;
    };
    for (int32_t part = 0; part < 3; ++part)
        EXPECT_EQ(zoneOn(part), nullptr) << part;
    engine.voices->programChanged(&engine.program);
    EXPECT_NE(zoneOn(0), nullptr);
    EXPECT_NE(zoneOn(1), nullptr);
}

namespace {

// One routing row of a zone; the zone then recounts its routings and usage.
void route(VstSample& zone, int32_t row, uint8_t source, uint8_t amount, uint8_t target)
{
    zone.routeSource[row] = source;
    zone.routeAmount[row] = amount;
    zone.routeTarget[row] = target;
    zone.updateActiveRoutings();
    zone.updateModulationState();
}

constexpr uint8_t kDcaEnvelope = 13; // 1.0 at note start
constexpr uint8_t kAftertouch = 6;   // 0.0 at note start: as a depth it turns the source negative

} // namespace

// The render routine a note starts with follows the zone's kind: one
// volume routing on a plain zone, up to two routings on a filtered zone
// without LFO 2, noise, shaper and glide, and the kernel for the rest.
TEST(SamplerVoice, NoteStartChoosesTheRoutineOfTheZoneKind)
{
    struct Case
    {
        const char* name;
        bool filter;
        float slope;
        int32_t vendor;
        uint8_t target0, target1; // 0: no routing
        RenderRoutine expected;
    };
    const Case cases[] = {
        {"volume", false, 0.0f, 0, 3, 0, &renderSingleVolume},
        {"volume 2", false, 0.0f, 0, 18, 0, &renderSingleVolume},
        {"volume 2, filtered", true, 0.0f, 0, 18, 0, &renderFastSvf},
        {"ladder", true, 1.0f, 0, 18, 3, &renderFastLadder},
        {"filter object", true, 0.0f, 1, 18, 0, &renderFastFilterObject},
        {"volume and pan", false, 0.0f, 0, 3, 4, findRenderRoutine(0, 0, 2)},
        {"pitch", false, 0.0f, 0, 5, 0, findRenderRoutine(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        zone->flags = c.filter ? zone->flags & ~VstSample::kFilterBypass : zone->flags | VstSample::kFilterBypass;
        zone->filterSlope = c.slope;
        zone->filterVendor = c.vendor;
        zone->dcfAmount = 0.5f; // no envelope on the cutoff
        for (int32_t row = 0; row < 12; ++row)
            route(*zone, row, 0, 0, 0);
        route(*zone, 0, kDcaEnvelope, kDcaEnvelope, c.target0);
        if (c.target1)
            route(*zone, 1, kDcaEnvelope, kDcaEnvelope, c.target1);
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        ASSERT_EQ(engine.activeCount(), 1);
        EXPECT_EQ(engine.newest()->getRoutine(), c.expected);
        engine.render(512);
        EXPECT_EQ(engine.activeCount(), 1) << "the chosen routine plays";
    }
}

// A glide starts at the part's previous key and runs up or down to the
// new one; without the zone's glide or with the portamento switch off the
// note starts at its own key.
TEST(SamplerVoice, GlideStartsAtThePreviousKey)
{
    struct Case
    {
        float glide;
        bool portamento;
        int32_t from, to;
        int32_t noteKey;
        float target, direction;
    };
    const Case cases[] = {
        {0.1f, true, 60, 72, 60, 1.0f, 1.0f},
        {0.1f, true, 72, 66, 72, 0.5f, -1.0f},
        {0.1f, false, 60, 72, 72, 0.0f, 0.0f},
        {0.0f, true, 60, 72, 72, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glide << " " << c.portamento << " " << c.from << " " << c.to);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        zone->glide = c.glide;
        zone->updateModulationState();
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.voices->controlChange(0, 65, c.portamento ? 127 : 0, 0);
        engine.noteOn(0, c.from);
        engine.noteOn(0, c.to);
        const VoiceRenderState& rs = engine.newest()->renderState();
        EXPECT_EQ(rs.noteKey, c.noteKey);
        EXPECT_FLOAT_EQ(rs.glideTarget, c.target);
        EXPECT_FLOAT_EQ(rs.glideDirection, c.direction);
        const float increment = c.target > 0.0f ? float(c.target / (double(c.glide) * 44100.0 * 3.0)) : 0.0f;
        EXPECT_FLOAT_EQ(rs.glideIncrement, increment);
    }
}

// Sample-start modulation moves the start on by the zone's start range,
// never backwards, and never past two frames before the end.
TEST(SamplerVoice, SampleStartModulation)
{
    struct Case
    {
        const char* name;
        uint8_t depth0, depth1; // depth slots of one or two routings on "Sample Start"; 0: none
        int32_t range;
        int32_t expectedStart;
    };
    constexpr int32_t kEnd = 44100 - 1;
    const Case cases[] = {
        {"+1: the whole range", kDcaEnvelope, 0, 1000, 1000},
        {"-1: (m + 1) x range adds nothing", kAftertouch, 0, 1000, 0},
        {"0: nothing", kDcaEnvelope, kAftertouch, 1000, 0},
        {"past the end", kDcaEnvelope, 0, 100000, kEnd - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        for (int32_t row = 0; row < 12; ++row)
            route(*zone, row, 0, 0, 0);
        route(*zone, 0, kDcaEnvelope, c.depth0, 21);
        if (c.depth1)
            route(*zone, 1, kDcaEnvelope, c.depth1, 21);
        zone->startRange = c.range;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        const VoiceRenderState& rs = engine.newest()->renderState();
        EXPECT_EQ(rs.streamFrame - rs.keptFrames, c.expectedStart);
    }
}

// The pitch stays within ten octaves of the root either way.
TEST(SamplerVoice, PitchIsClampedToTenOctaves)
{
    struct Case
    {
        int32_t octave, root, key;
        float pitch;
    };
    for (const Case c : {Case{10, 0, 127, 10.0f}, Case{0, 127, 0, -10.0f}, Case{5, 60, 72, 1.0f}}) {
        SCOPED_TRACE(c.octave);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1}, 0, 127, c.root);
        ASSERT_NE(zone, nullptr);
        zone->octave = c.octave;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, c.key);
        EXPECT_FLOAT_EQ(engine.newest()->renderState().pitch, c.pitch);
    }
}

// A one-shot sustain loop (mode 3) ignores the note-off; a reverse loop
// (mode 4) does too unless the amplitude envelope is on, which then
// releases.
TEST(SamplerVoice, NoteOffWithOneShotAndReverseSustainLoops)
{
    struct Case
    {
        int32_t mode;
        bool envelope;
        bool releases;
    };
    for (const Case c : {Case{3, true, false}, Case{3, false, false}, Case{4, false, false}, Case{4, true, true},
                         Case{0, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.envelope);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100 * 2, 1});
        ASSERT_NE(zone, nullptr);
        zone->loops[0].mode = c.mode;
        zone->loops[0].start = 1000;
        zone->loops[0].end = 20000;
        zone->flags = c.envelope ? zone->flags & ~VstSample::kAmpEnvelopeBypass : zone->flags | VstSample::kAmpEnvelopeBypass;
        zone->updateModulationState();
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, 60);
        engine.render(512);
        VstSamplerVoice* voice = engine.newest();
        const uint32_t before = voice->getFlags();
        engine.noteOff(0, 60);
        EXPECT_TRUE(voice->isReleased()) << "the voice goes on sounding either way";
        EXPECT_EQ((voice->getFlags() & VoiceFlags::releasePending) != 0, c.releases);
        if (!c.releases)
            EXPECT_EQ(voice->getFlags(), before);
        for (int32_t b = 0; b < 20; ++b)
            engine.render(512);
        if (c.mode == 3)
            EXPECT_EQ(engine.activeCount(), 1) << "a one-shot plays on";
    }
}

// Solo: the first solo mutes the others, a second one on the same part
// unmutes all; an exclusive solo on a muted part leaves it alone unmuted.
TEST(SamplerVoice, SoloMutesTheOtherParts)
{
    Engine engine;
    auto mutedParts = [&] {
        std::vector<int32_t> muted;
        for (int32_t p = 0; p < 16; ++p)
            if (engine.voices->getPart(p)->isMuted())
                muted.push_back(p);
        return muted;
    };
    auto allBut = [](std::initializer_list<int32_t> kept) {
        std::vector<int32_t> parts;
        for (int32_t p = 0; p < 16; ++p)
            if (std::find(kept.begin(), kept.end(), p) == kept.end())
                parts.push_back(p);
        return parts;
    };
    engine.voices->setChannelSolo(3, false);
    EXPECT_EQ(mutedParts(), allBut({3}));
    EXPECT_TRUE(engine.voices->isSoloed(3));
    EXPECT_FALSE(engine.voices->isSoloed(4));
    engine.voices->setChannelSolo(3, false);
    EXPECT_TRUE(mutedParts().empty());
    engine.voices->setChannelSolo(3, false);
    engine.voices->setChannelSolo(5, false); // joins the soloed parts
    EXPECT_EQ(mutedParts(), allBut({3, 5}));
    engine.voices->setChannelSolo(5, false); // leaves them again
    EXPECT_EQ(mutedParts(), allBut({3}));
    engine.voices->setChannelSolo(5, true);
    EXPECT_EQ(mutedParts(), allBut({5}));
    EXPECT_FALSE(engine.voices->isSoloed(-1));
}

// A raw-play zone reaches a send slot only with a one-shot sustain loop:
// its own loop decides, whatever the voice played before.
TEST(SamplerVoice, RawPlayReachesASendSlotByItsOwnLoop)
{
    for (const int32_t mode : {3, 0}) {
        SCOPED_TRACE(mode);
        Engine engine(4, 512, 2);
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        zone->output = -1; // send slot 0
        zone->flags |= VstSample::kRawPlay;
        zone->loops[0].mode = mode;
        zone->loops[0].end = 20000;
        VsEffectSlots inserts(4, 4), sends(4, 4);
        sends.setEffect(0, new VsEffect);
        engine.host.inserts = &inserts;
        engine.host.sends = &sends;
        engine.host.partOutput[0] = -1;
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        ASSERT_TRUE(engine.voices->hasBusBuffers());
        engine.noteOn(0, 60);
        engine.render(512);
        double dry = 0.0, bus = 0.0;
        const float* input = engine.voices->getBusBuffer(0, 0, 0);
        for (int32_t i = 0; i < 512; ++i) {
            dry += std::fabs(engine.out[0][size_t(i)]);
            bus += std::fabs(input[i]);
        }
        EXPECT_EQ(dry > 1.0, mode != 3);
        EXPECT_EQ(bus > 1.0, mode == 3);
        engine.voices->killAllVoices();
        engine.host.inserts = engine.host.sends = nullptr;
    }
}

// A note that starts while its range is being moved may meet a start beyond
// its end, or an end beyond the file: it starts on a frame of the file just
// before the end that holds, plays finite samples and ends. ASan watches the
// window's reads.
TEST(SamplerVoice, StartPastTheEndPlaysInsideTheFile)
{
    struct Case
    {
        double start, end;
        int64_t firstFrame;
    };
    constexpr int64_t kFrames = 44100;
    for (const Case c : {Case{30000.0, 1000.0, 998}, Case{90000.0, 100000.0, kFrames - 3},
                         Case{std::nan(""), 5000.0, 0}, Case{kFrames + 5.0, kFrames + 1.0, kFrames - 3}}) {
        SCOPED_TRACE(c.start);
        Engine engine(4, 512);
        VstSample* zone = engine.addZone(WaveSpec{kFrames, 1});
        ASSERT_NE(zone, nullptr);
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        // Stored as a torn read would find them, behind the setters' backs.
        zone->sampleStart = c.start;
        zone->sampleEnd = c.end;
        engine.noteOn(0, 60);
        ASSERT_EQ(engine.activeCount(), 1);
        const VoiceRenderState& v = engine.newest()->renderState();
        EXPECT_EQ(v.streamFrame - v.keptFrames, c.firstFrame);
        EXPECT_LE(v.sampleEnd, float(kFrames - 1));
        engine.render(512);
        if (c.firstFrame < 4096)
            EXPECT_FLOAT_EQ(engine.out[0][0], voicetest::floatAt(c.firstFrame, 0) * 0.5f);
        bool finite = true;
        for (int32_t block = 0; block < 100 && engine.activeCount() > 0; ++block) {
            for (const std::vector<float>& channel : engine.out)
                for (const float x : channel)
                    finite = finite && std::isfinite(x) && std::fabs(x) <= 0.5f;
            engine.render(512);
        }
        EXPECT_TRUE(finite);
        EXPECT_EQ(engine.activeCount(), 0);
    }
}
