#pragma once
// The sampler's voice: one sounding instance of one zone for one note. Built
// once by the allocator and reused; everything a note needs (stream,
// envelopes, LFOs, filters, window) is made here, and a note only resets it.
// The fields the render routines share live in `rs`.

#include <atomic>
#include <cstdint>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/Voice.h"
#include "sampler/engine/VoiceFilter.h"
#include "sampler/engine/VsLFO.h"
#include "sampler/files/NoiseGenerator.h"
#include "sampler/kernels/RoutineTable.h"
#include "sampler/kernels/VoiceRenderState.h"

class VstSamplerVoices;
class ISamplerVoiceHost;
class VstSample;
class VstSampleLoop;
class VoiceStreamSource;
class VoiceGroup;
struct VoiceNode;

// Settings handed to a voice from another thread: the writer brackets its
// stores with an odd and an even sequence number; the audio thread takes a
// copy only when the number is even and unchanged across its reads, and
// otherwise tries again at its next block. All fields are atomic, so a
// reader and a writer never race, and the reader never waits.
template <class Settings>
class VoiceMailbox
{
public:
    // Writers are serialised by the caller.
    void post(VstSample* zone, const Settings& settings)
    {
        const uint32_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        target.store(zone, std::memory_order_relaxed);
        store(settings);
        sequence.store(s + 2, std::memory_order_release);
    }
    // True with a complete posting newer than `seen` (which it advances).
    bool take(uint32_t& seen, VstSample*& zone, Settings& settings) const
    {
        const uint32_t s = sequence.load(std::memory_order_acquire);
        if ((s & 1) || s == seen)
            return false;
        zone = target.load(std::memory_order_relaxed);
        load(settings);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) != s)
            return false;
        seen = s;
        return true;
    }
    uint32_t current() const { return sequence.load(std::memory_order_acquire) & ~1u; }

private:
    void store(const ZonePitchSettings& v)
    {
        a.store(v.noTranspose ? 1 : 0, std::memory_order_relaxed);
        b.store(v.rootKey, std::memory_order_relaxed);
        x.store(v.fineAndCoarse, std::memory_order_relaxed);
        y.store(v.octaveShift, std::memory_order_relaxed);
    }
    void load(ZonePitchSettings& v) const
    {
        v.noTranspose = a.load(std::memory_order_relaxed) != 0;
        v.rootKey = b.load(std::memory_order_relaxed);
        v.fineAndCoarse = x.load(std::memory_order_relaxed);
        v.octaveShift = int32_t(y.load(std::memory_order_relaxed));
    }
    void store(const ZoneFilterSettings& v)
    {
        a.store(v.filterType, std::memory_order_relaxed);
        x.store(v.cutoff, std::memory_order_relaxed);
        y.store(v.resonance, std::memory_order_relaxed);
        z.store(v.dcfVelocity, std::memory_order_relaxed);
    }
    void load(ZoneFilterSettings& v) const
    {
        v.filterType = a.load(std::memory_order_relaxed);
        v.cutoff = float(x.load(std::memory_order_relaxed));
        v.resonance = float(y.load(std::memory_order_relaxed));
        v.dcfVelocity = float(z.load(std::memory_order_relaxed));
    }

    std::atomic<uint32_t> sequence{0};
    std::atomic<VstSample*> target{nullptr};
    std::atomic<int32_t> a{0};
    std::atomic<int32_t> b{0};
    std::atomic<double> x{0.0};
    std::atomic<double> y{0.0};
    std::atomic<double> z{0.0};
};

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
    // A filter, the shaper or the gain smoothing whose state went NaN or
    // infinite starts again from silence (once a block).
    void resetStateNotFinite();
    // Pitch and filter from the zone being played (audio thread).
    void updatePitch();
    void updateFilter();
    void updatePitch(const ZonePitchSettings& settings);
    void updateFilter(const ZoneFilterSettings& settings);
    // Any thread, callers serialised: the zone's new settings reach the
    // voice at its next block, when it still plays that zone.
    void postPitch(VstSample* changed, const ZonePitchSettings& settings) { pitchMail.post(changed, settings); }
    void postFilter(VstSample* changed, const ZoneFilterSettings& settings) { filterMail.post(changed, settings); }
    // The zone of the running note as other threads see it; null between notes.
    VstSample* getPlayingZone() const { return playingZone.load(std::memory_order_acquire); }
    // Curve n of the zone (0 Note, 1 Note2, 2 Velo, 3 Velo2, 4 VelocityOff,
    // 5 Pitch, 6 Pitch2, 7 Mod, 8 Mod2, 9-12 Ctrl 1-4) at x.
    float modCurve(int32_t curve, double x) const;
    float modCurve(const ModShaping& shaping, double x) const;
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
    // Note start, step by step (VstSamplerVoiceStart.cpp).
    void endAtStart();
    // The zone of the allocator's current cell, referenced and counted on
    // its key, with its stream open and its voice group joined; null when
    // the note cannot play (the voice has ended).
    VstSample* takeZone(int32_t noteKey);
    void setModeFlags(const VstSample& zone);
    void setGains(const VstSample& zone);
    // The start frame; the end, loop mode and usage of the note.
    double setSampleRange(const VstSample& zone);
    void setUpModulation(const VstSample& zone, double& start);
    void setRoutings(const VstSample& zone);
    void setUpFilter(const VstSample& zone);
    void setNoteSources();
    void setUpGlide(const VstSample& zone);
    void startModulators(const VstSample& zone);
    // Frames the start moves on by modulation or a taken legato.
    double startOffsetOf(const VstSample& zone);
    void fillWindow(double start);
    // Gives back the zone and its per-key count that a note took.
    void releaseNoteResources();
    void chooseRoutine();
    // The stretch's set-up before the routine (its target: the outputs or
    // the voice's bus input) and its bookkeeping after.
    float* const* beginStretch(float** outputs, int32_t offset);
    void endStretch(int32_t frames);
    // The next voice when it renders this whole block by the same routine.
    VstSamplerVoice* pairPartner() const;
    // Ask the caches for what a voice soon to render reads (prefetches only).
    static void prefetchVoice(Voice* voice);
    static void prefetchComing(Voice* coming);
    bool routeOutputs(int32_t outputCount);
    void leaveGroup();
    void publishFlags() { flagsWord.store(rs.flags, std::memory_order_release); }
    // Applies what other threads posted for the zone being played.
    void takeZoneUpdates();

    VoiceRenderState rs;
    // The zone's range and sustain loop as this note started.
    ZonePlayRange noteRange;
    // The zone's plain settings as this note took them.
    ZoneNoteSettings noteSettings;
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
    float* stretchTarget[2] = {};
    // Rendered by the voice before it this block.
    bool renderedAhead = false;
    float* sendBases[8] = {};
    float* sourceTable[35] = {};
    float* targetTable[22] = {};
    // The destination of the first row the note took (the routine choice reads it).
    uint8_t firstTarget = 0;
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
    std::atomic<VstSample*> playingZone{nullptr};
    VoiceMailbox<ZonePitchSettings> pitchMail;
    VoiceMailbox<ZoneFilterSettings> filterMail;
    uint32_t pitchSeen = 0;
    uint32_t filterSeen = 0;
};

// Every voice of the sampler's allocator is a sampler voice.
inline VstSamplerVoice* samplerVoice(Voice* v)
{
    return static_cast<VstSamplerVoice*>(v);
}
