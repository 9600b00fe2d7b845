#pragma once
// A SoundFont played by FluidSynth and, imported, by the built Tessel.so in
// our test host; what the tests compare the two by.

#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ImportPlaySupport.h"
#include "sampler/engine/VstSample.h"

namespace soundfontplay {

using namespace usfimporttest;
using namespace importplay;

inline constexpr double kRate = 44100.0;

inline double keyFrequency(int32_t key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

inline double rms(const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(count));
}

// FluidSynth playing one preset of a SoundFont, reverb and chorus off.
class FluidPlayer
{
public:
    explicit FluidPlayer(const char* path)
    {
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", kRate);
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        synth = new_fluid_synth(settings);
        font = fluid_synth_sfload(synth, path, 0);
    }
    ~FluidPlayer()
    {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    bool select(int32_t bank, int32_t number)
    {
        channel = bank == 128 ? 9 : 0;
        return font >= 0 && fluid_synth_program_select(synth, channel, font, bank, number) == FLUID_OK;
    }
    std::string presetName(int32_t bank, int32_t number)
    {
        fluid_sfont_t* f = fluid_synth_get_sfont_by_id(synth, font);
        fluid_preset_t* p = f ? fluid_sfont_get_preset(f, bank, number) : nullptr;
        return p ? fluid_preset_get_name(p) : "";
    }
    // Every preset of the font as (bank, number).
    std::vector<std::pair<int32_t, int32_t>> presets()
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        fluid_sfont_t* f = fluid_synth_get_sfont_by_id(synth, font);
        if (!f)
            return out;
        fluid_sfont_iteration_start(f);
        while (fluid_preset_t* p = fluid_sfont_iteration_next(f))
            out.emplace_back(fluid_preset_get_banknum(p), fluid_preset_get_num(p));
        return out;
    }
    // The left channel of `frames` frames of the key, then every voice
    // stopped; the stopped voices fade out over the next frames, which are
    // played away so that nothing of them sounds into the next note.
    std::vector<float> strike(int32_t key, int32_t frames, int32_t velocity = 100)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        fluid_synth_noteon(synth, channel, key, velocity);
        fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
        fluid_synth_all_sounds_off(synth, -1);
        std::vector<float> rest(2 * 4096);
        fluid_synth_write_float(synth, 4096, rest.data(), 0, 1, rest.data() + 4096, 0, 1);
        return left;
    }
    // Gives the default modulator from velocity to attenuation (concave,
    // 960 cB) a depth of its own, for the notes played from now on.
    bool setVelocityDepth(double centibels)
    {
        fluid_mod_t* mod = new_fluid_mod();
        fluid_mod_set_source1(mod, FLUID_MOD_VELOCITY,
                              FLUID_MOD_GC | FLUID_MOD_CONCAVE | FLUID_MOD_UNIPOLAR | FLUID_MOD_NEGATIVE);
        fluid_mod_set_source2(mod, FLUID_MOD_NONE, 0);
        fluid_mod_set_dest(mod, GEN_ATTENUATION);
        fluid_mod_set_amount(mod, centibels);
        const bool ok = fluid_synth_add_default_mod(synth, mod, FLUID_SYNTH_OVERWRITE) == FLUID_OK;
        delete_fluid_mod(mod);
        return ok;
    }
    std::vector<float> play(int32_t key, int32_t frames, int32_t velocity = 100, std::vector<float>* rightOut = nullptr)
    {
        return playNotes({{0, key, velocity}}, frames, rightOut);
    }
    // The left channel of `frames` frames of notes started at their frames
    // (the right one into `rightOut` when given), then the notes let die away.
    std::vector<float> playNotes(std::vector<Note> notes, int32_t frames, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.frame < b.frame; });
        int32_t done = 0;
        for (size_t i = 0; i <= notes.size(); ++i) {
            const int32_t until = i < notes.size() ? std::clamp(notes[i].frame, done, frames) : frames;
            fluid_synth_write_float(synth, until - done, left.data() + done, 0, 1, right.data() + done, 0, 1);
            done = until;
            if (i < notes.size())
                fluid_synth_noteon(synth, channel, notes[i].key, notes[i].velocity);
        }
        for (const Note& n : notes)
            fluid_synth_noteoff(synth, channel, n.key);
        std::vector<float> rest(44100 * 3);
        fluid_synth_write_float(synth, 44100, rest.data(), 0, 1, rest.data() + 44100, 0, 1);
        if (rightOut)
            *rightOut = std::move(right);
        return left;
    }

private:
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int font = -1;
    int channel = 0;
};

// The period near `expected` frames and how clearly the signal repeats
// there (the remaining difference, 0 for a pure repeat); no period when the
// best lag lies at the edge of the search.
struct Period
{
    double frames = 0.0;
    double residue = 1.0;
};

inline Period clearPeriod(const std::vector<float>& x, size_t from, size_t window, double expected)
{
    Period p;
    p.frames = periodNear(x, from, window, expected);
    if (p.frames <= 0.0)
        return p;
    const auto tau = size_t(std::lround(p.frames));
    double sum = 0.0, energy = 0.0;
    for (size_t i = from; i < from + window; ++i) {
        const double a = x[i], b = x[i + tau];
        sum += (a - b) * (a - b);
        energy += a * a + b * b;
    }
    p.residue = energy > 0.0 ? sum / energy : 1.0;
    return p;
}

// The clearest period between 20 and 2000 frames.
inline Period clearestPeriod(const std::vector<float>& x, size_t from, size_t window)
{
    Period best;
    for (double expected = 20.0; expected < 2000.0; expected *= 1.41) {
        const Period p = clearPeriod(x, from, window, expected);
        if (p.frames > 0.0 && p.residue < best.residue)
            best = p;
    }
    return best;
}

// The lag (in frames, refined between frames) at which `ours` from frame
// `at` best matches `theirs`, searched `reach` frames about `around`; NaN
// when the best lies at the edge of the search (the two ran apart).
inline double bestLag(const std::vector<float>& theirs, const std::vector<float>& ours, size_t at, size_t window, double around,
               int32_t reach)
{
    const auto centre = int32_t(std::lround(around));
    std::vector<double> c;
    for (int32_t lag = centre - reach; lag <= centre + reach; ++lag) {
        double sum = 0.0, a = 0.0, b = 0.0;
        for (size_t i = at; i < at + window; ++i) {
            const int64_t j = int64_t(i) + lag;
            const double t = j >= 0 && j < int64_t(theirs.size()) ? theirs[size_t(j)] : 0.0;
            sum += double(ours[i]) * t;
            a += double(ours[i]) * ours[i];
            b += t * t;
        }
        c.push_back(a > 0.0 && b > 0.0 ? sum / std::sqrt(a * b) : 0.0);
    }
    const auto best = size_t(std::max_element(c.begin(), c.end()) - c.begin());
    if (best == 0 || best + 1 == c.size())
        return std::nan("");
    const double curve = c[best - 1] - 2 * c[best] + c[best + 1];
    return centre - reach + int32_t(best) + (curve < 0.0 ? 0.5 * (c[best - 1] - c[best + 1]) / curve : 0.0);
}

// How much higher `ours` plays than `theirs` between two frames, in cents.
// The two play the same samples: at one pitch the lag at which they match
// stays, at another it drifts by the difference over the time, whatever the
// sound (a noise, a bell, a drum). The lag is followed window by window, so
// that a periodic sound keeps to its own period, and its drift is the slope
// of the line through the lags. NaN when the two ran apart.
inline double centsAbove(const std::vector<float>& theirs, const std::vector<float>& ours, size_t from, size_t to)
{
    constexpr size_t kWindow = 1024;
    constexpr int32_t kReach = 24;
    // Until the note has died away: 40 dB under its first window.
    const double floor = 1e-2 * rms(theirs, from, kWindow);
    double lag = bestLag(theirs, ours, from, 2 * kWindow, 0.0, 2 * kReach);
    double n = 0.0, st = 0.0, sl = 0.0, stt = 0.0, stl = 0.0;
    for (size_t at = from; !std::isnan(lag);) {
        const double t = double(at - from);
        n += 1.0, st += t, sl += lag, stt += t * t, stl += t * lag;
        at += kWindow;
        if (at + kWindow + kReach > to || rms(theirs, at, kWindow) <= floor)
            break;
        lag = bestLag(theirs, ours, at, kWindow, lag, kReach);
    }
    if (std::isnan(lag) || n < 3.0)
        return std::nan("");
    const double slope = (n * stl - st * sl) / (n * stt - st * st);
    return 1200.0 * std::log2(1.0 + slope);
}

// How much higher `ours` plays than `theirs`, in cents, by their periods
// window by window, the period followed from the clearest one of theirs
// on: the middle of the windows where theirs repeats clearly, NaN with
// fewer than three. A sweep the two share moves both alike, and a window
// is too short for levels that fall otherwise to weigh its periods
// differently.
inline double periodCentsAbove(const std::vector<float>& theirs, const std::vector<float>& ours, size_t from, size_t to)
{
    constexpr size_t kWindow = 1024;
    std::vector<double> cents;
    double period = clearestPeriod(theirs, from, kWindow).frames;
    for (size_t at = from; at + kWindow + 2 * size_t(period * 1.41) + 4 <= to; at += kWindow) {
        const Period p = clearPeriod(theirs, at, kWindow, period);
        if (p.frames <= 0.0)
            continue;
        period = p.frames;
        const double q = periodNear(ours, at, kWindow, p.frames, 1.06);
        if (p.residue < 0.1 && q > 0.0)
            cents.push_back(1200.0 * std::log2(p.frames / q));
    }
    if (cents.size() < 3)
        return std::nan("");
    std::nth_element(cents.begin(), cents.begin() + ptrdiff_t(cents.size() / 2), cents.end());
    return cents[cents.size() / 2];
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-9));
}

// The zones of a patch and of its folders.
inline void collectZones(VstSamplerPatch* patch, std::vector<VstSample*>& zones)
{
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        zones.push_back(patch->getSample(i));
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        collectZones(patch->getChild(i), zones);
}

// A SoundFont opened by the importer and by FluidSynth, whose presets are
// imported into program 0 and handed to the module.
class SoundFontPlayFixture : public ImportPlayFixture
{
protected:
    explicit SoundFontPlayFixture(const char* path) : path(path), fluid(path) {}

    void SetUp() override
    {
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << path << " is not installed";
        ImportPlayFixture::SetUp();
        ASSERT_TRUE(openFile(path));
    }

    // The importer's program of that name.
    int32_t programNamed(const std::string& name)
    {
        for (int32_t i = 0; i < importer->getProgramCount(); ++i)
            if (name == importer->getProgramName(i))
                return i;
        return -1;
    }

    // FluidSynth's preset and its import, played from the first block.
    void importPreset(int32_t bankNumber, int32_t number)
    {
        const std::string name = fluid.presetName(bankNumber, number);
        ASSERT_TRUE(fluid.select(bankNumber, number)) << name;
        const int32_t index = programNamed(name);
        ASSERT_GE(index, 0) << name;
        bank = std::make_unique<UsfBank>();
        importAndHandOver(index);
    }

    using ImportPlayFixture::importAndHandOver;
    void importAndHandOver(int32_t index) { ImportPlayFixture::importAndHandOver(load(index), kUsfFileSoundFont); }

    const char* path;
    FluidPlayer fluid;
};

} // namespace soundfontplay
