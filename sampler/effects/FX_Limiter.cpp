/*
 * Drives both channels, follows the louder one with a single envelope held in e across blocks, and
 * scales both by the same gain, so the stereo balance stays put. process reads only coefficients
 * that setParameter derived from the knobs. Attack and release depend on sampleRate, so
 * setSampleRate must store the rate before it applies the parameters again.
 */
#include "sampler/effects/FX_Limiter.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Limiter::FX_Limiter()
{
    paramKinds[1] = kFxKindNone;
    paramKinds[4] = kFxKindNone;
    paramValues[4] = 0.0f;
    applyAllParameters();
}

FX_Limiter::~FX_Limiter() = default;

void FX_Limiter::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    e = 0.0f;
    applyAllParameters();
}

void FX_Limiter::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    const float w = 1.0f - v;
    switch (index) {
    case 0:
        // About half of 10^(2v - 1): balances the factor 2 of the drive.
        Gl = expf(4.6052f * v - 3.0f);
        break;
    case 2:
        drive = 2.0f * expf(3.4539f * v);
        break;
    case 3:
        // The envelope closes this share of its gap per sample. At v = 0 the rate is 50100 per
        // second, about 20 µs; at v = 1 it is 100, or 10 ms.
        kA = 1.0f - expf(-(w * w * w * 50000.0f + 100.0f) / sampleRate);
        break;
    case 4:
        kR = 1.0f - expf(-(w * w * w * 50.0f + 1.0f) / sampleRate);
        break;
    default:
        break;
    }
}

void FX_Limiter::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Drive", "Attack", "Release"};
    if (index == -1)
        std::strcpy(text, "Limiter");
    else
        std::strcpy(text, index >= 0 && index < 5 ? names[index] : "");
}

void FX_Limiter::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 0:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 20.0f));
        break;
    case 2:
        fxPrint(text, "%+.1f dB", double(30.0f * v));
        break;
    case 4:
        fxPrint(text, "%.0f %%", double(100.0f * v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Limiter::process(float** buffers, int32_t frames, double)
{
    float* left = buffers[0];
    float* right = buffers[1];
    float env = e; // a local: the buffers might alias the members as far as the compiler knows
    for (int32_t i = 0; i < frames; ++i) {
        const float a = drive * left[i];
        const float b = drive * right[i];
        const float x = std::fmax(std::fabs(a), std::fabs(b));
        env += (x - env) * (x > env ? kA : kR);
        // With Gl = 0.5 and a settled envelope of 2 the gain is 0.25, so a peak of 2 leaves at
        // 0.5. Both branches give Gl at env = 1, so the gain doesn't jump there. Until the
        // envelope has risen, a sudden peak passes above Gl.
        const float gain = env > 1.0f ? Gl / env : Gl;
        left[i] = a * gain;
        right[i] = b * gain;
    }
    e = env;
}
