#include "sampler/effects/FX_TalkBox.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kTalkBoxControlSamples = 32;
constexpr float kTalkBoxTwoPi = 6.28318531f;

const float kFormants[19][2] = {
    {300, 900}, {350, 800}, {410, 800}, {540, 850}, {700, 940}, {780, 1090}, {880, 1400},
    {650, 1700}, {550, 1750}, {410, 2020}, {300, 2450}, {300, 2020}, {360, 1760}, {440, 1350},
    {520, 1030}, {550, 880}, {450, 680}, {300, 770}, {300, 900},
};

float envelopeCoefficient(float v, float twoPiOverRate)
{
    return 1.0f - expf(-((1.0f - v) * (1.0f - v) * 125.0f + 1.0f) * twoPiOverRate);
}

float cubeDepth(float v)
{
    const float t = v - 0.5f;
    return 100.0f * (t * t * t);
}

} // namespace

FX_TalkBox::FX_TalkBox()
{
    std::memcpy(formants, kFormants, sizeof formants);
    for (int32_t i = 4; i <= 7; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    controlCounter = 1;
    setSampleRate(sampleRate);
}

FX_TalkBox::~FX_TalkBox() = default;

void FX_TalkBox::setSampleRate(float rate)
{
    // Below 8 kHz the second formant's filter (damping 0.07) would turn
    // unstable: such rates are taken as 8 kHz.
    sampleRate = fxSafeRate(rate, 8000.0f, sampleRate);
    // The filters and envelopes all work with 2 pi / rate.
    invSampleRate = kTalkBoxTwoPi / sampleRate;
    controlCounter = 1;
    phi = 0.0f;
    envelope = 0.0f;
    sum = 0.0f;
    c1 = c2 = 0.0f;
    b32 = 0.0f;
    for (int32_t c = 0; c < 2; ++c)
        low1[c] = band1[c] = low2[c] = band2[c] = 0.0f;
    applyAllParameters();
}

void FX_TalkBox::setTempo(float, float beatsPerSample)
{
    if (std::isfinite(beatsPerSample) && beatsPerSample >= 0.0f && beatsPerSample < 1.0f)
        b32 = 32.0f * beatsPerSample;
}

void FX_TalkBox::updateRate()
{
    const float v = value(2);
    synced = value(1) > 0.5f;
    syncFactor = 2.0f * fxTempoFactor(v);
    const float r = expf(5.991464f * v - 2.995732f);
    freeStep = 10.0f * r * invSampleRate;
}

void FX_TalkBox::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 1:
    case 2:
        updateRate();
        break;
    case 3:
        lfoDepth = cubeDepth(v);
        break;
    case 4:
        vowel = 16.0f * v;
        break;
    case 5:
        envDepth = cubeDepth(v);
        break;
    case 6:
        attack = envelopeCoefficient(v, invSampleRate);
        break;
    case 7:
        release = envelopeCoefficient(v, invSampleRate);
        break;
    default:
        break;
    }
}

void FX_TalkBox::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "Sync", "Rate", "Depth", "Vowel", "Env Mod", "Env Att", "Env Rel"};
    if (index == -1)
        std::strcpy(text, "TalkBox");
    else
        std::strcpy(text, index >= 0 && index < 8 ? names[index] : "");
}

void FX_TalkBox::getParameterDisplay(int32_t index, char* text)
{
    static const char* const vowels[] = {"OO", "OU", "AH", "AA", "EH", "EE", "ER", "UH", "OH"};
    const float v = value(index);
    switch (index) {
    case 2:
        if (value(1) > 0.5f)
            fxTempoLabel(text, v);
        else
            fxPrint(text, "%.2f Hz", double(expf(5.991464f * v - 2.995732f)));
        break;
    case 3:
    case 5:
        fxPrint(text, "%+.0f %%", double(200.0f * v - 100.0f));
        break;
    case 4:
        std::strcpy(text, vowels[int32_t(8.9f * v)]);
        break;
    case 6:
    case 7:
        fxPrint(text, "%.0f %%", double(100.0f * v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

float FX_TalkBox::wrapPosition(float x)
{
    // Far-out positions (an LFO phase run away under an extreme tempo) are
    // folded at once instead of by thousands of steps; NaN starts over at 0.
    if (!(x > -1800.0f && x < 1800.0f)) {
        x = fmodf(x, 18.0f);
        if (!std::isfinite(x))
            x = 0.0f;
    }
    while (x < 0.0f)
        x += 18.0f;
    return x;
}

void FX_TalkBox::process(float** buffers, int32_t frames, double songPosition)
{
    float* io[2] = {buffers[0], buffers[1]};
    const float m = mix;
    const float wet = m / 2.0f;
    const float dry = 1.0f - m * m;
    float a;
    if (synced) {
        const double position = std::isfinite(songPosition) ? songPosition : 0.0;
        phi = fmodf(float(position * double(syncFactor)), 2.0f) - 0.5f;
        a = syncFactor * b32;
    } else {
        a = freeStep;
    }
    float eps = denormalOffset;
    int32_t n = controlCounter;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float blockSum = sum, k1 = c1, k2 = c2;
    float lo1[2] = {low1[0], low1[1]}, bd1[2] = {band1[0], band1[1]};
    float lo2[2] = {low2[0], low2[1]}, bd2[2] = {band2[0], band2[1]};
    for (int32_t i = 0; i < frames; ++i) {
        if (n <= 1) {
            envelope += (blockSum - envelope) * (blockSum > envelope ? attack : release);
            blockSum = 0.0f;
            phi += a;
            if (phi > 1.0f)
                phi -= 2.0f;
            const float x = wrapPosition((logf(envelope + 0.1f) + 2.3f) * envDepth + std::fabs(phi) * lfoDepth + vowel);
            const int32_t ix = int32_t(x);
            const int32_t j = ix % 18;
            const float f = x - float(ix);
            k1 = (formants[j][0] + (formants[j + 1][0] - formants[j][0]) * f) * invSampleRate;
            k2 = (formants[j][1] + (formants[j + 1][1] - formants[j][1]) * f) * invSampleRate;
            n = kTalkBoxControlSamples;
        } else {
            --n;
        }
        const float xs[2] = {io[0][i] + eps, io[1][i] + eps};
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float x = xs[ch];
            lo1[ch] += k1 * bd1[ch];
            bd1[ch] += k1 * (x - lo1[ch] - 0.07f * bd1[ch]);
            lo2[ch] += k2 * bd2[ch];
            const float h2 = x - lo2[ch] - 0.07f * bd2[ch];
            bd2[ch] += k2 * h2;
            io[ch][i] = (lo1[ch] + h2) * wet + x * dry;
        }
        blockSum += std::fabs(xs[0] + xs[1]);
    }
    controlCounter = n;
    sum = blockSum;
    c1 = k1;
    c2 = k2;
    for (int32_t ch = 0; ch < 2; ++ch) {
        low1[ch] = lo1[ch];
        band1[ch] = bd1[ch];
        low2[ch] = lo2[ch];
        band2[ch] = bd2[ch];
    }
    denormalOffset = -eps;
}
