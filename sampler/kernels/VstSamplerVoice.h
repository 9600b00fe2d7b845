#pragma once
// The sampler's voice: one sounding instance of one zone for one note. Built
// once by the allocator and reused; everything a note needs (stream,
// envelopes, LFOs, filters, window) is made here, and a note only resets it.
// The fields the render routines share live in `rs`.

#include <atomic>
#include <cstdint>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/Voice.h"
#include "sampler/engine/VoiceFilter.h"
#include "sampler/engine/VsLFO.h"
#include "sampler/files/NoiseGenerator.h"
#include "sampler/kernels/RoutineTable.h"
#include "sampler/kernels/VoiceRenderState.h"

class VstSamplerVoices;
class ISamplerVoiceHost;
class VstSample;
class VoiceStreamSource;
class VoiceGroup;
struct VoiceNode;

class VstSamplerVoice : public Voice
{
public:
    VstSamplerVoice(ISamplerVoiceHost* host, VstSamplerVoices* owner);
    ~VstSamplerVoice() override;

    VstSamplerVoice(const VstSamplerVoice&) = delete;
    VstSamplerVoice& operator=(const VstSamplerVoice&) = delete;

    void renderBlock(float** inputs, float** outputs, int32_t frames, int32_t offset) override;
    void startNote(int32_t key, int32_t velocityValue, VstSample* unused) override;
    bool release(double value) override;
    bool steal() override;
    void stop() override;
    void setVolume(double value) override;
    void setPan(double value) override;
    void setPitchBend(double value) override;
    void setModWheel(double value) override;
    void setController(int32_t number, int32_t value) override;
    void setAftertouch(double value) override;

    void finish();
    void updatePitch();
    void updateFilter();
    // Curve n of the zone (0 Note, 1 Note2, 2 Velo, 3 Velo2, 4 VelocityOff,
    // 5 Pitch, 6 Pitch2, 7 Mod, 8 Mod2, 9-12 Ctrl 1-4) at x.
    float modCurve(int32_t curve, double x) const;
    // Binds the four send pairs to the allocator's send buffers.
    void setSendBuffers(float* const* sends);

    VstSample* getZone() const { return rs.zone; }
    uint32_t getFlags() const { return flagsWord.load(std::memory_order_acquire); }
    bool isRendering() const { return (getFlags() & VoiceFlags::rendering) != 0; }
    int32_t getFramesRendered() const { return rs.framesRendered; }
    RenderRoutine getRoutine() const { return routine; }
    const VoiceRenderState& renderState() const { return rs; }
    VoiceRenderState& renderState() { return rs; }
    MPEProcessor& getAmpEnvelope() { return ampEnvelope; }
    MPEProcessor& getModEnvelope() { return modEnvelope; }
    bool hasWindow() const { return rs.window != nullptr; }

private:
    void endAtStart();
    // Gives back the zone and its per-key count that a note took.
    void releaseNoteResources();
    void chooseRoutine();
    bool routeOutputs(int32_t outputCount);
    void leaveGroup();
    void publishFlags() { flagsWord.store(rs.flags, std::memory_order_release); }

    VoiceRenderState rs;
    VoiceFilter filters[kVoiceFilterCount];
    VsLFO lfo1;
    VsLFO lfo2;
    NoiseGenerator noiseSource;
    MPEProcessor modEnvelope{44100.0};
    MPEProcessor ampEnvelope{44100.0};
    StepEnvelopeProcessor stepEnvelope{nullptr, 44100.0, 120.0};
    VoiceStreamSource* streamSource = nullptr;
    const float* curveShapes[16] = {};
    float* busInput[2] = {};
    float* busInputAt[2] = {};
    float* sendBases[8] = {};
    float* sourceTable[35] = {};
    float* targetTable[22] = {};
    RenderRoutine routine = &renderGeneric;
    ISamplerVoiceHost* host;
    VstSamplerVoices* voices;
    // The voice's flags as another thread may read them (stop waits on the
    // rendering bit); the routines work on rs.flags.
    std::atomic<uint32_t> flagsWord{2};
    // The zone and key whose per-key count this note took.
    VstSample* countedZone = nullptr;
    int32_t countedKey = 0;
    VoiceGroup* group = nullptr;
    VoiceNode* groupNode = nullptr;
};
