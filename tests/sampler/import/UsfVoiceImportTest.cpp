// A foreign voice becomes a zone: each kind of model parameter lands in the
// zone's host parameters (one row per case), its envelope in the zone's
// envelope points.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UsfImportTestSupport.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/import/UsfBloc.h"
#include "sampler/import/UsfEnv.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/import/UsfSampleFiles.h"
#include "sampler/import/UsfVoiceImport.h"

namespace {

using namespace usfimporttest;

// Turns one voice into one zone: convert() builds a one-preset bank, lets the test change the
// model and then runs the import. The bank, the importer and the context stay alive afterwards, so
// a test can still compare the zone with its source. Tests that convert in a loop must drop the
// bank and the importer and clear the patch between rounds.
class UsfVoiceImportTest : public ImportFixture
{
protected:
    // The zone made from the first voice of a one-preset bank after `shape`
    // changed the model (the program and its zone node).
    VstSample* convert(const std::function<void(UsfProg& program, UsfProg& zone)>& shape,
                       const sf2test::Zone& generators = {})
    {
        // EXPECT is used here because the ASSERT macros return without a value, which a function
        // returning a pointer can't do. The null check below then stops the conversion.
        EXPECT_TRUE(open(rampBank({"P"}, generators).build()));
        UsfProg* program = load(0);
        EXPECT_NE(program, nullptr);
        if (!program)
            return nullptr;
        UsfProg* zone = program->nextLeaf(nullptr);
        // The changes must come before the import, which reads the model as it stands at that
        // moment.
        shape(*program, *zone);
        ctx = context();
        ctx->samplesFolder.setPath(samples.c_str());
        VstSamplerPatch* patch = sampler->getProgramPatch(0);
        UsfVoiceItem voice{importer.get(), zone, 0, "Ramp"};
        made = importUsfVoice(*ctx, patch, voice, nullptr);
        // The import appends its zone, so the last one in the patch is the new one.
        return patch->getSample(patch->getSampleCount() - 1);
    }

    std::unique_ptr<UsfImportContext> ctx;
    bool made = false;
};

// One line of the parameter table: how to change the model and which host parameters must follow.
// Parameters that a row doesn't list are not checked.
struct Row
{
    const char* name;
    // Gets the program and its zone node, since some values, such as tune and volume, are set on
    // both and have to be combined.
    std::function<void(UsfProg& program, UsfProg& zone)> shape;
    std::vector<std::pair<int32_t, float>> expected; // host parameter, normalised value
};

// Maps an integer parameter onto 0 to 1, as the host sees it: n(2, -11, 11) is 13 / 22, and a
// value equal to `lo` gives 0. The float conversion comes before the division, which would
// otherwise cut to 0 or 1.
float n(int32_t v, int32_t lo, int32_t hi)
{
    return float(v - lo) / float(hi - lo);
}

// The sampler's pan position (straight-line gains) of a SoundFont's pan of
// -250: the right gain over both, sin(250 pi / 2002) / (sin(750 pi / 2002) + it).
const double kQuarterPan = std::sin(250 * M_PI / 2002) / (std::sin(750 * M_PI / 2002) + std::sin(250 * M_PI / 2002));

// Runs every row through a conversion of its own. A filter's cutoff is the cube root of its share
// of 18000 Hz: 1000 Hz gives about 0.38, and 20000 Hz lies above the range and is held at 1. LFO
// waveforms are translated and not copied: the model's 4 becomes 2 and its 6 becomes 7.
TEST_F(UsfVoiceImportTest, ModelParametersBecomeZoneParameters)
{
    // Tuning is split over parameters 15 (octaves, -5 to 5), 16 (semitones, -11 to 11) and 17
    // (cents, -100 to 100), each part keeping the sign of the whole. So -1350 cents is -1 octave
    // (4 / 10 = 0.4), -1 semitone and -50 cents (0.25). Program and zone are added first: 1200 +
    // 100 gives 1 octave and 1 semitone. 8400 cents is held at 5 octaves, with nothing left for
    // the two finer parts.
    const std::vector<Row> rows = {
        {"velocity range", [](UsfProg&, UsfProg& z) { z.setVelocityRange(10, 100); }, {{74, n(10, 0, 127)}, {75, n(100, 0, 127)}}},
        {"tune +250 cents", [](UsfProg&, UsfProg& z) { z.setTune(250); }, {{17, 0.75f}, {16, n(2, -11, 11)}, {15, 0.5f}}},
        {"tune -1350 cents", [](UsfProg&, UsfProg& z) { z.setTune(-1350); }, {{17, 0.25f}, {16, n(-1, -11, 11)}, {15, 0.4f}}},
        {"program and zone tune add up once", [](UsfProg& p, UsfProg& z) { p.setTune(1200); z.setTune(100); },
         {{17, 0.5f}, {16, n(1, -11, 11)}, {15, 0.6f}}},
        {"seven octaves up are held at five", [](UsfProg&, UsfProg& z) { z.setTune(8400); }, {{15, 1.0f}, {16, 0.5f}, {17, 0.5f}}},
        {"seven octaves down are held at five", [](UsfProg&, UsfProg& z) { z.setTune(-8400); }, {{15, 0.0f}, {16, 0.5f}, {17, 0.5f}}},
        {"filter off", [](UsfProg&, UsfProg&) {}, {{13, 1.0f}}},
        {"low-pass at 20000 Hz", [](UsfProg&, UsfProg& z) { z.setFilter(1, 12, 20000.0f, 0.25f, true); },
         {{13, 0.0f}, {211, 0.5f}, {11, 0.0f}, {7, 1.0f}, {8, 0.25f}, {12, 0.0f}}},
        {"low-pass at 1000 Hz, 24 dB", [](UsfProg&, UsfProg& z) { z.setFilter(1, 24, 1000.0f, 0.0f, true); },
         {{11, 0.0f}, {7, float(std::pow(1000.0 / 18000.0, double(0.33333334f)))}, {12, 1.0f}}},
        // The sampler's filter types: 0 low-pass, 1 high-pass, 2 band-pass.
        {"band-pass", [](UsfProg&, UsfProg& z) { z.setFilter(2, 12, 5000.0f, 0.0f, true); }, {{11, n(2, 0, 3)}, {13, 0.0f}}},
        {"high-pass", [](UsfProg&, UsfProg& z) { z.setFilter(3, 12, 5000.0f, 0.0f, true); }, {{11, n(1, 0, 3)}, {13, 0.0f}}},
        {"filter type 0 bypasses", [](UsfProg&, UsfProg& z) { z.setFilter(0, 12, 5000.0f, 0.0f, true); }, {{13, 1.0f}, {11, 0.0f}}},
        {"volume, pan and velocity", [](UsfProg& p, UsfProg& z) { p.setVolume(0.5f); z.setVolume(0.8f); z.setPan(-0.5f); z.setVelocitySensitivity(0.3f); },
         // A SoundFont zone panned halfway plays its channels in the ratio of
         // FluidSynth's quarter sines, at the power of a centred one.
         {{0, 0.2f * std::sqrt(0.5f / float(std::pow(1.0 - kQuarterPan, 2) + std::pow(kQuarterPan, 2)))},
          {1, float(kQuarterPan)},
          {3, 0.3f}}},
        {"glide and fixed pitch", [](UsfProg&, UsfProg& z) { z.setGlideTime(1500); z.setKeyFollow(0.0f); }, {{18, 0.5f}, {22, 1.0f}}},
        {"sine LFO at 6 Hz", [](UsfProg&, UsfProg& z) { z.newLfo()->setRate(6.0f, false); z.getLfo(0)->setWaveform(0); },
         {{24, 0.2f}, {26, 0.0f}, {27, 0.0f}}},
        {"triangle LFO", [](UsfProg&, UsfProg& z) { z.newLfo()->setWaveform(1); }, {{27, n(1, 0, 9)}}},
        {"sawtooth LFO", [](UsfProg&, UsfProg& z) { z.newLfo()->setWaveform(3); }, {{27, n(3, 0, 9)}}},
        {"square LFO stays square", [](UsfProg&, UsfProg& z) { z.newLfo()->setWaveform(4); }, {{27, n(2, 0, 9)}}},
        {"random LFO", [](UsfProg&, UsfProg& z) { z.newLfo()->setWaveform(6); }, {{27, n(7, 0, 9)}}},
        {"synchronised LFO at 1.5 beats", [](UsfProg&, UsfProg& z) { z.newLfo()->setRate(1.5f, true); }, {{24, 10.0f / 14}, {26, 1.0f}}},
        {"synchronised LFO at 5 beats", [](UsfProg&, UsfProg& z) { z.newLfo()->setRate(5.0f, true); }, {{24, 9.0f / 14}}},
        {"second LFO", [](UsfProg&, UsfProg& z) { z.newLfo(); z.newLfo()->setRate(4.7f, false); z.getLfo(1)->setWaveform(2); },
         {{28, n(4, 0, 10)}, {31, n(3, 0, 9)}}},
        {"key switch becomes a condition", [](UsfProg&, UsfProg& z) { z.addKeySwitch(36, 40); },
         {{221, n(1, 0, 7)}, {218, n(122, 0, 123)}, {222, n(5, 0, 7)}, {212, n(36, 0, 127)}, {215, n(40, 0, 127)}}},
        {"controller condition", [](UsfProg&, UsfProg& z) { z.addDimension(64, 100, 20); },
         {{218, n(64, 0, 123)}, {212, n(20, 0, 127)}, {215, n(100, 0, 127)}}},
        {"release dimension", [](UsfProg&, UsfProg& z) { z.addReleaseDimension(1); }, {{221, n(2, 0, 7)}}},
        {"release trigger envelope", [](UsfProg&, UsfProg& z) {
             z.setReleaseTrigger(1);
             // The second argument picks the envelope: 0 is the one that lands in the zone's amp
             // envelope, 1 the one that lands in the filter envelope. The first is the format,
             // where 0 takes times in seconds.
             UsfEnv* env = z.newEnvelope(0, 0);
             env->addStage(kUsfStageAttack, 0.0f, 0.1f);
             env->addStage(kUsfStageDecay, 1.0f, 1.0f);
             env->addStage(kUsfStageRelease, 0.5f, 2.0f);
         },
         {{232, 1.0f}, {231, 1.0f}, {228, 0.3f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VstSample* zone = convert(row.shape);
        ASSERT_NE(zone, nullptr);
        EXPECT_TRUE(made);
        // The tolerance is far below one step of the integer parameters, the finest of which is 1
        // / 127.
        for (const auto& [parameter, value] : row.expected)
            EXPECT_NEAR(zone->getParameter(parameter), value, 1e-4) << "parameter " << parameter;
        // The next row opens a bank of its own, and the cleared patch ensures that its zone is the
        // only one there.
        bank.reset();
        importer.reset();
        sampler->getProgramPatch(0)->clearAll();
    }
}

// The two key ranges are intersected before the transpose: 36 to 60 and 48 to 96 leave 48 to 60,
// and adding 2 gives 50 to 62. The root key moves with them, from 57 to 59, so the keys keep their
// pitch relation to the sample.
TEST_F(UsfVoiceImportTest, RangesAndRootKeyFollowTheTranspose)
{
    VstSample* zone = convert([](UsfProg& p, UsfProg& z) {
        p.setKeyRange(36, 60);
        z.setKeyRange(48, 96);
        z.setTranspose(2);
        z.getVoice()->setRootKey(57);
    });
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->keyLow, 50);
    EXPECT_EQ(zone->keyHigh, 62);
    EXPECT_EQ(zone->rootKey, 59);
}

TEST_F(UsfVoiceImportTest, LoopModesBecomeZoneLoops)
{
    struct Case
    {
        const char* name;
        // Generator 54 is the SoundFont sample mode: 1 loops on through the release, 3 loops while
        // the key is held and then plays on to the end.
        sf2test::Zone generators;
        int32_t voiceMode; // 0: as the file says
        // The modes expected in the zone's two loops. The second is set just for the loop that
        // also continues after the release.
        int32_t loop0, loop1;
    };
    const std::vector<Case> cases = {
        {"loop continuously", {{54, 1}}, 0, 1, 1},
        {"loop while held", {{54, 3}}, 0, 1, 0},
        {"no loop", {}, 0, 0, 0},
        {"reverse", {}, -2, 4, 0},
        {"one shot", {}, -3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VstSample* zone = convert(
            [&](UsfProg&, UsfProg& z) {
                // With 0 the voice keeps the mode that the file's generator gave it.
                if (c.voiceMode)
                    z.getVoice()->setLoopMode(c.voiceMode);
            },
            c.generators);
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->loops[0].mode, c.loop0);
        EXPECT_EQ(zone->loops[1].mode, c.loop1);
        // The loop bounds are checked for the forward loops alone, as the other cases don't define
        // one in the zone.
        if (c.loop0 == 1) {
            EXPECT_DOUBLE_EQ(zone->loops[0].start, 100.0);
            EXPECT_DOUBLE_EQ(zone->loops[0].end, 601.0); // the last looped frame 600, plus one
        }
        EXPECT_DOUBLE_EQ(zone->sampleStart, 0.0);
        // The end is compared with the model's own value, so the bank must still be open here.
        EXPECT_DOUBLE_EQ(zone->sampleEnd, double(bank->getProgram(0)->nextLeaf(nullptr)->getVoice()->getSampleEnd(0)));
        EXPECT_GE(zone->sampleEnd, 999.0);
        bank.reset();
        importer.reset();
        sampler->getProgramPatch(0)->clearAll();
    }
}

// A stage gives the level it starts from and the time to the next one, and a point does the same,
// with the time as a share of 10 s. Thus an attack from 0 over 0.5 s becomes the point 0.05, 0.0,
// and the decay starts the next point at level 1.
TEST_F(UsfVoiceImportTest, EnvelopeStagesBecomePoints)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, std::pair<float, float>>> stages; // kind, level, seconds
        // The 25 s attack is cut into 10, 10 and 5 s, hence 1.0, 1.0 and 0.5, and the cuts lie on
        // the straight line to level 1: 10 / 25 = 0.4 and 20 / 25 = 0.8. Without a next stage
        // there is no level to aim at, so a lone attack stays one point held at 1.0.
        std::vector<std::pair<double, double>> points;                   // duration (scale of 10 s), level
        // The index of the point where the release stage begins; -1 leaves the index unchecked.
        int32_t sustain;
    };
    const std::vector<Case> cases = {
        {"attack, decay, release",
         {{kUsfStageAttack, {0.0f, 0.5f}}, {kUsfStageDecay, {1.0f, 1.0f}}, {kUsfStageRelease, {0.5f, 2.0f}}},
         {{0.05, 0.0}, {0.1, 1.0}, {0.2, 0.5}, {0.0, 0.0}},
         2},
        {"a long attack is cut into pieces of 10 s",
         {{kUsfStageAttack, {0.0f, 25.0f}}, {kUsfStageRelease, {1.0f, 1.0f}}},
         {{1.0, 0.0}, {1.0, 0.4}, {0.5, 0.8}, {0.1, 1.0}, {0.0, 0.0}},
         3},
        {"a long last attack is held at 10 s", {{kUsfStageAttack, {0.0f, 25.0f}}}, {{1.0, 0.0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VstSample* zone = convert([&](UsfProg&, UsfProg& z) {
            UsfEnv* env = z.newEnvelope(0, 0);
            for (const auto& [kind, stage] : c.stages)
                env->addStage(kind, stage.first, stage.second);
        });
        ASSERT_NE(zone, nullptr);
        MultiPointEnvelope& env = *zone->ampEnvelope;
        for (size_t i = 0; i < c.points.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(env.pointAt(int32_t(i)).duration, c.points[i].first, 1e-6);
            EXPECT_NEAR(env.pointAt(int32_t(i)).level, c.points[i].second, 1e-6);
        }
        if (c.sustain >= 0) {
            EXPECT_EQ(env.getSustainIndex(), c.sustain);
        }
        bank.reset();
        importer.reset();
        sampler->getProgramPatch(0)->clearAll();
    }
}

TEST_F(UsfVoiceImportTest, SoundFontVolumeDecayFallsStraightInDecibels)
{
    // A decay of 1 s down to 24 dB: four straight pieces of 6 dB, where the
    // other formats keep one point that falls fast first.
    for (const int32_t format : {int32_t(kUsfEnvSoundFont), 0}) {
        SCOPED_TRACE(format);
        // The sustain level is 24 dB below full, about 0.063 as a gain.
        const double sustain = std::pow(10.0, -24.0 / 20.0);
        VstSample* zone = convert([&](UsfProg&, UsfProg& z) {
            UsfEnv* env = z.newEnvelope(format, 0);
            // SoundFont envelopes take their times in milliseconds and the others in seconds, so
            // the same 1 s decay is written as 1000 or as 1.
            const float ms = format == kUsfEnvSoundFont ? 1000.0f : 1.0f;
            env->addStage(kUsfStageAttack, 0, 0);
            env->addStage(kUsfStageDecay, 1, 1.0f * ms);
            env->addStage(kUsfStageRelease, float(sustain), 0.5f * ms);
        });
        ASSERT_NE(zone, nullptr);
        MultiPointEnvelope& env = *zone->ampEnvelope;
        const int32_t pieces = format == kUsfEnvSoundFont ? 4 : 1;
        for (int32_t p = 0; p < pieces; ++p) {
            SCOPED_TRACE(p);
            // Point 0 is the attack, even with a time of 0, so the decay starts at point 1.
            const MpPoint& point = env.pointAt(1 + p);
            EXPECT_NEAR(point.duration, 0.1 / pieces, 1e-6);
            // Each piece starts 6 dB lower than the one before: 1, 0.501, 0.251, 0.126. The levels
            // lie evenly in decibels, and each of the four pieces takes 0.025 of the 10 s scale.
            EXPECT_NEAR(point.level, std::pow(10.0, -6.0 * p / 20.0), 1e-6);
            // The cut-up decay needs no bend, as its points already follow the curve; the single
            // point gets -0.9 to fall fast at first.
            EXPECT_EQ(point.bend, pieces > 1 ? 0.0 : -0.9);
        }
        EXPECT_NEAR(env.pointAt(1 + pieces).level, sustain, 1e-6);
        // The sustain follows the last piece: point 5 for the SoundFont envelope, point 2 for the
        // other.
        EXPECT_EQ(env.getSustainIndex(), 1 + pieces);
        bank.reset();
        importer.reset();
        sampler->getProgramPatch(0)->clearAll();
    }
}

TEST_F(UsfVoiceImportTest, ModulationsBecomeRows)
{
    VstSample* zone = convert([](UsfProg&, UsfProg& z) {
        // A modulation with a second source takes two rows: a fixed one for its own amount and one
        // that is scaled by the wheel.
        UsfMod* m = z.newModulation(1, 2); // LFO 1 to pitch
        m->setAmount(0.5f);
        m->setViaSource(kUsfSourceModWheel);
        m->setViaAmount(0.0f);
        z.newModulation(5, 3)->setAmount(-1.0f); // envelope 2 to cutoff
        z.newModulation(9, 3)->setAmount(1.0f);  // no such source: skipped
    });
    ASSERT_NE(zone, nullptr);
    // Codes from 22 up name the zone's Mod Value slots, so 22 is modValue[0] and 23 is
    // modValue[1]. A row multiplies its source by its amount, here slot 0 by LFO 1.
    EXPECT_EQ(zone->routeSource[0], 22);
    // Slots store -1 to 1 as 0 to 1: an amount of 0.5 becomes (0.5 + 1) / 2 = 0.75.
    EXPECT_NEAR(zone->modValue[0], 0.75f, 1e-6);
    EXPECT_EQ(zone->routeAmount[0], 1);
    EXPECT_EQ(zone->routeTarget[0], 5);
    EXPECT_EQ(zone->routeSource[1], 5); // through the modulation wheel
    EXPECT_EQ(zone->routeAmount[1], 1);
    EXPECT_EQ(zone->routeTarget[1], 5);
    EXPECT_NEAR(zone->getParameter(189), 0.5f, 1e-6);
    EXPECT_EQ(zone->routeSource[2], 23);
    // An amount of -1 is the bottom of the slot's range, 0. It comes from the second modulation,
    // which takes slot 1 because the wheel row above used none.
    EXPECT_NEAR(zone->modValue[1], 0.0f, 1e-6);
    EXPECT_EQ(zone->routeAmount[2], 12);
    EXPECT_EQ(zone->routeTarget[2], 1);
}

TEST_F(UsfVoiceImportTest, KeyFollowAndPitchEnvelopeBecomePitchRows)
{
    // Half a semitone a key: 128 / 24 octaves over the note source (key /
    // 128), six rows of at most an octave each, and the root key kept in
    // tune by the tuning. A SoundFont envelope 1300 cents to pitch: two rows
    // over the filter envelope, which is built even without a filter depth.
    VstSample* zone = convert([](UsfProg&, UsfProg& z) {
        z.setKeyFollow(0.5f);
        UsfEnv* env = z.newEnvelope(kUsfEnvSoundFont, 1);
        env->addStage(kUsfStageAttack, 0, 100);
        env->addStage(kUsfStageDecay, 1, 200);
        env->addStage(kUsfStageRelease, 0.5f, 300);
        z.setPitchEnvelopeDepth(1300);
    });
    ASSERT_NE(zone, nullptr);
    // Read from the zone, since the tuning check below must hold for the root key that the import
    // settled on.
    const int32_t root = zone->rootKey;
    std::vector<int32_t> sources;
    double envelope = 0.0, note = 0.0;
    // The rows are added up per source instead of being compared one by one, because the test is
    // about the total depth and not how it is shared out among the rows.
    for (int32_t row = 0; row < 12; ++row) {
        if (zone->routeTarget[row] != 5)
            continue;
        sources.push_back(zone->routeSource[row]);
        // The amount has to be a Mod Value slot, as the next line uses it as an index after taking
        // off 22.
        ASSERT_GE(zone->routeAmount[row], 22);
        const double octaves = zone->modValue[zone->routeAmount[row] - 22] * 2.0 - 1.0;
        (zone->routeSource[row] == 12 ? envelope : note) += octaves;
    }
    // The envelope's 1300 cents are 1.083 octaves and need two rows; the keys' 5.33 octaves need
    // six.
    EXPECT_EQ(sources, (std::vector<int32_t>{12, 12, 14, 14, 14, 14, 14, 14}));
    EXPECT_NEAR(envelope, 1300.0 / 1200.0, 1e-5);
    // The depth is negative because the rows take away half of the normal whole semitone a key.
    EXPECT_NEAR(note, -128.0 / 24.0, 1e-5);
    // The tuning: +50 cents a key below the root's cents of its own.
    const int32_t cents = int32_t(std::lround((zone->getParameter(17) * 2.0 - 1.0) * 100.0)) +
                          100 * (normalizedToInt(zone->getParameter(16), -11, 11)) +
                          1200 * (normalizedToInt(zone->getParameter(15), 0, 10) - 5);
    // At the root key the note rows lower the pitch by 50 cents times the key number, and the
    // tuning raises it by as much. For a root of 60 that is 3000 cents each way, so the sample
    // sounds at its own pitch there.
    EXPECT_EQ(cents, 50 * root);
    // The attack rises convex: silent for 10^-2.4 of its time, then eight
    // pieces, the middle reached at 10^-1.2 of it; the decay; the sustain.
    MultiPointEnvelope* env = zone->filterEnvelope;
    ASSERT_NE(env, nullptr);
    // Point 0 is the silent start, points 1 to 8 are the pieces of the attack, point 9 starts the
    // decay at full level and point 10 is the sustain.
    EXPECT_EQ(env->sustainIndex, 10);
    EXPECT_NEAR(env->getPoint(10).level, 0.5, 1e-6);
    EXPECT_NEAR(env->getPoint(9).level, 1.0, 1e-6);
    EXPECT_EQ(env->getPoint(0).level, 0.0);
    // The attack lasts 100 ms, which is 0.01 on the scale of 10 s.
    EXPECT_NEAR(env->getPoint(0).duration, 0.01 * std::pow(10.0, -2.4), 1e-7);
    EXPECT_NEAR(env->getPoint(5).level, 0.5, 1e-6);
    // Adds the silent start and the first four pieces, which is the time until point 5 is reached,
    // halfway up.
    EXPECT_NEAR(env->sumDurations(0, 5), 0.01 * std::pow(10.0, -1.2), 1e-6);
    EXPECT_LT(env->getPoint(5).bend, 0.0);
}

TEST_F(UsfVoiceImportTest, ControlCrossfadeBecomesTheFirstRowAndItsCurve)
{
    struct Case
    {
        const char* what;
        // The model's source, then what the zone must show for it: the code in the row, the
        // parameter of its range and the curve that carries the fade.
        int32_t source, code, range, curve;
    };
    const std::vector<Case> cases = {
        {"modulation wheel", kUsfSourceModWheel, 5, 189, kCurveMod},
        {"velocity", kUsfSourceVelocity, 3, 177, kCurveVelocity},
        {"controller 11", 11, 7, 244, kCurveController1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VstSample* zone = convert([&](UsfProg&, UsfProg& z) {
            // The fade-in from 10 to 40 is 30 wide. The given end, 70, lies below the fade-out's
            // start at 80, so the end becomes 80 + 30 = 110, the last x of the curve.
            z.setControlFade(10, 40, 80, 70, c.source); // the fade-out end below its start: start + fade-in width
            z.newModulation(1, 2)->setAmount(0.5f);
        });
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->routeSource[0], c.code);
        EXPECT_EQ(zone->routeAmount[0], 22);
        EXPECT_EQ(zone->routeTarget[0], 18);
        // The slot is at its top, which stands for +1, so the curve alone shapes the level.
        EXPECT_NEAR(zone->modValue[0], 1.0f, 1e-6);
        EXPECT_NEAR(zone->getParameter(c.range), 1.0f, 1e-6);
        EXPECT_NEAR(zone->getParameter(44), 0.0f, 1e-6);
        EXPECT_NEAR(zone->getParameter(56), 1.0f, 1e-6);
        if (c.code == 7) {
            // A numbered controller needs one more parameter to say which controller it is, here
            // 11 on a scale of 0 to 127.
            EXPECT_NEAR(zone->getParameter(68), n(11, 0, 127), 1e-6);
        }
        XFadeEnvelope* curve = zone->getModulationCurve(c.curve, false);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(std::vector<int>(curve->x, curve->x + 4), (std::vector<int>{10, 40, 80, 110}));
        // The curve rises from 0 to full scale, 0xFFFF, holds, and falls back to 0.
        EXPECT_EQ(std::vector<int>(curve->y, curve->y + 4), (std::vector<int>{0, 0xFFFF, 0xFFFF, 0}));
        EXPECT_TRUE(zone->isModulationTableSet(c.curve));
        // The modulation takes the next row and the next Mod Value slot.
        EXPECT_EQ(zone->routeSource[1], 23);
        bank.reset();
        importer.reset();
        sampler->getProgramPatch(0)->clearAll();
    }
}

TEST_F(UsfVoiceImportTest, FilterEnvelopeBecomesTheFirstEnvelope)
{
    VstSample* zone = convert([](UsfProg&, UsfProg& z) {
        z.setFilter(1, 12, 2000.0f, 0.0f, true);
        // The depth runs from -1 to 1 and is stored as 0 to 1, so 0.5 is expected as 0.75.
        z.setFilterEnvelopeDepth(0.5f);
        UsfEnv* env = z.newEnvelope(0, 1);
        env->addStage(kUsfStageAttack, 0.0f, 0.2f);
        // Unlike a long attack that leads to another stage, this decay isn't cut into pieces: its
        // 30 s are held at the 10 s of one point.
        env->addStage(kUsfStageDecay, 1.0f, 30.0f);
        env->addStage(kUsfStageRelease, 0.25f, 1.0f);
    });
    ASSERT_NE(zone, nullptr);
    EXPECT_NEAR(zone->getParameter(9), 0.75f, 1e-6);
    const MultiPointEnvelope& env = *zone->filterEnvelope;
    ASSERT_GE(env.getCount(), 3);
    EXPECT_NEAR(env.pointAt(0).duration, 0.02, 1e-6);
    EXPECT_NEAR(env.pointAt(0).level, 0.0, 1e-6);
    EXPECT_NEAR(env.pointAt(1).duration, 1.0, 1e-6); // 30 s held at 10
    EXPECT_NEAR(env.pointAt(1).level, 1.0, 1e-6);
}

// Two mono samples in one voice become the left and right channel of a single file, provided that
// their format, range and loop agree.
TEST_F(UsfVoiceImportTest, TwoEqualMonoSamplesWriteOneStereoFile)
{
    ASSERT_TRUE(open(rampBank({"P"}).build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    UsfProg* node = program->nextLeaf(nullptr);
    UsfSamp* left = node->getVoice()->getSample(0);
    // A right channel lying 1000 frames later in the same data, otherwise equal.
    UsfSamp* right = static_cast<UsfFolder*>(left->getParent())->newSample("RampR");
    // The fields are copied one after another so that the two samples differ just in their name
    // and their place in the data; isPlayableStereo() is checked before the import relies on it.
    right->bitsPerSample = left->bitsPerSample;
    right->channels = 1;
    right->sampleRate = left->sampleRate;
    // The offset counts bytes, and a 16-bit mono frame has two of them.
    right->sourceOffset = left->sourceOffset + 2 * 1000;
    right->setRange(left->length, left->sampleStart, left->sampleEnd);
    right->setLoop(left->loopStart, left->loopEnd);
    right->setLoopMode(left->loopMode);
    node->getVoice()->addSample(right);
    ASSERT_TRUE(node->getVoice()->isPlayableStereo());
    auto c = context();
    c->samplesFolder.setPath(samples.c_str());
    VstSamplerPatch* patch = sampler->getProgramPatch(0);
    ASSERT_TRUE(importUsfVoice(*c, patch, UsfVoiceItem{importer.get(), node, 0, "Both"}, nullptr));
    std::vector<uint8_t> frames;
    VstPath file((samples / "Both.wav").c_str());
    auto* audio = new AudioFile(file, 0);
    ASSERT_TRUE(audio->detectFormat(kVstStreamRead));
    EXPECT_EQ(audio->getChannelCount(), 2);
    std::vector<int16_t> values(size_t(audio->getFrameCount()) * 2);
    // The request is a size in bytes, twice the number of 16-bit values, and the buffer has room
    // for all frames of both channels.
    ASSERT_GT(audio->readFrames(int32_t(values.size() * 2), values.data()), 100);
    audio->close();
    // The object is reference counted, so it is given up with removeReference() and not deleted.
    audio->removeReference();
    for (int32_t i = 0; i < 100; ++i) {
        // Even positions are the left channel. The right one at frame i holds the source's frame
        // 1000 + i, which shows that each side was read from its own offset.
        ASSERT_EQ(values[size_t(2 * i)], pointValue(i)) << i;
        ASSERT_EQ(values[size_t(2 * i + 1)], pointValue(1000 + i)) << i;
    }
}

TEST_F(UsfVoiceImportTest, PreviewPlaysTheVoice)
{
    ASSERT_TRUE(open(rampBank({"P"}, {{54, 1}}).build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    auto c = context();
    EXPECT_TRUE(previewUsfVoice(*c, program->nextLeaf(nullptr)->getVoice(), 0.5f, 1.0f, false));
    EXPECT_TRUE(sampler->getAuditionPlayer().isPlaying());
    // A missing voice is refused with false, without touching the player that is already running.
    EXPECT_FALSE(previewUsfVoice(*c, nullptr, 0.0f, 1.0f, false));
}

// Groups are numbered from 1 as their ids first appear, whatever the ids are: 7 gives 1, 3 gives
// 2, 7 gives 1 again and 500 gives 3. The negative id gives 0, no group. One context and one patch
// serve all five imports, as the numbering has to last from call to call.
TEST_F(UsfVoiceImportTest, GroupIdsBecomeVoiceGroupsInTheOrderMet)
{
    ASSERT_TRUE(open(rampBank({"P"}).build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    UsfProg* node = program->nextLeaf(nullptr);
    auto c = context();
    c->samplesFolder.setPath(samples.c_str());
    VstSamplerPatch* patch = sampler->getProgramPatch(0);
    std::vector<float> groups;
    for (int32_t id : {7, 3, 7, 500, -4}) {
        // Each round makes a new group object, so the second 7 can match the first by its id
        // alone.
        UsfGroup* g = program->newGroup();
        g->setId(id);
        node->setGroup(g);
        ASSERT_TRUE(importUsfVoice(*c, patch, UsfVoiceItem{importer.get(), node, 0, "Ramp"}, nullptr));
        // Parameter 20 holds the voice group, normalised over 0 to 15.
        groups.push_back(patch->getSample(patch->getSampleCount() - 1)->getParameter(20));
    }
    const std::vector<float> expected = {n(1, 0, 15), n(2, 0, 15), n(1, 0, 15), n(3, 0, 15), 0.0f};
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_NEAR(groups[i], expected[i], 1e-6) << i;
}

// Three ways to have nothing to import: the program node, which has no voice itself, a voice index
// past the end and a null patch. Each returns false before a zone is added, whereas a failed write
// leaves its zone in the patch.
TEST_F(UsfVoiceImportTest, MissingVoiceMakesNoZone)
{
    ASSERT_TRUE(open(rampBank({"P"}).build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    auto c = context();
    VstSamplerPatch* patch = sampler->getProgramPatch(0);
    EXPECT_FALSE(importUsfVoice(*c, patch, UsfVoiceItem{importer.get(), program, 0, "x"}, nullptr));
    EXPECT_FALSE(importUsfVoice(*c, patch, UsfVoiceItem{importer.get(), program->nextLeaf(nullptr), 3, "x"}, nullptr));
    EXPECT_FALSE(importUsfVoice(*c, nullptr, UsfVoiceItem{importer.get(), program->nextLeaf(nullptr), 0, "x"}, nullptr));
    EXPECT_EQ(patch->getSampleCount(), 0);
}

} // namespace
