#pragma once
// An engine without the plug-in: the sampler voices over a host stand-in, a
// program of zones on generated WAV files streamed through the real page
// cache, and helpers that play notes and render blocks.

#include <chrono>
#include <cmath>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/VoiceGroups.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "tests/sampler/engine/EngineTestSupport.h"
#include "tests/support/TempHome.h"

namespace voicetest {

// The frames of the generated files: distinct for every frame and channel.
inline float floatAt(int64_t frame, int32_t channel)
{
    const int32_t value = int32_t((frame * 7 + channel * 12345) % 65521) - 32760;
    return float(int16_t(channel ? -value : value)) / 32768.0f;
}

template <class Condition>
bool waitUntil(Condition condition, int32_t milliseconds = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class TestHost : public ISamplerVoiceHost
{
public:
    int32_t getOutputChannelCount() override { return outputs; }
    bool isMonoOutput(int32_t index) override { return index < monoOutputs; }
    double getPartVolume(int32_t) override { return 1.0; }
    double getPartPan(int32_t) override { return 0.5; }
    int32_t getPartOutput(int32_t part) override { return partOutput[part]; }
    PatchTreeNode* getPartProgram(int32_t part) override { return programs[part]; }
    double getMasterVolume() override { return 1.0; }
    double getVelocitySensitivity() override { return 0.0; }
    double getTempo() override { return 120.0; }
    Alternate* getAlternate(PatchTreeNode*) override { return alternate; }
    void markKeySwitchKeys(PatchTreeNode*, uint8_t* keys) override
    {
        for (int32_t k : switchKeys)
            keys[k] = 1;
    }
    VoiceGroup* getVoiceGroup(PatchTreeNode*, int32_t group) override { return groups[group].get(); }
    VsEffectSlots* getInsertSlots(PatchTreeNode*) override { return inserts; }
    VsEffectSlots* getSendSlots(PatchTreeNode*) override { return sends; }
    bool areEffectsActive() override { return effectsActive; }
    int32_t getProcessLevel() override { return processLevel; }
    bool isFullQualityExport() override { return fullQualityExport; }
    void setEffectSampleRate(double rate) override { effectRates.push_back(rate); }

    int32_t outputs = 2;
    int32_t monoOutputs = 0;
    int32_t partOutput[16] = {};
    PatchTreeNode* programs[16] = {};
    Alternate* alternate = nullptr;
    std::vector<int32_t> switchKeys;
    VoiceNodePool nodePool;
    std::unique_ptr<VoiceGroup> groups[16];
    VsEffectSlots* inserts = nullptr;
    VsEffectSlots* sends = nullptr;
    bool effectsActive = false;
    int32_t processLevel = 0;
    bool fullQualityExport = false;
    std::vector<double> effectRates;
};

// A stereo or mono 16-bit file whose frames are known (streamingtest::floatAt),
// or a sine of a given period.
struct WaveSpec
{
    int64_t frames = 44100;
    int32_t channels = 1;
    double sinePeriod = 0.0; // frames; 0: the counting pattern
};

bool writeWave(const std::string& path, const WaveSpec& spec);

// The pool the plug-in uses, for its wait on the disk before offline
// blocks; the zones stay those of an engine.
struct StreamingPool
{
    StreamingPool() : pool(VstSamplesPoolMock::create(nullptr)) {}
    ~StreamingPool()
    {
        VstSamplesPool* p = pool;
        VstSamplesPoolMock::destroyPool(p);
    }
    StreamingPool(const StreamingPool&) = delete;
    StreamingPool& operator=(const StreamingPool&) = delete;
    VstSamplesPool* pool;
};

class Engine
{
public:
    explicit Engine(int32_t voices = 16, int32_t blockSize = 512, int32_t outputs = 2);
    ~Engine();

    // A zone over a new file, keys lo..hi, root key `root`, in the program of part 0.
    VstSample* addZone(const WaveSpec& spec, int32_t lo = 0, int32_t hi = 127, int32_t root = 60,
                       TestNode* node = nullptr);
    // Publishes the programs' maps to the parts.
    void assign(int32_t part, TestNode* node);
    // Waits until the pages of the zones' heads are cached.
    bool waitPreloaded();
    // One block of `frames` into fresh output buffers (cleared).
    void render(int32_t frames);
    void noteOn(int32_t part, int32_t key, int32_t velocity = 127, int32_t offset = 0);
    void noteOff(int32_t part, int32_t key, int32_t offset = 0);
    VstSamplerVoice* newest() const { return static_cast<VstSamplerVoice*>(voices->getActiveHead()); }
    int32_t activeCount() const { return voices->getActiveCount(); }
    std::vector<VstSamplerVoice*> active() const;

    testsupport::TempDir dir;
    TestHost host;
    vst::AEffect effect{};
    TestNode root;
    TestNode program{&root};
    SilentPool pool{&root};
    std::unique_ptr<VstSamplerVoices> voices;
    std::vector<std::vector<float>> out;
    std::vector<float*> outPointers;
    std::vector<VstSample*> zones;
    std::vector<SampleAudioFileNewDs*> files;
    int32_t blockSize;
    int32_t fileCount = 0;
};

} // namespace voicetest
