// Presets of a real SoundFont imported into programs and played by the built
// Tessel.so in our test host, as a host meets them (a program chunk, then
// MIDI): in tune with FluidSynth playing the same preset, loops without a
// jump, drums on their keys, and the written sample files taken again by a
// second import.

#include <gtest/gtest.h>

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "SoundFontPlaySupport.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"

namespace soundfontimportplaystest {

namespace fs = std::filesystem;

namespace {

using namespace soundfontplay;

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

constexpr int32_t kNoteFrames = 2 * 44100;
// Over most of a second: a slow vibrato of either player averages out.
constexpr size_t kPeriodWindow = 32768;

// Log magnitudes at 40 frequencies from 60 Hz to 12 kHz, their mean taken
// away: the colour of a sound whatever its level.
std::vector<double> colour(const std::vector<float>& x, size_t count)
{
    std::vector<double> out;
    for (int32_t k = 0; k < 40; ++k) {
        const double f = 60.0 * std::pow(200.0, k / 39.0);
        const double w = 2.0 * M_PI * f / kRate;
        double s1 = 0.0, s2 = 0.0;
        const double coefficient = 2.0 * std::cos(w);
        for (size_t i = 0; i < count && i < x.size(); ++i) {
            const double s = x[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        out.push_back(std::log(power + 1e-12));
    }
    double mean = 0.0;
    for (double v : out)
        mean += v;
    mean /= double(out.size());
    for (double& v : out)
        v -= mean;
    return out;
}

double distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

struct PresetCase
{
    const char* what;
    int32_t bank, number;
    std::vector<int32_t> keys;
};

class SoundFontImportPlaysTest : public SoundFontPlayFixture
{
protected:
    SoundFontImportPlaysTest() : SoundFontPlayFixture(kSoundFont) {}
};

TEST_F(SoundFontImportPlaysTest, PresetsPlayInTuneWithFluidSynth)
{
    const std::vector<PresetCase> cases = {
        {"piano", 0, 0, {36, 48, 60, 67, 76}},
        {"plucked string", 0, 24, {40, 48, 55, 60, 67}},
        {"sustained pad", 0, 89, {48, 55, 60, 64, 72}},
        {"bass", 0, 33, {28, 33, 36, 40, 45}},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = fluid.presetName(c.bank, c.number);
        const int32_t index = programNamed(name);
        ASSERT_GE(index, 0) << name;
        ASSERT_TRUE(fluid.select(c.bank, c.number));
        importAndHandOver(index);
        // FluidSynth's periods at its rate; ours at every host rate, from the
        // first block after the chunk.
        std::vector<double> theirs;
        for (int32_t key : c.keys) {
            const double q = periodNear(fluid.play(key, kNoteFrames), 4410, kPeriodWindow, kRate / keyFrequency(key));
            ASSERT_GT(q, 0.0) << "key " << key;
            theirs.push_back(q);
        }
        for (float rate : kHostRates) {
            SCOPED_TRACE(testing::Message() << "host at " << rate << " Hz");
            handOverAt(rate);
            for (size_t k = 0; k < c.keys.size(); ++k) {
                SCOPED_TRACE("key " + std::to_string(c.keys[k]));
                const std::vector<float> ours = playAtOnce(c.keys[k], int32_t(rate * kNoteFrames / kRate));
                ASSERT_FALSE(ours.empty()) << "the first block after the chunk is silent";
                const double p = periodNear(ours, 4410, kPeriodWindow, rate / keyFrequency(c.keys[k])) * kRate / rate;
                ASSERT_GT(p, 0.0);
                EXPECT_LT(std::fabs(1200.0 * std::log2(theirs[k] / p)), 5.0) << "periods " << p << " and " << theirs[k];
            }
        }
    }
}

TEST_F(SoundFontImportPlaysTest, EveryPresetPlaysAtFluidSynthsPitch)
{
    // One note of every melodic preset, and on each drum kit its kick, toms
    // and the scale-tuned splash cymbal; a quarter of a second of each,
    // every preset of the bank imported at once, the programs picked by
    // program changes. Notes last whole blocks of both players (FluidSynth
    // starts a note at its next 64 frames), so that each starts at the
    // other's frame.
    constexpr size_t kFrom = 2048, kTo = 11025;
    constexpr int32_t kFrames = (int32_t(kTo) + 64 + kPlayBlock - 1) / kPlayBlock * kPlayBlock;
    const std::vector<int32_t> drumKeys = {36, 41, 45, 48, 55};
    // Notes measured later than the others, or not at all, and why.
    struct Exception
    {
        int32_t bank, number, key;
        size_t from; // 0: not measured
        const char* why;
    };
    const Exception exceptions[] = {
        // Kicks die away within 0.1 s: measured from 10 ms on.
        {128, 0, 36, 441, "kick"},
        {128, 8, 36, 441, "kick"},
        {128, 32, 36, 441, "kick"},
        {128, 40, 36, 441, "kick"},
        // The zone has no vibrato or modulation LFO of SoundFont's: the
        // import leaves them out, and these start at once.
        {0, 125, 60, 0, "helicopter, vibrato and modulation LFOs to the pitch from 10 ms on"},
        {0, 126, 60, 0, "applause, modulation LFO to the pitch from 10 ms on"},
        // A layer whose modulation envelope sweeps the pitch 600 cents
        // against one that does not: neither the lag nor the period of the
        // mixture follows one pitch.
        {0, 76, 60, 0, "bottle chiff"},
        // The zone's filter is not FluidSynth's: where it sweeps, its phase
        // moves the lag, and these have no period clear enough to compare
        // instead.
        {0, 38, 60, 0, "synth bass 1, resonant filter swept 6300 cents"},
        {0, 95, 60, 0, "sweep pad, filter swept by its envelope and by an LFO"},
        // A bright noise whose lag jumps between neighbouring peaks, with no
        // clear period.
        {0, 120, 60, 0, "fret noise"},
    };
    struct Played
    {
        int32_t bank, number, key;
    };
    std::vector<Played> melodic, drums;
    for (const auto& [bankNumber, number] : fluid.presets()) {
        if (bankNumber == 128)
            for (int32_t key : drumKeys)
                drums.push_back({bankNumber, number, key});
        else
            melodic.push_back({bankNumber, number, 60});
    }
    EXPECT_EQ(melodic.size() + drums.size() / drumKeys.size(), 136u);
    int32_t measured = 0;
    // At most 128 programs a bank: the drum kits go over in a second one.
    for (const std::vector<Played>* notes : {&melodic, &drums}) {
        std::vector<UsfProg*> programs;
        std::vector<std::pair<int32_t, int32_t>> presets;
        for (const Played& n : *notes) {
            if (!presets.empty() && presets.back() == std::pair{n.bank, n.number})
                continue;
            presets.emplace_back(n.bank, n.number);
            const int32_t index = programNamed(fluid.presetName(n.bank, n.number));
            ASSERT_GE(index, 0) << fluid.presetName(n.bank, n.number);
            programs.push_back(load(index));
        }
        importAndHandOver(programs, kUsfFileSoundFont);
        for (const Played& n : *notes) {
            const std::string name = fluid.presetName(n.bank, n.number);
            SCOPED_TRACE(testing::Message() << name << " (" << n.bank << ":" << n.number << ") key " << n.key);
            const auto program = std::find(presets.begin(), presets.end(), std::pair{n.bank, n.number}) - presets.begin();
            const Exception* exception = nullptr;
            for (const Exception& e : exceptions)
                if (e.bank == n.bank && e.number == n.number && e.key == n.key)
                    exception = &e;
            if (exception && exception->from == 0)
                continue;
            const size_t from = exception ? exception->from : kFrom;
            const int32_t frames = kFrames + int32_t(from - kFrom + kPlayBlock - 1) / kPlayBlock * kPlayBlock;
            selectProgram(int32_t(program));
            ASSERT_TRUE(fluid.select(n.bank, n.number));
            const std::vector<float> theirs = fluid.strike(n.key, frames), ours = strike(n.key, frames);
            EXPECT_GT(level(theirs), 1e-4) << "FluidSynth plays nothing";
            EXPECT_GT(level(ours), 0.0) << "silent";
            // Up to 0.25 s, before the slow vibratos of FluidSynth set in:
            // by the lag, or where a filter sweeps otherwise than
            // FluidSynth's (which moves the lag too), by the periods.
            const size_t to = from + size_t(kTo - kFrom);
            double cents = centsAbove(theirs, ours, from, to);
            if (!(std::fabs(cents) < 2.0))
                cents = periodCentsAbove(theirs, ours, from, to);
            EXPECT_LT(std::fabs(cents), 2.0) << "cents above FluidSynth " << cents;
            ++measured;
        }
    }
    const auto unmeasured = std::count_if(std::begin(exceptions), std::end(exceptions), [](const Exception& e) { return e.from == 0; });
    EXPECT_EQ(measured, int32_t(melodic.size() + drums.size()) - int32_t(unmeasured));
}

TEST_F(SoundFontImportPlaysTest, ScaleTunedPresetsSpreadTheirKeysAsUnderFluidSynth)
{
    // Taiko and synth drum move 50 cents a key: the period
    // ratio of two keys of one zone, which a drum's own colour does not bend.
    const struct
    {
        int32_t number, low, high;
    } cases[] = {{116, 50, 56}, {118, 48, 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        importPreset(0, c.number);
        std::vector<double> theirs, ours;
        for (int32_t key : {c.low, c.high}) {
            // The higher key near where the scale puts it from the lower one.
            const std::vector<float> x = fluid.play(key, 8192);
            const double q = theirs.empty() ? clearestPeriod(x, 1024, 4096).frames
                                            : periodNear(x, 1024, 4096, theirs[0] * std::exp2(-(c.high - c.low) / 24.0));
            ASSERT_GT(q, 0.0) << key;
            theirs.push_back(q);
            ours.push_back(periodNear(play(key, 8192), 1024, 4096, q));
        }
        const double spread = 1200.0 * std::log2(theirs[0] / theirs[1]);
        EXPECT_NEAR(spread, 50.0 * (c.high - c.low), 10.0);
        EXPECT_NEAR(1200.0 * std::log2(ours[0] / ours[1]), spread, 2.0);
    }
}

// Zero crossings a second: a noise played octaves away from where
// FluidSynth plays it crosses half or twice as often.
double crossingsPerSecond(const std::vector<float>& v, size_t from, size_t to)
{
    int32_t crossings = 0;
    for (size_t i = from + 1; i < to && i < v.size(); ++i)
        crossings += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
    return crossings * double(kPlayRate) / double(to - from);
}

TEST_F(SoundFontImportPlaysTest, NoisesTunedFarFromTheirRootPlayInFluidSynthsOctaveAtEveryKey)
{
    // Helicopter and applause: zones tuned octaves away from their root,
    // without a period to measure. Their brightness follows the playback
    // rate: an octave off doubles or halves it.
    for (const int32_t number : {125, 126}) {
        importPreset(0, number);
        for (const int32_t key : {36, 48, 60, 72, 84}) {
            SCOPED_TRACE(testing::Message() << "preset " << number << " key " << key);
            ASSERT_TRUE(fluid.select(0, number));
            const std::vector<float> theirs = fluid.strike(key, 22050), ours = strike(key, 22050);
            const double ratio = crossingsPerSecond(ours, 2205, 22050) / crossingsPerSecond(theirs, 2205, 22050);
            EXPECT_NEAR(std::log2(ratio), 0.0, 0.35) << "ours cross " << ratio << " times as often";
        }
    }
}

TEST_F(SoundFontImportPlaysTest, LevelFollowsVelocityAsUnderFluidSynth)
{
    // Each level against the level at velocity 127, over the first 0.3 s.
    const std::vector<int32_t> velocities = {20, 50, 80, 110, 127};
    for (const auto& [what, number] : {std::pair{"piano", 0}, std::pair{"strings", 48}}) {
        SCOPED_TRACE(what);
        importPreset(0, number);
        std::vector<double> theirs, ours;
        for (int32_t v : velocities) {
            theirs.push_back(rms(fluid.play(60, 16384, v), 441, 13230));
            ours.push_back(rms(play(60, 16384, uint8_t(v)), 441, 13230));
        }
        for (size_t i = 0; i < velocities.size(); ++i)
            EXPECT_NEAR(decibels(ours[i] / ours.back()), decibels(theirs[i] / theirs.back()), 3.0)
                << "velocity " << velocities[i];
    }
}

TEST_F(SoundFontImportPlaysTest, VolumeDecaysAsUnderFluidSynth)
{
    // The level at times over the decay against each player's own at the
    // first, while FluidSynth's is within 60 dB of it: a tom that falls
    // 96 dB in 0.78 s, a piano in 17.5 s after a hold of 1 s, and a pad
    // whose first layer falls to a sustain 35.5 dB down in 1.7 s beside a
    // second that hardly decays.
    const struct
    {
        const char* what;
        int32_t bank, number, key;
        size_t window;
        std::vector<double> seconds;
    } cases[] = {
        {"TR-808 tom", 128, 25, 41, 441, {0.005, 0.04, 0.08, 0.12, 0.16, 0.24, 0.32}},
        {"piano", 0, 0, 60, 2048, {0.05, 0.5, 1.0, 1.5, 2.0, 3.0}},
        {"bowed glass pad", 0, 92, 60, 2048, {0.05, 0.4, 0.8, 1.2, 1.6, 2.0, 2.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        importPreset(c.bank, c.number);
        const auto frames = int32_t(c.seconds.back() * kRate) + int32_t(c.window);
        const std::vector<float> theirs = fluid.play(c.key, frames), ours = play(c.key, frames);
        auto at = [&](const std::vector<float>& x, double t) { return rms(x, size_t(t * kRate), c.window); };
        const double theirsFirst = at(theirs, c.seconds[0]), oursFirst = at(ours, c.seconds[0]);
        ASSERT_GT(oursFirst, 0.0);
        for (double t : c.seconds) {
            const double expected = decibels(at(theirs, t) / theirsFirst);
            if (expected < -60.0)
                break;
            EXPECT_NEAR(decibels(at(ours, t) / oursFirst), expected, 3.0) << "at " << t << " s";
        }
    }
}

TEST_F(SoundFontImportPlaysTest, HiHatsAgainstTheSnareAsUnderFluidSynth)
{
    importPreset(128, 0);
    const double snare = rms(play(38, 8192), 0, 8192), fluidSnare = rms(fluid.play(38, 8192), 0, 8192);
    for (int32_t key : {42, 44, 46}) {
        const double ours = rms(play(key, 8192), 0, 8192) / snare;
        const double theirs = rms(fluid.play(key, 8192), 0, 8192) / fluidSnare;
        EXPECT_NEAR(decibels(ours), decibels(theirs), 3.0) << "key " << key;
    }
}

TEST_F(SoundFontImportPlaysTest, ClosedHiHatEndsTheOpenOneAsUnderFluidSynth)
{
    // The open hat alone and with the closed one 0.1 s later, over 0.15 s
    // from 0.1 s after that, when the closed hat has died away and the open
    // one, left to sound, still rings. FluidSynth lets a choked note fall
    // over most of a second; ours fades at once, so it falls at least as far.
    // Each kit is played from the first block of a freshly started module,
    // as a host that opens a project plays it.
    constexpr int32_t kClosedAt = 4410, kFrames = 16384;
    constexpr size_t kFrom = 8820, kCount = 6615;
    const std::vector<Note> both = {{0, 46}, {kClosedAt, 42}};
    for (const auto& [what, number] : {std::pair{"standard kit", 0}, std::pair{"orchestra kit", 48}}) {
        SCOPED_TRACE(what);
        importPreset(128, number);
        const double theirsBoth = rms(fluid.playNotes(both, kFrames), kFrom, kCount);
        const double theirs = decibels(theirsBoth / rms(fluid.play(46, kFrames), kFrom, kCount));
        handOverAt(float(kPlayRate));
        const double oursBoth = rms(playNotes(both, kFrames), kFrom, kCount);
        const double ours = decibels(oursBoth / rms(play(46, kFrames), kFrom, kCount));
        ASSERT_LT(theirs, -6.0) << "FluidSynth lets the open hat ring";
        EXPECT_LT(ours, theirs + 3.0) << "the open hat rings on";
    }
}

TEST_F(SoundFontImportPlaysTest, PadLoopsJoinWithoutAJumpAndKeepSounding)
{
    const int32_t index = programNamed(fluid.presetName(0, 89));
    ASSERT_GE(index, 0);
    importAndHandOver(index);
    int32_t looped = 0;
    std::vector<VstSample*> zones;
    collectZones(sampler->getProgramPatch(0), zones);
    for (VstSample* zone : zones) {
        if (zone->loops[0].mode != 1)
            continue;
        ++looped;
        SF_INFO info{};
        SNDFILE* f = sf_open(zone->getPath()->getTextPointer(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> x(size_t(info.frames) * size_t(info.channels));
        sf_readf_float(f, x.data(), info.frames);
        sf_close(f);
        const auto start = size_t(zone->loops[0].start);
        const auto end = size_t(zone->loops[0].end); // one behind the last looped frame
        ASSERT_LT(start + 1, end);
        ASSERT_LE(end, size_t(info.frames));
        for (int32_t ch = 0; ch < info.channels; ++ch) {
            auto at = [&](size_t frame) { return double(x[frame * size_t(info.channels) + size_t(ch)]); };
            const double jump = std::fabs(at(start) - at(end - 1));
            const double slope = std::max(std::fabs(at(end - 1) - at(end - 2)), std::fabs(at(start + 1) - at(start)));
            EXPECT_LE(jump, 2.0 * slope + 2.0 / 32768) << zone->getPath()->getTextPointer();
        }
    }
    EXPECT_GT(looped, 0);
    // Held for three seconds, long past the sample ends, it still sounds.
    const std::vector<float> held = playAtOnce(60, 3 * 44100);
    ASSERT_FALSE(held.empty());
    EXPECT_GT(rms(held, size_t(2.5 * kRate), 22050), 0.2 * rms(held, 22050, 22050));
}

TEST_F(SoundFontImportPlaysTest, DrumsPlayOnTheirKeys)
{
    const int32_t index = programNamed(fluid.presetName(128, 0));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(fluid.select(128, 0));
    importAndHandOver(index);
    const std::vector<int32_t> keys = {36, 38, 42, 49, 56};
    std::vector<std::vector<double>> ours, theirs;
    for (int32_t key : keys) {
        const std::vector<float> a = playAtOnce(key, 8192);
        ASSERT_FALSE(a.empty()) << "key " << key << " is silent";
        ours.push_back(colour(a, 8192));
        theirs.push_back(colour(fluid.play(key, 8192), 8192));
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        size_t nearest = 0;
        for (size_t j = 1; j < keys.size(); ++j)
            if (distance(ours[k], theirs[j]) < distance(ours[k], theirs[nearest]))
                nearest = j;
        EXPECT_EQ(keys[nearest], keys[k]) << "key " << keys[k] << " sounds like another drum";
    }
}

TEST_F(SoundFontImportPlaysTest, SecondImportTakesTheWrittenFiles)
{
    const int32_t index = programNamed(fluid.presetName(0, 0));
    ASSERT_GE(index, 0);
    importAndHandOver(index);
    std::vector<std::pair<std::string, fs::file_time_type>> first;
    for (const auto& e : fs::recursive_directory_iterator(samples))
        if (e.is_regular_file())
            first.emplace_back(e.path().string(), fs::last_write_time(e.path()));
    ASSERT_FALSE(first.empty());
    std::sort(first.begin(), first.end());

    bank = std::make_unique<UsfBank>();
    ASSERT_TRUE(openFile(kSoundFont));
    importAndHandOver(index);
    std::vector<std::pair<std::string, fs::file_time_type>> second;
    for (const auto& e : fs::recursive_directory_iterator(samples))
        if (e.is_regular_file())
            second.emplace_back(e.path().string(), fs::last_write_time(e.path()));
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, first);
    // The zones of the second program play those files.
    std::vector<VstSample*> zones;
    collectZones(sampler->getProgramPatch(0), zones);
    ASSERT_FALSE(zones.empty());
    for (VstSample* zone : zones)
        EXPECT_TRUE(fs::exists(zone->getPath()->getTextPointer()));
}

} // namespace

} // namespace soundfontimportplaystest
