#include "sampler/effects/FX_StereoDel.h"

#include "sampler/effects/FX_Delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kStereoDelSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},          {1, "Sync", kFxKindSync, 0.0f},  {2, "Delay", kFxKindRate, 0.5f},
    {3, "Feedback", kFxKindFeedback, 0.75f}, {4, "Balance", kFxKindNone, 0.5f}, {5, "HF Damp", kFxKindHFDamp, 1.0f},
};
constexpr int32_t kStereoDelSpecCount = int32_t(sizeof kStereoDelSpecs / sizeof kStereoDelSpecs[0]);

} // namespace

FX_StereoDel::FX_StereoDel()
{
    defineParameters(kStereoDelSpecs, kStereoDelSpecCount);
}

void FX_StereoDel::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    write = 0;
    stateL = stateR = 0;
    timeFraction = 0;
    const int32_t n = int32_t(rate * 1.5f);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(2 * n);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_StereoDel::setTempo(float, float beatsPerSample)
{
    samplesPerBeat = 1.0f / beatsPerSample;
    setParameter(2, value(2));
}

void FX_StereoDel::updateDelays()
{
    if (length < 2) {
        delayL = delayR = 0;
        return;
    }
    const float a = fxDelaySamples(value(1), value(2), samplesPerBeat, length, &timeFraction);
    fxBalanceDelays(a, value(4), &delayL, &delayR);
}

void FX_StereoDel::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 1:
    case 2:
    case 4:
        updateDelays();
        break;
    case 3:
        feedback = v * 1.98f - 0.99f;
        break;
    case 5:
        damping = v >= 0.98f ? 1.0f : fxOnePoleCoefficient(v * v * v * 95000.0f + 5000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_StereoDel::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Stereo Delay");
    else if (!specName(kStereoDelSpecs, kStereoDelSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_StereoDel::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        if (value(1) > 0.5f)
            fxTempoLabel(text, 1.0f - v);
        else
            fxPrint(text, "%.3f s", double((v * v * 0.999f + 0.001f) * 1.5f));
        break;
    case 3:
        if (v >= 0.5f)
            fxPrint(text, "L/R %.0f%%", double((v - 0.5f) * 200.0f));
        else
            fxPrint(text, "R/L %.0f%%", double((0.5f - v) * 200.0f));
        break;
    case 4:
        if (v < 0.5f)
            fxPrint(text, "L x %.2f", double(v + 0.5f));
        else
            fxPrint(text, "R x %.2f", double(1.5f - v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

namespace {

// The frame loop of the stereo delay. The damping low-pass runs as
// s = p*s + damp*x; with Unit (coefficient 1) that is s = x and the loop has no
// recursion at all. Vector groups of four frames need taps that never read a
// frame written in the same group (Vector: no delay of 1 to 3 frames).
template <bool Unit, bool Own>
void stereoDelayFrames(float* buf, int32_t n, int32_t& write, int32_t& tapL, int32_t& tapR, float* left, float* right,
                       int32_t frames, float ae, float damp, float den, float wet, float dry, float& stateL,
                       float& stateR, bool vector)
{
    const float p = 1.0f - damp;
    // Locals, not the references: the buffer could alias them for the compiler.
    float sl = stateL, sr = stateR;
    int32_t w = write, tl = tapL, tr = tapR;
#ifdef TESSEL_FX_HAVE_SSE2
    const FxOnePoleScan scan(p);
    const __m128 vae = _mm_set1_ps(ae), vdamp = _mm_set1_ps(damp), vden = _mm_set1_ps(den);
    const __m128 vwet = _mm_set1_ps(wet), vdry = _mm_set1_ps(dry);
#else
    vector = false;
#endif
    for (int32_t i = 0; i < frames;) {
        // Up to the next wrap of any position the loop needs no wrap tests.
        const int32_t run = std::min({frames - i, w + 1, tl + 1, tr + 1});
        int32_t k = 0;
#ifdef TESSEL_FX_HAVE_SSE2
        if (vector && run >= 4) {
            __m128 carryL = _mm_set1_ps(sl), carryR = _mm_set1_ps(sr);
            // Frames move down in memory: a group's first frame is the highest.
            for (; k + 4 <= run; k += 4, i += 4) {
                const float* ql = buf + 2 * (tl - k - 3);
                const float* qr = buf + 2 * (tr - k - 3);
                const __m128 lineL = _mm_shuffle_ps(_mm_loadu_ps(ql + 4), _mm_loadu_ps(ql), _MM_SHUFFLE(0, 2, 0, 2));
                const __m128 lineR = _mm_shuffle_ps(_mm_loadu_ps(qr + 4), _mm_loadu_ps(qr), _MM_SHUFFLE(1, 3, 1, 3));
                const __m128 a = Own ? lineL : lineR;
                const __m128 b = Own ? lineR : lineL;
                const __m128 l = _mm_loadu_ps(left + i);
                const __m128 r = _mm_loadu_ps(right + i);
                const __m128 xl = _mm_add_ps(_mm_mul_ps(a, vae), l);
                const __m128 xr = _mm_add_ps(_mm_mul_ps(b, vae), r);
                const __m128 yl = Unit ? xl : scan.run(_mm_mul_ps(xl, vdamp), carryL);
                const __m128 yr = Unit ? xr : scan.run(_mm_mul_ps(xr, vdamp), carryR);
                if (Unit) {
                    carryL = yl;
                    carryR = yr;
                }
                const __m128 vl = _mm_add_ps(yl, vden), vr = _mm_add_ps(yr, vden);
                float* qw = buf + 2 * (w - k - 3);
                const __m128 first = _mm_unpacklo_ps(vl, vr), second = _mm_unpackhi_ps(vl, vr);
                _mm_storeu_ps(qw + 4, _mm_shuffle_ps(first, first, _MM_SHUFFLE(1, 0, 3, 2)));
                _mm_storeu_ps(qw, _mm_shuffle_ps(second, second, _MM_SHUFFLE(1, 0, 3, 2)));
                _mm_storeu_ps(left + i, _mm_add_ps(_mm_mul_ps(a, vwet), _mm_mul_ps(l, vdry)));
                _mm_storeu_ps(right + i, _mm_add_ps(_mm_mul_ps(b, vwet), _mm_mul_ps(r, vdry)));
            }
            sl = _mm_cvtss_f32(_mm_shuffle_ps(carryL, carryL, _MM_SHUFFLE(3, 3, 3, 3)));
            sr = _mm_cvtss_f32(_mm_shuffle_ps(carryR, carryR, _MM_SHUFFLE(3, 3, 3, 3)));
        }
#endif
        float* pw = buf + 2 * (w - k);
        const float* pl = buf + 2 * (tl - k);
        const float* pr = buf + 2 * (tr - k) + 1;
        for (; k < run; ++k, ++i, pw -= 2, pl -= 2, pr -= 2) {
            const float l = left[i];
            const float r = right[i];
            const float a = Own ? *pl : *pr;
            const float b = Own ? *pr : *pl;
            const float xl = a * ae + l;
            sl = Unit ? xl : p * sl + damp * xl;
            pw[0] = sl + den;
            const float xr = b * ae + r;
            sr = Unit ? xr : p * sr + damp * xr;
            pw[1] = sr + den;
            left[i] = a * wet + l * dry;
            right[i] = b * wet + r * dry;
        }
        w -= run;
        tl -= run;
        tr -= run;
        if (w < 0)
            w += n;
        if (tl < 0)
            tl += n;
        if (tr < 0)
            tr += n;
    }
    stateL = sl;
    stateR = sr;
    write = w;
    tapL = tl;
    tapR = tr;
}

} // namespace

void FX_StereoDel::process(float** buffers, int32_t frames, double)
{
    if (!buffer)
        return;
    const int32_t n = length;
    int32_t tl = fxBehind(write, delayL, n);
    int32_t tr = fxBehind(write, delayR, n);
    const float m = mix, dry = 1.0f - m * m, wet = 2.0f * m - m * m;
    const float e = feedback, ae = std::fabs(e), damp = damping, den = denormalOffset;
    // With e not above 0 the channels read each other's line.
    const bool own = e > 0.0f;
    const bool unit = damp == 1.0f;
    float sl = stateL, sr = stateR;
    int32_t w = write;
    auto* loop = unit ? (own ? stereoDelayFrames<true, true> : stereoDelayFrames<true, false>)
                      : (own ? stereoDelayFrames<false, true> : stereoDelayFrames<false, false>);
    const bool vector = !(delayL >= 1 && delayL <= 3) && !(delayR >= 1 && delayR <= 3);
    loop(buffer.data, n, w, tl, tr, buffers[0], buffers[1], frames, ae, damp, den, wet, dry, sl, sr, vector);
    write = w;
    stateL = sl;
    stateR = sr;
    denormalOffset = -denormalOffset;
}
