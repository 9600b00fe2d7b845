/*
 * Builds a complete VoiceRenderState by hand and renders it one sample at a time in plain scalar
 * code. TestVoice owns the objects and buffers, points the state at them, binds the routings and
 * loads the first window; refRender then advances that same state block by block and adds into the
 * caller's buses. Rendering changes the voice, its stream flag and its filters, so two renderers
 * can be compared only on separate voices built from the same setup. A RefFilterState belongs to
 * one voice and has to be passed again for each following block. The work at the start and end of
 * a block is left to the render functions; the loop over samples is written out here.
 */
#pragma once
// A voice for the kernel tests: the render state with its own envelopes,
// LFOs, step envelope, noise, filter objects and a stream over a sample in
// memory, started as a note start would; and a plain reference model of the
// render pipeline that loops where the kernels unroll.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VoiceFilter.h"
#include "sampler/engine/VsLFO.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/NoiseGenerator.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/kernels/BlockSteps.h"
#include "sampler/kernels/VoiceRenderState.h"

namespace kerneltest {

// A stream over interleaved frames in memory. Reading past the end without
// a loop gives silence and sets the end flag; with loopEnd > loopStart >= 0
// frames from loopEnd on repeat the loop.
class MemoryStream : public SampleAudioStream::SampleAudioStreamBase
{
public:
    const std::vector<float>* data = nullptr;
    int32_t channels = 1;
    int32_t loopStart = -1;
    int32_t loopEnd = -1;
    bool failed = false;

    // Counts whole frames: 600 floats in 2 channels are 300 frames, and a partial last frame is
    // dropped. The channel count must not be zero.
    int64_t frames() const { return int64_t(data->size()) / channels; }

    bool open(ISampleAudioStreamSource*) override { return true; }
    void close() override {}
    bool isOpen() override { return data != nullptr; }
    bool read(float* out, int32_t position, int32_t n) override
    {
        const int64_t total = frames();
        const float* src = data->data();
        const bool loops = loopEnd > loopStart && loopStart >= 0;
        int64_t frame = position;
        if (loops && frame >= loopEnd)
            frame = loopStart + (frame - loopStart) % (loopEnd - loopStart);
        for (int32_t f = 0; f < n; ++f, ++frame) {
            // Within one read the frame moves by one, so a plain jump is enough here: with a loop
            // from 100 to 300, frame 299 is followed by 100.
            if (loops && frame >= loopEnd)
                frame = loopStart;
            float* to = out + f * channels;
            if (frame >= 0 && frame < total) {
                const float* from = src + frame * channels;
                for (int32_t c = 0; c < channels; ++c)
                    to[c] = from[c];
            } else {
                // A loop end beyond the data gets here as well: with 250 frames and a loop end of
                // 300, frames 250 to 299 are silent and set the flag.
                for (int32_t c = 0; c < channels; ++c)
                    to[c] = 0.0f;
                failed = true;
            }
        }
        return true;
    }
    void releaseNote() override {}
    bool hasFailed() override { return failed; }
    double getLoopTuning() override { return 0.0; }
    bool isBound() override { return true; }
    int32_t getReserved() override { return 0; }
};

inline SampleAudioStream::ISampleAudioStream* makeMemoryStream(const std::vector<float>& data, int32_t channels,
                                                               int32_t loopStart, int32_t loopEnd)
{
    auto* s = new MemoryStream;
    s->data = &data;
    s->channels = channels;
    s->loopStart = loopStart;
    s->loopEnd = loopEnd;
    return s;
}

inline void destroyMemoryStream(SampleAudioStream::ISampleAudioStream* stream)
{
    delete stream;
}

// Length of the source buffers a TestVoice makes. refRender writes its window step of 128 frames
// as a literal, so changing this constant does not change the refill.
constexpr int32_t kBlockSize = 128;

// What a test varies.
struct VoiceSetup
{
    RenderLayout layout = RenderLayout::stereo;
    RenderFilter filter = RenderFilter::none;
    int32_t channels = 2;
    int32_t routings = 0;
    int32_t quality = 1;
    int32_t filterType = 0;
    bool loop = true;
    bool shaper = false;
    bool sends = false;
    bool lfos = true;
    float pitch = 0.3f;       // octaves
    double rateRatio = 1.0;
    float resonance = 0.4f;
    float cutoff = 0.3f;      // filter base, in the filter's own units
    float neutralDepth = -1;  // >= 0: every routing's depth cell holds this
};

// Source and target cells by selector number, as the voice binds them.
inline float* sourceCell(VoiceRenderState& v, int32_t n)
{
    if (n >= 22 && n <= 33)
        return &v.amounts[n - 22];
    if (n == 34)
        return &v.stepValue;
    return &v.sourceValues[n];
}

// Targets number the amount slots from 6, sources from 22, so target 8 and source 24 are both
// amounts[2]. That is how one routing can drive the depth of another. An unknown number gets
// sourceValues[0] as a place to write, never a null pointer.
inline float* targetCell(VoiceRenderState& v, int32_t n)
{
    switch (n) {
    case 1: return &v.cutoffMod;
    case 2: return &v.resonanceMod;
    case 3: return &v.volumeMod;
    case 4: return &v.panMod;
    case 5: return &v.pitchMod;
    case 18: return &v.volume2Mod;
    case 19: return &v.attackMod;
    case 20: return &v.releaseMod;
    case 21: return &v.startMod;
    default: return n >= 6 && n <= 17 ? &v.amounts[n - 6] : &v.sourceValues[0];
    }
}

// Routing k of a test voice: sources, amounts and targets cycling through
// lists that cover every kind of cell, an amount slot written by one
// routing and read by a later one included.
struct RoutingRow
{
    int32_t source, amount, target;
};

// The index is not checked, so k must be 0 to 11 and a setup can ask for at most 12 routings.
// TestVoice relies on the order of the rows: pitch is first targeted by row 5 and glide first read
// by row 7.
inline RoutingRow routingRow(int32_t k)
{
    static const RoutingRow rows[12] = {
        {1, 22, 1},   // LFO 1 x Amount 1 -> Cutoff
        {13, 23, 3},  // DCA Envelope x Amount 2 -> Volume
        {2, 24, 4},   // LFO 2 x Amount 3 -> Pan
        {11, 25, 8},  // Output x Amount 4 -> Amount 3
        {17, 24, 2},  // Noise x Amount 3 (written above) -> Resonance
        {34, 26, 5},  // Step Envelope x Amount 5 -> Pitch
        {12, 27, 18}, // DCF Envelope x Amount 6 -> Volume (2)
        {16, 28, 1},  // Glide x Amount 7 -> Cutoff
        {3, 29, 4},   // Velocity x Amount 8 -> Pan
        {5, 30, 3},   // Mod wheel x Amount 9 -> Volume
        {4, 31, 20},  // Pitch wheel x Amount 10 -> Envelope Release
        {14, 32, 2},  // Key x Amount 11 -> Resonance
    };
    return rows[k];
}

// Owns what the render state points to, except the zone and the sample vector, which the caller
// must keep alive for as long as the voice.
class TestVoice
{
public:
    TestVoice(const VoiceSetup& s, VstSample& zone, const std::vector<float>& sample)
        : setup(s), modEnvelope(44100.0), ampEnvelope(44100.0), stepEnvelope(zone.stepEnvelope, 44100.0, 120.0)
    {
        for (auto& b : buffers)
            b.assign(kBlockSize, 0.0f);
        ones.assign(kBlockSize, 1.0f);
        VoiceBlockBuffers& bb = shared.buffers;
        bb.modEnvelope = buffers[0].data();
        bb.ampEnvelope = buffers[1].data();
        bb.stepEnvelope = buffers[2].data();
        bb.noise = buffers[3].data();
        bb.lfo1 = buffers[4].data();
        bb.lfo2 = buffers[5].data();
        bb.zeros = buffers[6].data();
        bb.ones = ones.data();
        bb.blockSize = kBlockSize;
        shared.quality = s.quality;
        // An interpolation that reads n frames past the current one needs n frames kept from the
        // previous window: none below quality 0, then 1, 2 and 3.
        shared.keptFrames = s.quality < 0 ? 0 : s.quality == 0 ? 1 : s.quality == 1 ? 2 : 3;

        // The loop of 200 frames lies inside the sample only if it has at least 300 frames; a
        // shorter one makes the stream report failure. The pair of -1 turns looping off.
        stream = makeMemoryStream(sample, s.channels, s.loop ? 100 : -1, s.loop ? 300 : -1);
        // Exactly the floats a window holds, so the sanitizer sees any read past it.
        window.reset(new float[kVoiceWindowFloats]());

        // Attack and release of a few hundred samples, so that a test sees
        // both inside its blocks.
        MultiPointEnvelope env;
        env.setDefaultShape();
        MpPoint attack, release;
        attack.set(0.0005, 1.0, -0.5);
        release.set(0.001, 0.0, 0.5);
        env.setPoint(1, attack);
        env.setPoint(3, release);
        ampEnvelope.setEnvelope(env);
        // Only point 1 is replaced for the modulation envelope; the release at point 3 is the same
        // for both envelopes.
        attack.set(0.002, 1.0, 0.3);
        env.setPoint(1, attack);
        modEnvelope.setEnvelope(env);
        modEnvelope.start(0.0);
        lfo1.setShape(1);
        lfo2.setShape(2);
        for (VoiceFilter& f : filters) {
            f.setSampleRate(44100.0f, 1.0f / 44100.0f);
            f.setType(s.filterType);
            f.setTwoStage(s.resonance > 0.5f);
        }

        VoiceRenderState& r = v;
        r.window = window.get();
        r.shared = &shared;
        r.zone = &zone;
        r.stream = stream;
        r.modEnvelope = &modEnvelope;
        r.ampEnvelope = &ampEnvelope;
        r.stepEnvelope = &stepEnvelope;
        r.lfo1 = &lfo1;
        r.lfo2 = &lfo2;
        r.noiseSource = &noise;
        r.filters = filters;
        r.channels = s.channels;
        r.keptFrames = shared.keptFrames;
        r.quality = s.quality;
        r.pitch = s.pitch;
        r.noteLevel = 0.9f;
        r.velocity = 0.8;
        r.panGain[0] = 1.1f;
        r.panGain[1] = 0.9f;
        // The rate is 1 / 2205, about 0.00045. refSmooth uses it both as its step factor and as
        // the distance at which it jumps to the target.
        r.smoothingRate = 1.0f / (0.05f * 44100.0f);
        r.flags = VoiceFlags::firstBlock | VoiceFlags::ampEnvelopeOn | VoiceFlags::modEnvelopeOn;
        r.usage = 0;
        if (s.lfos)
            r.usage |= VoiceUsage::lfo1 | VoiceUsage::lfo2 | VoiceUsage::noise | VoiceUsage::stepEnvelope;
        if (s.sends)
            r.usage |= VoiceUsage::sends;
        // Row 5 is the first to target pitch, so from six routings on the step has to be worked
        // out for each sample.
        if (s.routings > 5)
            r.usage |= VoiceUsage::pitchPerSample;
        r.glideTarget = 0.5f;
        // Glide runs from eight routings on, when row 7 reads it. At 0.0004 a sample, a value
        // starting at 0 takes about 1250 samples to reach the target of 0.5.
        r.glideIncrement = s.routings > 7 ? 0.0004f : 0.0f;
        r.glideDirection = -1.0f;
        r.sourceValues[3] = 0.8f;  // velocity
        r.sourceValues[4] = 0.25f; // pitch wheel
        r.sourceValues[5] = 0.6f;  // mod wheel
        r.sourceValues[14] = 0.47f;

        // Filter set-up as the note start leaves it.
        r.filterCoefficient = s.cutoff;
        // The two-pole form takes twice the square: a resonance of 0.4 gives 0.32, which refRender
        // turns into a damping factor of 1 - 0.32 = 0.68 when nothing modulates it.
        r.filterDamping = s.filter == RenderFilter::twoPole ? 2.0f * s.resonance * s.resonance : s.resonance;
        // Maps the filter type to the state row that is heard, so type 0 takes row 3 and type 3
        // takes row 0. Types outside 0 to 3 fall back to type 0.
        static const int32_t rows[4] = {3, 1, 2, 0};
        for (int32_t c = 0; c < kMaxRenderChannels; ++c) {
            const int32_t t = s.filterType >= 0 && s.filterType < 4 ? s.filterType : 0;
            r.svfOutput[c] = &r.svfState[rows[t]][c];
            r.ladderState[9][c] = 0.33333334f;
        }

        // Routings bound as a note start binds them.
        r.routingCount = uint8_t(s.routings);
        // Collects the slots that routings use as source or amount, as selector minus 22, so the
        // step envelope value becomes 12. Duplicates stay in the list: routings 2 and 4 both use
        // amount 24 and each adds a 2. All twelve rows give 13 entries.
        int32_t slots = 0;
        for (int32_t k = 0; k < s.routings; ++k) {
            const RoutingRow row = routingRow(k);
            r.routingSource[k] = sourceCell(r, row.source);
            r.routingDepth[k] = sourceCell(r, row.amount);
            r.routingTarget[k] = targetCell(r, row.target);
            *r.routingTarget[k] = 0.0f;
            if (row.source >= 22)
                r.blockRoutingIndex[slots++] = uint8_t(row.source - 22);
            if (row.amount >= 22)
                r.blockRoutingIndex[slots++] = uint8_t(row.amount - 22);
            if (row.target == 20)
                r.usage |= VoiceUsage::releaseTarget;
        }
        r.blockRoutingCount = uint8_t(slots);
        // Redirects the depth pointers only, after the slot list is built, so that list still
        // names the original amounts. A neutral depth of 0.5 makes each routing add 0, since 0.5 *
        // 2 - 1 = 0.
        if (s.neutralDepth >= 0.0f) {
            for (int32_t k = 0; k < s.routings; ++k)
                r.routingDepth[k] = &neutral;
            neutral = s.neutralDepth;
        }

        // The first window: kept frames and one refill from frame 0.
        r.readStream(r.window, 0, r.keptFrames + r.windowFrames);
        r.streamFrame = r.keptFrames;
        r.position = 0.0f;
    }

    ~TestVoice() { destroyMemoryStream(stream); }
    // The state holds pointers into this object, such as those to the envelopes, filters and
    // neutral, so a copy would still refer to the first voice.
    TestVoice(const TestVoice&) = delete;
    TestVoice& operator=(const TestVoice&) = delete;

    VoiceSetup setup;
    VoiceRenderShared shared;
    std::vector<float> buffers[7];
    std::vector<float> ones;
    MPEProcessor modEnvelope;
    MPEProcessor ampEnvelope;
    StepEnvelopeProcessor stepEnvelope;
    VsLFO lfo1;
    VsLFO lfo2;
    NoiseGenerator noise;
    VoiceFilter filters[kVoiceFilterCount];
    SampleAudioStream::ISampleAudioStream* stream = nullptr;
    std::unique_ptr<float[]> window;
    float neutral = 0.5f;
    VoiceRenderState v;
};

// Output buses and send buffers of one run.
struct Outputs
{
    static constexpr int32_t kBuses = 10;
    // The first ten vectors back the buses and the last eight are for four stereo send pairs.
    // Neither this type nor TestVoice connects them to v.sendBuffers, which must be set before a
    // render with sends. Resizing a vector would leave its bus pointer stale.
    std::vector<float> data[kBuses + 8];
    float* buses[kBuses] = {};

    explicit Outputs(int32_t frames)
    {
        for (auto& d : data)
            d.assign(size_t(frames), 0.0f);
        for (int32_t b = 0; b < kBuses; ++b)
            buses[b] = data[b].data();
    }
};

// ---- The reference model: the pipeline written plainly, field by field ----

inline float refInterpolate(const float* w, int32_t stride, int32_t k, float f, int32_t quality, int32_t kept)
{
    auto at = [&](int32_t m) { return w[m * stride]; };
    // The quality picks linear for 0, cubic for 2 and quadratic for all others. The limit then
    // lowers it: quality -1 asks for 2, but with 0 kept frames it ends as the plain frame k.
    const int32_t need = quality == 0 ? 1 : quality == 2 ? 3 : 2;
    int32_t mode = need;
    while (mode > kept)
        --mode; // fewer frames than the quality reads: the next lower form
    if (mode == 0)
        return at(k);
    if (mode == 1)
        return (at(k + 1) - at(k)) * f + at(k);
    // A parabola through three frames: f = 0 gives a * b = 1 and so frame k, while f = 1 gives a =
    // 0, b = -1 and so frame k + 1.
    if (mode == 2) {
        const float a = (f - 1.0f) * 0.5f;
        const float b = f - 2.0f;
        return (at(k + 2) * a - at(k + 1) * b) * f + (a * b) * at(k);
    }
    // The cubic runs between the two middle frames: f = 0 gives p1 and f = 1 gives p2. Its output
    // is therefore one frame further on than that of the other forms at the same position.
    const float p0 = at(k), p1 = at(k + 1), p2 = at(k + 2), p3 = at(k + 3);
    const float c1 = float(0.5 * double(p2 - p0));
    const float c2 = float(((double(p0) - 2.5 * double(p1)) + 2.0 * double(p2)) - 0.5 * double(p3));
    const float c3 = float(0.5 * double(p3 - p0) + 1.5 * double(p1 - p2));
    return ((c3 * f + c2) * f + c1) * f + p1;
}

// Moves the current gain q one step towards the target g and returns g itself once the two are
// within r. The casts fix where values round to float, so regrouping the arithmetic can change the
// last bits.
inline float refSmooth(float g, float q, float r)
{
    if (g == q)
        return g;
    if (g > q + r) {
        const float d = g - q;
        // The factor 4.5 - 3.5 * d falls to zero near d = 1.2857, so larger distances take a fixed
        // step of 0.1 instead. At d = 1 the step is exactly r; at d = 0.5 it is 2.75 * r * 0.5 =
        // 1.375 * r.
        return double(d) > 1.2857 ? float(double(q) + 0.1) : float(((4.5 - double(d) * 3.5) * double(r)) * double(d) + double(q));
    }
    if (g < q - r) {
        const float d = q - g;
        return double(d) > 1.2857 ? float(double(q) - 0.1) : float(double(q) - ((4.5 - double(d) * 3.5) * double(r)) * double(d));
    }
    return g;
}

struct RefLadder
{
    // The inputs are clamped to 0 or more before they are compared, so -1 matches none of them and
    // the first refresh computes the coefficients.
    float pole = 1, gain = 0, k = 0, lastF = -1, lastR = -1;
};

inline void refLadderCoefficients(RefLadder& l, float f, float r)
{
    const float d = float(double(f) * 0.7246376811594204);
    // Four more multiplications make this the fifth power of d. It lowers the feedback as the
    // cutoff rises, and a result below zero is held at 0.
    float d5 = d;
    for (int32_t i = 0; i < 4; ++i)
        d5 = d5 * d;
    const float k = float((6.75 / (double(f) + 1.0) - 2.25) * double(r) - double(d5));
    l.k = k < 0.0f ? 0.0f : k;
    l.pole = float(1.0 - double(f) * 1.4);
    // The factor is 1 / 1.3, because each stage weighs its input by 1 and its previous input by
    // 0.3. A constant input then passes a stage at unity gain: f = 0.5 gives a pole of 0.3, a gain
    // of about 0.538, and 1.3 * 0.538 / 0.7 = 1.
    l.gain = float((1.0 - double(l.pole)) * 0.7692307692307692);
    l.lastF = f;
    l.lastR = r;
}

// The reference keeps its filter values here between blocks.
struct RefFilterState
{
    float f = 0, q = 0;
    RefLadder ladder;
    float hz = 0, res = 0;
};

inline void refRender(VoiceRenderState& v, RefFilterState& fs, float* const* outputs, int32_t frames, RenderLayout layout,
                      RenderFilter filter)
{
    if (!render::canRender(v, frames))
        return;
    const int32_t ch = v.channels;
    // Taken before startBlock runs, so the filter set-up below does not depend on what that call
    // does to the flags.
    const bool first = (v.flags & VoiceFlags::firstBlock) != 0;
    const render::BlockSources b = render::startBlock(v, outputs, frames);
    const VstSample& z = *v.zone;
    // Maps the zone's amount to a signed depth: 0.5 means no envelope on the cutoff, and values
    // below it turn the envelope upside down.
    const float depth = float(double(z.dcfAmount) * 2.0 - 1.0);
    const float scale = float(1.0 / v.shared->rateFactor);
    const int32_t kept = v.keptFrames;
    auto control = [&]() { return ((v.cutoffMod + v.filterCoefficient) + v.sourceValues[12] * depth); };
    // Turns the current modulation into filter values. The ladder is recomputed only when a
    // clamped input has changed or always is set. In the multichannel layout the objects are not
    // touched here but in the channel loop, each just before it processes its sample.
    auto refresh = [&](bool always, bool objectTick) {
        if (filter == RenderFilter::twoPole) {
            float c = control() * scale;
            fs.f = c < 0.0f ? 0.0f : c > 1.2f ? 1.2f : c;
            const float d = 1.0f - (v.resonanceMod + v.filterDamping);
            fs.q = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
        } else if (filter == RenderFilter::ladder) {
            float c = control() * scale;
            c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
            float r = v.resonanceMod + v.filterDamping;
            r = r < 0.0f ? 0.0f : r > 0.875f ? 0.875f : r;
            if (always || c != fs.ladder.lastF || r != fs.ladder.lastR)
                refLadderCoefficients(fs.ladder, c, r);
        } else if (filter == RenderFilter::object) {
            const float c = control();
            // The control is cubed: 0.3 gives 18000 * 0.027 = 486 before scaling.
            fs.hz = (((c * 18000.0f) * c) * c) * scale;
            fs.res = v.resonanceMod + v.filterDamping;
            if (objectTick && layout != RenderLayout::multichannel) {
                v.filters[0].setCutoff(fs.hz);
                v.filters[0].setResonance(fs.res);
                v.filters[0].restartSmoothing();
            }
        }
    };
    const int32_t objects = ch < 6 ? ch : 6;
    if (first && filter != RenderFilter::none) {
        v.peakCounter = 0;
        for (int32_t c = 0; c < ch; ++c) {
            for (auto& row : v.svfState)
                row[c] = 0.0f;
            for (int32_t r = 0; r < 9; ++r)
                v.ladderState[r][c] = 0.0f;
            v.ladderState[9][c] = 0.33333334f;
        }
        // The objects are skipped in this call because the loop below sets and resets each one
        // that is used.
        refresh(true, false);
        if (filter == RenderFilter::object) {
            for (int32_t c = 0; c < objects; ++c) {
                v.filters[c].setCutoff(fs.hz);
                v.filters[c].setResonance(fs.res);
                v.filters[c].reset();
            }
        }
    }
    const bool sends = (v.usage & VoiceUsage::sends) != 0;
    float pos = v.position;
    for (int32_t i = 0; i < frames; ++i) {
        // A single shift is enough, since the step is capped at 128: a position below 128 stays
        // below 256 and comes back under 128. The kept frames must move to the front before the
        // refill, which overwrites the place they came from.
        if (pos >= 128.0f) {
            v.streamFrame += 128;
            for (int32_t j = 0; j < kept * ch; ++j)
                v.window[j] = v.window[j + 128 * ch];
            v.readStream(v.window + kept * ch, v.streamFrame, 128);
            pos -= 128.0f;
        }
        const int32_t k = int32_t(pos);
        if (b.noise)
            v.sourceValues[17] = b.noise[i];
        v.sourceValues[1] = b.lfo1 ? b.lfo1[i] : 0.0f;
        v.sourceValues[2] = b.lfo2 ? b.lfo2[i] : 0.0f;
        if (b.modEnvelope)
            v.sourceValues[12] = b.modEnvelope[i];
        if (b.ampEnvelope)
            v.sourceValues[13] = b.ampEnvelope[i];
        if (b.stepEnvelope)
            v.stepValue = b.stepEnvelope[i];
        v.volume2Mod = v.volumeMod = v.pitchMod = 0.0f;
        // Routing 0 is left out because it assigns its target while the others add. Clearing all
        // targets first means that, with four or more routings, routing 2 reads amounts[2] as 0
        // and gets a depth of -1, while routing 4 reads what routing 3 has just written.
        for (int32_t r = 1; r < v.routingCount; ++r)
            *v.routingTarget[r] = 0.0f;
        for (int32_t r = 0; r < v.routingCount; ++r) {
            const float p = (*v.routingDepth[r] * 2.0f - 1.0f) * *v.routingSource[r];
            *v.routingTarget[r] = r == 0 ? p : p + *v.routingTarget[r];
        }
        // This has to follow the routings, because pitchMod is cleared before them and may be
        // written by them. The glide value stops rising once it is no longer below its target.
        if (v.glideIncrement != 0.0f) {
            if (v.glideTarget > v.sourceValues[16])
                v.sourceValues[16] += v.glideIncrement;
            v.pitchMod += v.glideDirection * v.sourceValues[16];
        }
        // The routing sums are offsets around unity, so a voice without volume routings keeps a
        // factor of 1.
        v.volumeMod = float(double(v.volumeMod) + 1.0);
        v.volume2Mod = float(double(v.volume2Mod) + 1.0);
        const float g = v.volume2Mod * v.volumeMod;
        // Pan moves the two sides in opposite directions: a panMod of 0.25 scales left by 0.75 and
        // right by 1.25.
        const float tL = float((1.0 - double(v.panMod)) * double(g * v.baseGainLeft));
        const float tR = float(double(g * v.baseGainRight) * (double(v.panMod) + 1.0));
        v.smoothedGainLeft = refSmooth(tL, v.smoothedGainLeft, v.smoothingRate);
        v.smoothedGainRight = refSmooth(tR, v.smoothedGainRight, v.smoothingRate);
        // The envelope is multiplied in after the smoothing, so the smoother does not slow down
        // its attack.
        const float gL = v.sourceValues[13] * v.smoothedGainLeft;
        const float gR = v.sourceValues[13] * v.smoothedGainRight;
        bool tick = false;
        if (layout == RenderLayout::mono || filter != RenderFilter::none) {
            const uint8_t c0 = v.peakCounter++;
            // The count before the increment has to reach 32, so ticks come every 33 samples: from
            // a zero counter at samples 32, 65 and 98. The counter carries over between blocks,
            // which puts the next tick at sample 3 of a second block of 128.
            if (c0 > 31) {
                v.peakCounter = 0;
                tick = true;
                refresh(false, true);
            }
        }
        const float f = pos - float(k);
        float s[8];
        for (int32_t c = 0; c < ch; ++c) {
            s[c] = refInterpolate(v.window + c, ch, k, f, v.quality, kept) + v.antiDenormal;
            if (b.shaperOn) {
                // Maps -1, 0 and 1 to entries 1, 2047 and 4093. The mask wraps louder input round
                // the table: 1.5 gives 5116, which becomes 1020.
                const int32_t idx = int32_t(float((double(s[c]) + 1.0) * 2046.0 + 1.0)) & 4095;
                const float t = z.shaperTable[idx];
                // A leaky sum of the table output; a constant t settles at t / 0.004 = 250 * t.
                v.shaperState[c] = float(double(v.shaperState[c]) * 0.996 + double(t));
                s[c] = s[c] * b.shaper[2] + (b.shaper[3] * t + b.shaper[0] * v.shaperState[c]) * b.shaper[1];
            }
            if (filter == RenderFilter::twoPole) {
                // The order matters: row 0 uses row 2 from the previous sample, while rows 2 and 3
                // use what has just been written. Once the filter settles on a constant input u,
                // rows 1 and 2 reach 0, row 0 reaches u and row 3 reaches u times fs.q.
                v.svfState[0][c] = s[c] - v.svfState[2][c];
                v.svfState[1][c] = v.svfState[0][c] * fs.q - v.svfState[3][c];
                v.svfState[2][c] = v.svfState[1][c] * fs.f + v.svfState[2][c];
                v.svfState[3][c] = v.svfState[2][c] * fs.f + v.svfState[3][c];
                s[c] = *v.svfOutput[c];
            } else if (filter == RenderFilter::ladder) {
                auto& st = v.ladderState;
                const RefLadder& l = fs.ladder;
                const float u = s[c] - l.k * st[9][c];
                float in = u, prevIn = st[0][c];
                st[0][c] = u;
                // Saved before the stages overwrite it. It goes into row 9 for the next sample, so
                // the feedback is the last stage's output from two samples back, limited to -1 to
                // 1.
                const float old4 = st[8][c];
                for (int32_t stage = 0; stage < 4; ++stage) {
                    const float y = float((double(prevIn) * 0.3 + double(in)) * double(l.gain) + double(st[5 + stage][c] * l.pole));
                    // The next stage needs this stage's previous output as its previous input, so
                    // it is read before y replaces it.
                    prevIn = st[5 + stage][c];
                    st[5 + stage][c] = y;
                    in = y;
                }
                st[9][c] = old4 > 1.0f ? 1.0f : old4 < -1.0f ? -1.0f : old4;
                s[c] = in;
            } else if (filter == RenderFilter::object && layout == RenderLayout::multichannel && c < objects) {
                if (tick) {
                    v.filters[c].setCutoff(fs.hz);
                    v.filters[c].setResonance(fs.res);
                    v.filters[c].restartSmoothing();
                }
                v.filters[c].processMono(s[c]);
            }
        }
        if (filter == RenderFilter::object && layout == RenderLayout::stereo)
            v.filters[0].processStereo(s[0], s[1]);
        if (filter == RenderFilter::object && layout == RenderLayout::mono)
            v.filters[0].processMono(s[0]);
        if (layout == RenderLayout::multichannel) {
            for (int32_t c = 0; c < ch; ++c) {
                // This is the output before gain. Routings run earlier in the loop, so a routing
                // from the output sees the previous sample, and here the last channel's value is
                // the one that remains.
                v.sourceValues[11] = s[c];
                const float out = s[c] * ((c & 1) ? gR : gL);
                v.level = std::max(v.level, double(out));
                outputs[v.outputIndex[c]][i] += out;
                // Only the first two channels feed the sends, as the left and right buffer of each
                // of the four pairs.
                if (sends && c < 2)
                    for (int32_t p = 0; p < 4; ++p)
                        v.sendBuffers[2 * p + c][i] += z.sendLevels[p] * out;
            }
        } else {
            v.sourceValues[11] = s[0];
            const float outL = s[0] * gL;
            const float outR = (layout == RenderLayout::stereo ? s[1] : s[0]) * gR;
            // The mono layout takes the level only on ticks, the stereo layout on each sample.
            if (layout != RenderLayout::mono || tick)
                v.level = std::max({v.level, double(outL), double(outR)});
            b.busA[i] += outL;
            b.busB[i] += outR;
            if (sends)
                for (int32_t p = 0; p < 4; ++p) {
                    v.sendBuffers[2 * p][i] += z.sendLevels[p] * outL;
                    v.sendBuffers[2 * p + 1][i] += z.sendLevels[p] * outR;
                }
        }
        float step = v.blockStep;
        if (v.usage & VoiceUsage::pitchPerSample)
            step = pitchRatio(v.blockPitch + v.pitchMod) * v.stepScale;
        // The cap keeps the single window shift at the top of the loop sufficient.
        pos += std::min(step, 128.0f);
    }
    v.position = pos;
    render::endBlock(v);
}

} // namespace kerneltest
