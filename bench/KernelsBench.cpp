// Time per voice-sample of every render kernel family (layout x filter) at
// 0, 1 and 12 routings, against FluidSynth rendering the same number of
// voices with its linear and its 4-point interpolation in the same run.
// 64 voices, 64-frame blocks at 44.1 kHz, our default interpolation (the
// 3-point form), FluidSynth's reverb and chorus off. Goals: the stereo
// two-pole kernels at most half of FluidSynth's time, none slower than
// FluidSynth's 4-point.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../tests/sampler/kernels/KernelTestVoice.h"
#include "bench/FluidPeer.h"
#include "sampler/kernels/RoutineTable.h"

namespace {

constexpr int32_t kBlock = 64;
constexpr int32_t kVoices = 64;
constexpr double kRate = 44100.0;

std::vector<float> benchSample(int32_t channels)
{
    std::vector<float> v(size_t(44100) * size_t(channels));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(0.3 * std::sin(2.0 * M_PI * (220.0 + double(i % size_t(channels)) * 110.0) * double(i) / kRate));
    return v;
}

void setCounters(benchmark::State& state, double voiceSamples)
{
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(voiceSamples));
}

// Arguments: layout, filter, routings.
void Kernel(benchmark::State& state)
{
    const auto layout = RenderLayout(state.range(0));
    const auto filter = RenderFilter(state.range(1));
    const int32_t routings = int32_t(state.range(2));
    kerneltest::VoiceSetup s;
    s.layout = layout;
    s.filter = filter;
    s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 4;
    s.routings = routings;
    s.lfos = routings > 0;
    s.quality = 1;
    s.cutoff = filter == RenderFilter::object ? 0.6f : 0.4f;
    VstSample zone(nullptr, kRate, kerneltest::kBlockSize);
    zone.channelCount = s.channels;
    for (int32_t k = 0; k < 12; ++k) {
        zone.modValue[k] = 0.5f;
        zone.modValueLow[k] = 0.0f;
        zone.modValueHigh[k] = 1.0f;
    }
    const std::vector<float> sample = benchSample(s.channels);
    std::vector<std::unique_ptr<kerneltest::TestVoice>> voices;
    for (int32_t i = 0; i < kVoices; ++i) {
        s.pitch = float(i % 25 - 12) / 12.0f;
        voices.push_back(std::make_unique<kerneltest::TestVoice>(s, zone, sample));
        // Only the modulators the routings read run: LFO 1 for the first
        // routing, LFO 2, noise and the step envelope from the later ones.
        voices.back()->v.usage &= ~VoiceUsage::pitchPerSample;
        if (routings < 3)
            voices.back()->v.usage &= ~(VoiceUsage::lfo2 | VoiceUsage::noise | VoiceUsage::stepEnvelope);
        // The zone's "DCF Amount" is neutral: the filter envelope runs only
        // for the routing (the seventh) that reads it, as a note start decides.
        if (routings < 7)
            voices.back()->v.flags &= ~VoiceFlags::modEnvelopeOn;
        voices.back()->v.glideIncrement = 0.0f;
    }
    const RenderRoutine kernel = kRenderRoutines[size_t(routineIndex(layout, filter, routings))];
    kerneltest::Outputs out(kBlock);
    for (auto _ : state) {
        for (auto& voice : voices) {
            voice->v.level = 0.0;
            kernel(voice->v, out.buses, kBlock);
            voice->v.antiDenormal = -voice->v.antiDenormal;
        }
        benchmark::DoNotOptimize(out.buses[0]);
        benchmark::ClobberMemory();
    }
    setCounters(state, double(state.iterations()) * kVoices * kBlock);
    const char* layouts[] = {"mono", "stereo", "multichannel(4)"};
    const char* filters[] = {"none", "two-pole", "ladder", "filter object"};
    state.SetLabel(std::string(layouts[int32_t(layout)]) + " " + filters[int32_t(filter)]);
}

// Arguments: interpolation (0 linear, 1 4-point).
void FluidSynth(benchmark::State& state)
{
    const int32_t interp = state.range(0) == 0 ? FLUID_INTERP_LINEAR : FLUID_INTERP_4THORDER;
    fluidpeer::Fluid f;
    const int32_t running = fluidpeer::startStrings(f, state, kRate, kVoices, interp);
    if (running < 0)
        return;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        fluid_synth_write_float(f.synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
    }
    const int32_t after = fluid_synth_get_active_voice_count(f.synth);
    state.counters["voices"] = (running + after) / 2.0;
    setCounters(state, double(state.iterations()) * ((running + after) / 2.0) * kBlock);
    state.SetLabel(interp == FLUID_INTERP_LINEAR ? "FluidSynth linear" : "FluidSynth 4-point");
}

void KernelArgs(benchmark::internal::Benchmark* b)
{
    for (int64_t layout = 0; layout < kRenderLayoutCount; ++layout)
        for (int64_t filter = 0; filter < kRenderFilterCount; ++filter)
            for (int64_t routings : {0, 1, 12})
                b->Args({layout, filter, routings});
}

} // namespace

BENCHMARK(FluidSynth)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Kernel)->Apply(KernelArgs)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
