// Presets of FluidR3_GM whose sound lives in values of the preset level,
// in velocity layers and in samples of one name: imported and played by the
// built Tessel.so as FluidSynth plays them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../SoundFontPlaySupport.h"

namespace fluidr3importplaystest {

namespace {

using namespace soundfontplay;

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class FluidR3ImportPlays : public SoundFontPlayFixture
{
protected:
    FluidR3ImportPlays() : SoundFontPlayFixture(kSoundFont) {}

    // How long the note sounds above -40 dB of its loudest 10 ms, in seconds.
    static double soundingTime(const std::vector<float>& x)
    {
        constexpr size_t kStep = 441;
        std::vector<double> levels;
        for (size_t at = 0; at + kStep <= x.size(); at += kStep)
            levels.push_back(rms(x, at, kStep));
        const double peak = *std::max_element(levels.begin(), levels.end());
        size_t last = 0;
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] > peak * 0.01)
                last = i;
        return double(last + 1) * kStep / kRate;
    }
};

} // namespace

TEST_F(FluidR3ImportPlays, TinkerBellTakesThePresetsTuningAndLasts)
{
    // Its preset zone tunes it 62 semitones down.
    importPreset(0, 112);
    const std::vector<float> theirs = fluid.play(72, 3 * 44100);
    const std::vector<float> ours = play(72, 3 * 44100);
    const Period p = clearestPeriod(theirs, 2048, 8192);
    ASSERT_GT(p.frames, 0.0);
    const double q = periodNear(ours, 2048, 8192, p.frames);
    EXPECT_LT(std::fabs(1200.0 * std::log2(p.frames / q)), 5.0) << q << " and " << p.frames;
    EXPECT_NEAR(soundingTime(ours), soundingTime(theirs), 0.25 * soundingTime(theirs));
}

TEST_F(FluidR3ImportPlays, ZonesTunedPastFiveOctavesPlayAtFluidSynthsPitch)
{
    // Breath Noise: 30 cents a key from a root of 105, over six octaves of
    // transposition at key 0; measured by the drift of the lag at which the
    // two players' noises match.
    const struct
    {
        int32_t bank, number;
        std::vector<int32_t> keys;
    } presets[] = {{0, 121, {48, 60, 72}}};
    for (const auto& p : presets) {
        importPreset(p.bank, p.number);
        for (int32_t key : p.keys) {
            SCOPED_TRACE(testing::Message() << p.bank << ":" << p.number << " key " << key);
            const std::vector<float> theirs = fluid.strike(key, 12288), ours = strike(key, 12288);
            const double cents = centsAbove(theirs, ours, 2048, 11025);
            EXPECT_LT(std::fabs(cents), 5.0) << "cents above FluidSynth " << cents;
        }
    }
}

TEST_F(FluidR3ImportPlays, ModulationEnvelopeToPitchAsUnderFluidSynth)
{
    // Sine Wave and Guitar Feedback hold their modulation envelope's pitch
    // offset for as long as the key is down.
    for (int32_t number : {80, 31}) {
        SCOPED_TRACE(number);
        importPreset(8, number);
        const Period p = clearPeriod(fluid.play(60, 16384), 4096, 8192, kRate / keyFrequency(60));
        ASSERT_GT(p.frames, 0.0);
        const double q = periodNear(play(60, 16384), 4096, 8192, p.frames);
        EXPECT_LT(std::fabs(1200.0 * std::log2(p.frames / q)), 5.0) << q << " and " << p.frames;
    }
}

TEST_F(FluidR3ImportPlays, TwelveStringGuitarKeepsItsOctaveLayer)
{
    // Two preset zones over one instrument, the second 12 semitones up.
    importPreset(8, 25);
    UsfProg* program = bank->getProgram(0);
    ASSERT_EQ(program->getChildCount(), 2);
    std::vector<int32_t> tunes;
    for (int32_t layer = 0; layer < 2; ++layer) {
        auto* node = static_cast<UsfProg*>(program->getChild(layer));
        ASSERT_GT(node->getChildCount(), 0);
        auto* zone = static_cast<UsfProg*>(node->getChild(0));
        tunes.push_back(zone->getTotalTune());
    }
    EXPECT_EQ(tunes[1] - tunes[0], 1200 - 2);
    // The octave above sounds as under FluidSynth: the level an octave up
    // against the note's own.
    const std::vector<float> theirs = fluid.play(60, 16384), ours = play(60, 16384);
    const double f = keyFrequency(72);
    auto octaveShare = [&](const std::vector<float>& x) {
        double s1 = 0, s2 = 0, energy = 0;
        const double c = 2.0 * std::cos(2.0 * M_PI * f / kRate);
        for (size_t i = 2048; i < 16384; ++i) {
            const double s = x[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
            energy += double(x[i]) * x[i];
        }
        return (s1 * s1 + s2 * s2 - c * s1 * s2) / energy;
    };
    EXPECT_NEAR(decibels(std::sqrt(octaveShare(ours))), decibels(std::sqrt(octaveShare(theirs))), 6.0);
}

TEST_F(FluidR3ImportPlays, DrawbarOrganLayersFollowVelocityWithoutJumps)
{
    importPreset(0, 16);
    std::vector<VstSample*> zones;
    collectZones(sampler->getProgramPatch(0), zones);
    ASSERT_FALSE(zones.empty());
    EXPECT_LT(zones.size(), size_t(144));
    for (VstSample* zone : zones)
        EXPECT_LT(zone->getParameter(74), zone->getParameter(75)) << "a zone of one velocity";
    // Level steps between neighbouring velocities as FluidSynth's.
    for (int32_t first : {64, 120}) {
        std::vector<double> theirs, ours;
        for (int32_t v = first; v < first + 3; ++v) {
            theirs.push_back(rms(fluid.play(60, 16384, v), 2048, 8192));
            ours.push_back(rms(play(60, 16384, uint8_t(v)), 2048, 8192));
        }
        for (size_t i = 1; i < 3; ++i)
            EXPECT_NEAR(decibels(ours[i] / ours[i - 1]), decibels(theirs[i] / theirs[i - 1]), 1.5)
                << "velocity " << first + int32_t(i);
    }
}

TEST_F(FluidR3ImportPlays, PalmMutedGuitarPlaysItsOwnSamples)
{
    // Two of its samples share the name "PalmMuted Guitar Bb".
    importPreset(0, 28);
    int32_t measured = 0;
    for (int32_t key = 66; key <= 84; key += 3) {
        SCOPED_TRACE(key);
        const Period p = clearPeriod(fluid.play(key, 16384), 1024, 4096, kRate / keyFrequency(key));
        if (p.frames <= 0.0)
            continue;
        const double q = periodNear(play(key, 16384), 1024, 4096, p.frames);
        EXPECT_LT(std::fabs(1200.0 * std::log2(p.frames / q)), 5.0) << q << " and " << p.frames;
        ++measured;
    }
    EXPECT_GE(measured, 5);
}

} // namespace fluidr3importplaystest

namespace fluidr3importplaystest {

namespace {

// The largest step from one frame to the next within `reach` frames of a
// frame, over the typical step of the 20 ms before it, in dB: a click
// stands far above a sound's own motion.
double stepOver(const std::vector<float>& x, size_t at, size_t reach)
{
    double worst = 0.0;
    for (size_t i = at - reach; i <= at + reach; ++i)
        worst = std::max(worst, std::fabs(double(x[i]) - x[i - 1]));
    double sum = 0.0;
    const size_t window = 882;
    for (size_t i = at - reach - window; i < at - reach; ++i)
        sum += (double(x[i]) - x[i - 1]) * (double(x[i]) - x[i - 1]);
    return decibels(worst / std::sqrt(sum / double(window)));
}

} // namespace

// Church Bell's third and fourth layers start after a volume envelope delay
// of 952.7 ms and 1 s with an attack of a millisecond, in the middle of
// their sample: they rise as FluidSynth's do, without a step over the
// sound's own motion.
TEST_F(FluidR3ImportPlays, ChurchBellsDelayedLayersEnterWithoutAStep)
{
    importPreset(8, 14);
    for (const int32_t key : {48, 60, 72}) {
        for (const int32_t velocity : {110, 50}) {
            const std::vector<float> theirs = fluid.play(key, 66150, velocity);
            const std::vector<float> ours = play(key, 66150, uint8_t(velocity));
            for (const double seconds : {0.9527, 1.0}) {
                SCOPED_TRACE(testing::Message() << "key " << key << " velocity " << velocity << " at " << seconds << " s");
                const auto at = size_t(std::lround(seconds * kRate));
                EXPECT_LT(stepOver(ours, at, 88), stepOver(theirs, at, 88) + 7.0);
            }
        }
    }
}

} // namespace fluidr3importplaystest
