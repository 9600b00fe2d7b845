#pragma once
// The render kernel family, defined: one template over the sample layout (mono,
// stereo, multichannel), the filter (none, two-pole, ladder, filter object)
// and the number of per-sample routings (0..12). Each translation unit
// Kernel<Layout><Filter>.cpp instantiates the thirteen kernels of one
// layout and filter; the routine table (RoutineTable.cpp) collects them.
//
// A kernel runs the shared block start (BlockSteps.h), its filter's block
// values and first-block set-up, the per-sample loop, and the block end.
// The voice's running values live in locals for the loop and go back into
// the voice once per block; only the cells that routings read or write are
// touched in memory per sample, and only by kernels that have routings.

#include <cstdint>
#include <type_traits>

#include "sampler/engine/FrameLanes.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/VoiceFilter.h"
#include "sampler/engine/VstSample.h"
#include "sampler/kernels/KernelFamily.h"
#include "sampler/kernels/KernelStages.h"
#include "sampler/kernels/StereoFrames.h"
#include "sampler/kernels/BlockSteps.h"
#include "sampler/kernels/VoiceRenderState.h"
#include "sampler/kernels/TwoPolePair.h"

namespace render {

// Source slots the kernels keep up to date.
inline constexpr int32_t kSourceOff = 0;
inline constexpr int32_t kSourceLfo1 = 1;
inline constexpr int32_t kSourceLfo2 = 2;
inline constexpr int32_t kSourceOutput = 11;
inline constexpr int32_t kSourceModEnvelope = 12;
inline constexpr int32_t kSourceAmpEnvelope = 13;
inline constexpr int32_t kSourceGlide = 16;
inline constexpr int32_t kSourceNoise = 17;

// The filter values a voice keeps from block to block (VoiceRenderState's
// filterTemp and ladderTemp).
inline constexpr int32_t kFilterEnvDepth = 0;
inline constexpr int32_t kFilterRateScale = 1;
inline constexpr int32_t kFilterFrequency = 2; // two-pole f, ladder cutoff, filter-object hertz
inline constexpr int32_t kFilterDamping = 3;   // two-pole q, ladder resonance, filter-object resonance
inline constexpr int32_t kLadderPole = 0;
inline constexpr int32_t kLadderGain = 1;
inline constexpr int32_t kLadderFeedbackGain = 2;
inline constexpr int32_t kLadderLastCutoff = 3;
inline constexpr int32_t kLadderLastResonance = 4;

// Rows of svfState.
inline constexpr int32_t kSvfNotch = 0;
inline constexpr int32_t kSvfHigh = 1;
inline constexpr int32_t kSvfBand = 2;
inline constexpr int32_t kSvfLow = 3;

// The channels each layout serves; the filter objects of a voice cover six.
template <RenderLayout L>
inline constexpr int32_t kLayoutChannels = L == RenderLayout::mono ? 1 : L == RenderLayout::stereo ? 2 : kMaxRenderChannels;

// The filter's cutoff input in its own units before limits.
inline float filterControl(const VoiceRenderState& v, float env)
{
    return ((v.cutoffMod + v.filterCoefficient) + env * v.filterTemp[kFilterEnvDepth]);
}

inline void refreshTwoPole(VoiceRenderState& v, float env)
{
    v.filterTemp[kFilterFrequency] = clampTwoPoleCutoff(filterControl(v, env) * v.filterTemp[kFilterRateScale]);
    v.filterTemp[kFilterDamping] = clampUnit(1.0f - (v.resonanceMod + v.filterDamping));
}

inline void refreshLadder(VoiceRenderState& v, float env, bool always)
{
    const float f = clampLadderCutoff(filterControl(v, env) * v.filterTemp[kFilterRateScale]);
    const float r = clampLadderResonance(v.resonanceMod + v.filterDamping);
    v.filterTemp[kFilterFrequency] = f;
    v.filterTemp[kFilterDamping] = r;
    if (always || f != v.ladderTemp[kLadderLastCutoff] || r != v.ladderTemp[kLadderLastResonance]) {
        LadderCoefficients k;
        ladderCoefficients(f, r, k);
        v.ladderTemp[kLadderPole] = k.pole;
        v.ladderTemp[kLadderGain] = k.gain;
        v.ladderTemp[kLadderFeedbackGain] = k.feedbackGain;
        v.ladderTemp[kLadderLastCutoff] = f;
        v.ladderTemp[kLadderLastResonance] = r;
    }
}

// The filter object takes hertz: 18000 × c³ of the control c. The filter
// objects run at the voice's own rate, so a voice rendering at a reduced
// rate scales the hertz by the rate's inverse once, after the cube; scaling
// c before the cube would raise the cutoff by the cube of that factor.
inline void refreshObjectValues(VoiceRenderState& v, float env)
{
    const float c = filterControl(v, env);
    v.filterTemp[kFilterFrequency] = (((c * 18000.0f) * c) * c) * v.filterTemp[kFilterRateScale];
    v.filterTemp[kFilterDamping] = v.resonanceMod + v.filterDamping;
}

inline void handObjectValues(const VoiceRenderState& v, VoiceFilter& filter)
{
    filter.setCutoff(v.filterTemp[kFilterFrequency]);
    filter.setResonance(v.filterTemp[kFilterDamping]);
}

// The row of svfState that channel c's tap points at; anything else (an
// unset tap, a tap left on another filter's state) hears the low-pass.
inline int32_t tapRow(const VoiceRenderState& v, int32_t c)
{
    const float* tap = v.svfOutput[c];
    for (int32_t row = 0; row < 4; ++row) {
        if (tap == &v.svfState[row][c])
            return row;
    }
    return kSvfLow;
}

// The heard output of a two-pole channel; the tap holds still for a block,
// so the choice costs no memory round trip and predicts perfectly.
inline float pickTap(int32_t row, float notch, float high, float band, float low)
{
    return row == kSvfLow ? low : row == kSvfBand ? band : row == kSvfHigh ? high : notch;
}

inline void refillKernelWindow(VoiceRenderState& v, int32_t advance, int32_t kept, int32_t channels)
{
    v.streamFrame += advance;
    float* w = v.window;
    const int32_t keep = kept * channels;
    const int32_t shift = advance * channels;
    for (int32_t j = 0; j < keep; ++j)
        w[j] = w[j + shift];
    v.readStream(w + keep, v.streamFrame, advance);
}

// refillKernelWindow for the loops that read the window in the page's
// format too: the kept frames stay in the format they are in.
inline void refillKernelWindowInPage(VoiceRenderState& v, int32_t advance, int32_t kept, int32_t channels)
{
    v.streamFrame += advance;
    int16_t keptFrames[3 * 2];
    const int16_t* keep16 = nullptr;
    if (v.frames16) {
        const int16_t* from = v.frames16 + advance * channels;
        for (int32_t j = 0; j < kept * channels; ++j)
            keptFrames[j] = from[j];
        keep16 = keptFrames;
    } else {
        float* w = v.window;
        const int32_t shift = advance * channels;
        for (int32_t j = 0; j < kept * channels; ++j)
            w[j] = w[j + shift];
    }
    v.readWindowFrames(v.streamFrame, advance, kept, keep16);
}

// Routing pointers a kernel follows are never null: an unbound one reads and
// writes the spare cell behind source 0.
template <int32_t N>
inline void bindRoutingCells(VoiceRenderState& v)
{
    float* spare = &v.sourceValues[kSourceOff];
    for (int32_t k = 0; k < kMaxRoutings; ++k) {
        if (k >= N && k >= v.routingCount)
            break;
        if (!v.routingSource[k])
            v.routingSource[k] = spare;
        if (!v.routingDepth[k])
            v.routingDepth[k] = spare;
        if (!v.routingTarget[k])
            v.routingTarget[k] = spare;
    }
}

template <int32_t N>
inline void routingStep(float* const* target, float* const* depth, float* const* source)
{
    if constexpr (N > 0) {
        for (int32_t k = 1; k < N; ++k)
            *target[k] = 0.0f;
        *target[0] = (*depth[0] * 2.0f - 1.0f) * *source[0];
        for (int32_t k = 1; k < N; ++k)
            *target[k] = (*depth[k] * 2.0f - 1.0f) * *source[k] + *target[k];
    }
}

struct KernelSmoothing
{
    static float next(float gain, float target, float rate) { return smoothToward(target, gain, rate); }
};

// The routings of a voice whose every routing moves the pitch alone, from
// sources that hold still for the block or come as block renders: what the
// frame-by-frame loop routes at each frame can then be formed ahead, a
// chunk at a time, as the steps of the read position.
struct PitchSteps
{
    int32_t count = 0;
    // Per routing: the source's and depth's block render, or null and the
    // value it holds for the block.
    const float* source[kMaxRoutings] = {};
    const float* depth[kMaxRoutings] = {};
    float sourceValue[kMaxRoutings] = {};
    float depthValue[kMaxRoutings] = {};
    float blockPitch = 0.0f;
    float stepScale = 1.0f;
    float windowEnd = 0.0f;
    // Off, the position moves by the block's step and the pitch is only routed.
    bool perFrame = false;

    // The pitch routed at frame i of the block, summed as routingStep sums it.
    float routed(int32_t i) const
    {
        auto at = [i](const float* block, float value) { return block ? block[i] : value; };
        float t = (at(depth[0], depthValue[0]) * 2.0f - 1.0f) * at(source[0], sourceValue[0]);
        for (int32_t k = 1; k < count; ++k)
            t = (at(depth[k], depthValue[k]) * 2.0f - 1.0f) * at(source[k], sourceValue[k]) + t;
        return t;
    }

    // The steps of frames done to done + n (at most a chunk), as the
    // frame-by-frame loop moves on: the routed pitch of every frame, one
    // routing after the other as routed() sums them, then the ratios.
    void fill(float* steps, int32_t done, int32_t n) const
    {
        alignas(16) float t[kStereoChunk];
        for (int32_t k = 0; k < count; ++k) {
            const float* const s = source[k] ? source[k] + done : nullptr;
            const float* const d = depth[k] ? depth[k] + done : nullptr;
            const float sv = sourceValue[k];
            const float dv = depthValue[k];
            // One loop per kind of source and depth, so that each is plain.
            auto add = [&](auto sBlock, auto dBlock) {
                for (int32_t i = 0; i < n; ++i) {
                    float term;
                    if constexpr (decltype(dBlock)::value && decltype(sBlock)::value)
                        term = (d[i] * 2.0f - 1.0f) * s[i];
                    else if constexpr (decltype(dBlock)::value)
                        term = (d[i] * 2.0f - 1.0f) * sv;
                    else if constexpr (decltype(sBlock)::value)
                        term = (dv * 2.0f - 1.0f) * s[i];
                    else
                        term = (dv * 2.0f - 1.0f) * sv;
                    t[i] = k == 0 ? term : term + t[i];
                }
            };
            using Yes = std::true_type;
            using No = std::false_type;
            if (s && d)
                add(Yes{}, Yes{});
            else if (d)
                add(No{}, Yes{});
            else if (s)
                add(Yes{}, No{});
            else
                add(No{}, No{});
        }
        const float* const up = getPitchTableUp();
        const float* const down = getPitchTableDown();
        for (int32_t i = 0; i < n; ++i) {
            float r = pitchRatio(blockPitch + t[i], up, down) * stepScale;
            r = r > windowEnd ? windowEnd : r >= 0.0f ? r : 0.0f;
            steps[i] = r;
        }
    }
};

// What the plain loop carries from frame to frame.
struct PlainRun
{
    float pos;
    float gainL;
    float gainR;
    float ampEnv;
    float fraction;
    float output;
    double level;
    uint8_t counter;
};

// The sample loop of a mono or stereo kernel without filter, shaper,
// routings, glide or per-sample pitch: what remains per frame is the read
// position, the gain smoothing and the amplitude envelope, done frame by
// frame; the rest runs four frames at a time. Mono kernels measure the
// level at the ticks of their counter, stereo ones at every frame.
template <int32_t Channels, Interp Mode, class Stage>
void plainFrames(VoiceRenderState& v, PlainRun& run, int32_t frames, int32_t advance, int32_t kept, float step,
                 float targetL, float targetR, const float* ampBlock, float* busL, float* busR, bool sends,
                 const float* sendLevels, Stage& stage, const PitchSteps* pitch = nullptr)
{
    const float windowEnd = float(advance);
    const float rate = v.smoothingRate;
    const float anti = v.antiDenormal;
    const float* const w = v.window;
    // Linear and three-point read a window in the page's format as well; the
    // view then holds exactly the frames the window would.
    constexpr bool kReads16 = Mode == Interp::Linear || Mode == Interp::ThreePoint;
    const bool inPage = kReads16 && advance == v.windowFrames && kept == v.keptFrames &&
                        (!v.frames16 || v.frames16Count == kept + advance);
    if (!inPage)
        v.useFloatWindow();
    StereoRun positions{run.pos, run.gainL, run.gainR, run.ampEnv};
    double level = run.level;
    uint8_t counter = run.counter;
    constexpr int32_t kMask = kVoiceWindowFrames - 1;
    alignas(16) float at[kStereoChunk + 4];
    alignas(16) float gainL[kStereoChunk];
    alignas(16) float gainR[kStereoChunk];
    alignas(16) float framesL[kStereoChunk + 4];
    alignas(16) float framesR[kStereoChunk + 4];
    alignas(16) float steps[kStereoChunk];
    const bool perFrame = pitch && pitch->perFrame;
    for (int32_t done = 0; done < frames; done += kStereoChunk) {
        const int32_t n = frames - done < kStereoChunk ? frames - done : kStereoChunk;
        // A stage that keeps the block has the frames and gains made where it keeps them.
        float* gl = gainL;
        float* gr = gainR;
        float* outL = framesL;
        float* outR = framesR;
        if constexpr (Stage::kKeeps)
            stage.place(done, outL, outR, gl, gr);
        if (perFrame)
            pitch->fill(steps, done, n);
        const float last = chunkFrames<KernelSmoothing, Channels, Mode, CubicForm::kernel>(
            positions, n, windowEnd, step, targetL, targetR, rate, ampBlock ? ampBlock + done : nullptr, w, kMask,
            anti,
            [&](float& pos) {
                if (inPage)
                    refillKernelWindowInPage(v, advance, kept, Channels);
                else
                    refillKernelWindow(v, advance, kept, Channels);
                pos -= windowEnd;
            },
            at, gl, gr, outL, outR, &v.frames16, perFrame ? steps : nullptr);
        run.fraction = last - float(int32_t(last));
        uint8_t stageCounter = counter;
        stage(outL, outR, n, done, stageCounter);
        run.output = outL[n - 1];
        if constexpr (Stage::kKeeps) {
            counter = stageCounter;
            continue;
        }
        float* sendAt[8];
        for (int32_t k = 0; k < 8; ++k)
            sendAt[k] = sends ? v.sendBuffers[k] + done : nullptr;
        if constexpr (Channels == 1) {
            level = tickLevel(outL, outL, gl, gr, n, counter, level);
            mixStereo<false>(outL, outL, gl, gr, n, busL + done, busR + done, sends ? sendAt : nullptr, sendLevels,
                             0.0);
        } else {
            level = mixStereo<true>(outL, outR, gl, gr, n, busL + done, busR + done, sends ? sendAt : nullptr,
                                    sendLevels, level);
            counter = stageCounter;
        }
    }
    run.pos = positions.pos;
    run.gainL = positions.gainL;
    run.gainR = positions.gainR;
    run.ampEnv = positions.amp;
    run.level = level;
    run.counter = counter;
}

// The stage between interpolation and gain of the plain loop: none for
// unfiltered kernels, which pace nothing by the counter but a mono level.
struct NoStage
{
    static constexpr bool kKeeps = false;
    void operator()(float*, float*, int32_t, int32_t, uint8_t&) const {}
};

// The frames 0 to n of a chunk in stretches that the counter paces as the
// frame-by-frame loop does: on the frame where it passes 32, `refresh(i)`
// runs before that frame; `stretch(i, end)` takes the frames up to the next
// refresh, which then need no test.
template <class Refresh, class Stretch>
inline void pacedStretches(int32_t n, uint8_t& counter, Refresh&& refresh, Stretch&& stretch)
{
    int32_t i = 0;
    while (i < n) {
        if (counter > 31) {
            counter = 0;
            refresh(i);
        } else {
            ++counter;
        }
        const int32_t quiet = 32 - counter;
        const int32_t end = n - i <= quiet ? n : i + 1 + quiet;
        counter = uint8_t(counter + (end - i - 1));
        stretch(i, end);
        i = end;
    }
}

// twoPoleStep in every lane.
inline void twoPoleLanes(__m128 x, __m128 f, __m128 q, __m128& no, __m128& hi, __m128& b, __m128& l)
{
    no = _mm_sub_ps(x, b);
    hi = _mm_sub_ps(_mm_mul_ps(no, q), l);
    b = _mm_add_ps(_mm_mul_ps(hi, f), b);
    l = _mm_add_ps(_mm_mul_ps(b, f), l);
}

// twoPoleLanes where every lane's f and q are 1, the fully open filter of a
// new zone: a product with 1 is its factor exactly (flushed or not, in any
// rounding mode), so leaving the three products out changes no bit and takes
// them off the chain of dependent steps that bounds the filter's speed.
inline void openTwoPoleLanes(__m128 x, __m128& no, __m128& hi, __m128& b, __m128& l)
{
    no = _mm_sub_ps(x, b);
    hi = _mm_sub_ps(no, l);
    b = _mm_add_ps(hi, b);
    l = _mm_add_ps(b, l);
}

// Whether the lanes of `mask` (bits 0 to 3) all hold f = q = 1.
inline bool openLanes(__m128 f, __m128 q, int32_t mask)
{
    const __m128 one = _mm_set1_ps(1.0f);
    return (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(f, one), _mm_cmpeq_ps(q, one))) & mask) == mask;
}

// The heard tap of each lane: the notch, high, band or low value where its mask is set.
inline __m128 pickLanes(__m128 no, __m128 hi, __m128 b, __m128 l, __m128 mN, __m128 mH, __m128 mB, __m128 mL)
{
    return _mm_or_ps(_mm_or_ps(_mm_and_ps(no, mN), _mm_and_ps(hi, mH)), _mm_or_ps(_mm_and_ps(b, mB), _mm_and_ps(l, mL)));
}

// The two-pole filter of the plain loop, over a chunk of interpolated
// frames in place: both channels in the lanes of one register, each lane
// the scalar stage's operations in its order (twoPoleStep), the tap chosen
// by a mask per lane for the block. The counter paces the coefficient
// refresh as in the frame-by-frame loop: on the frame where it passes 32,
// before that frame is filtered, from that frame's filter envelope.
template <int32_t Channels>
struct TwoPoleStage
{
    static constexpr bool kKeeps = false;
    VoiceRenderState& v;
    const float* modBlock; // null: the envelope holds `modEnv` for the block
    float modEnv;
    __m128 band, low, notch, high;
    __m128 pickNotch, pickHigh, pickBand, pickLow;
    float f, q;

    TwoPoleStage(VoiceRenderState& voice, const float* mod, float env, const float* bandIn, const float* lowIn,
                 const float* notchIn, const float* highIn, const int32_t* tap)
        : v(voice), modBlock(mod), modEnv(env), f(voice.filterTemp[kFilterFrequency]),
          q(voice.filterTemp[kFilterDamping])
    {
        band = lanes(bandIn);
        low = lanes(lowIn);
        notch = lanes(notchIn);
        high = lanes(highIn);
        pickNotch = mask(tap, kSvfNotch);
        pickHigh = mask(tap, kSvfHigh);
        pickBand = mask(tap, kSvfBand);
        pickLow = mask(tap, kSvfLow);
    }

    static __m128 lanes(const float* c) { return _mm_setr_ps(c[0], Channels > 1 ? c[1] : 0.0f, 0.0f, 0.0f); }

    // pickTap's choice: a row other than notch, high and band hears the low-pass.
    static __m128 mask(const int32_t* tap, int32_t row)
    {
        auto hit = [&](int32_t c) {
            const int32_t t = tap[c];
            const bool isRow = row == kSvfLow ? (t != kSvfBand && t != kSvfHigh && t != kSvfNotch) : t == row;
            return isRow ? -1 : 0;
        };
        return _mm_castsi128_ps(_mm_setr_epi32(hit(0), Channels > 1 ? hit(Channels - 1) : 0, 0, 0));
    }

    static void store(__m128 x, float* c)
    {
        alignas(16) float out[4];
        _mm_store_ps(out, x);
        c[0] = out[0];
        if constexpr (Channels > 1)
            c[1] = out[1];
    }

    void save(float* bandOut, float* lowOut, float* notchOut, float* highOut) const
    {
        store(band, bandOut);
        store(low, lowOut);
        store(notch, notchOut);
        store(high, highOut);
    }

    void operator()(float* sL, float* sR, int32_t n, int32_t done, uint8_t& counter)
    {
        // Locals, so that the loop keeps them in registers across its stores.
        const __m128 mN = pickNotch, mH = pickHigh, mB = pickBand, mL = pickLow;
        __m128 fv = _mm_set1_ps(f);
        __m128 qv = _mm_set1_ps(q);
        __m128 b = band, l = low, no = notch, hi = high;
        auto refresh = [&](int32_t i) {
            if (modBlock)
                modEnv = modBlock[done + i];
            refreshTwoPole(v, modEnv);
            f = v.filterTemp[kFilterFrequency];
            q = v.filterTemp[kFilterDamping];
            fv = _mm_set1_ps(f);
            qv = _mm_set1_ps(q);
        };
        auto frames = [&](int32_t i, int32_t end, auto open) __attribute__((always_inline)) {
            for (; i < end; ++i) {
                __m128 x;
                if constexpr (Channels > 1)
                    x = _mm_unpacklo_ps(_mm_load_ss(sL + i), _mm_load_ss(sR + i));
                else
                    x = _mm_load_ss(sL + i);
                if constexpr (decltype(open)::value)
                    openTwoPoleLanes(x, no, hi, b, l);
                else
                    twoPoleLanes(x, fv, qv, no, hi, b, l);
                const __m128 y = pickLanes(no, hi, b, l, mN, mH, mB, mL);
                _mm_store_ss(sL + i, y);
                if constexpr (Channels > 1)
                    _mm_store_ss(sR + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
            }
        };
        pacedStretches(n, counter, refresh, [&](int32_t i, int32_t end) {
            if (f == 1.0f && q == 1.0f)
                frames(i, end, std::true_type{});
            else
                frames(i, end, std::false_type{});
        });
        band = b;
        low = l;
        notch = no;
        high = hi;
        if (modBlock && n > 0)
            modEnv = modBlock[done + n - 1];
    }
};

// The first voice of a pair in the plain loop: its interpolated frames and
// gains go into the pair, with the coefficients its counter refreshes and
// the frames they start at (the filter object's hertz and resonance); the
// partner filters and mixes them.
template <RenderFilter F>
struct KeepStage
{
    static constexpr bool kKeeps = true;
    VoiceRenderState& v;
    TwoPolePair& pair;
    const float* modBlock;
    float modEnv;

    // The chunk's frames and gains go straight into the pair (its rows have
    // room for the four frames an interpolation may write past a block).
    void place(int32_t done, float*& sL, float*& sR, float*& gl, float*& gr)
    {
        sL = pair.left.get() + done;
        sR = pair.right.get() + done;
        gl = pair.gainL.get() + done;
        gr = pair.gainR.get() + done;
    }

    void operator()(float*, float*, int32_t n, int32_t done, uint8_t& counter)
    {
        auto refresh = [&](int32_t i) {
            if (modBlock)
                modEnv = modBlock[done + i];
            if constexpr (F == RenderFilter::object)
                refreshObjectValues(v, modEnv);
            else
                refreshTwoPole(v, modEnv);
            const int32_t r = pair.refreshes++;
            pair.refreshFrame[r] = done + i;
            pair.refreshF[r] = v.filterTemp[kFilterFrequency];
            pair.refreshQ[r] = v.filterTemp[kFilterDamping];
        };
        pacedStretches(n, counter, refresh, [](int32_t, int32_t) {});
        if (modBlock && n > 0)
            modEnv = modBlock[done + n - 1];
    }

};

// Lanes 0 and 1 of a from the pair's two values, lanes 2 and 3 from b's 0 and 1.
// A mono voice holds its lane 1 at 0, where no input ever moves it.
inline __m128 pairLanes(const float* first, __m128 b)
{
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(first))), b);
}

inline void storeFirstLanes(__m128 x, float* first)
{
    _mm_store_sd(reinterpret_cast<double*>(first), _mm_castps_pd(x));
}

// The first voice's filtered chunk, frames done to done + n, into its buses
// and sends, its level measured as its own loop measures it.
template <int32_t C>
inline void mixFirstChunk(TwoPolePair& p, int32_t n, int32_t done)
{
    VoiceRenderState& a = *p.first;
    const float* const aL = p.left.get() + done;
    const float* const aR = p.right.get() + done;
    float* sendAt[8];
    for (int32_t k = 0; k < 8; ++k)
        sendAt[k] = p.sends ? a.sendBuffers[k] + done : nullptr;
    const float* const gL = p.gainL.get() + done;
    const float* const gR = p.gainR.get() + done;
    if constexpr (C > 1) {
        p.level = mixStereo<true>(aL, aR, gL, gR, n, p.busL + done, p.busR + done, p.sends ? sendAt : nullptr,
                                  p.sendLevels, p.level);
    } else {
        p.level = tickLevel(aL, aL, gL, gR, n, p.counter, p.level);
        mixStereo<false>(aL, aL, gL, gR, n, p.busL + done, p.busR + done, p.sends ? sendAt : nullptr, p.sendLevels,
                         0.0);
    }
}

// One chunk of the pair's first voice, frames done to done + n, filtered in
// lanes 0 and 1 beside the partner's left and right (`sL`, `sR`, lanes 2 and
// 3; null without a partner), each lane the single voice's operations in
// its order; then the first voice's chunk mixed. Mono voices take lanes 0
// and 2. `next` is the first voice's next refresh. The partner's stage runs
// its own refreshes.
template <int32_t C, class PartnerRefresh>
inline void pairChunk(TwoPolePair& p, int32_t& next, TwoPoleStage<C>* partner, float* sL, float* sR, int32_t n,
                      int32_t done, uint8_t* counter, PartnerRefresh&& partnerRefresh)
{
    const __m128 idle = _mm_setzero_ps();
    __m128 masks[4];
    for (int32_t row = 0; row < 4; ++row) {
        const __m128 own = TwoPoleStage<C>::mask(p.tap, row);
        const __m128 other = partner ? (row == kSvfNotch  ? partner->pickNotch
                                        : row == kSvfHigh ? partner->pickHigh
                                        : row == kSvfBand ? partner->pickBand
                                                          : partner->pickLow)
                                     : idle;
        masks[row] = _mm_movelh_ps(own, other);
    }
    const __m128 pN = masks[kSvfNotch], pH = masks[kSvfHigh], pB = masks[kSvfBand], pL = masks[kSvfLow];
    __m128 b = pairLanes(p.band, partner ? partner->band : idle);
    __m128 l = pairLanes(p.low, partner ? partner->low : idle);
    __m128 no = pairLanes(p.notch, partner ? partner->notch : idle);
    __m128 hi = pairLanes(p.high, partner ? partner->high : idle);
    __m128 fv = _mm_setr_ps(p.f, p.f, partner ? partner->f : 0.0f, partner ? partner->f : 0.0f);
    __m128 qv = _mm_setr_ps(p.q, p.q, partner ? partner->q : 0.0f, partner ? partner->q : 0.0f);
    float* const aL = p.left.get() + done;
    float* const aR = p.right.get() + done;
    // The refreshes and the counter in locals: the frames' stores could
    // otherwise reach them (the counter is a byte), and every frame would
    // read them again.
    const int32_t refreshes = p.refreshes;
    const int32_t* const refreshFrame = p.refreshFrame.get();
    int32_t nextFrame = next < refreshes ? refreshFrame[next] - done : n;
    uint8_t count = counter ? *counter : 0;
    // Frames i to end, none of which takes a refresh: four at a time turned
    // into four frames of lanes and back, the rest one by one. The state and
    // coefficients in locals of the run, so that they stay in registers.
    // Lanes whose coefficients count: the idle ones hold zeros, which the
    // open filter leaves zeros as the other does.
    const int32_t heard = partner ? 0xF : 0x3;
    auto runAs = [&](int32_t i, int32_t end, auto open) __attribute__((always_inline)) {
        __m128 rb = b, rl = l, rno = no, rhi = hi;
        const __m128 f4 = fv, q4 = qv, mN = pN, mH = pH, mB = pB, mL = pL;
        auto step = [&](__m128 x) __attribute__((always_inline)) {
            if constexpr (decltype(open)::value)
                openTwoPoleLanes(x, rno, rhi, rb, rl);
            else
                twoPoleLanes(x, f4, q4, rno, rhi, rb, rl);
            return pickLanes(rno, rhi, rb, rl, mN, mH, mB, mL);
        };
        const __m128 zero = _mm_setzero_ps();
        for (; i + 4 <= end; i += 4) {
            __m128 r0 = _mm_loadu_ps(aL + i);
            __m128 r1 = C > 1 ? _mm_loadu_ps(aR + i) : zero;
            __m128 r2 = partner ? _mm_loadu_ps(sL + i) : zero;
            __m128 r3 = partner && C > 1 ? _mm_loadu_ps(sR + i) : zero;
            stepFourFrames(r0, r1, r2, r3, step);
            _mm_storeu_ps(aL + i, r0);
            if constexpr (C > 1)
                _mm_storeu_ps(aR + i, r1);
            if (partner) {
                _mm_storeu_ps(sL + i, r2);
                if constexpr (C > 1)
                    _mm_storeu_ps(sR + i, r3);
            }
        }
        for (; i < end; ++i) {
            __m128 x;
            if (partner) {
                if constexpr (C > 1)
                    x = _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(aL + i), _mm_load_ss(aR + i)),
                                      _mm_unpacklo_ps(_mm_load_ss(sL + i), _mm_load_ss(sR + i)));
                else
                    x = _mm_movelh_ps(_mm_load_ss(aL + i), _mm_load_ss(sL + i));
            } else if constexpr (C > 1) {
                x = _mm_unpacklo_ps(_mm_load_ss(aL + i), _mm_load_ss(aR + i));
            } else {
                x = _mm_load_ss(aL + i);
            }
            const __m128 y = step(x);
            _mm_store_ss(aL + i, y);
            if constexpr (C > 1)
                _mm_store_ss(aR + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
            if (partner) {
                _mm_store_ss(sL + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2)));
                if constexpr (C > 1)
                    _mm_store_ss(sR + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3)));
            }
        }
        b = rb;
        l = rl;
        no = rno;
        hi = rhi;
    };
    auto run = [&](int32_t i, int32_t end) __attribute__((always_inline)) {
        if (openLanes(fv, qv, heard))
            runAs(i, end, std::true_type{});
        else
            runAs(i, end, std::false_type{});
    };
    // The first voice's refreshes split a stretch; each is taken before its frame.
    auto firstRefreshes = [&](int32_t i, int32_t end) __attribute__((always_inline)) {
        while (i < end) {
            if (i == nextFrame) {
                p.f = p.refreshF[next];
                p.q = p.refreshQ[next];
                ++next;
                nextFrame = next < refreshes ? refreshFrame[next] - done : n;
                fv = _mm_shuffle_ps(_mm_set1_ps(p.f), fv, _MM_SHUFFLE(3, 2, 1, 0));
                qv = _mm_shuffle_ps(_mm_set1_ps(p.q), qv, _MM_SHUFFLE(3, 2, 1, 0));
            }
            const int32_t stop = nextFrame > i && nextFrame < end ? nextFrame : end;
            run(i, stop);
            i = stop;
        }
    };
    if (partner) {
        // The partner's counter paces its refreshes as its own loop does.
        pacedStretches(
            n, count,
            [&](int32_t i) {
                partnerRefresh(i);
                fv = _mm_shuffle_ps(fv, _mm_set1_ps(partner->f), _MM_SHUFFLE(1, 0, 1, 0));
                qv = _mm_shuffle_ps(qv, _mm_set1_ps(partner->q), _MM_SHUFFLE(1, 0, 1, 0));
            },
            firstRefreshes);
    } else {
        firstRefreshes(0, n);
    }
    if (counter)
        *counter = count;
    storeFirstLanes(b, p.band);
    storeFirstLanes(l, p.low);
    storeFirstLanes(no, p.notch);
    storeFirstLanes(hi, p.high);
    if (partner) {
        partner->band = _mm_movehl_ps(b, b);
        partner->low = _mm_movehl_ps(l, l);
        partner->notch = _mm_movehl_ps(no, no);
        partner->high = _mm_movehl_ps(hi, hi);
    }
    mixFirstChunk<C>(p, n, done);
}

// One chunk of a mono group, frames done to done + n: the kept blocks of the
// first voice and of the later keepers (pair.extra, those pending) in lanes
// 0, 1 and 2, the partner's frames (`sL`) in lane 3, each lane the single
// voice's operations in its order; then the keepers' chunks mixed in their
// order. `next` holds each keeper's next refresh; the partner's counter
// paces its own refreshes (`partnerRefresh`).
template <class PartnerRefresh>
inline void monoGroupChunk(TwoPolePair& p, int32_t* next, TwoPoleStage<1>& partner, float* sL, int32_t n,
                           int32_t done, uint8_t& counter, PartnerRefresh&& partnerRefresh)
{
    TwoPolePair* kept[3] = {&p, p.extra[0], p.extra[1]};
    const int32_t count = kept[2] && kept[2]->pending ? 3 : 2;
    alignas(16) float lanes[4];
    auto gather = [&](auto value, float partnerValue) {
        for (int32_t k = 0; k < 3; ++k)
            lanes[k] = k < count ? value(*kept[k]) : 0.0f;
        lanes[3] = partnerValue;
        return _mm_load_ps(lanes);
    };
    const float partnerBand = _mm_cvtss_f32(partner.band);
    const float partnerLow = _mm_cvtss_f32(partner.low);
    const float partnerNotch = _mm_cvtss_f32(partner.notch);
    const float partnerHigh = _mm_cvtss_f32(partner.high);
    __m128 b = gather([](const TwoPolePair& k) { return k.band[0]; }, partnerBand);
    __m128 l = gather([](const TwoPolePair& k) { return k.low[0]; }, partnerLow);
    __m128 no = gather([](const TwoPolePair& k) { return k.notch[0]; }, partnerNotch);
    __m128 hi = gather([](const TwoPolePair& k) { return k.high[0]; }, partnerHigh);
    __m128 fv = gather([](const TwoPolePair& k) { return k.f; }, partner.f);
    __m128 qv = gather([](const TwoPolePair& k) { return k.q; }, partner.q);
    __m128 masks[4];
    for (int32_t row = 0; row < 4; ++row) {
        alignas(16) int32_t hit[4];
        for (int32_t k = 0; k < 3; ++k)
            hit[k] = k < count ? _mm_cvtsi128_si32(_mm_castps_si128(TwoPoleStage<1>::mask(kept[k]->tap, row))) : 0;
        const __m128 own = row == kSvfNotch  ? partner.pickNotch
                           : row == kSvfHigh ? partner.pickHigh
                           : row == kSvfBand ? partner.pickBand
                                             : partner.pickLow;
        hit[3] = _mm_cvtsi128_si32(_mm_castps_si128(own));
        masks[row] = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(hit)));
    }
    const __m128 pN = masks[kSvfNotch], pH = masks[kSvfHigh], pB = masks[kSvfBand], pL = masks[kSvfLow];
    float* rows[3];
    const int32_t* refreshFrame[3];
    int32_t refreshes[3];
    int32_t nextFrame[3];
    for (int32_t k = 0; k < 3; ++k) {
        rows[k] = k < count ? kept[k]->left.get() + done : nullptr;
        refreshFrame[k] = k < count ? kept[k]->refreshFrame.get() : nullptr;
        refreshes[k] = k < count ? kept[k]->refreshes : 0;
        nextFrame[k] = next[k] < refreshes[k] ? refreshFrame[k][next[k]] - done : n;
    }
    uint8_t countNow = counter;
    // Lanes whose coefficients count: an idle one holds zeros, which the open
    // filter leaves zeros as the other does.
    const int32_t heard = count == 3 ? 0xF : 0xB;
    // A lane replaced by masks: through memory, the wide load after the
    // narrow store would wait for the store to drain.
    const __m128 laneMask[4] = {_mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0)),
                                _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)),
                                _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0)),
                                _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1))};
    auto setLane = [&](__m128 v, int32_t lane, float x) {
        const __m128 m = laneMask[lane];
        return _mm_or_ps(_mm_and_ps(m, _mm_set1_ps(x)), _mm_andnot_ps(m, v));
    };
    auto runAs = [&](int32_t i, int32_t end, auto open) __attribute__((always_inline)) {
        __m128 rb = b, rl = l, rno = no, rhi = hi;
        const __m128 f4 = fv, q4 = qv, mN = pN, mH = pH, mB = pB, mL = pL;
        auto step = [&](__m128 x) __attribute__((always_inline)) {
            if constexpr (decltype(open)::value)
                openTwoPoleLanes(x, rno, rhi, rb, rl);
            else
                twoPoleLanes(x, f4, q4, rno, rhi, rb, rl);
            return pickLanes(rno, rhi, rb, rl, mN, mH, mB, mL);
        };
        const __m128 zero = _mm_setzero_ps();
        float* const r0 = rows[0];
        float* const r1 = rows[1];
        float* const r2 = rows[2];
        for (; i + 4 <= end; i += 4) {
            __m128 x0 = _mm_loadu_ps(r0 + i);
            __m128 x1 = _mm_loadu_ps(r1 + i);
            __m128 x2 = r2 ? _mm_loadu_ps(r2 + i) : zero;
            __m128 x3 = _mm_loadu_ps(sL + i);
            stepFourFrames(x0, x1, x2, x3, step);
            _mm_storeu_ps(r0 + i, x0);
            _mm_storeu_ps(r1 + i, x1);
            if (r2)
                _mm_storeu_ps(r2 + i, x2);
            _mm_storeu_ps(sL + i, x3);
        }
        for (; i < end; ++i) {
            const __m128 x = _mm_setr_ps(r0[i], r1[i], r2 ? r2[i] : 0.0f, sL[i]);
            alignas(16) float y[4];
            _mm_store_ps(y, step(x));
            r0[i] = y[0];
            r1[i] = y[1];
            if (r2)
                r2[i] = y[2];
            sL[i] = y[3];
        }
        b = rb;
        l = rl;
        no = rno;
        hi = rhi;
    };
    auto run = [&](int32_t i, int32_t end) __attribute__((always_inline)) {
        if (openLanes(fv, qv, heard))
            runAs(i, end, std::true_type{});
        else
            runAs(i, end, std::false_type{});
    };
    // The keepers' refreshes split a stretch; each is taken before its frame.
    auto keptRefreshes = [&](int32_t i, int32_t end) __attribute__((always_inline)) {
        while (i < end) {
            for (int32_t k = 0; k < count; ++k) {
                if (i == nextFrame[k]) {
                    TwoPolePair& kk = *kept[k];
                    kk.f = kk.refreshF[next[k]];
                    kk.q = kk.refreshQ[next[k]];
                    ++next[k];
                    nextFrame[k] = next[k] < refreshes[k] ? refreshFrame[k][next[k]] - done : n;
                    fv = setLane(fv, k, kk.f);
                    qv = setLane(qv, k, kk.q);
                }
            }
            int32_t stop = end;
            for (int32_t k = 0; k < count; ++k) {
                if (nextFrame[k] > i && nextFrame[k] < stop)
                    stop = nextFrame[k];
            }
            run(i, stop);
            i = stop;
        }
    };
    pacedStretches(
        n, countNow,
        [&](int32_t i) {
            partnerRefresh(i);
            fv = setLane(fv, 3, partner.f);
            qv = setLane(qv, 3, partner.q);
        },
        keptRefreshes);
    counter = countNow;
    alignas(16) float out[4][4];
    _mm_store_ps(out[0], b);
    _mm_store_ps(out[1], l);
    _mm_store_ps(out[2], no);
    _mm_store_ps(out[3], hi);
    for (int32_t k = 0; k < count; ++k) {
        kept[k]->band[0] = out[0][k];
        kept[k]->low[0] = out[1][k];
        kept[k]->notch[0] = out[2][k];
        kept[k]->high[0] = out[3][k];
    }
    partner.band = _mm_set_ss(out[0][3]);
    partner.low = _mm_set_ss(out[1][3]);
    partner.notch = _mm_set_ss(out[2][3]);
    partner.high = _mm_set_ss(out[3][3]);
    for (int32_t k = 0; k < count; ++k)
        mixFirstChunk<1>(*kept[k], n, done);
}

// The first voice's filter state and measures back into it once its block
// is mixed.
inline void settleFirst(TwoPolePair& p)
{
    VoiceRenderState& a = *p.first;
    // A filter object's state stays in the object, filtered in place.
    for (int32_t c = 0; c < (p.object ? 0 : p.channels); ++c) {
        a.svfState[kSvfNotch][c] = p.notch[c];
        a.svfState[kSvfHigh][c] = p.high[c];
        a.svfState[kSvfBand][c] = p.band[c];
        a.svfState[kSvfLow][c] = p.low[c];
    }
    a.level = p.level;
    if (p.frames > 0)
        a.sourceValues[kSourceOutput] = p.left[p.frames - 1];
    p.pending = false;
}

// The filter object of the plain loop, over a chunk of interpolated frames
// in place: the frames between two refreshes go to the filter in one run,
// each filtered as the frame-by-frame loop filters it, and the counter paces
// the refresh as there (on the frame where it passes 32, before that frame
// is filtered, from that frame's filter envelope).
template <int32_t Channels>
struct ObjectStage
{
    static constexpr bool kKeeps = false;
    VoiceRenderState& v;
    VoiceFilter& filter;
    const float* modBlock; // null: the envelope holds `modEnv` for the block
    float modEnv;

    // Before frame done + i is filtered.
    void refresh(int32_t done, int32_t i)
    {
        if (modBlock)
            modEnv = modBlock[done + i];
        refreshObjectValues(v, modEnv);
        handObjectValues(v, filter);
        filter.restartSmoothing();
    }

    void operator()(float* sL, float* sR, int32_t n, int32_t done, uint8_t& counter)
    {
        pacedStretches(
            n, counter, [&](int32_t i) { refresh(done, i); },
            [&](int32_t i, int32_t end) {
                if constexpr (Channels > 1)
                    filter.processStereoRun(sL + i, sR + i, end - i);
                else
                    filter.processMonoRun(sL + i, end - i);
            });
        if (modBlock && n > 0)
            modEnv = modBlock[done + n - 1];
    }
};

// One chunk of a pair of filter-object voices, frames done to done + n: the
// first voice's kept frames through its filter object, its recorded
// refreshes taken before their frames, beside the partner's frames (`sL`,
// `sR`) through the partner's (null: the first voice alone); then the first
// voice's chunk mixed. `next` is the first voice's next refresh.
template <int32_t C>
inline void objectPairChunk(TwoPolePair& p, int32_t& next, ObjectStage<C>* partner, float* sL, float* sR, int32_t n,
                            int32_t done, uint8_t* counter)
{
    VoiceFilter& first = p.first->filters[0];
    float* const aL = p.left.get() + done;
    float* const aR = C > 1 ? p.right.get() + done : nullptr;
    // Frames i to end of both; the partner takes no refresh among them.
    auto both = [&](int32_t i, int32_t end) {
        while (i < end) {
            if (next < p.refreshes && p.refreshFrame[next] == done + i) {
                first.setCutoff(p.refreshF[next]);
                first.setResonance(p.refreshQ[next]);
                first.restartSmoothing();
                ++next;
            }
            int32_t stop = end;
            if (next < p.refreshes && p.refreshFrame[next] < done + end)
                stop = p.refreshFrame[next] - done;
            if (partner)
                VoiceFilter::processRunPair(first, aL + i, C > 1 ? aR + i : nullptr, partner->filter, sL + i,
                                            C > 1 ? sR + i : nullptr, stop - i);
            else if constexpr (C > 1)
                first.processStereoRun(aL + i, aR + i, stop - i);
            else
                first.processMonoRun(aL + i, stop - i);
            i = stop;
        }
    };
    if (partner) {
        pacedStretches(n, *counter, [&](int32_t i) { partner->refresh(done, i); }, both);
        if (partner->modBlock && n > 0)
            partner->modEnv = partner->modBlock[done + n - 1];
    } else {
        both(0, n);
    }
    mixFirstChunk<C>(p, n, done);
}

// One chunk of a mono group of filter-object voices, frames done to done + n:
// the kept blocks of the first voice and the later keepers through their
// filter objects, each keeper's recorded refreshes taken before their frames,
// beside the partner's frames (`sL`) through its own, all in the lanes of one
// register; then the keepers' chunks mixed in their order. `next` holds each
// keeper's next refresh.
inline void objectGroupChunk(TwoPolePair& p, int32_t* next, ObjectStage<1>& partner, float* sL, int32_t n,
                             int32_t done, uint8_t& counter)
{
    TwoPolePair* kept[3] = {&p, p.extra[0], p.extra[1]};
    const int32_t count = kept[2] && kept[2]->pending ? 3 : 2;
    VoiceFilter* filters[4] = {};
    float* rows[4] = {};
    for (int32_t k = 0; k < count; ++k) {
        filters[k] = &kept[k]->first->filters[0];
        rows[k] = kept[k]->left.get() + done;
    }
    filters[count] = &partner.filter;
    rows[count] = sL;
    // Frames i to end of all; the partner takes no refresh among them.
    auto all = [&](int32_t i, int32_t end) {
        while (i < end) {
            int32_t stop = end;
            for (int32_t k = 0; k < count; ++k) {
                TwoPolePair& kk = *kept[k];
                if (next[k] < kk.refreshes && kk.refreshFrame[next[k]] == done + i) {
                    filters[k]->setCutoff(kk.refreshF[next[k]]);
                    filters[k]->setResonance(kk.refreshQ[next[k]]);
                    filters[k]->restartSmoothing();
                    ++next[k];
                }
                if (next[k] < kk.refreshes && kk.refreshFrame[next[k]] < done + stop)
                    stop = kk.refreshFrame[next[k]] - done;
            }
            float* at[4] = {};
            for (int32_t k = 0; k <= count; ++k)
                at[k] = rows[k] + i;
            VoiceFilter::processMonoRuns(filters, at, count + 1, stop - i);
            i = stop;
        }
    };
    pacedStretches(n, counter, [&](int32_t i) { partner.refresh(done, i); }, all);
    if (partner.modBlock && n > 0)
        partner.modEnv = partner.modBlock[done + n - 1];
    for (int32_t k = 0; k < count; ++k)
        mixFirstChunk<1>(*kept[k], n, done);
}

// The partner of a pair in the plain loop: its two-pole stage, run in the
// upper lanes beside the first voice's kept frames, or its filter object's
// run beside the first voice's; it mixes the first voice's chunk before the
// plain loop mixes its own.
template <int32_t C, class Own>
struct PartnerStage
{
    static constexpr bool kKeeps = false;
    Own& own;
    TwoPolePair& pair;
    int32_t next = 0;
    // The next refresh of each keeper of a mono group.
    int32_t groupNext[3] = {};

    void operator()(float* sL, float* sR, int32_t n, int32_t done, uint8_t& counter)
    {
        if constexpr (std::is_same_v<Own, ObjectStage<C>>) {
            bool group = false;
            if constexpr (C == 1) {
                group = pair.extra[0] && pair.extra[0]->pending;
                if (group)
                    objectGroupChunk(pair, groupNext, own, sL, n, done, counter);
            }
            if (!group)
                objectPairChunk<C>(pair, next, &own, sL, sR, n, done, &counter);
        } else {
            auto ownRefresh = [&](int32_t i) {
                if (own.modBlock)
                    own.modEnv = own.modBlock[done + i];
                refreshTwoPole(own.v, own.modEnv);
                own.f = own.v.filterTemp[kFilterFrequency];
                own.q = own.v.filterTemp[kFilterDamping];
            };
            bool group = false;
            if constexpr (C == 1)
                group = pair.extra[0] && pair.extra[0]->pending;
            if constexpr (C == 1) {
                if (group)
                    monoGroupChunk(pair, groupNext, own, sL, n, done, counter, ownRefresh);
            }
            if (!group)
                pairChunk(pair, next, &own, sL, sR, n, done, &counter, ownRefresh);
            if (own.modBlock && n > 0)
                own.modEnv = own.modBlock[done + n - 1];
        }
    }
};

template <RenderLayout L, RenderFilter F, int32_t N>
void renderKernel(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    static_assert(N >= 0 && N <= kMaxRoutings);
    constexpr bool kMono = L == RenderLayout::mono;
    constexpr bool kStereo = L == RenderLayout::stereo;
    constexpr bool kMulti = L == RenderLayout::multichannel;
    constexpr bool kFiltered = F != RenderFilter::none;
    // Mono kernels pace their level measure (and filter) by the counter;
    // the others count only for a filter.
    constexpr bool kCounts = kMono || kFiltered;

    if (v.channels < 1 || v.channels > kMaxRenderChannels) {
        // No window holds such a zone; nothing of it can be read.
        v.finishRequested = true;
        return;
    }
    if (!canRender(v, frames))
        return;
    const int32_t channels = kMulti ? v.channels : kLayoutChannels<L>;
    if (channels != v.channels) {
        // A window laid out for another layout: nothing this kernel reads
        // would be the sample. The voice ends rather than sound wrong.
        v.finishRequested = true;
        return;
    }
    // The filter objects cover six channels; further ones play unfiltered.
    const int32_t objectChannels = channels < kVoiceFilterCount ? channels : kVoiceFilterCount;
    if constexpr (F == RenderFilter::object) {
        if (!v.filters) {
            v.finishRequested = true;
            return;
        }
    }
    bindRoutingCells<N>(v);

    const bool first = (v.flags & VoiceFlags::firstBlock) != 0;
    const BlockSources block = startBlock(v, outputs, frames);
    const VstSample& zone = *v.zone;

    if constexpr (kFiltered) {
        const double rateFactor = v.shared->rateFactor;
        v.filterTemp[kFilterRateScale] = float(rateFactor > 0.0 ? 1.0 / rateFactor : 1.0);
        v.filterTemp[kFilterEnvDepth] = float(double(loadShared(zone.dcfAmount)) * 2.0 - 1.0);
        if (first) {
            v.peakCounter = 0;
            const float env = v.sourceValues[kSourceModEnvelope];
            // The filter's memory starts clear whatever the note start left.
            if constexpr (F == RenderFilter::twoPole) {
                for (int32_t c = 0; c < channels; ++c)
                    v.svfState[0][c] = v.svfState[1][c] = v.svfState[2][c] = v.svfState[3][c] = 0.0f;
                refreshTwoPole(v, env);
            } else if constexpr (F == RenderFilter::ladder) {
                for (int32_t c = 0; c < channels; ++c) {
                    for (int32_t row = 0; row < 9; ++row)
                        v.ladderState[row][c] = 0.0f;
                    v.ladderState[9][c] = kLadderStartFeedback;
                }
                refreshLadder(v, env, true);
            } else {
                refreshObjectValues(v, env);
                for (int32_t c = 0; c < objectChannels; ++c) {
                    handObjectValues(v, v.filters[c]);
                    v.filters[c].reset();
                }
            }
        }
    }

    // ---- Block constants ----
    int32_t advance = v.windowFrames;
    if (advance < 1 || advance > kVoiceWindowFrames)
        advance = kVoiceWindowFrames;
    const float windowEnd = float(advance);
    int32_t kept = v.keptFrames;
    kept = kept < 0 ? 0 : kept > 3 ? 3 : kept;
    const Interp interp = resolveInterp(v.quality, kept);
    float step = v.blockStep;
    step = step > windowEnd ? windowEnd : step >= 0.0f ? step : 0.0f;
    const bool pitchPerSample = (v.usage & VoiceUsage::pitchPerSample) != 0;
    const float blockPitch = v.blockPitch;
    const float stepScale = v.stepScale;
    const bool shaperOn = block.shaperOn;
    Shaper shaper;
    shaper.stateCoef = block.shaper[0];
    shaper.mixCoef = block.shaper[1];
    shaper.invDrive = block.shaper[2];
    shaper.gainCoef = block.shaper[3];
    shaper.table = loadShared(zone.shaperTable);
    const float* const sendLevels = zone.sendLevels;
    bool sends = (v.usage & VoiceUsage::sends) != 0 && sendLevels;
    for (float* b : v.sendBuffers)
        sends = sends && b;
    float* const* const sendBuf = v.sendBuffers;
    float* const busL = block.busA;
    float* const busR = block.busB;
    int32_t bus[kLayoutChannels<L>];
    for (int32_t j = 0; j < kLayoutChannels<L>; ++j)
        bus[j] = v.outputIndex[j];

    const float baseL = v.baseGainLeft;
    const float baseR = v.baseGainRight;
    const float rate = v.smoothingRate;
    const float anti = v.antiDenormal;
    const float* const w = v.window;
    const float glideIncrement = v.glideIncrement;
    const float glideTarget = v.glideTarget;
    const float glideDirection = v.glideDirection;

    float* rTarget[N > 0 ? N : 1];
    float* rDepth[N > 0 ? N : 1];
    float* rSource[N > 0 ? N : 1];
    for (int32_t k = 0; k < N; ++k) {
        rTarget[k] = v.routingTarget[k];
        rDepth[k] = v.routingDepth[k];
        rSource[k] = v.routingSource[k];
    }

    // ---- Running values ----
    float pos = v.position;
    if (!(pos >= 0.0f))
        pos = 0.0f;
    if (pos > 2.0f * windowEnd)
        pos = windowEnd;
    float gainL = v.smoothedGainLeft;
    float gainR = v.smoothedGainRight;
    double level = v.level;
    uint8_t counter = v.peakCounter;
    // An LFO that is off reads 0 for the whole block.
    float lfo1 = block.lfo1 ? v.sourceValues[kSourceLfo1] : 0.0f;
    float lfo2 = block.lfo2 ? v.sourceValues[kSourceLfo2] : 0.0f;
    v.sourceValues[kSourceLfo1] = lfo1;
    v.sourceValues[kSourceLfo2] = lfo2;
    float noise = v.sourceValues[kSourceNoise];
    float modEnv = v.sourceValues[kSourceModEnvelope];
    float ampEnv = v.sourceValues[kSourceAmpEnvelope];
    float stepValue = v.stepValue;
    float output = v.sourceValues[kSourceOutput];
    float glide = v.sourceValues[kSourceGlide];
    float volumeMod = v.volumeMod;
    float volume2Mod = v.volume2Mod;
    float pitchMod = v.pitchMod;
    float product = v.modulationGain;
    float fraction = v.fraction;
    const float panBlock = v.panMod;
    // Without routings the volume factors are 1 and the pan holds for the
    // block, so the gain targets do too.
    const float fixedTargetL = float((1.0 - double(panBlock)) * double(1.0f * baseL));
    const float fixedTargetR = float(double(1.0f * baseR) * (double(panBlock) + 1.0));

    float shaperMem[kLayoutChannels<L>];
    for (int32_t j = 0; j < kLayoutChannels<L>; ++j)
        shaperMem[j] = v.shaperState[j];

    // Filter states in locals.
    [[maybe_unused]] float svfBand[kLayoutChannels<L>];
    [[maybe_unused]] float svfLow[kLayoutChannels<L>];
    [[maybe_unused]] float svfNotch[kLayoutChannels<L>];
    [[maybe_unused]] float svfHigh[kLayoutChannels<L>];
    [[maybe_unused]] int32_t tap[kLayoutChannels<L>];
    [[maybe_unused]] float svfF = v.filterTemp[kFilterFrequency];
    [[maybe_unused]] float svfQ = v.filterTemp[kFilterDamping];
    [[maybe_unused]] LadderChannel ladder[kLayoutChannels<L>];
    [[maybe_unused]] LadderCoefficients lk;
    if constexpr (F == RenderFilter::twoPole) {
        for (int32_t c = 0; c < channels; ++c) {
            svfNotch[c] = v.svfState[kSvfNotch][c];
            svfHigh[c] = v.svfState[kSvfHigh][c];
            svfBand[c] = v.svfState[kSvfBand][c];
            svfLow[c] = v.svfState[kSvfLow][c];
            tap[c] = tapRow(v, c);
        }
    } else if constexpr (F == RenderFilter::ladder) {
        for (int32_t c = 0; c < channels; ++c) {
            ladder[c].prevIn[0] = v.ladderState[0][c];
            for (int32_t s = 0; s < 4; ++s)
                ladder[c].out[s] = v.ladderState[5 + s][c];
            for (int32_t s = 1; s < 4; ++s)
                ladder[c].prevIn[s] = ladder[c].out[s - 1];
            ladder[c].feedback = v.ladderState[9][c];
        }
        lk.pole = v.ladderTemp[kLadderPole];
        lk.gain = v.ladderTemp[kLadderGain];
        lk.feedbackGain = v.ladderTemp[kLadderFeedbackGain];
    }
    [[maybe_unused]] VoiceFilter* const filters = v.filters;

    const float* const noiseBlock = block.noise;
    const float* const lfo1Block = block.lfo1;
    const float* const lfo2Block = block.lfo2;
    const float* const modBlock = block.modEnvelope;
    const float* const ampBlock = block.ampEnvelope;
    const float* const stepBlock = block.stepEnvelope;

    // Routings that move nothing but the pitch leave the frames plain:
    // their sum at each frame only sets that frame's step.
    [[maybe_unused]] PitchSteps pitchSteps;
    bool routedPitchOnly = N == 0;
    if constexpr (N > 0 && !kMulti && F != RenderFilter::ladder) {
        const float* const outputCell = &v.sourceValues[kSourceOutput];
        routedPitchOnly = true;
        for (int32_t k = 0; k < N; ++k)
            routedPitchOnly = routedPitchOnly && rTarget[k] == &v.pitchMod && rSource[k] != outputCell &&
                              rDepth[k] != outputCell;
        // A source's cell follows its block render frame by frame; any
        // other cell holds still for the block.
        auto blockOf = [&](const float* cell) -> const float* {
            if (cell == &v.sourceValues[kSourceNoise])
                return noiseBlock;
            if (cell == &v.sourceValues[kSourceLfo1])
                return lfo1Block;
            if (cell == &v.sourceValues[kSourceLfo2])
                return lfo2Block;
            if (cell == &v.sourceValues[kSourceModEnvelope])
                return modBlock;
            if (cell == &v.sourceValues[kSourceAmpEnvelope])
                return ampBlock;
            if (cell == &v.stepValue)
                return stepBlock;
            return nullptr;
        };
        pitchSteps.count = N;
        for (int32_t k = 0; k < N; ++k) {
            pitchSteps.source[k] = blockOf(rSource[k]);
            pitchSteps.depth[k] = blockOf(rDepth[k]);
            pitchSteps.sourceValue[k] = *rSource[k];
            pitchSteps.depthValue[k] = *rDepth[k];
        }
        pitchSteps.blockPitch = blockPitch;
        pitchSteps.stepScale = stepScale;
        pitchSteps.windowEnd = windowEnd;
        pitchSteps.perFrame = pitchPerSample;
    }
    const bool plainPitch = N == 0 ? !pitchPerSample : routedPitchOnly;

    // A mono or stereo two-pole voice of the plain loop pairs with the voice before
    // or after it; a partner that cannot take the first voice's kept block
    // filters and mixes it alone before mixing anything of its own.
    TwoPolePair* const pair = v.pair;
    [[maybe_unused]] bool keeps = false;
    [[maybe_unused]] bool partners = false;
    if (pair) {
        constexpr bool kPairs = (F == RenderFilter::twoPole || F == RenderFilter::object) && (kMono || kStereo);
        const bool plainLoop =
            kPairs && !shaperOn && plainPitch && glideIncrement == 0.0f && interp != Interp::Hold && frames > 0;
        if (v.pairFirst) {
            keeps = plainLoop && frames <= pair->capacity;
            if (TwoPolePair* const head = pair->head) {
                // A later keeper of a mono group keeps beside the first's
                // block; otherwise the kept blocks are filtered and mixed
                // before anything of its own.
                keeps = keeps && (F == RenderFilter::twoPole || F == RenderFilter::object) && kMono &&
                        head->pending && head->frames == frames && head->channels == 1 &&
                        head->object == (F == RenderFilter::object);
                if (!keeps)
                    flushTwoPolePair(*head);
            }
        } else if (pair->pending) {
            partners = plainLoop && pair->frames == frames && pair->channels == kLayoutChannels<L> &&
                       pair->object == (F == RenderFilter::object);
            if (!partners)
                flushTwoPolePair(*pair);
        }
    }

    int32_t frame = 0;
    if constexpr (!kMulti && F != RenderFilter::ladder) {
        if (!shaperOn && plainPitch && glideIncrement == 0.0f && interp != Interp::Hold && frames > 0) {
            constexpr int32_t C = kLayoutChannels<L>;
            PlainRun run{pos, gainL, gainR, ampEnv, fraction, output, level, counter};
            const PitchSteps* const routedSteps = N > 0 ? &pitchSteps : nullptr;
            auto plain = [&](auto& stage) {
                if (interp == Interp::Linear)
                    plainFrames<C, Interp::Linear>(v, run, frames, advance, kept, step, fixedTargetL, fixedTargetR,
                                                   ampBlock, busL, busR, sends, sendLevels, stage, routedSteps);
                else if (interp == Interp::Cubic)
                    plainFrames<C, Interp::Cubic>(v, run, frames, advance, kept, step, fixedTargetL, fixedTargetR,
                                                  ampBlock, busL, busR, sends, sendLevels, stage, routedSteps);
                else
                    plainFrames<C, Interp::ThreePoint>(v, run, frames, advance, kept, step, fixedTargetL,
                                                       fixedTargetR, ampBlock, busL, busR, sends, sendLevels, stage,
                                                       routedSteps);
            };
            // The voice as the first of a pair (its block kept for the partner,
            // `keepFilter` handing over the filter's own values), as the partner
            // (the first voice's block filtered and mixed beside its own), or alone.
            [[maybe_unused]] auto pairedOrAlone = [&](auto& stage, auto&& keepFilter) {
                using Own = std::remove_reference_t<decltype(stage)>;
                if (keeps) {
                    TwoPolePair& p = *pair;
                    p.first = &v;
                    p.frames = frames;
                    p.channels = C;
                    p.object = F == RenderFilter::object;
                    p.busL = busL;
                    p.busR = busR;
                    p.sends = sends;
                    p.sendLevels = sendLevels;
                    p.level = level;
                    p.counter = counter;
                    p.refreshes = 0;
                    keepFilter(p);
                    KeepStage<F> keep{v, p, modBlock, modEnv};
                    plain(keep);
                    p.pending = true;
                } else if (partners) {
                    PartnerStage<C, Own> partner{stage, *pair};
                    plain(partner);
                    settleFirst(*pair);
                    if (pair->extra[0] && pair->extra[0]->pending)
                        ++pair->grouped;
                    for (TwoPolePair* more : pair->extra) {
                        if (more && more->pending)
                            settleFirst(*more);
                    }
                    ++pair->partnered;
                } else {
                    plain(stage);
                }
            };
            if constexpr (F == RenderFilter::twoPole) {
                TwoPoleStage<C> stage(v, modBlock, modEnv, svfBand, svfLow, svfNotch, svfHigh, tap);
                pairedOrAlone(stage, [&](TwoPolePair& p) {
                    for (int32_t c = 0; c < 2; ++c) {
                        const bool own = c < C;
                        p.band[c] = own ? svfBand[c] : 0.0f;
                        p.low[c] = own ? svfLow[c] : 0.0f;
                        p.notch[c] = own ? svfNotch[c] : 0.0f;
                        p.high[c] = own ? svfHigh[c] : 0.0f;
                        p.tap[c] = own ? tap[c] : tap[0];
                    }
                    p.f = svfF;
                    p.q = svfQ;
                });
                stage.save(svfBand, svfLow, svfNotch, svfHigh);
            } else if constexpr (F == RenderFilter::object) {
                // The filter object's state stays in the object.
                ObjectStage<C> stage{v, filters[0], modBlock, modEnv};
                pairedOrAlone(stage, [](TwoPolePair&) {});
            } else {
                NoStage stage;
                plain(stage);
            }
            pos = run.pos;
            gainL = run.gainL;
            gainR = run.gainR;
            ampEnv = run.ampEnv;
            fraction = run.fraction;
            output = run.output;
            level = run.level;
            counter = run.counter;
            // The sources and modulation values as the last frame left them.
            const int32_t lastFrame = frames - 1;
            if (noiseBlock)
                noise = noiseBlock[lastFrame];
            if (lfo1Block)
                lfo1 = lfo1Block[lastFrame];
            if (lfo2Block)
                lfo2 = lfo2Block[lastFrame];
            if (modBlock)
                modEnv = modBlock[lastFrame];
            if (stepBlock)
                stepValue = stepBlock[lastFrame];
            // Without routings onto them the modulation sums stay 0: the gains are 1.
            volumeMod = 1.0f;
            volume2Mod = 1.0f;
            product = 1.0f;
            pitchMod = 0.0f;
            if constexpr (N > 0)
                pitchMod = pitchSteps.routed(frames - 1);
            frame = frames;
        }
    }

    if (frame < frames)
        v.useFloatWindow();
    for (int32_t i = frame; i < frames; ++i) {
        if (pos >= windowEnd) {
            refillKernelWindow(v, advance, kept, channels);
            pos -= windowEnd;
        }
        const int32_t k = int32_t(pos) & (kVoiceWindowFrames - 1);

        // Sources of this sample; kernels with routings keep the cells the
        // routings read current (a source that is off holds its value).
        if (noiseBlock) {
            noise = noiseBlock[i];
            if constexpr (N > 0)
                v.sourceValues[kSourceNoise] = noise;
        }
        if (lfo1Block) {
            lfo1 = lfo1Block[i];
            if constexpr (N > 0)
                v.sourceValues[kSourceLfo1] = lfo1;
        }
        if (lfo2Block) {
            lfo2 = lfo2Block[i];
            if constexpr (N > 0)
                v.sourceValues[kSourceLfo2] = lfo2;
        }
        if (modBlock) {
            modEnv = modBlock[i];
            if constexpr (N > 0)
                v.sourceValues[kSourceModEnvelope] = modEnv;
        }
        if (ampBlock) {
            ampEnv = ampBlock[i];
            if constexpr (N > 0)
                v.sourceValues[kSourceAmpEnvelope] = ampEnv;
        }
        if (stepBlock) {
            stepValue = stepBlock[i];
            if constexpr (N > 0)
                v.stepValue = stepValue;
        }

        [[maybe_unused]] float pan = panBlock;
        if constexpr (N > 0) {
            v.volume2Mod = 0.0f;
            v.volumeMod = 0.0f;
            v.pitchMod = 0.0f;
            routingStep<N>(rTarget, rDepth, rSource);
            volumeMod = v.volumeMod;
            volume2Mod = v.volume2Mod;
            pitchMod = v.pitchMod;
            pan = v.panMod;
        } else {
            volumeMod = 0.0f;
            volume2Mod = 0.0f;
            pitchMod = 0.0f;
        }
        if (glideIncrement != 0.0f) {
            if (glideTarget > glide)
                glide += glideIncrement;
            pitchMod += glideDirection * glide;
        }
        if constexpr (N > 0)
            v.sourceValues[kSourceGlide] = glide;

        volumeMod = float(double(volumeMod) + 1.0);
        volume2Mod = float(double(volume2Mod) + 1.0);
        product = volume2Mod * volumeMod;
        float targetL = fixedTargetL;
        float targetR = fixedTargetR;
        if constexpr (N > 0) {
            targetL = float((1.0 - double(pan)) * double(product * baseL));
            targetR = float(double(product * baseR) * (double(pan) + 1.0));
        }
        gainL = smoothToward(targetL, gainL, rate);
        gainR = smoothToward(targetR, gainR, rate);
        const float gL = ampEnv * gainL;
        const float gR = ampEnv * gainR;

        bool tick = false;
        if constexpr (kCounts) {
            const uint8_t c0 = counter;
            counter = uint8_t(c0 + 1);
            if (c0 > 31) {
                counter = 0;
                tick = true;
                if constexpr (F == RenderFilter::twoPole) {
                    refreshTwoPole(v, modEnv);
                    svfF = v.filterTemp[kFilterFrequency];
                    svfQ = v.filterTemp[kFilterDamping];
                } else if constexpr (F == RenderFilter::ladder) {
                    refreshLadder(v, modEnv, false);
                    lk.pole = v.ladderTemp[kLadderPole];
                    lk.gain = v.ladderTemp[kLadderGain];
                    lk.feedbackGain = v.ladderTemp[kLadderFeedbackGain];
                } else if constexpr (F == RenderFilter::object) {
                    refreshObjectValues(v, modEnv);
                    if constexpr (!kMulti) {
                        handObjectValues(v, filters[0]);
                        filters[0].restartSmoothing();
                    }
                }
            }
        }

        fraction = pos - float(int32_t(pos));

        if constexpr (!kMulti) {
            float sL = interpolateAt(w, channels, k, fraction, interp) + anti;
            [[maybe_unused]] float sR = 0.0f;
            if constexpr (kStereo)
                sR = interpolateAt(w + 1, 2, k, fraction, interp) + anti;
            if (shaperOn) {
                sL = shape(shaper, sL, shaperMem[0]);
                if constexpr (kStereo)
                    sR = shape(shaper, sR, shaperMem[1]);
            }
            if constexpr (F == RenderFilter::twoPole) {
                twoPoleStep(sL, svfF, svfQ, svfBand[0], svfLow[0], svfNotch[0], svfHigh[0]);
                sL = pickTap(tap[0], svfNotch[0], svfHigh[0], svfBand[0], svfLow[0]);
                if constexpr (kStereo) {
                    twoPoleStep(sR, svfF, svfQ, svfBand[1], svfLow[1], svfNotch[1], svfHigh[1]);
                    sR = pickTap(tap[1], svfNotch[1], svfHigh[1], svfBand[1], svfLow[1]);
                }
            } else if constexpr (F == RenderFilter::ladder) {
                sL = ladderStep(sL, lk, ladder[0]);
                if constexpr (kStereo)
                    sR = ladderStep(sR, lk, ladder[1]);
            } else if constexpr (F == RenderFilter::object) {
                if constexpr (kStereo)
                    filters[0].processStereo(sL, sR);
                else
                    filters[0].processMono(sL);
            }
            output = sL;
            if constexpr (N > 0)
                v.sourceValues[kSourceOutput] = output;
            float outL, outR;
            if constexpr (kStereo) {
                outL = sL * gL;
                outR = sR * gR;
            } else {
                outL = sL * gL;
                outR = sL * gR;
            }
            if (!kMono || tick) {
                if (double(outL) > level)
                    level = outL;
                if (double(outR) > level)
                    level = outR;
            }
            busL[i] += outL;
            busR[i] += outR;
            if (sends) {
                for (int32_t s = 0; s < 4; ++s) {
                    const float e = sendLevels[s];
                    sendBuf[2 * s][i] += e * outL;
                    sendBuf[2 * s + 1][i] += e * outR;
                }
            }
        } else {
            for (int32_t j = 0; j < channels; ++j) {
                float s = interpolateAt(w + j, channels, k, fraction, interp) + anti;
                if (shaperOn)
                    s = shape(shaper, s, shaperMem[j]);
                if constexpr (F == RenderFilter::twoPole) {
                    twoPoleStep(s, svfF, svfQ, svfBand[j], svfLow[j], svfNotch[j], svfHigh[j]);
                    s = pickTap(tap[j], svfNotch[j], svfHigh[j], svfBand[j], svfLow[j]);
                } else if constexpr (F == RenderFilter::ladder) {
                    s = ladderStep(s, lk, ladder[j]);
                } else if constexpr (F == RenderFilter::object) {
                    if (j < objectChannels) {
                        if (tick) {
                            handObjectValues(v, filters[j]);
                            filters[j].restartSmoothing();
                        }
                        filters[j].processMono(s);
                    }
                }
                output = s;
                // Each channel takes the gain of its side of the output pair
                // it belongs to, so the zone's pan balances the channels
                // instead of silencing all of them with the left side.
                const float out = s * ((j & 1) ? gR : gL);
                if (double(out) > level)
                    level = out;
                outputs[bus[j]][i] += out;
                if (sends && j < 2) {
                    for (int32_t p = 0; p < 4; ++p)
                        sendBuf[2 * p + j][i] += sendLevels[p] * out;
                }
            }
            if constexpr (N > 0)
                v.sourceValues[kSourceOutput] = output;
        }

        if (pitchPerSample) {
            float r = pitchRatio(blockPitch + pitchMod) * stepScale;
            r = r > windowEnd ? windowEnd : r >= 0.0f ? r : 0.0f;
            pos += r;
        } else {
            pos += step;
        }
    }

    // ---- Write-back ----
    v.position = pos;
    v.smoothedGainLeft = gainL;
    v.smoothedGainRight = gainR;
    v.level = level;
    v.peakCounter = counter;
    v.fraction = fraction;
    v.sourceValues[kSourceLfo1] = lfo1;
    v.sourceValues[kSourceLfo2] = lfo2;
    v.sourceValues[kSourceNoise] = noise;
    v.sourceValues[kSourceModEnvelope] = modEnv;
    v.sourceValues[kSourceAmpEnvelope] = ampEnv;
    v.sourceValues[kSourceOutput] = output;
    v.sourceValues[kSourceGlide] = glide;
    v.stepValue = stepValue;
    if (frames > 0) {
        v.volumeMod = volumeMod;
        v.volume2Mod = volume2Mod;
        v.pitchMod = pitchMod;
        v.modulationGain = product;
    }
    for (int32_t j = 0; j < kLayoutChannels<L>; ++j)
        v.shaperState[j] = shaperMem[j];
    if constexpr (F == RenderFilter::twoPole) {
        for (int32_t c = 0; c < channels; ++c) {
            v.svfState[kSvfNotch][c] = svfNotch[c];
            v.svfState[kSvfHigh][c] = svfHigh[c];
            v.svfState[kSvfBand][c] = svfBand[c];
            v.svfState[kSvfLow][c] = svfLow[c];
        }
    } else if constexpr (F == RenderFilter::ladder) {
        for (int32_t c = 0; c < channels; ++c) {
            v.ladderState[0][c] = ladder[c].prevIn[0];
            for (int32_t s = 1; s < 4; ++s)
                v.ladderState[s][c] = ladder[c].prevIn[s];
            v.ladderState[4][c] = ladder[c].out[2];
            for (int32_t s = 0; s < 4; ++s)
                v.ladderState[5 + s][c] = ladder[c].out[s];
            v.ladderState[9][c] = ladder[c].feedback;
        }
    }
    endBlock(v);
}

} // namespace render

// Each Kernel<Layout><Filter>.cpp instantiates its thirteen kernels here.
#define TESSEL_INSTANTIATE_KERNELS(L, F)                                                                         \
    template void render::renderKernel<L, F, 0>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 1>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 2>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 3>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 4>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 5>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 6>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 7>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 8>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 9>(VoiceRenderState&, float* const*, int32_t);                      \
    template void render::renderKernel<L, F, 10>(VoiceRenderState&, float* const*, int32_t);                     \
    template void render::renderKernel<L, F, 11>(VoiceRenderState&, float* const*, int32_t);                     \
    template void render::renderKernel<L, F, 12>(VoiceRenderState&, float* const*, int32_t);
