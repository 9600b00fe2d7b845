#pragma once
// FluidSynth as the peer of our voice benchmarks: strings held on every
// melodic channel until the wanted number of voices runs.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cstdint>
#include <vector>

namespace fluidpeer {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct Fluid
{
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Fluid()
    {
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

// Makes the synth for up to `polyphony` voices with the SoundFont loaded;
// false (with the benchmark skipped) when FluidSynth or the SoundFont is
// missing.
inline bool startSynth(Fluid& f, benchmark::State& state, double rate, int32_t polyphony, const char* soundFont,
                       int32_t interp)
{
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    f.settings = new_fluid_settings();
    fluid_settings_setnum(f.settings, "synth.sample-rate", rate);
    fluid_settings_setint(f.settings, "synth.polyphony", polyphony);
    fluid_settings_setint(f.settings, "synth.reverb.active", 0);
    fluid_settings_setint(f.settings, "synth.chorus.active", 0);
    fluid_settings_setint(f.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(f.settings, "synth.midi-channels", 16);
    f.synth = new_fluid_synth(f.settings);
    if (!f.synth || fluid_synth_sfload(f.synth, soundFont, 1) == FLUID_FAILED) {
        state.SkipWithError("FluidSynth or its SoundFont is missing");
        return false;
    }
    fluid_synth_set_interp_method(f.synth, -1, interp);
    return true;
}

// Starts the synth with `voices` voices sounding; answers how many run, or -1
// (with the benchmark skipped) when FluidSynth or its SoundFont is missing.
inline int32_t startStrings(Fluid& f, benchmark::State& state, double rate, int32_t voices, int32_t interp)
{
    if (!startSynth(f, state, rate, voices + 16, kSoundFont, interp))
        return -1;
    // A sustained stereo sound (strings), so voices keep sounding.
    for (int32_t ch = 0; ch < 16; ++ch)
        if (ch != 9)
            fluid_synth_program_change(f.synth, ch, 48);
    float left = 0, right = 0;
    int32_t note = 0;
    while (fluid_synth_get_active_voice_count(f.synth) < voices && note < 16 * 60 * 8) {
        const int32_t ch = note % 16 == 9 ? 10 : note % 16;
        fluid_synth_noteon(f.synth, ch, 36 + (note / 16) % 60, 100);
        ++note;
        fluid_synth_write_float(f.synth, 1, &left, 0, 1, &right, 0, 1);
    }
    return fluid_synth_get_active_voice_count(f.synth);
}

} // namespace fluidpeer
