// Time per voice-sample of our voice render (the sample loop alone, and
// the real sampler voices with their block work, reading from the page
// cache) against FluidSynth rendering the
// same number of voices in the same run: 64-frame blocks of a 44.1 kHz
// stereo sample, linear and the higher-order interpolation of each side
// (our cubic, FluidSynth's 4-point), FluidSynth's reverb and chorus off.
// Counters: ns per voice-sample, and the share of one core that the voices
// take in real time at 44.1 kHz.
//
// Per stereo note at the default zone (stereo, two-pole filter, envelopes
// on) at 48 kHz: 16, 64, 256 and 1,024 notes in 64- and 512-frame blocks, our
// linear against FluidSynth's linear and our cubic against its 4-point,
// FluidSynth playing the same 16-bit frames from a SoundFont (two voices a
// note). The run pins itself to one core and prints ours / FluidSynth per
// case (medians with --benchmark_repetitions) and the growth from 256 to
// 1,024 notes. Goals: a ratio of at most 0.5; growth within 1.10 of linear.
// The same per mono note of a mono two-pole zone (the left channel), against
// one FluidSynth voice a note.
// The same notes again streamed from disk (a minute-long sample, 0.1 s
// preloaded, the file warm), with the share of one core that 1,024 of
// them take at 48 kHz in 64-frame blocks (goal: under half), and the same
// paced in real time, counting every thread of the process.

#include "bench/BenchRun.h"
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
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/engine/EngineTestSupport.h"
#include "tests/sampler/import/Sf2TestFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <cstring>
#include <cstdio>
#include <map>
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
    PatchTreeNode* getPartProgram(int32_t) override { return program; }
    double getMasterVolume() override { return 0.1; }
    double getVelocitySensitivity() override { return 0.0; }
    double getTempo() override { return 120.0; }
    PatchTreeNode* program = nullptr;
};

// The 16-bit frames of a stereo sample, `seconds` long at `rate`: the
// same two sines as the in-memory sample with a little noise, so that
// interpolation and filter see a full spectrum.
std::vector<int16_t> stereoPcm(double rate, double seconds)
{
    std::vector<int16_t> pcm(size_t(rate * seconds) * 2);
    uint32_t x = 1;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        for (size_t c = 0; c < 2; ++c) {
            x = x * 214013u + 2531011u;
            const double noise = double((x >> 16) & 0x7fff) / 32768.0 - 0.5;
            const double tone = 0.3 * std::sin(2.0 * M_PI * (c ? 331.0 : 220.0) * double(i) / rate);
            pcm[2 * i + c] = int16_t(std::lround((tone + 0.02 * noise) * 32767.0));
        }
    }
    return pcm;
}

// A zone on a WAV of the frames (stereo or mono), held whole in the page cache, as a
// sample in memory plays. The zone is as a new zone comes (filter,
// envelopes) unless the caller changes it before `open`.
struct CachedZone
{
    std::string path;
    TestNode root;
    TestNode program{&root};
    SilentPool pool{&root};
    VstSample* zone = nullptr;
    SampleAudioFileNewDs* file = nullptr;
    bool whole = true;

    // With a short preload the zone streams: the cache holds its head and
    // the voices' look-ahead reads the rest while they play.
    explicit CachedZone(const std::vector<int16_t>& pcm, double rate, double preloadSeconds = 1e3,
                        int32_t channels = 2)
    {
        const size_t frames = pcm.size() / size_t(channels);
        char pattern[] = "/tmp/tessel-voices-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        path = std::string(pattern) + "/strings.wav";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return;
        benchwave::writePcm16Header(out, channels, uint32_t(rate), uint32_t(frames));
        std::fwrite(pcm.data(), 2, pcm.size(), out);
        std::fclose(out);
        pool.preloadSeconds = preloadSeconds; // 1e3: the whole file stays in the cache
        whole = preloadSeconds * rate >= double(frames);
        zone = pool.newSample(&program);
        zone->keyLow = 0;
        zone->keyHigh = 127;
        zone->velocityLow = 0;
        zone->velocityHigh = 127;
        zone->rootKey = 60;
        zone->channelCount = channels;
        zone->sampleEnd = double(frames) - 1.0;
        zone->owner = &program;
        program.zones.push_back(zone);
    }

    // Opens the file and waits until the cache holds all of it (a streamed
    // zone: its preloaded head).
    bool open()
    {
        if (!zone)
            return false;
        auto& manager = SampleAudioFileNewDs::Manager::instance();
        file = manager.openFile(VstPath(path.c_str()), zone);
        if (!file)
            return false;
        file->updateLayout(false, true);
        zone->audioFile = file;
        for (int32_t tries = 0; tries < 5000; ++tries) {
            CacheReadEpoch::Section section;
            auto* cache = manager.getCache();
            bool all = cache != nullptr;
            for (int32_t page = 0; all && page < file->getPageCount() && (whole || file->isPagePinned(page)); ++page) {
                PageKey key({file->getFileId(), page});
                all = cache->contains(&key);
            }
            if (all)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ~CachedZone()
    {
        if (file) {
            zone->audioFile = nullptr;
            file->unpinAllPages();
            SampleAudioFileNewDs::Manager::instance().releaseFile(file);
        }
        if (zone)
            pool.deleteSample(zone);
        if (!path.empty()) {
            std::remove(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
        }
    }
};

// Renders blocks of `voiceCount` sounding voices of the zone; voices that
// reach the sample's end are started again outside the timing, on `keys`
// keys from `firstKey` up, in part 0 or (`spreadParts`) in one part after
// the other. Answers the voice-samples rendered.
// Processor time of every thread of the process so far.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The engine as the benchmarks drive it: voices on a host of one program
// playing into a stereo pair of block-long buffers, kept at `voiceCount`
// notes on `keys` keys from `firstKey` (spread over the 16 parts, or all on
// the first). The allocator lets half its pool sound; the other half serves
// fade-outs.
struct VoiceRig
{
    VoiceRig(CachedZone& z, int32_t voiceCount, int32_t quality, double rate, int32_t block, int32_t firstKey,
             int32_t keys, bool spreadParts)
        : host(hostOf(z)), voices(&host, &effect, &z.pool, 2 * voiceCount, rate, block), left(size_t(block)),
          right(size_t(block)), voiceCount(voiceCount), block(block), firstKey(firstKey), keys(keys),
          spreadParts(spreadParts)
    {
        voices.setPolyphony(voiceCount);
        voices.setResamplingQuality(quality);
    }
    ~VoiceRig()
    {
        voices.killAllVoices();
        voices.collectRetiredZones();
    }
    static BenchHost hostOf(CachedZone& z)
    {
        BenchHost h;
        h.program = &z.program;
        return h;
    }
    static vst::AEffect stereo()
    {
        vst::AEffect e{};
        e.numOutputs = 2;
        return e;
    }
    void topUp()
    {
        for (int32_t tries = 0; voices.getActiveCount() < voiceCount && tries < 2 * voiceCount; ++tries) {
            voices.noteOn(spreadParts ? (next / keys) % 16 : 0, firstKey + next % keys, 100, 0, -1);
            ++next;
        }
    }
    void render() { voices.render(nullptr, outputs, block); }
    // The block's left then right frames appended to `out`.
    void keep(std::vector<float>& out) const
    {
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
    }
    void clear()
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }

    BenchHost host;
    vst::AEffect effect = stereo();
    VstSamplerVoices voices;
    std::vector<float> left, right;
    float* outputs[2] = {left.data(), right.data()};
    const int32_t voiceCount, block, firstKey, keys;
    const bool spreadParts;
    int32_t next = 0;
};

// `paced`: each block waits for its time in real time, as a host's audio
// thread does, and the run counts the processor time of every thread of
// the process (the streaming threads too) against the time that passed.
// `record`: every block's left and right frames appended, outside the timing.
double renderVoices(benchmark::State& state, CachedZone& z, int32_t voiceCount, int32_t quality, double rate,
                    int32_t block, int32_t firstKey, int32_t keys, bool spreadParts, bool paced = false,
                    std::vector<float>* record = nullptr)
{
    VoiceRig rig(z, voiceCount, quality, rate, block, firstKey, keys, spreadParts);
    VstSamplerVoices& voices = rig.voices;
    rig.topUp();
    if (voices.getActiveCount() < voiceCount)
        state.SkipWithError("the voices do not start");
    int64_t rendered = 0;
    int64_t missedBlocks = 0;
    SampleAudioFileNewDs::Manager::instance().takeOverload();
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block / rate));
    const double cpuStart = processSeconds();
    const Clock::time_point wallStart = Clock::now();
    Clock::time_point due = wallStart;
    for (auto _ : state) {
        rig.render();
        rendered += voices.getActiveCount();
        benchmark::DoNotOptimize(rig.left.data());
        state.PauseTiming();
        missedBlocks += SampleAudioFileNewDs::Manager::instance().takeOverload() != 0;
        if (record)
            rig.keep(*record);
        rig.clear();
        rig.topUp();
        if (paced) {
            due += period;
            std::this_thread::sleep_until(due);
        }
        state.ResumeTiming();
    }
    if (paced) {
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        // Named as the unpaced runs' share; here it is the whole process's.
        state.counters["core_share"] = wall > 0.0 ? (processSeconds() - cpuStart) / wall : 0.0;
    }
    state.counters["voices"] = state.iterations() ? double(rendered) / double(state.iterations()) : 0.0;
    // Blocks in which a voice's stream signalled a page it found not yet
    // read (the overload the plug-in shows its user).
    state.counters["missed_blocks"] = double(missedBlocks);
    return double(rendered) * block;
}

void RealVoices(benchmark::State& state)
{
    const int32_t voiceCount = int32_t(state.range(0));
    const int32_t quality = int32_t(state.range(1));
    CachedZone z(stereoPcm(kRate, 3.0), kRate);
    if (z.zone) {
        z.zone->renderMode = 3;
        z.zone->ampEnvelopeOn = z.zone->filterOn = z.zone->filterModulated = 0;
        z.zone->usageCopy = 0;
    }
    if (!z.open()) {
        state.SkipWithError("the sample file cannot be opened");
        return;
    }
    const double samples = renderVoices(state, z, voiceCount, quality, kRate, kBlock, 48, 25, false);
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_share_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kRate,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Per stereo note at the default zone, against FluidSynth on the same frames ----

constexpr double kNoteRate = 48000.0;
constexpr double kNoteSeconds = 4.0;
// Both sides play the same 64 keys; FluidSynth spreads them over its
// channels, one note per channel and key, as it releases a key struck again.
constexpr int32_t kFirstNoteKey = 36;
constexpr int32_t kNoteKeys = 64;

const std::vector<int16_t>& notePcm()
{
    static const std::vector<int16_t> pcm = stereoPcm(kNoteRate, kNoteSeconds);
    return pcm;
}

// The left channel of the note frames: a mono zone, as most General MIDI
// zones are.
const std::vector<int16_t>& monoNotePcm()
{
    static const std::vector<int16_t> pcm = [] {
        const std::vector<int16_t>& stereo = notePcm();
        std::vector<int16_t> mono(stereo.size() / 2);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = stereo[2 * i];
        return mono;
    }();
    return pcm;
}

// Counters of a note benchmark: ns per note-sample of the thread's CPU
// time (the page cache's threads share the pinned core), and the
// note-samples of one iteration, from which the ratios are taken.
void setNoteCounters(benchmark::State& state, double noteSamples)
{
    state.counters["ns_per_note_sample"] =
        benchmark::Counter(noteSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["note_samples"] =
        state.iterations() ? noteSamples / double(state.iterations()) : 0.0;
}

// The notes of a note benchmark on the zone, made as a loaded zone is
// (its render mode decided); false when the benchmark is skipped.
// Arguments: voices (stereo notes), interpolation (0 linear, 1 the higher
// order: our cubic, FluidSynth's 4-point), frames per block.
void makeLoaded(CachedZone& z)
{
    z.zone->loaded = 1;
    z.zone->setSampleRate(kNoteRate);
    z.zone->updateModulationState();
}

bool renderNotes(benchmark::State& state, CachedZone& z, bool paced = false, std::vector<float>* record = nullptr)
{
    if (!z.open()) {
        state.SkipWithError("the sample file cannot be opened");
        return false;
    }
    makeLoaded(z);
    const double samples = renderVoices(state, z, int32_t(state.range(0)), state.range(1) == 0 ? 0 : 2, kNoteRate,
                                        int32_t(state.range(2)), kFirstNoteKey, kNoteKeys, true, paced, record);
    setNoteCounters(state, samples);
    return true;
}

void DefaultZoneNotes(benchmark::State& state)
{
    CachedZone z(notePcm(), kNoteRate);
    if (renderNotes(state, z))
        state.SetLabel(z.zone->renderMode == 4 ? "stereo two-pole"
                                               : "render mode " + std::to_string(z.zone->renderMode));
}

// The same notes on a mono zone (one FluidSynth voice a note).
void MonoZoneNotes(benchmark::State& state)
{
    CachedZone z(monoNotePcm(), kNoteRate, 1e3, 1);
    if (renderNotes(state, z))
        state.SetLabel(z.zone->renderMode == 1 ? "mono two-pole"
                                               : "render mode " + std::to_string(z.zone->renderMode));
}

// The same notes streamed from disk: a sample long enough that no voice
// reaches its end, 0.1 s preloaded, the rest read ahead by the streaming
// threads while the voices play (the file itself warm in the system's
// cache). Counters as the cached notes, and the share of one core that
// the notes take in real time.
constexpr double kStreamedSeconds = 60.0;

void StreamedZoneNotes(benchmark::State& state)
{
    static const std::vector<int16_t> pcm = stereoPcm(kNoteRate, kStreamedSeconds);
    CachedZone z(pcm, kNoteRate, 0.1);
    if (!renderNotes(state, z))
        return;
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) * double(state.range(2)) / kNoteRate,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("streamed");
}

// The blocks of the same notes on the whole sample held in the cache, as
// `renderVoices` starts them, unpaced: what the streamed notes play when
// every page they read has arrived in time.
std::vector<float> inMemoryBlocks(const std::vector<int16_t>& pcm, int32_t voiceCount, int32_t quality, int32_t block,
                                  int64_t blocks)
{
    std::vector<float> out;
    CachedZone z(pcm, kNoteRate);
    if (!z.open())
        return out;
    makeLoaded(z);
    VoiceRig rig(z, voiceCount, quality, kNoteRate, block, kFirstNoteKey, kNoteKeys, true);
    rig.topUp();
    for (int64_t b = 0; b < blocks; ++b) {
        rig.render();
        rig.keep(out);
        rig.clear();
        rig.topUp();
    }
    return out;
}

// The streamed notes in real time: four seconds of 64-frame blocks, each
// rendered when its time comes; the share of one core that the whole
// process (audio and streaming threads) takes meanwhile. What the host
// hears decides whether a block came late: the run counts the blocks that
// differ from the same notes played from memory ("blocks_unlike_memory"),
// beside the blocks in which a stream signalled a page it had not found.
void StreamedPacedNotes(benchmark::State& state)
{
    static const std::vector<int16_t> pcm = stereoPcm(kNoteRate, kStreamedSeconds);
    const int32_t block = int32_t(state.range(2));
    std::vector<float> heard;
    heard.reserve(size_t(4.0 * kNoteRate / block + 1) * size_t(block) * 2);
    {
        CachedZone z(pcm, kNoteRate, 0.1);
        if (!renderNotes(state, z, true, &heard))
            return;
    }
    const std::vector<float> memory =
        inMemoryBlocks(pcm, int32_t(state.range(0)), state.range(1) == 0 ? 0 : 2, block,
                       int64_t(heard.size() / size_t(2 * block)));
    if (memory.size() != heard.size()) {
        state.SkipWithError("the notes from memory do not render");
        return;
    }
    int64_t unlike = 0;
    const size_t blockFloats = size_t(2 * block);
    for (size_t at = 0; at < heard.size(); at += blockFloats)
        unlike += std::memcmp(heard.data() + at, memory.data() + at, blockFloats * sizeof(float)) != 0;
    state.counters["blocks_unlike_memory"] = double(unlike);
    state.SetLabel("streamed, paced");
}

// ---- The same notes through the built Tessel.so, as a host plays them ----

// A bank whose programs 0-15 (the channels') each hold one zone as a new
// zone comes (filter, envelopes) on the WAV over every key, root key 60,
// looped over the whole sample as the peer's SoundFont is, the voice limit
// of its group raised so that every note sounds; `quality` the resampling.
std::vector<uint8_t> defaultZoneBank(const std::string& wave, int32_t frames, int32_t quality)
{
    VstSamplerEdit maker(&benchrun::quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    for (int32_t program = 0; program < 16; ++program) {
        VstSamplerPatch* patch = maker.getProgramPatch(program);
        if (!patch)
            return {};
        VstSample* zone = maker.getSamplesPool()->newSample(patch);
        VstPath path(wave.c_str());
        zone->setPath(&path);
        zone->setKeyRange(0, 127);
        zone->rootKey = 60;
        zone->setLoopStart(0, 8.0);
        zone->setLoopEnd(0, double(frames - 8));
        zone->setLoopMode(0, VstSampleLoop::kModeContinuous);
        patch->setVoiceLimit(0, 1024); // the most voices an instance has
        if (!patch->addSample(zone))
            return {};
    }
    maker.setResamplingQuality(quality);
    maker.loadPlayedPrograms();
    void* data = nullptr;
    const int32_t size = maker.getChunk(&data, false);
    std::vector<uint8_t> chunk;
    if (size > 0 && data)
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

// The note frames as a WAV below the scratch folder (stereo or the left channel).
std::string noteWave(bool mono)
{
    const std::vector<int16_t>& pcm = mono ? monoNotePcm() : notePcm();
    const uint16_t channels = mono ? 1 : 2;
    const std::string path = benchrun::scratchFolder("tessel-voices-bench") + (mono ? "/mono.wav" : "/stereo.wav");
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return {};
    benchwave::writePcm16Header(out, channels, uint32_t(kNoteRate), uint32_t(pcm.size() / channels));
    const bool written = std::fwrite(pcm.data(), 2, pcm.size(), out) == pcm.size();
    return std::fclose(out) == 0 && written ? path : std::string();
}

// The notes as FluidNotes strikes them (channel and key), through the built
// Tessel.so in our test host: the bank restored by effSetChunk, a second
// for the samples to arrive, then the notes struck and a block rendered
// before the timing; each iteration one processReplacing of the block.
void tesselNotes(benchmark::State& state, bool mono)
{
    const int32_t notes = int32_t(state.range(0));
    const int32_t quality = state.range(1) == 0 ? 0 : 2;
    const int32_t block = int32_t(state.range(2));
    const std::string wave = noteWave(mono);
    const std::vector<uint8_t> bank =
        wave.empty() ? std::vector<uint8_t>{} : defaultZoneBank(wave, int32_t(notePcm().size() / 2), quality);
    if (bank.empty()) {
        state.SkipWithError("the bank is not made");
        return;
    }
    VstTestHost host;
    if (!host.load()) {
        state.SkipWithError(host.error().c_str());
        return;
    }
    host.start(float(kNoteRate), block);
    std::vector<uint8_t> copy = bank;
    if (host.dispatch(vst::effSetChunk, 0, intptr_t(copy.size()), copy.data()) != 1) {
        state.SkipWithError("the module refuses the bank");
        return;
    }
    for (int32_t i = 0; i < 100; ++i) {
        host.render(block);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<VstTestHost::Midi> strikes;
    for (int32_t n = 0; n < notes; ++n)
        strikes.push_back({0, uint8_t(0x90 | ((n / kNoteKeys) % 16)), uint8_t(kFirstNoteKey + n % kNoteKeys), 100});
    host.sendMidi(strikes);
    host.render(block);
    for (auto _ : state) {
        host.render(block);
        benchmark::DoNotOptimize(host.outputs()[0].data());
    }
    float peak = 0.0f;
    for (float x : host.outputs()[0])
        peak = std::max(peak, std::fabs(x));
    if (peak == 0.0f)
        state.SkipWithError("the notes are silent");
    setNoteCounters(state, double(state.iterations()) * notes * block);
    state.SetLabel(mono ? "Tessel.so, mono" : "Tessel.so, stereo");
}

void TesselNotes(benchmark::State& state)
{
    tesselNotes(state, false);
}

void TesselMonoNotes(benchmark::State& state)
{
    tesselNotes(state, true);
}

// The same frames as a SoundFont: a left and a right sample linked, one
// instrument zone each panned hard to its side, looped over the whole
// sample so that notes sustain; root key 60 as our zone. `mono`: the left
// frames alone, one unpanned mono sample.
std::string writeNoteSoundFont(bool mono)
{
    const std::vector<int16_t>& pcm = notePcm();
    const uint32_t frames = uint32_t(pcm.size() / 2);
    const uint32_t channels = mono ? 1 : 2;
    sf2test::File f;
    f.points.clear();
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < frames; ++i)
            f.points.push_back(pcm[2 * i + c]);
        f.points.insert(f.points.end(), 46, 0);
    }
    for (uint32_t c = 0; c < channels; ++c) {
        sf2test::Sample s;
        s.name = c ? "right" : "left";
        s.start = c * (frames + 46);
        s.end = s.start + frames;
        s.loopStart = s.start + 8;
        s.loopEnd = s.end - 8;
        s.rate = uint32_t(kNoteRate);
        s.link = mono ? 0 : uint16_t(1 - c);
        s.type = mono ? 1 : c ? 2 : 4;
        f.samples.push_back(s);
    }
    const uint16_t left = uint16_t(-500);
    if (mono)
        f.instruments.push_back({"note", {{{54, 1}, sf2test::sampleId(0)}}});
    else
        f.instruments.push_back(
            {"note", {{{17, left}, {54, 1}, sf2test::sampleId(0)}, {{17, 500}, {54, 1}, sf2test::sampleId(1)}}});
    f.presets.push_back({"note", 0, 0, {{sf2test::instrumentId(0)}}});
    char pattern[] = "/tmp/tessel-notes-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    return sf2test::writeFile(pattern, "note.sf2", f.build());
}

void fluidNotes(benchmark::State& state, bool mono)
{
    const int32_t notes = int32_t(state.range(0));
    const int32_t interp = state.range(1) == 0 ? FLUID_INTERP_LINEAR : FLUID_INTERP_4THORDER;
    const int32_t block = int32_t(state.range(2));
    const int32_t perNote = mono ? 1 : 2;
    const std::string path = writeNoteSoundFont(mono);
    fluidpeer::Fluid f;
    if (!fluidpeer::startSynth(f, state, kNoteRate, perNote * notes, path.c_str(), interp))
        return;
    const int32_t font = fluid_sfont_get_id(fluid_synth_get_sfont(f.synth, 0));
    for (int32_t ch = 0; ch < 16; ++ch)
        fluid_synth_program_select(f.synth, ch, font, 0, 0);
    for (int32_t n = 0; n < notes; ++n)
        fluid_synth_noteon(f.synth, (n / kNoteKeys) % 16, kFirstNoteKey + n % kNoteKeys, 100);
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    fluid_synth_write_float(f.synth, 1, left.data(), 0, 1, right.data(), 0, 1);
    const int32_t running = fluid_synth_get_active_voice_count(f.synth);
    for (auto _ : state) {
        fluid_synth_write_float(f.synth, block, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
    }
    const double voices = (running + fluid_synth_get_active_voice_count(f.synth)) / 2.0;
    state.counters["voices"] = voices;
    setNoteCounters(state, double(state.iterations()) * voices / perNote * block);
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

void FluidNotes(benchmark::State& state)
{
    fluidNotes(state, false);
}

void FluidMonoNotes(benchmark::State& state)
{
    fluidNotes(state, true);
}

void NoteArgs(benchmark::internal::Benchmark* b)
{
    for (int64_t block : {64, 512})
        for (int64_t interp : {0, 1})
            for (int64_t notes : {16, 64, 256, 1024})
                b->Args({notes, interp, block});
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
BENCHMARK(DefaultZoneNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamedZoneNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamedPacedNotes)
    ->Args({1024, 0, 64})
    ->Args({1024, 1, 64})
    ->Iterations(int64_t(4.0 * kNoteRate / 64))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FluidNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(TesselNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(TesselMonoNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonoZoneNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(FluidMonoNotes)->Apply(NoteArgs)->Unit(benchmark::kMicrosecond);

namespace {

// Ours / FluidSynth for every note benchmark, the growth from 256 to 1,024
// notes and the share of a core of the streamed notes.
class RatioReporter : public benchrun::PerUnitReporter
{
public:
    RatioReporter() : PerUnitReporter("note_samples", "core_share") {}

    void printRatios() const
    {
        printRatios("DefaultZoneNotes", "FluidNotes", "stereo note in the cache");
        printRatios("StreamedZoneNotes", "FluidNotes", "stereo note streamed from disk");
        printRatios("MonoZoneNotes", "FluidMonoNotes", "mono note in the cache");
        printRatios("TesselNotes", "FluidNotes", "stereo note through Tessel.so");
        printRatios("TesselMonoNotes", "FluidMonoNotes", "mono note through Tessel.so");
        const auto share = keptValues.find("StreamedZoneNotes/1024/0/64");
        if (share != keptValues.end())
            std::printf("  1,024 streamed notes at 48 kHz, 64 frames, linear: %.2f of one core (goal < 0.5)\n",
                        share->second);
        for (const char* interp : {"0", "1"}) {
            const auto paced = keptValues.find(std::string("StreamedPacedNotes/1024/") + interp + "/64");
            if (paced != keptValues.end())
                std::printf("  1,024 streamed notes at 48 kHz, 64 frames, %s, paced, every thread of the process: "
                            "%.2f of one core (goal < 0.5)\n",
                            interp[0] == '0' ? "linear" : "cubic", paced->second);
        }
    }

private:
    void printRatios(const std::string& ours, const std::string& theirs, const char* what) const
    {
        bool header = false;
        for (const auto& [name, time] : times) {
            if (name.rfind(ours + "/", 0) != 0)
                continue;
            const std::string args = name.substr(name.find('/') + 1);
            const auto peer = times.find(theirs + "/" + args);
            if (peer == times.end() || peer->second <= 0.0)
                continue;
            if (!header)
                std::printf("\nper %s (notes/interpolation/block): ours / FluidSynth, goal <= 0.5\n",
                            what);
            header = true;
            std::printf("  %-14s %8.2f ns  %8.2f ns  ratio %.2f\n", args.c_str(), time, peer->second,
                        time / peer->second);
        }
        // Growth from 256 to 1,024 notes against linear (1.00 = linear).
        for (const char* rest : {"/0/64", "/1/64", "/0/512", "/1/512"}) {
            const auto a = times.find(ours + "/256" + rest);
            const auto b = times.find(ours + "/1024" + rest);
            if (a != times.end() && b != times.end() && a->second > 0.0)
                std::printf("  growth 256 -> 1024 notes%-7s %.3f of linear\n", rest, b->second / a->second);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The settings and the banks' samples of Tessel.so in a folder of the run's own.
    const std::string scratch = benchrun::scratchFolder("tessel-voices-bench");
    RatioReporter reporter;
    const int result = benchrun::runPinned(argc, argv, reporter, [&] { reporter.printRatios(); });
    std::filesystem::remove_all(scratch);
    return result;
}
