#pragma once
// The per-sample building blocks that every voice render routine shares:
// window refill, interpolation, gain smoothing, level measure. Written as
// templates over the voice so that the kernels inline them; the voice
// supplies the fields named below and `readStream`.

#include <cstdint>
#include <utility>

#include "sampler/kernels/StereoFrames.h"

namespace render {

// Frames the window holds beyond the read position: the new frames of one
// refill plus the frames kept from the previous window for interpolation.
inline constexpr int32_t kWindowFrames = 128;
inline constexpr int32_t kMaxKeptFrames = 3;

// Steps longer than one refill would put the read position past the frames
// read; a note that high plays at the highest rate the window holds.
inline float limitStep(float step)
{
    constexpr float kMaxStep = float(kWindowFrames);
    return step < kMaxStep ? step : (step == step ? kMaxStep : 1.0f);
}

// Moves the window on by one refill when the position has reached its end.
// The frames kept from the end of the old window stay in front, so window
// index `keptFrames` always holds frame `streamFrame` of the sample.
template <class Voice>
inline void refillWindow(Voice& v, float& pos, int32_t channels)
{
    if (pos < v.windowLength)
        return;
    v.streamFrame += v.windowFrames;
    const int32_t keep = v.keptFrames * channels;
    float* window = v.window;
    const int32_t shift = v.windowFrames * channels;
    for (int32_t j = 0; j < keep; ++j)
        window[j] = window[j + shift];
    v.readStream(window + keep, v.streamFrame, v.windowFrames);
    pos -= v.windowLength;
}

// Interpolates one channel at `pos` (frames) of a window whose frames are
// `stride` floats apart. Quality 0 linear, 2 cubic, anything else 3-point.
inline float interpolate(const float* w, int32_t stride, int32_t p, float f, int32_t quality)
{
    const float y0 = w[p * stride];
    const float y1 = w[(p + 1) * stride];
    if (quality == 0)
        return f * (y1 - y0) + y0;
    const float y2 = w[(p + 2) * stride];
    if (quality == 2) {
        const float y3 = w[(p + 3) * stride];
        const float a = float(0.5 * (double(y2) - double(y0)));
        const float b = float(double(y0) - 2.5 * double(y1) + 2.0 * double(y2) - 0.5 * double(y3));
        const float c = float(1.5 * (double(y1) - double(y2)) + 0.5 * (double(y3) - double(y0)));
        return ((c * f + b) * f + a) * f + y1;
    }
    const float h = 0.5f * (f - 1.0f);
    return (h * y2 - (f - 2.0f) * y1) * f + (f - 2.0f) * h * y0;
}

// One step of the gain smoothing toward `target` at rate `r`: a fixed 0.1
// for large jumps, a polynomial glide for moderate ones, a snap when close.
inline float smoothGain(float c, float target, float r)
{
    if (target == c)
        return c;
    if (target > c + r) {
        const double d = double(target) - double(c);
        return d > 1.2857 ? float(double(c) + 0.1) : float(double(c) + (4.5 - 3.5 * d) * double(r) * d);
    }
    if (c - r > target) {
        const double d = double(c) - double(target);
        return d > 1.2857 ? float(double(c) - 0.1) : float(double(c) - (4.5 - 3.5 * d) * double(r) * d);
    }
    return target;
}

// The level measure looks at one sample in 33 and ignores negative samples.
template <class Voice>
inline void measureLevel(Voice& v, float outL, float outR)
{
    const uint8_t k = v.peakCounter;
    v.peakCounter = uint8_t(k + 1);
    if (k > 31) {
        v.peakCounter = 0;
        double m = v.level;
        if (double(outL) > m)
            m = outL;
        if (double(outR) > m)
            m = outR;
        v.level = m;
    }
}

struct GenericSmoothing
{
    static float next(float gain, float target, float rate) { return smoothGain(gain, target, rate); }
};

// The generic body for mono and stereo zones in chunks: positions, refills
// and gains frame by frame, the interpolation and everything after it four
// frames at a time (StereoFrames.h).
template <class Voice, int32_t Channels, bool Sends, Interp Mode>
void renderGenericChunks(Voice& v, float* busA, float* busB, const float* env, int32_t frames, float* const* sends,
                         const float* sendLevels)
{
    const float step = limitStep(v.blockStep);
    const float baseL = v.baseGainLeft;
    const float baseR = v.baseGainRight;
    const float rate = v.smoothingRate;
    const float anti = v.antiDenormal;
    StereoRun run{v.position, v.smoothedGainLeft, v.smoothedGainRight, 0.0f};
    double level = v.level;
    uint8_t peak = v.peakCounter;
    const float* const window = v.window;
    const float windowLength = v.windowLength;
    constexpr int32_t kMask = kWindowFrames - 1;
    alignas(16) float at[kStereoChunk + 4];
    alignas(16) float gl[kStereoChunk];
    alignas(16) float gr[kStereoChunk];
    alignas(16) float outL[kStereoChunk + 4];
    alignas(16) float outR[kStereoChunk + 4];
    float* const sR = Channels == 1 ? outL : outR;
    for (int32_t done = 0; done < frames; done += kStereoChunk) {
        const int32_t n = frames - done < kStereoChunk ? frames - done : kStereoChunk;
        const float last = chunkFrames<GenericSmoothing, Channels, Mode, CubicForm::generic>(
            run, n, windowLength, step, baseL, baseR, rate, env + done, window, kMask, anti,
            [&](float& pos) { refillWindow(v, pos, Channels); }, at, gl, gr, outL, outR);
        v.fraction = last - float(int32_t(last));
        level = tickLevel(outL, sR, gl, gr, n, peak, level);
        float* sendAt[8] = {};
        if constexpr (Sends) {
            for (int32_t k = 0; k < 8; ++k)
                sendAt[k] = sends[k] + done;
        }
        mixStereo<false>(outL, sR, gl, gr, n, busA + done, busB + done, Sends ? sendAt : nullptr, sendLevels, 0.0);
    }
    if (frames > 0)
        v.modulationGain = env[frames - 1];
    v.position = run.pos;
    v.smoothedGainLeft = run.gainL;
    v.smoothedGainRight = run.gainR;
    v.level = level;
    v.peakCounter = peak;
}

// Generic routine body for zones of one or two channels: the amplitude
// envelope `env` and the smoothed base gains, no modulation. `sends` holds
// the eight send buffers (left and right of sends 1 to 4) when the voice
// feeds them, with their levels in `sendLevels`.
template <class Voice, int32_t Channels, bool Sends>
void renderGenericFrames(Voice& v, float* busA, float* busB, const float* env, int32_t frames, int32_t quality,
                         float* const* sends, const float* sendLevels)
{
    static_assert(Channels == 1 || Channels == 2);
    if (quality == 0)
        renderGenericChunks<Voice, Channels, Sends, Interp::Linear>(v, busA, busB, env, frames, sends, sendLevels);
    else if (quality == 2)
        renderGenericChunks<Voice, Channels, Sends, Interp::Cubic>(v, busA, busB, env, frames, sends, sendLevels);
    else
        renderGenericChunks<Voice, Channels, Sends, Interp::ThreePoint>(v, busA, busB, env, frames, sends, sendLevels);
}

// Generic routine body for zones of three or more channels: one gain (the
// left side) for all channels, each channel to its own output; channels 0
// and 1 feed the sends.
template <class Voice, bool Sends>
void renderGenericMultiFrames(Voice& v, float* const* outputs, int32_t channels, const float* env, int32_t frames,
                              int32_t quality, float* const* sends, const float* sendLevels)
{
    float pos = v.position;
    const float step = limitStep(v.blockStep);
    for (int32_t i = 0; i < frames; ++i) {
        refillWindow(v, pos, channels);
        v.modulationGain = env[i];
        v.smoothedGainLeft = smoothGain(v.smoothedGainLeft, v.baseGainLeft, v.smoothingRate);
        const float gain = v.modulationGain * v.smoothedGainLeft;
        const int32_t whole = int32_t(pos);
        const float f = pos - float(whole);
        v.fraction = f;
        const int32_t p = whole & (kWindowFrames - 1);
        for (int32_t j = 0; j < channels; ++j) {
            const float out = (interpolate(v.window + j, channels, p, f, quality) + v.antiDenormal) * gain;
            if (double(out) > v.level)
                v.level = out;
            outputs[v.outputIndex[j]][i] += out;
            if constexpr (Sends) {
                if (j < 2) {
                    for (int32_t k = 0; k < 4; ++k)
                        sends[2 * k + j][i] += sendLevels[k] * out;
                }
            }
        }
        pos += step;
    }
    v.position = pos;
}


// A routing adds (2 × depth − 1) × source to its target: a depth of 0.5 is
// no modulation, 1 full positive, 0 full negative.
inline float routingProduct(float depth, float source)
{
    return (depth * 2.0f - 1.0f) * source;
}

// Every routing target cleared, then each routing in order adds its product;
// used at the first block and at a pending release.
template <class Voice>
inline void routingPass(Voice& v)
{
    const int32_t count = v.routingCount > 12 ? 12 : v.routingCount;
    for (int32_t k = 0; k < count; ++k)
        *v.routingTarget[k] = 0.0f;
    for (int32_t k = 0; k < count; ++k)
        *v.routingTarget[k] = routingProduct(*v.routingDepth[k], *v.routingSource[k]) + *v.routingTarget[k];
}

// The per-sample routing stages of a kernel with exactly N routings: the
// targets of routings 2 to N cleared, routing 1 stores, the others add, each
// reading its source and depth after the stages before it.
template <int32_t N, class Voice>
inline void routingStages(Voice& v)
{
    static_assert(N >= 0 && N <= 12);
    if constexpr (N > 0) {
        [&]<int32_t... K>(std::integer_sequence<int32_t, K...>) {
            ((*v.routingTarget[K + 1] = 0.0f), ...);
            *v.routingTarget[0] = routingProduct(*v.routingDepth[0], *v.routingSource[0]);
            ((*v.routingTarget[K + 1] = routingProduct(*v.routingDepth[K + 1], *v.routingSource[K + 1]) +
                                        *v.routingTarget[K + 1]),
             ...);
        }(std::make_integer_sequence<int32_t, N - 1>{});
    }
}

} // namespace render
