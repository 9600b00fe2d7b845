// Time per voice-sample of our voice render against FluidSynth rendering the
// same number of voices in the same run: 64-frame blocks of a 44.1 kHz
// stereo sample, linear and the higher-order interpolation of each side
// (our cubic, FluidSynth's 4-point), FluidSynth's reverb and chorus off.
// Counters: ns per voice-sample, and the share of one core that the voices
// take in real time at 44.1 kHz.

#include "sampler/kernels/RenderPipeline.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kBlock = 64;
constexpr double kRate = 44100.0;
const char* const kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A stereo sample held in memory, ten seconds long.
const std::vector<float>& stereoSample()
{
    static const std::vector<float> data = [] {
        std::vector<float> v(size_t(kRate) * 10 * 2);
        for (size_t i = 0; i < v.size() / 2; ++i) {
            v[2 * i] = float(0.3 * std::sin(2.0 * M_PI * 220.0 * double(i) / kRate));
            v[2 * i + 1] = float(0.3 * std::sin(2.0 * M_PI * 331.0 * double(i) / kRate));
        }
        return v;
    }();
    return data;
}

struct BenchVoice
{
    float position = 0.0f;
    float blockStep = 1.0f;
    float windowLength = 128.0f;
    int32_t windowFrames = 128;
    int32_t keptFrames = 3;
    int32_t streamFrame = 0;
    float* window = nullptr;
    float fraction = 0.0f;
    float modulationGain = 0.0f;
    float baseGainLeft = 0.01f;
    float baseGainRight = 0.01f;
    float smoothedGainLeft = 0.01f;
    float smoothedGainRight = 0.01f;
    float smoothingRate = 0.001f;
    float antiDenormal = 1e-9f;
    double level = 0.0;
    uint8_t peakCounter = 0;
    int32_t outputIndex[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    float windowStore[(3 + 128) * 8] = {};

    void readStream(float* buffer, int32_t first, int32_t frames)
    {
        // As a sample in memory delivers it: one copy, looping over the
        // sample so that a voice never ends inside a run.
        const std::vector<float>& s = stereoSample();
        const int32_t total = int32_t(s.size() / 2);
        int32_t at = first % total;
        while (frames > 0) {
            const int32_t n = std::min(frames, total - at);
            std::memcpy(buffer, s.data() + 2 * size_t(at), sizeof(float) * 2 * size_t(n));
            buffer += 2 * n;
            frames -= n;
            at = 0;
        }
    }

    void start(int32_t startFrame, float step)
    {
        window = windowStore;
        readStream(window, startFrame, keptFrames + windowFrames);
        streamFrame = startFrame + keptFrames;
        blockStep = step;
    }
};

void Ours(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    const int32_t quality = int32_t(state.range(1));
    std::vector<BenchVoice> pool(static_cast<size_t>(voices));
    for (int32_t i = 0; i < voices; ++i)
        pool[size_t(i)].start(i * 997, float(std::pow(2.0, double(i % 25 - 12) / 12.0)));
    std::vector<float> left(kBlock), right(kBlock), env(kBlock, 1.0f);
    for (auto _ : state) {
        for (BenchVoice& v : pool)
            render::renderGenericFrames<BenchVoice, 2, false>(v, left.data(), right.data(), env.data(), kBlock, quality,
                                                              nullptr, nullptr);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double samples = double(state.iterations()) * voices * kBlock;
    state.counters["ns_per_voice_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_share_realtime"] =
        benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(samples));
}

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

void FluidSynth(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    const int32_t interp = state.range(1) == 0 ? FLUID_INTERP_LINEAR : FLUID_INTERP_4THORDER;
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    Fluid f;
    f.settings = new_fluid_settings();
    fluid_settings_setnum(f.settings, "synth.sample-rate", kRate);
    fluid_settings_setint(f.settings, "synth.polyphony", voices + 16);
    fluid_settings_setint(f.settings, "synth.reverb.active", 0);
    fluid_settings_setint(f.settings, "synth.chorus.active", 0);
    fluid_settings_setint(f.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(f.settings, "synth.midi-channels", 16);
    f.synth = new_fluid_synth(f.settings);
    if (!f.synth || fluid_synth_sfload(f.synth, kSoundFont, 1) == FLUID_FAILED) {
        state.SkipWithError("FluidSynth or its SoundFont is missing");
        return;
    }
    fluid_synth_set_interp_method(f.synth, -1, interp);
    // A sustained stereo sound (strings) so voices keep sounding; notes
    // spread over channels and keys until the wanted number of voices runs.
    for (int32_t ch = 0; ch < 16; ++ch)
        if (ch != 9)
            fluid_synth_program_change(f.synth, ch, 48);
    std::vector<float> left(kBlock), right(kBlock);
    int32_t note = 0;
    while (fluid_synth_get_active_voice_count(f.synth) < voices && note < 16 * 60 * 8) {
        const int32_t ch = note % 16 == 9 ? 10 : note % 16;
        fluid_synth_noteon(f.synth, ch, 36 + (note / 16) % 60, 100);
        ++note;
        fluid_synth_write_float(f.synth, 1, left.data(), 0, 1, right.data(), 0, 1);
    }
    const int32_t running = fluid_synth_get_active_voice_count(f.synth);
    for (auto _ : state) {
        fluid_synth_write_float(f.synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
    }
    const int32_t after = fluid_synth_get_active_voice_count(f.synth);
    const double samples = double(state.iterations()) * ((running + after) / 2.0) * kBlock;
    state.counters["voices"] = (running + after) / 2.0;
    state.counters["ns_per_voice_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_share_realtime"] =
        benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: voices, interpolation (0 linear, 1 the higher order: our cubic = 2).
void OursArgs(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {64, 256, 512}) {
        b->Args({n, 0});
        b->Args({n, 2});
    }
}

void FluidArgs(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {64, 256, 512}) {
        b->Args({n, 0});
        b->Args({n, 1});
    }
}

} // namespace

BENCHMARK(Ours)->Apply(OursArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(FluidSynth)->Apply(FluidArgs)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
