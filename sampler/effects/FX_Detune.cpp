/*
 * Shifts pitch by reading each channel's delay line at a distance that steadily grows or shrinks,
 * which plays the sound slower or faster. The distance wraps within a window, and a second tap one
 * window further back is faded in so that the wrap is not heard. setParameter derives the drift
 * per frame and the window length, and process keeps the write position and both distances between
 * blocks.
 */
#include "sampler/effects/FX_Detune.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Detune::FX_Detune()
{
    paramKinds[1] = kFxKindNone;
    paramKinds[3] = kFxKindDelay;
    applyAllParameters();
}

FX_Detune::~FX_Detune() = default;

void FX_Detune::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    length = int32_t(1.2f * sampleRate);
    bool ok = true;
    // resize stands before && so that the second buffer is resized even when the first one failed.
    for (FxBuffer& b : buffer)
        ok = b.resize(length, 2) && ok;
    if (!ok) {
        // Both voices or none: the effect passes its audio through.
        buffer[0].release();
        buffer[1].release();
        length = 0;
    }
    buffer[0].clear();
    buffer[1].clear();
    writePos = 0;
    tap[0] = tap[1] = 0.0f;
    applyAllParameters();
}

void FX_Detune::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2: {
        // 2 to the power 50 v^2 / 1200
        const float p = expf(0.028881133f * (v * v));
        // A growing distance lowers the left pitch, and a shrinking one raises the right. At v =
        // 1, p is 1.0293, so the steps are about +0.0293 and -0.0285 samples per frame.
        stepL = p - 1.0f;
        stepR = 1.0f / p - 1.0f;
        break;
    }
    case 3: {
        // The window spans 5 to 40 ms. The second tap reaches back almost two windows, 80 ms at
        // most, well within the 1.2 s line.
        const int32_t w = int32_t((0.035f * v + 0.005f) * sampleRate);
        windowLength = w > 1 ? w : 1;
        break;
    }
    default:
        break;
    }
}

void FX_Detune::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Detune", "Latency"};
    if (index == -1)
        std::strcpy(text, "Detune");
    else
        std::strcpy(text, index >= 0 && index < 4 ? names[index] : "");
}

void FX_Detune::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        fxPrint(text, "%4.1f \xC2\xA2", double(50.0f * v * v)); // cent sign
        break;
    case 3:
        fxPrint(text, "%4.0f ms", double(35.0f * v + 5.0f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Detune::process(float** buffers, int32_t frames, double)
{
    if (!buffer[1] || !buffer[0] || length <= 0)
        return;
    float* io[2] = {buffers[0], buffers[1]};
    const float m = mix;
    const float wet = 2.0f * m - m * m;
    const float dry = 1.0f - m * m;
    const int32_t len = length;
    const int32_t W = windowLength < len ? windowLength : len - 1;
    const float Wf = float(W);
    const float steps[2] = {stepL, stepR};
    int32_t w = writePos;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float* buf[2] = {buffer[0].data, buffer[1].data};
    float pos[2] = {tap[0], tap[1]};
    for (int32_t i = 0; i < frames; ++i) {
        if (--w < 0) {
            w = len - 1;
            // Index len repeats index 0, so that interpolating from len - 1 can read b[i1 + 1]
            // without a wrap test. The buffer therefore needs room beyond length, and the copy
            // must be made before index 0 is next overwritten.
            buf[0][len] = buf[0][0];
            buf[1][len] = buf[1][0];
        }
        const float in[2] = {io[0][i], io[1][i]};
        buf[0][w] = in[0];
        buf[1][w] = in[1];
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float* b = buf[ch];
            float x = pos[ch] + steps[ch];
            if (x >= Wf)
                x -= Wf;
            if (x < 0.0f)
                x += Wf;
            // This also catches rounding: a tiny negative x plus Wf can come out as exactly Wf,
            // which would make the fade run past its end.
            if (!(x >= 0.0f && x < Wf)) // after the window shrank by more than itself
                x = 0.0f;
            pos[ch] = x;
            const int32_t k = int32_t(x);
            const float f = x - float(k);
            int32_t i1 = w + k;
            if (i1 > len - 1)
                i1 -= len;
            const float tap1 = b[i1] + (b[i1 + 1] - b[i1]) * f;
            int32_t i2 = i1 + W;
            if (i2 > len - 1)
                i2 -= len;
            const float tap2 = b[i2] + (b[i2 + 1] - b[i2]) * f;
            // c is 1 at x = 0, where only tap2 sounds, and falls to 0 as x nears W, where only
            // tap1 does. Both are then W samples behind the input, so the wrap joins without a
            // jump. Halfway, y is 0.25 and c is 0.4375.
            const float y0 = 1.0f - x / Wf;
            const float y = y0 * y0;
            const float c = 2.0f * y - y * y;
            const float voice = tap1 + (tap2 - tap1) * c;
            io[ch][i] = voice * wet + in[ch] * dry;
        }
    }
    writePos = w;
    tap[0] = pos[0];
    tap[1] = pos[1];
}
