// Time per voice-sample of our voice render (the sample loop alone, and
// the real sampler voices with their block work, reading from the page
// cache) against FluidSynth rendering the
// same number of voices in the same run: 64-frame blocks of a 44.1 kHz
// stereo sample, linear and the higher-order interpolation of each side
// (our cubic, FluidSynth's 4-point), FluidSynth's reverb and chorus off.
// Counters: ns per voice-sample, and the share of one core that the voices
// take in real time at 44.1 kHz.

#include "bench/BenchWave.h"
#include "bench/FluidPeer.h"
#include "platform/vst/Vst2.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/VstPath.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/kernels/SampleSteps.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "tests/sampler/engine/EngineTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kBlock = 64;
constexpr double kRate = 44100.0;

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

// ---- The real sampler voices: a zone on a stereo WAV, held in the page cache ----

class BenchHost : public ISamplerVoiceHost
{
public:
    int32_t getOutputChannelCount() override { return 2; }
    bool isMonoOutput(int32_t) override { return false; }
    double getPartVolume(int32_t) override { return 1.0; }
    double getPartPan(int32_t) override { return 0.5; }
    int32_t getPartOutput(int32_t) override { return 0; }
    VstPatchNode* getPartProgram(int32_t part) override { return part == 0 ? program : nullptr; }
    double getMasterVolume() override { return 0.1; }
    double getVelocitySensitivity() override { return 0.0; }
    double getTempo() override { return 120.0; }
    VstPatchNode* program = nullptr;
};

// A 3-second 16-bit stereo WAV of the same two sines as the in-memory sample.
std::string writeBenchWave()
{
    char pattern[] = "/tmp/tessel-voices-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string path = std::string(pattern) + "/strings.wav";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return {};
    const uint32_t frames = uint32_t(kRate) * 3;
    benchwave::writePcm16Header(out, 2, uint32_t(kRate), frames);
    const std::vector<float>& s = stereoSample();
    for (uint32_t i = 0; i < frames * 2; ++i) {
        const int16_t v = int16_t(std::lround(s[i] * 32767.0f));
        std::fwrite(&v, 2, 1, out);
    }
    std::fclose(out);
    return path;
}

void RealVoices(benchmark::State& state)
{
    const int32_t voiceCount = int32_t(state.range(0));
    const int32_t quality = int32_t(state.range(1));
    const std::string path = writeBenchWave();
    TestNode root;
    TestNode program(&root);
    SilentPool pool(&root);
    pool.preloadSeconds = 10.0; // the whole file stays in the cache
    VstSample* zone = pool.newSample(&program);
    zone->keyLow = 0;
    zone->keyHigh = 127;
    zone->velocityLow = 0;
    zone->velocityHigh = 127;
    zone->rootKey = 60;
    zone->channelCount = 2;
    zone->sampleEnd = kRate * 3 - 1;
    zone->renderMode = 3;
    zone->ampEnvelopeOn = zone->filterOn = zone->filterModulated = 0;
    zone->usageCopy = 0;
    zone->owner = &program;
    program.zones.push_back(zone);
    auto& manager = SampleAudioFileNewDs::Manager::instance();
    SampleAudioFileNewDs* file = manager.openFile(VstPath(path.c_str()), zone);
    if (!file) {
        state.SkipWithError("the sample file cannot be opened");
        return;
    }
    file->updateLayout(false, true);
    zone->audioFile = file;
    // Wait for the cache to hold the file.
    for (int32_t tries = 0; tries < 5000; ++tries) {
        CacheReadEpoch::Section section;
        auto* cache = manager.getCache();
        bool all = cache != nullptr;
        for (int32_t page = 0; all && page < file->getPageCount(); ++page) {
            PageKey key({file->getFileId(), page});
            all = cache->contains(&key);
        }
        if (all)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    BenchHost host;
    host.program = &program;
    vst::AEffect effect{};
    effect.numOutputs = 2;
    {
        // The allocator lets half its pool sound; the other half serves fade-outs.
        VstSamplerVoices voices(&host, &effect, &pool, 2 * voiceCount, kRate, kBlock);
        voices.setPolyphony(voiceCount);
        voices.setResamplingQuality(quality);
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        int32_t next = 0;
        // Voices that reach the sample's end are started again, keys spread
        // over two octaves as for the peer.
        auto topUp = [&] {
            for (int32_t tries = 0; voices.getActiveCount() < voiceCount && tries < 2 * voiceCount; ++tries) {
                voices.noteOn(0, 48 + next % 25, 100, 0, -1);
                ++next;
            }
        };
        topUp();
        if (voices.getActiveCount() < voiceCount)
            state.SkipWithError("the voices do not start");
        int64_t rendered = 0;
        for (auto _ : state) {
            voices.render(nullptr, outputs, kBlock);
            rendered += voices.getActiveCount();
            benchmark::DoNotOptimize(left.data());
            state.PauseTiming();
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            topUp();
            state.ResumeTiming();
        }
        const double samples = double(rendered) * kBlock;
        state.counters["voices"] = state.iterations() ? double(rendered) / double(state.iterations()) : 0.0;
        state.counters["ns_per_voice_sample"] =
            benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["core_share_realtime"] =
            benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        voices.killAllVoices();
        voices.collectRetiredZones();
    }
    zone->audioFile = nullptr;
    file->unpinAllPages();
    manager.releaseFile(file);
    pool.deleteSample(zone);
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}


void FluidSynth(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    const int32_t interp = state.range(1) == 0 ? FLUID_INTERP_LINEAR : FLUID_INTERP_4THORDER;
    fluidpeer::Fluid f;
    const int32_t running = fluidpeer::startStrings(f, state, kRate, voices, interp);
    if (running < 0)
        return;
    std::vector<float> left(kBlock), right(kBlock);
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
BENCHMARK(RealVoices)->Apply(OursArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(FluidSynth)->Apply(FluidArgs)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
