#pragma once
// Everything a render routine reads and writes of one sounding voice. The
// voice owns one of these and hands it to its current routine once per
// block stretch; a routine touches nothing else of the voice, so the
// routines (generic ones and the kernel family) share one plain record.
//
// Objects the routines call (envelopes, LFOs, noise, filters, the stream)
// are reached through pointers the voice sets once at construction. What
// the owner of all voices provides per block (rates, tuning, the block
// buffers of the modulators, interpolation) sits in VoiceRenderShared.

#include <cstdint>

class MPEProcessor;
class StepEnvelopeProcessor;
class VsLFO;
class NoiseGenerator;
class VoiceFilter;
class VstSample;
namespace SampleAudioStream {
class ISampleAudioStream;
}

// Layouts, filter modes and routing counts that index the routine table.
enum class RenderLayout : int32_t { mono = 0, stereo = 1, multichannel = 2 };
enum class RenderFilter : int32_t { none = 0, twoPole = 1, ladder = 2, object = 3 };

inline constexpr int32_t kRenderLayoutCount = 3;
inline constexpr int32_t kRenderFilterCount = 4;
inline constexpr int32_t kMaxRoutings = 12;
inline constexpr int32_t kMaxBlockRoutings = 24;
// Channels a window holds (and the multichannel routines handle).
inline constexpr int32_t kMaxRenderChannels = 8;
// Filter objects of a voice: one for mono and stereo, one per channel otherwise.
inline constexpr int32_t kVoiceFilterCount = 6;
inline constexpr int32_t kVoiceWindowFrames = 128;
// Window room: the new frames and up to 3 kept ones, for 8 channels.
inline constexpr int32_t kVoiceWindowFloats = kVoiceWindowFrames * kMaxRenderChannels + 3 * kMaxRenderChannels;
// A window of one or two channels in the page's 16-bit format that spans a
// page edge is copied into the window's room behind what two channels of
// floats use (the seam): before + new frames, two channels.
inline constexpr int32_t kVoiceSeamOffset = 512;
static_assert(kVoiceSeamOffset >= (kVoiceWindowFrames + 3) * 2 &&
              kVoiceSeamOffset + (kVoiceWindowFrames + 6) <= kVoiceWindowFloats);

// The block buffers that the modulators render into once per stretch; each
// one host block long, null while the owner's scratch block is missing.
struct VoiceBlockBuffers
{
    float* modEnvelope = nullptr;
    float* ampEnvelope = nullptr;
    float* ones = nullptr;
    float* zeros = nullptr;
    float* stepEnvelope = nullptr;
    float* noise = nullptr;
    float* lfo1 = nullptr;
    float* lfo2 = nullptr;
    int32_t blockSize = 0;
};

// What the owner of all voices gives every routine; written by the owner
// between blocks (audio thread) and read by the routines.
struct VoiceRenderShared
{
    double sampleRate = 44100.0;
    double masterTune = 0.0;       // octaves
    double rateCompensation = 1.0; // block stretch while a reduced block renders
    double rateFactor = 1.0;       // envelopes and LFOs run at sampleRate x rateFactor
    float maxFadeTime = 0.05f;     // seconds
    int32_t keptFrames = 2;
    int32_t quality = 1;           // 0 linear, 2 cubic, else 3-point
    double tempo = 120.0;          // taken once per block
    double masterVolume = 1.0;
    // The host renders offline: streams wait for late pages.
    bool waitForStreams = false;
    // Windows of 16-bit files are read in the page's format where they can
    // be (the same sound; off, every window is converted to floats).
    bool pageFormatReads = true;
    VoiceBlockBuffers buffers;
};

// Voice flags.
namespace VoiceFlags {
inline constexpr uint32_t rendered = 0x1;
inline constexpr uint32_t fadeOut = 0x2;
inline constexpr uint32_t rendering = 0x4;
inline constexpr uint32_t ladder = 0x8;
inline constexpr uint32_t filterObject = 0x10;
inline constexpr uint32_t rawPlay = 0x20;
inline constexpr uint32_t filterOn = 0x40;
inline constexpr uint32_t modEnvelopeOn = 0x80;
inline constexpr uint32_t ampEnvelopeOn = 0x100;
inline constexpr uint32_t firstBlock = 0x200;
inline constexpr uint32_t releasePending = 0x400;
} // namespace VoiceFlags

// Zone usage bits, copied at note start.
namespace VoiceUsage {
inline constexpr uint32_t lfo1 = 0x1;
inline constexpr uint32_t lfo2 = 0x2;
inline constexpr uint32_t noise = 0x4;
inline constexpr uint32_t pitchPerSample = 0x8;
inline constexpr uint32_t shaper = 0x10;
inline constexpr uint32_t filter = 0x20;
inline constexpr uint32_t glide = 0x40;
inline constexpr uint32_t stepEnvelope = 0x80;
inline constexpr uint32_t attackTarget = 0x100;
inline constexpr uint32_t releaseTarget = 0x200;
inline constexpr uint32_t startTarget = 0x400;
inline constexpr uint32_t sends = 0x800;
} // namespace VoiceUsage

struct VoiceRenderState;
struct TwoPolePair;

// A render routine: one stretch of `frames` frames into `outputs` (output
// buffer pointers positioned at the stretch). `frames` never exceeds the
// block size of the shared block buffers.
using RenderRoutine = void (*)(VoiceRenderState& v, float* const* outputs, int32_t frames);

struct VoiceRenderState
{
    // ---- Sample window and read position ----
    float* window = nullptr; // kVoiceWindowFloats floats, owned by the voice
    // The window in the page's 16-bit format, interleaved (in the stream's
    // held page or the seam), while a plain read gave its frames so: the
    // loops that take it read it there; null when `window` holds the frames.
    const int16_t* frames16 = nullptr;
    int32_t frames16Count = 0; // frames it holds
    float sampleEnd = 0.0f;
    float position = 0.0f;
    float pitch = 0.0f; // octaves from the root key, -10..10
    float blockStep = 1.0f;
    float fraction = 0.0f;
    float stepScale = 1.0f;
    float windowLength = float(kVoiceWindowFrames);
    float blockPitch = 0.0f;
    int32_t windowFrames = kVoiceWindowFrames;
    int32_t streamFrame = 0;
    int32_t framesRendered = 0;
    // Copied from the owner at note start: the window was filled for them.
    int32_t keptFrames = 2;
    int32_t quality = 1;
    // Interleaved channels of the zone, 1..kMaxRenderChannels.
    int32_t channels = 1;

    // ---- Gains ----
    float levelScale = 1.0f;
    float panGain[2] = {1.0f, 1.0f};
    float noteLevel = 1.0f;
    float smoothingRate = 0.0f;
    float smoothedGainLeft = 0.0f;
    float smoothedGainRight = 0.0f;
    float antiDenormal = 1e-9f;
    // From the Voice: velocity 0..1, pitch bend -1..1, the level measure.
    double velocity = 0.0;
    double pitchBend = 0.0;
    double level = 0.0;

    // ---- Filters ----
    float svfState[4][kMaxRenderChannels] = {};
    float filterCoefficient = 0.0f;
    float filterDamping = 0.0f;
    float filterMakeup = 1.0f;
    float velocityPower = 0.5f;
    float ladderState[10][kMaxRenderChannels] = {};
    float shaperState[kMaxRenderChannels] = {};
    float* svfOutput[kMaxRenderChannels] = {};
    VoiceFilter* filters = nullptr; // kVoiceFilterCount objects

    // ---- Per-sample values (scratch of the routines) ----
    float sampleLeft = 0.0f;
    float sampleRight = 0.0f;
    float interpolation[3] = {};
    float baseGainLeft = 0.0f;
    float baseGainRight = 0.0f;
    float targetGainLeft = 0.0f;
    float targetGainRight = 0.0f;
    float modulationGain = 1.0f;
    float shaperCoefficients[4] = {};
    float filterTemp[4] = {};
    float ladderTemp[5] = {};

    // ---- Modulation ----
    float amounts[kMaxRoutings] = {};
    float sourceValues[22] = {};
    float stepValue = 0.0f;
    float pitchMod = 0.0f;
    float cutoffMod = 0.0f;
    float resonanceMod = 0.0f;
    float volumeMod = 0.0f;
    float volume2Mod = 0.0f;
    float panMod = 0.0f;
    float attackMod = 0.0f;
    float releaseMod = 0.0f;
    float startMod = 0.0f;
    float glideTarget = 0.0f;
    float glideIncrement = 0.0f;
    float glideDirection = 0.0f;
    float* routingSource[kMaxRoutings] = {};
    float* routingDepth[kMaxRoutings] = {};
    float* routingTarget[kMaxRoutings] = {};
    uint8_t blockRoutingIndex[kMaxBlockRoutings] = {};
    uint8_t blockRoutingCount = 0;
    uint8_t routingCount = 0;
    uint8_t noteKey = 36;
    uint8_t peakCounter = 0;
    uint32_t usage = 0;
    int32_t sustainLoopMode = 0;
    uint32_t flags = 2;

    // ---- Outputs ----
    int32_t outputIndex[kMaxRenderChannels] = {0, 1, 2, 3, 4, 5, 6, 7};
    float* sendBuffers[8] = {}; // left and right of sends 1 to 4, at the stretch

    // ---- Objects the routines call ----
    VstSample* zone = nullptr;
    MPEProcessor* modEnvelope = nullptr;
    MPEProcessor* ampEnvelope = nullptr;
    StepEnvelopeProcessor* stepEnvelope = nullptr;
    VsLFO* lfo1 = nullptr;
    VsLFO* lfo2 = nullptr;
    NoiseGenerator* noiseSource = nullptr;
    SampleAudioStream::ISampleAudioStream* stream = nullptr;
    const VoiceRenderShared* shared = nullptr;
    // Set by the voice for one stretch: the pair it starts or joins.
    TwoPolePair* pair = nullptr;
    bool pairFirst = false;

    // Set by a routine when the stream has ended or the amplitude envelope
    // is idle; the voice ends itself after the routine returns.
    bool finishRequested = false;

    // Source slots by name.
    float& source(int32_t n) { return sourceValues[n]; }

    // The frames of the sample from `first` into `buffer`; frames the stream
    // does not deliver are silence. False when the stream failed.
    bool readStream(float* buffer, int32_t first, int32_t frames);
    // The window's frames from index `before` on, from sample frame `first`:
    // in the page's format where the stream gives them so, else as floats.
    // The first `before` frames are the kept ones: in the window as floats,
    // or in `kept` (16-bit, two channels at most) while the window was in the
    // page's format.
    void readWindowFrames(int32_t first, int32_t frames, int32_t before, const int16_t* kept);
    // The window as floats, for the loops that read only those.
    void useFloatWindow();
    int16_t* seam() { return reinterpret_cast<int16_t*>(window + kVoiceSeamOffset); }
    // The stream's end flag, and its loop tune in octaves (0 outside a loop).
    bool streamEnded() const;
    double getStreamRate() const;
};
