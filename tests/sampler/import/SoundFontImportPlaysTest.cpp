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
    // Key 60 of each melodic preset, and the low tom of each drum kit; the
    // presets whose sound has no clear period under FluidSynth (noises,
    // cymbals) are left out.
    constexpr int32_t kFrames = 16384;
    constexpr size_t kFrom = 2048, kWindow = 8192;
    int32_t measured = 0, presets = 0;
    for (const auto& [bankNumber, number] : fluid.presets()) {
        const std::string name = fluid.presetName(bankNumber, number);
        SCOPED_TRACE(name);
        const int32_t key = bankNumber == 128 ? 45 : 60;
        ++presets;
        ASSERT_TRUE(fluid.select(bankNumber, number));
        const std::vector<float> reference = fluid.play(key, kFrames);
        const Period theirs = clearPeriod(reference, kFrom, kWindow, kRate / keyFrequency(key));
        if (theirs.frames <= 0.0 || theirs.residue > 0.05)
            continue;
        // A sound whose pitch moves (a sweep, a vibrato, layers beating)
        // has no one pitch to compare.
        const double early = periodNear(reference, kFrom, kWindow / 2, theirs.frames);
        const double late = periodNear(reference, kFrom + kWindow / 2, kWindow / 2, theirs.frames);
        if (early <= 0.0 || late <= 0.0 || std::fabs(1200.0 * std::log2(early / late)) > 3.0)
            continue;
        const int32_t index = programNamed(name);
        ASSERT_GE(index, 0);
        bank = std::make_unique<UsfBank>();
        importAndHandOver(index);
        const std::vector<float> ours = play(key, kFrames);
        const double p = periodNear(ours, kFrom, kWindow, theirs.frames);
        EXPECT_LT(std::fabs(1200.0 * std::log2(theirs.frames / p)), 2.0)
            << "periods " << p << " and " << theirs.frames << " residue " << theirs.residue << " (key " << key << ", " << bankNumber << ":" << number
            << ")";
        ++measured;
    }
    EXPECT_GT(presets, 130);
    EXPECT_GT(measured, 50) << "of " << presets;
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
