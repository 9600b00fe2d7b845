/*
 * Writes the filtered mean of both channels plus feedback into one ring and reads it back at two
 * distances, one for each output. Sync, Delay and Balance all end in updateDelays, which turns
 * them into two whole sample counts. process derives the tap positions from the write position at
 * each block and picks one of four loops, by damping and by which tap is longer. Positions run
 * downwards through the ring, so older samples lie at higher indices.
 */
#include "sampler/effects/FX_Delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kDelaySpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},         {1, "Sync", kFxKindSync, 0.0f},  {2, "Delay", kFxKindRate, 0.5f},
    {3, "Feedback", kFxKindFeedback, 0.5f}, {4, "Balance", kFxKindNone, 0.5f}, {5, "HF Damp", kFxKindHFDamp, 1.0f},
};
constexpr int32_t kDelaySpecCount = int32_t(sizeof kDelaySpecs / sizeof kDelaySpecs[0]);

} // namespace

float fxDelaySamples(float sync, float time, float samplesPerBeat, int32_t n, float* fraction)
{
    float a;
    if (sync <= 0.5f) {
        // The square gives short delays finer control. With time = 0.5, c is 0.25075, and on a
        // line of 66591 samples a is about 16697.
        const float c = time * time * 0.999f + 0.001f;
        if (fraction)
            *fraction = c;
        a = float(n - 1) * c;
    } else {
        a = samplesPerBeat / fxTempoFactor(1.0f - time);
        // This test must come before the halving: an infinite value would stay infinite and the
        // loop would never end. A beatsPerSample of 0 in setTempo gives such a value.
        if (!std::isfinite(a) || a < 0.0f)
            a = 0.0f; // no tempo yet
        while (a > float(n - 1))
            a *= 0.5f;
    }
    return a;
}

void fxBalanceDelays(float a, float balance, int32_t* left, int32_t* right)
{
    // The shorter side ranges from half of a to all of it. For a = 1000, a balance of 0.75 gives
    // left 1000 and right 750, and 0.5 gives 1000 on both sides.
    if (balance > 0.5f) {
        *left = int32_t(a);
        *right = int32_t((1.5f - balance) * a);
    } else {
        *right = int32_t(a);
        *left = int32_t((balance + 0.5f) * a);
    }
}

FX_Delay::FX_Delay()
{
    defineParameters(kDelaySpecs, kDelaySpecCount);
}

void FX_Delay::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    write = 0;
    state = 0;
    timeFraction = 0;
    // The old samples per beat belong to the old rate, so synced delays are 0 until setTempo is
    // called again.
    samplesPerBeat = 0;
    const int32_t n = int32_t(rate * maxTime);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_Delay::setTempo(float, float beatsPerSample)
{
    samplesPerBeat = 1.0f / beatsPerSample;
    // Setting Delay to its stored value recomputes both taps for the new tempo.
    setParameter(2, value(2));
}

void FX_Delay::updateDelays()
{
    // With a length of 0 the limit in fxDelaySamples would be -1, which halving can never get
    // below.
    if (length < 2) {
        delayL = delayR = 0;
        return;
    }
    const float a = fxDelaySamples(value(1), value(2), samplesPerBeat, length, &timeFraction);
    fxBalanceDelays(a, value(4), &delayL, &delayR);
}

void FX_Delay::setParameter(int32_t index, float v)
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
        // Feedback stays below 1, so repeats die away even at the top setting.
        feedback = v * 0.995f;
        break;
    case 5:
        damping = v >= 0.98f ? 1.0f : fxOnePoleCoefficient(v * v * v * 95000.0f + 5000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_Delay::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Delay");
    else if (!specName(kDelaySpecs, kDelaySpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Delay::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        if (value(1) > 0.5f)
            fxTempoLabel(text, 1.0f - v);
        else
            fxPrint(text, "%.3f s", double((v * v * 0.999f + 0.001f) * maxTime));
        break;
    case 4:
        if (v >= 0.5f)
            fxPrint(text, "R x %.2f", double(1.5f - v));
        else
            fxPrint(text, "L x %.2f", double(v + 0.5f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

namespace {

// The frame loop of the delay. With Unit the damping coefficient is 1:
// multiplying by 1 is exact, so leaving it out changes no bit and shortens the
// feedback recursion, the loop's critical path.
template <bool Unit, bool SourceIsLeft>
void delayFrames(float* buf, int32_t n, int32_t& write, int32_t& tapL, int32_t& tapR, float* left, float* right, int32_t frames,
                 float fb, float damp, float den, float wet, float dry, float& state)
{
    // Locals, not the references: the buffer could alias them for the compiler.
    float s = state;
    int32_t w = write, tl = tapL, tr = tapR;
    for (int32_t i = 0; i < frames;) {
        // Up to the next wrap of any position the loop needs no wrap tests.
        const int32_t run = std::min({frames - i, w + 1, tl + 1, tr + 1});
        float* pw = buf + w;
        const float* pl = buf + tl;
        const float* pr = buf + tr;
        for (int32_t k = 0; k < run; ++k, ++i, --pw, --pl, --pr) {
            const float l = left[i];
            const float r = right[i];
            // Both taps are read before the write below, since a tap may stand on the write
            // position.
            const float yl = *pl;
            const float yr = *pr;
            left[i] = l * dry + yl * wet;
            right[i] = r * dry + yr * wet;
            // Input and feedback pass through the same one-pole low-pass, so each repeat loses
            // more treble than the one before. d is the distance from the filter state to its new
            // input.
            const float d = (SourceIsLeft ? yl : yr) * fb + (l + r) * 0.5f - s;
            s = (Unit ? d : d * damp) + s;
            *pw = s + den;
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
    state = s;
    write = w;
    tapL = tl;
    tapR = tr;
}

} // namespace

void FX_Delay::process(float** buffers, int32_t frames, double)
{
    if (!buffer)
        return;
    const int32_t n = length;
    // Taps are placed anew from the write position, so changed delays take effect at a block
    // start, as a jump and not a glide.
    int32_t tl = fxBehind(write, delayL, n);
    int32_t tr = fxBehind(write, delayR, n);
    const float m = mix, dry = 1.0f - m * m, wet = 2.0f * m - m * m;
    // The feedback comes from the longer tap (the right one when both are equal).
    const bool sourceIsLeft = delayL > delayR;
    const bool unit = damping == 1.0f;
    float s = state;
    int32_t w = write;
    auto* loop = unit ? (sourceIsLeft ? delayFrames<true, true> : delayFrames<true, false>)
                      : (sourceIsLeft ? delayFrames<false, true> : delayFrames<false, false>);
    // The loop takes w and s by reference, and they go back to the members afterwards. tl and tr
    // are dropped, as the next block derives them again.
    loop(buffer.data, n, w, tl, tr, buffers[0], buffers[1], frames, feedback, damping, denormalOffset, wet, dry, s);
    write = w;
    state = s;
    // The tiny offset added to the line changes sign with each block, so it does not build up as a
    // constant level.
    denormalOffset = -denormalOffset;
}

void FX_LongDel::setSampleRate(float rate)
{
    // This must come before the base call, which sizes the line from maxTime.
    maxTime = 4.01f;
    FX_Delay::setSampleRate(rate);
}

void FX_LongDel::getParameterName(int32_t index, char* text)
{
    if (index < 0)
        std::strcpy(text, "Long Delay");
    else
        FX_Delay::getParameterName(index, text);
}
