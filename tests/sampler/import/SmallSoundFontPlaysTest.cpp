// Small SoundFonts made here, each showing one way an import can sound
// unlike its source, imported and played by the built Tessel.so in our test
// host beside FluidSynth playing the same preset: pitch at every key of
// zones tuned far up, levels of filtered, resonant, stereo, panned and
// enveloped zones against a plain one, resonant zones at their cutoff, the
// convex attack of a pitch sweep, the phase a short pitch blip leaves, and
// loop lengths. A sample whose header gives no rate, or reaches past the
// sample data, leaves its zones out, a loop that starts after its end is
// dropped, and the import says which and why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SoundFontPlaySupport.h"
#include "framework/persistence/FAlertHook.h"

namespace smallsoundfontplaystest {

namespace {

using namespace soundfontplay;

// A sine of 1600 frames a period (27.56 Hz at 44.1 kHz) over 16000 frames,
// looped over whole periods; then a noise of 8000 frames.
constexpr int32_t kSinePeriod = 1600;
constexpr uint32_t kSineFrames = 16000;
constexpr uint32_t kNoiseStart = kSineFrames + 46;
constexpr uint32_t kNoiseFrames = 8000;

enum : uint16_t
{
    kGenModEnvToPitch = 7,
    kGenFilterCutoff = 8,
    kGenFilterQ = 9,
    kGenModEnvToFilter = 11,
    kGenPan = 17,
    kGenAttenuation = 48,
    kGenModEnvAttack = 26,
    kGenModEnvDecay = 28,
    kGenModEnvSustain = 29,
    kGenVolEnvAttack = 34,
    kGenVolEnvHold = 35,
    kGenVolEnvDecay = 36,
    kGenVolEnvSustain = 37,
    kGenVolEnvRelease = 38,
    kGenCoarseTune = 51,
    kGenSampleModes = 54,
    kGenScaleTuning = 56,
    kGenRootKey = 58,
};

sf2test::Gen gen(uint16_t op, int32_t amount)
{
    return {op, uint16_t(int16_t(amount))};
}

struct PresetSpec
{
    std::string name;
    // Each zone: its generators; the sample is the last.
    std::vector<sf2test::Zone> zones;
};

sf2test::File makeFont(const std::vector<PresetSpec>& presets)
{
    sf2test::File f;
    f.points.assign(kNoiseStart + kNoiseFrames + 46, 0);
    for (uint32_t i = 0; i < kSineFrames; ++i)
        f.points[i] = int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * i / kSinePeriod)));
    const std::vector<int16_t> noise = noiseFrames(kNoiseFrames);
    std::copy(noise.begin(), noise.end(), f.points.begin() + kNoiseStart);
    const uint32_t loopStart = kSinePeriod, loopEnd = 9 * kSinePeriod;
    f.samples = {
        {"Sine", 0, kSineFrames, loopStart, loopEnd, 44100, 60, 0, 0, 1},
        // A stereo pair of equal halves, which the import plays as one stereo zone,
        {"PairL", 0, kSineFrames, loopStart, loopEnd, 44100, 60, 0, 2, 4},
        {"PairR", 0, kSineFrames, loopStart, loopEnd, 44100, 60, 0, 1, 2},
        // and one of unequal lengths, which it splits into two hard-panned zones.
        {"SplitL", 0, kSineFrames, loopStart, loopEnd, 44100, 60, 0, 4, 4},
        {"SplitR", 0, kSineFrames - 2, loopStart, loopEnd, 44100, 60, 0, 3, 2},
        // Looped from frame 1000 up to, not including, 7000.
        {"Noise", kNoiseStart, kNoiseStart + kNoiseFrames, kNoiseStart + 1000, kNoiseStart + 7000, 44100, 60, 0, 5, 1},
        {"NoRate", 0, kSineFrames, loopStart, loopEnd, 0, 60, 0, 6, 1},
        // Rates a damaged header gives: the sign bit alone, and every bit.
        {"SignRate", 0, kSineFrames, loopStart, loopEnd, 0x80000000u, 60, 0, 7, 1},
        {"FullRate", 0, kSineFrames, loopStart, loopEnd, 0xFFFFFFFFu, 60, 0, 8, 1},
        // A header reaching past the sample data, and a loop that starts after its end.
        {"Past", kNoiseStart, kNoiseStart + 4 * kNoiseFrames, kNoiseStart + 10, kNoiseStart + 20, 44100, 60, 0, 9, 1},
        {"Backwards", 0, kSineFrames, loopEnd, loopStart, 44100, 60, 0, 10, 1},
    };
    for (const PresetSpec& p : presets) {
        sf2test::Preset preset;
        preset.name = p.name;
        preset.number = uint16_t(f.presets.size());
        preset.zones = {{sf2test::instrumentId(int(f.instruments.size()))}};
        f.presets.push_back(preset);
        f.instruments.push_back({p.name, p.zones});
    }
    return f;
}

sf2test::Zone looped(int32_t sample, std::vector<sf2test::Gen> gens = {})
{
    gens.push_back(gen(kGenSampleModes, 1));
    gens.push_back(sf2test::sampleId(sample));
    return gens;
}

class SmallSoundFontPlays : public ImportPlayFixture
{
protected:
    // The presets written as a SoundFont that the importer and FluidSynth open.
    void writeFont(const std::vector<PresetSpec>& presets)
    {
        ASSERT_TRUE(open(makeFont(presets).build()));
        fluid = std::make_unique<FluidPlayer>(path.c_str());
    }

    int32_t programNamed(const std::string& name)
    {
        for (int32_t i = 0; i < importer->getProgramCount(); ++i)
            if (name == importer->getProgramName(i))
                return i;
        return -1;
    }

    // The preset into program 0 of the module, and into FluidSynth's channel.
    void importPreset(int32_t number, const std::string& name)
    {
        ASSERT_TRUE(fluid->select(0, number)) << name;
        const int32_t index = programNamed(name);
        ASSERT_GE(index, 0) << name;
        bank = std::make_unique<UsfBank>();
        ImportPlayFixture::importAndHandOver(load(index), kUsfFileSoundFont);
    }

    std::unique_ptr<FluidPlayer> fluid;
};

// The power of both channels over the frames.
double power(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    return sum / double(count);
}

TEST_F(SmallSoundFontPlays, ZonesTunedFarUpPlayAtFluidSynthsPitchAtEveryKey)
{
    struct Case
    {
        PresetSpec preset;
        std::vector<int32_t> keys;
        // Cents above the sample's own pitch at a key.
        double (*cents)(int32_t key);
    };
    const std::vector<Case> cases = {
        {{"Coarse72", {looped(0, {gen(kGenCoarseTune, 72)})}}, {36, 48}, [](int32_t key) { return 100.0 * (key + 12); }},
        // 10 cents a key from a root of 111: 8.3 octaves of transposition at key 0.
        {{"Scale10", {looped(0, {gen(kGenScaleTuning, 10), gen(kGenRootKey, 111)})}},
         {40, 60, 90},
         [](int32_t key) { return 10.0 * (key - 111); }},
        {{"Coarse80", {looped(0, {gen(kGenCoarseTune, 80)})}}, {30, 40}, [](int32_t key) { return 100.0 * (key + 20); }},
    };
    std::vector<PresetSpec> presets;
    for (const Case& c : cases)
        presets.push_back(c.preset);
    writeFont(presets);
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.preset.name);
        importPreset(int32_t(n), c.preset.name);
        for (int32_t key : c.keys) {
            SCOPED_TRACE(testing::Message() << "key " << key);
            const double expected = kSinePeriod * std::exp2(-c.cents(key) / 1200.0);
            const double theirs = periodNear(fluid->play(key, 44100, 127), 4410, 16384, expected);
            ASSERT_GT(theirs, 0.0) << "FluidSynth's period is not near " << expected;
            const double ours = periodNear(play(key, 44100, 127), 4410, 16384, theirs, 1.06);
            ASSERT_GT(ours, 0.0) << "no period within a semitone of FluidSynth's " << theirs;
            EXPECT_LT(std::fabs(1200.0 * std::log2(theirs / ours)), 5.0) << "periods " << ours << " and " << theirs;
        }
    }
}

TEST_F(SmallSoundFontPlays, FilteredStereoAndPannedZonesSoundAtFluidSynthsLevelsBesideAPlainOne)
{
    const std::vector<PresetSpec> presets = {
        {"Plain", {looped(0)}},
        // A low-pass far above the sine: its passband.
        {"Filtered", {looped(0, {gen(kGenFilterCutoff, 10000)})}},
        {"Pair", {looped(1, {gen(kGenPan, -500)}), looped(2, {gen(kGenPan, 500)})}},
        {"Split", {looped(3, {gen(kGenPan, -500)}), looped(4, {gen(kGenPan, 500)})}},
        {"HalfLeft", {looped(0, {gen(kGenPan, -250)})}},
    };
    writeFont(presets);
    constexpr size_t kFrom = 8820, kCount = 8 * kSinePeriod * 3;
    std::vector<double> ours, theirs;
    for (size_t n = 0; n < presets.size(); ++n) {
        importPreset(int32_t(n), presets[n].name);
        std::vector<float> right;
        const std::vector<float> left = play(60, int32_t(kFrom + kCount), 127, &right);
        ours.push_back(power(left, right, kFrom, kCount));
        const std::vector<float> fluidLeft = fluid->play(60, int32_t(kFrom + kCount), 127, &right);
        theirs.push_back(power(fluidLeft, right, kFrom, kCount));
        ASSERT_GT(ours.back(), 0.0) << presets[n].name;
    }
    for (size_t n = 1; n < presets.size(); ++n)
        EXPECT_NEAR(10.0 * std::log10(ours[n] / ours[0]), 10.0 * std::log10(theirs[n] / theirs[0]), 0.5)
            << presets[n].name << " against " << presets[0].name;
}

TEST_F(SmallSoundFontPlays, ResonancesEnvelopesPansAndNegativeAttenuationsSoundAtFluidSynthsLevels)
{
    // Each channel's level against the plain zone's, in dB, as FluidSynth
    // plays them: a resonance lowers the level by half its height, with the
    // filter open too; a volume envelope of any one generator costs nothing;
    // a quarter pan keeps FluidSynth's constant-power law on both sides; an
    // attenuation below none plays louder, at full velocity by at most what
    // the channel volume (100) takes off.
    const std::vector<PresetSpec> presets = {
        {"Plain", {looped(0)}},
        {"OpenQ100", {looped(0, {gen(kGenFilterQ, 100)})}},
        {"OpenQ300", {looped(0, {gen(kGenFilterQ, 300)})}},
        {"FilteredQ200", {looped(0, {gen(kGenFilterCutoff, 10000), gen(kGenFilterQ, 200)})}},
        {"Release", {looped(0, {gen(kGenVolEnvRelease, 0)})}},
        {"Attack", {looped(0, {gen(kGenVolEnvAttack, -3600)})}},
        {"Hold", {looped(0, {gen(kGenVolEnvHold, -2400)})}},
        {"Sustain", {looped(0, {gen(kGenVolEnvDecay, 0), gen(kGenVolEnvSustain, 0)})}},
        {"QuarterRight", {looped(0, {gen(kGenPan, 250)})}},
        {"QuarterLeft", {looped(0, {gen(kGenPan, -250)})}},
        {"MixedQ100", {looped(0, {gen(kGenPan, 250), gen(kGenFilterCutoff, 10000), gen(kGenFilterQ, 100),
                                                 gen(kGenVolEnvRelease, 0)})}},
        {"Louder", {looped(0, {gen(kGenAttenuation, -50)})}},
        {"PastChannelVolume", {looped(0, {gen(kGenAttenuation, -1000)})}},
        {"LouderAndResonant", {looped(0, {gen(kGenAttenuation, -200), gen(kGenFilterQ, 100)})}},
    };
    writeFont(presets);
    constexpr size_t kFrom = 8820, kCount = 8 * kSinePeriod * 3;
    struct Levels
    {
        double left, right;
    };
    auto levels = [&](const std::vector<float>& left, const std::vector<float>& right) {
        return Levels{decibels(rms(left, kFrom, kCount)), decibels(rms(right, kFrom, kCount))};
    };
    std::vector<Levels> ours, theirs;
    for (size_t n = 0; n < presets.size(); ++n) {
        importPreset(int32_t(n), presets[n].name);
        std::vector<float> right;
        const std::vector<float> left = play(60, int32_t(kFrom + kCount), 127, &right);
        ours.push_back(levels(left, right));
        const std::vector<float> fluidLeft = fluid->play(60, int32_t(kFrom + kCount), 127, &right);
        theirs.push_back(levels(fluidLeft, right));
    }
    for (size_t n = 1; n < presets.size(); ++n) {
        SCOPED_TRACE(presets[n].name);
        EXPECT_NEAR(ours[n].left - ours[0].left, theirs[n].left - theirs[0].left, 0.5) << "left";
        EXPECT_NEAR(ours[n].right - ours[0].right, theirs[n].right - theirs[0].right, 0.5) << "right";
    }
}

TEST_F(SmallSoundFontPlays, ResonantZonesKeepTheirLevelAtAndAroundTheCutoff)
{
    // A low-pass at 220.5 Hz, which key 96 plays the sine at. The filter's
    // peak is held by the sample's level, so a high resonance takes off the
    // passband only what its peak gives back: at the cutoff and a semitone
    // either side the zone plays at least at its own level (FluidSynth plays
    // there louder by nearly half the resonance), and two octaves below it
    // no quieter than FluidSynth's passband. (FluidSynth's peak is narrower
    // than a semitone.)
    const int32_t cutoff = int32_t(std::lround(1200.0 * std::log2(44100.0 / kSinePeriod * 8.0 / 8.176)));
    const std::vector<PresetSpec> presets = {
        {"Plain", {looped(0)}},
        {"Q20", {looped(0, {gen(kGenFilterCutoff, cutoff), gen(kGenFilterQ, 200)})}},
        {"Q30", {looped(0, {gen(kGenFilterCutoff, cutoff), gen(kGenFilterQ, 300)})}},
        {"Q40", {looped(0, {gen(kGenFilterCutoff, cutoff), gen(kGenFilterQ, 400)})}},
        {"Q60", {looped(0, {gen(kGenFilterCutoff, cutoff), gen(kGenFilterQ, 600)})}},
    };
    writeFont(presets);
    const int32_t keys[] = {72, 95, 96, 97};
    constexpr size_t kFrom = 22050, kCount = 8820;
    // Each preset's level at each key, in dB, ours and FluidSynth's.
    std::vector<std::vector<double>> ours, theirs;
    for (size_t n = 0; n < presets.size(); ++n) {
        importPreset(int32_t(n), presets[n].name);
        ours.emplace_back();
        theirs.emplace_back();
        for (int32_t key : keys) {
            ours.back().push_back(decibels(rms(play(key, int32_t(kFrom + kCount), 127), kFrom, kCount)));
            theirs.back().push_back(decibels(rms(fluid->play(key, int32_t(kFrom + kCount), 127), kFrom, kCount)));
        }
    }
    for (size_t n = 1; n < presets.size(); ++n) {
        SCOPED_TRACE(presets[n].name);
        for (size_t k = 0; k < std::size(keys); ++k) {
            SCOPED_TRACE(testing::Message() << "key " << keys[k]);
            const double mine = ours[n][k] - ours[0][k], fluids = theirs[n][k] - theirs[0][k];
            SCOPED_TRACE(testing::Message() << "FluidSynth " << fluids);
            if (keys[k] == 72) {
                EXPECT_GE(mine, fluids - 0.5);
                EXPECT_LE(mine, 0.5);
            } else if (keys[k] == 96) {
                EXPECT_GE(mine, -1.0);
                EXPECT_LE(mine, fluids + 0.5);
            } else {
                EXPECT_NEAR(mine, 0.0, 1.5);
            }
        }
    }
}

TEST_F(SmallSoundFontPlays, ModulationEnvelopeAttackSweepsThePitchConvexAsFluidSynth)
{
    // A 441 Hz sine swept an octave up by a one-second attack: FluidSynth's
    // convex attack is most of the way up after a twentieth of it.
    writeFont({{"Sweep", {looped(0, {gen(kGenCoarseTune, 48), gen(kGenModEnvToPitch, 1200), gen(kGenModEnvAttack, 0),
                                     gen(kGenModEnvSustain, 0)})}}});
    importPreset(0, "Sweep");
    constexpr int32_t kFrames = 44100;
    const std::vector<float> theirs = fluid->play(60, kFrames, 127), ours = play(60, kFrames, 127);
    constexpr double kUnswept = kSinePeriod / 16.0;
    // From 50 ms on: FluidSynth runs its envelopes a block at a time, its
    // shortest delay (1 ms) as none, and so leads by about 1.5 ms.
    for (double seconds : {0.05, 0.1, 0.2, 0.5, 0.9}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        constexpr size_t kWindow = 441;
        const auto from = size_t(seconds * kRate) - kWindow / 2;
        const double them = periodNear(theirs, from, kWindow, kUnswept / 1.5, 1.5);
        const double us = periodNear(ours, from, kWindow, them, 1.1);
        ASSERT_GT(them, 0.0);
        ASSERT_GT(us, 0.0);
        EXPECT_LT(std::fabs(1200.0 * std::log2(them / us)), 10.0)
            << "FluidSynth +" << 1200.0 * std::log2(kUnswept / them) << " cents, ours +" << 1200.0 * std::log2(kUnswept / us);
    }
}

TEST_F(SmallSoundFontPlays, ModulationEnvelopeDecaySweepsThePitchBackAsFluidSynth)
{
    // A 441 Hz sine two octaves down at once, back up along a decay that
    // falls in cents to nothing: over a second, and over 40 ms (which the
    // sampler's rule for a fall to nothing would cut to 5 ms), alone and
    // with a filter on the envelope too. The pitch is compared window by
    // window, the short sweep by the cycles it plays in its first 45 ms.
    auto sweep = [](int32_t decay, bool filtered) {
        std::vector<sf2test::Gen> gens = {gen(kGenCoarseTune, 48), gen(kGenModEnvToPitch, -2400),
                                          gen(kGenModEnvDecay, decay), gen(kGenModEnvSustain, 1000)};
        if (filtered) {
            gens.push_back(gen(kGenFilterCutoff, 10500));
            gens.push_back(gen(kGenModEnvToFilter, 600));
        }
        return looped(0, gens);
    };
    const std::vector<PresetSpec> presets = {{"Long", {sweep(0, false)}},
                                             {"LongFiltered", {sweep(0, true)}},
                                             {"Short", {sweep(-5600, false)}},
                                             {"ShortFiltered", {sweep(-5600, true)}}};
    writeFont(presets);
    constexpr int32_t kFrames = 44100;
    constexpr double kUnswept = kSinePeriod / 16.0;
    auto cycles = [](const std::vector<float>& x, size_t frames) {
        int32_t n = 0;
        for (size_t i = 1; i < frames; ++i)
            n += x[i - 1] < 0.0f && x[i] >= 0.0f;
        return n;
    };
    for (size_t n = 0; n < presets.size(); ++n) {
        SCOPED_TRACE(presets[n].name);
        importPreset(int32_t(n), presets[n].name);
        const std::vector<float> theirs = fluid->play(60, kFrames, 127), ours = play(60, kFrames, 127);
        if (n >= 2) {
            // FluidSynth's 11.8 cycles; the cut decay's 18.8.
            const auto frames = size_t(0.045 * kRate);
            EXPECT_NEAR(cycles(ours, frames), cycles(theirs, frames), 1);
            continue;
        }
        for (double seconds : {0.05, 0.1, 0.3, 0.6, 0.9}) {
            SCOPED_TRACE(testing::Message() << seconds << " s");
            constexpr size_t kWindow = 882;
            const auto from = size_t(seconds * kRate) - kWindow / 2;
            const double them = periodNear(theirs, from, kWindow, kUnswept * 2.0, 2.1);
            const double us = periodNear(ours, from, kWindow, them, 1.1);
            ASSERT_GT(them, 0.0);
            ASSERT_GT(us, 0.0);
            EXPECT_LT(std::fabs(1200.0 * std::log2(them / us)), 10.0)
                << "FluidSynth " << 1200.0 * std::log2(kUnswept / them) << " cents, ours "
                << 1200.0 * std::log2(kUnswept / us);
        }
    }
}

TEST_F(SmallSoundFontPlays, APitchBlipOfAFewMillisecondsShiftsThePhaseByWhatItsTimesGive)
{
    // A blip of -1190 cents on the sine at key 96 (a period of 200 frames),
    // held for a few milliseconds: its delay and attack (1 ms each, the
    // attack a step at its middle), the hold at half speed, then a decay of
    // 1 ms back. The sample falls behind the plain zone's by what those
    // times give, frame for frame, as the layers of a preset that meet
    // after such blips rely on. (FluidSynth moves its envelopes in steps of
    // 64 frames, so its lag grows in steps.)
    constexpr uint16_t kGenModEnvHold = 27;
    const std::vector<double> holds = {1.0, 2.0, 3.5, 5.0};
    std::vector<PresetSpec> presets = {{"Plain", {looped(0)}}};
    for (double ms : holds)
        presets.push_back({"Hold" + std::to_string(int(ms * 10)),
                           {looped(0, {gen(kGenModEnvToPitch, -1190),
                                       gen(kGenModEnvHold, int32_t(std::lround(1200.0 * std::log2(ms / 1000.0)))),
                                       gen(kGenModEnvSustain, 1000)})}});
    writeFont(presets);
    constexpr size_t kFrom = 4410, kCount = 2205;
    // The frames (0 to 199) by which `late` runs behind `plain`.
    auto lag = [&](const std::vector<float>& late, const std::vector<float>& plain) {
        double best = -2.0;
        int32_t at = 0;
        for (int32_t d = 0; d < 200; ++d) {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (size_t i = kFrom; i < kFrom + kCount; ++i) {
                const double a = late[i], b = plain[i - size_t(d)];
                xy += a * b;
                xx += a * a;
                yy += b * b;
            }
            const double c = xy / std::sqrt(xx * yy + 1e-30);
            if (c > best) {
                best = c;
                at = d;
            }
        }
        return at;
    };
    importPreset(0, "Plain");
    const std::vector<float> plain = play(96, int32_t(kFrom + kCount), 127);
    const double slower = 1.0 - std::exp2(-1190.0 / 1200.0);
    // The decay's mean speed, straight in cents from half speed back to full.
    const double decayLoss = 1.0 - (1.0 - std::exp2(-1190.0 / 1200.0)) / (1190.0 / 1200.0 * std::log(2.0));
    for (size_t n = 0; n < holds.size(); ++n) {
        SCOPED_TRACE(presets[n + 1].name);
        importPreset(int32_t(n + 1), presets[n + 1].name);
        const double expected = 44.1 * ((holds[n] + 0.5) * slower + decayLoss);
        EXPECT_NEAR(lag(play(96, int32_t(kFrom + kCount), 127), plain), expected, 3.0);
    }
}

TEST_F(SmallSoundFontPlays, ModulationEnvelopeSweepsTheCutoffAsFluidSynth)
{
    // A noise under a low-pass at 262 Hz that a one-second attack opens by
    // five octaves, then a one-second decay closes halfway: its level
    // against the plain noise's, window by window, follows FluidSynth's,
    // whose cutoff moves in cents.
    writeFont({{"Noise", {looped(5)}},
               {"Swept", {looped(5, {gen(kGenFilterCutoff, 6000), gen(kGenModEnvToFilter, 6000), gen(kGenModEnvAttack, 0),
                                     gen(kGenModEnvDecay, 0), gen(kGenModEnvSustain, 500)})}}});
    constexpr int32_t kFrames = 2 * 44100;
    std::vector<std::vector<float>> ours, theirs;
    for (int32_t n = 0; n < 2; ++n) {
        importPreset(n, n == 0 ? "Noise" : "Swept");
        ours.push_back(play(60, kFrames, 127));
        theirs.push_back(fluid->play(60, kFrames, 127));
    }
    constexpr size_t kWindow = 2205;
    // Where the cutoff is low: near the top the sampler's filter passes
    // more of the highs than FluidSynth's (up to 1.6 dB here).
    for (double seconds : {0.1, 0.2, 0.3, 1.3, 1.5, 1.8}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        const auto from = size_t(seconds * kRate);
        auto below = [&](const std::vector<std::vector<float>>& x) {
            return decibels(rms(x[1], from, kWindow) / rms(x[0], from, kWindow));
        };
        EXPECT_NEAR(below(ours), below(theirs), 1.0);
    }
}

TEST_F(SmallSoundFontPlays, LoopsAsLongAsFluidSynths)
{
    writeFont({{"Noise", {looped(5)}}});
    importPreset(0, "Noise");
    // Played at the sample's own rate, the loop repeats frame for frame.
    const int32_t theirs = repeatLag(fluid->play(60, 44100, 127), 22050, 4096, 6000, 8);
    const int32_t ours = repeatLag(play(60, 44100, 127), 22050, 4096, 6000, 8);
    EXPECT_EQ(theirs, 6000);
    EXPECT_EQ(ours, theirs);
}

std::vector<std::string> alerts;

int32_t recordAlert(const char* message, const char*, const char*, const char*, bool* dontAskAgain)
{
    alerts.emplace_back(message ? message : "");
    if (dontAskAgain)
        *dontAskAgain = false;
    return 1;
}

TEST_F(SmallSoundFontPlays, ASampleWithoutARateLeavesItsProgramOutAndTheImportSaysWhy)
{
    writeFont({{"Broken", {looped(6)}},
               {"Plain", {looped(0)}},
               {"HalfBroken", {looped(0), looped(6, {gen(kGenPan, 500)})}},
               {"SignBroken", {looped(7)}},
               {"FullBroken", {looped(8)}},
               {"Past", {looped(9)}},
               {"HalfPast", {looped(0), looped(9, {gen(kGenPan, 500)})}},
               {"Backwards", {looped(10)}}});
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    setQuestionAlertFunction(&recordAlert);
    struct Outcome
    {
        std::vector<std::string> programs;
        bool answer;
        const char* told;
    };
    const Outcome outcomes[] = {
        {{"Broken"}, false, "Program \"Broken\" left out: sample \"NoRate\" has an impossible sample rate (0 Hz)"},
        {{"Plain", "Broken"}, true, "Program \"Broken\" left out: sample \"NoRate\""},
        {{"HalfBroken"}, true, "Program \"HalfBroken\" imported without them: sample \"NoRate\""},
        {{"SignBroken"}, false,
         "Program \"SignBroken\" left out: sample \"SignRate\" has an impossible sample rate (2147483648 Hz)"},
        {{"FullBroken"}, false,
         "Program \"FullBroken\" left out: sample \"FullRate\" has an impossible sample rate (4294967295 Hz)"},
        {{"Past"}, false, "Program \"Past\" left out: sample \"Past\" lies beyond the file's sample data"},
        {{"HalfPast"}, true, "Program \"HalfPast\" imported without them: sample \"Past\" lies beyond"},
        {{"Backwards"}, true, "Loops that start after their end were left out: \"Backwards\""},
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.told);
        alerts.clear();
        bank = std::make_unique<UsfBank>();
        std::vector<UsfProgramItem> items;
        for (const std::string& name : o.programs)
            items.push_back(item(load(programNamed(name))));
        auto c = context();
        EXPECT_EQ(importUsfPrograms(*c, items, false), o.answer);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(o.told), std::string::npos) << alerts[0];
        const int32_t placed = o.answer ? 1 : 0;
        EXPECT_EQ(c->importedCount, placed);
    }
    setQuestionAlertFunction(previous);
    // What was imported plays in the module.
    ImportPlayFixture::importAndHandOver(load(programNamed("HalfBroken")), kUsfFileSoundFont);
    EXPECT_GT(level(play(60, 8192)), 0.0);
}

} // namespace

} // namespace smallsoundfontplaystest
