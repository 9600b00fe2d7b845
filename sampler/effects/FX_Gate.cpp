/*
 * Follows the louder channel's peak and glides one shared gain between an open and a closed level.
 * Peak, gain and remaining hold time pass from block to block through members, while setParameter
 * keeps the target gains and glide speeds ready. Sharing the gain keeps the stereo balance steady
 * as the gate moves.
 */
#include "sampler/effects/FX_Gate.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Gate::FX_Gate()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 5; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    // Derives the hold length and coefficients at once, so the gate works at the initial rate.
    setSampleRate(sampleRate);
}

FX_Gate::~FX_Gate() = default;

void FX_Gate::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    H = int32_t(0.05f * sampleRate);
    p = g = 0.0f;
    c = 0;
    applyAllParameters();
}

void FX_Gate::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        Gg = expf(4.6f * v - 2.3f);
        // The closed gain is a fraction of the open one, so a new output level must update both.
        // The tiny addend keeps the gain from decaying into denormals at full range.
        Gz = Gg * (1.0f - value(3)) + 1e-10f;
        break;
    case 2:
        theta = expf(4.6f * v - 4.6f);
        break;
    case 3:
        Gz = Gg * (1.0f - v) + 1e-10f;
        break;
    case 4:
        // Converts a rate per second into a per-sample step. The time constant runs from about
        // 0.34 ms at v = 0 to 0.37 s at v = 1.
        kA = 1.0f - expf(-expf(8.0f - 7.0f * v) / sampleRate);
        break;
    case 5:
        kR = 1.0f - expf(-expf(7.0f - 8.0f * v) / sampleRate);
        break;
    default:
        break;
    }
}

void FX_Gate::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Thresh", "Range", "Attack", "Release"};
    if (index == -1)
        std::strcpy(text, "Gate");
    else
        std::strcpy(text, index >= 0 && index < 6 ? names[index] : "");
}

void FX_Gate::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 0:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 20.0f));
        break;
    case 2:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 40.0f));
        break;
    case 4:
    case 5:
        fxPrint(text, "%.0f %%", double(100.0f * v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Gate::process(float** buffers, int32_t frames, double)
{
    float* left = buffers[0];
    float* right = buffers[1];
    // The peak falls roughly five times slower than the gain releases, which bridges the gaps
    // between wave crests.
    const float decay = 1.0f - 0.2f * kR;
    const float closeBelow = 0.7f * theta;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float peakLevel = p, gainNow = g;
    int32_t holdLeft = c;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
        peakLevel = x > peakLevel ? x : peakLevel * decay;
        // With theta = 0.1, a peak above 0.1 refills the hold and one below 0.07 drains it. A
        // closed gate in between stays closed because its hold is already zero.
        if (peakLevel > theta)
            holdLeft = H;
        else if (peakLevel < closeBelow && holdLeft > 0)
            --holdLeft; // between 0.7 and 1 times the threshold an open gate stays open
        if (holdLeft > 0)
            gainNow += (Gg - gainNow) * kA;
        else
            gainNow += (Gz - gainNow) * kR;
        left[i] = left[i] * gainNow;
        right[i] = right[i] * gainNow;
    }
    p = peakLevel;
    g = gainNow;
    c = holdLeft;
}
