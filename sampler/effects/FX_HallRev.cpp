/*
 * Builds a reverb tail from the mono sum: pre-delay, two filters, a diffuser, then six parallel
 * feedback combs that alternate between left and right. setSampleRate allocates the delay lines
 * and clears the state, and setParameter derives the gains, lengths and filter coefficients.
 * process works out its tap positions afresh for a block from the two stored write positions. If a
 * delay line is missing it returns early and leaves the audio dry.
 */
#include "sampler/effects/FX_HallRev.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kHallRevSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},       {2, "Time", kFxKindRate, 0.5f},  {3, "Pre Del", kFxKindDepth, 0.5f},
    {4, "HF Damp", kFxKindHFDamp, 0.75f}, {5, "Low EQ", kFxKindNone, 0.0f}, {6, "Hi EQ", kFxKindHFDamp, 0.0f},
};
constexpr int32_t kHallRevSpecCount = int32_t(sizeof kHallRevSpecs / sizeof kHallRevSpecs[0]);


} // namespace

FX_HallRev::FX_HallRev()
{
    defineParameters(kHallRevSpecs, kHallRevSpecCount);
}

// The product is truncated once, at the end, so rounding does not pile up. At 44100 Hz base is
// 3969, which gives 3663 for k = 1 and 3460 for k = 2. The uneven ratios keep the echoes of
// different combs from falling together.
int32_t FX_HallRev::combDelay(int32_t k) const
{
    // int(a), int(a*0.9231), int(a*0.9231*0.9444), ...
    float x = base;
    static const float steps[6] = {1.0f, 0.9231f, 0.9444f, 0.8971f, 0.918f, 0.8929f};
    for (int32_t i = 1; i <= k; ++i)
        x = x * steps[i];
    return int32_t(x);
}

// The four delays add up to about 0.084 s, which leaves room in the 0.1 s diffuser line.
int32_t FX_HallRev::diffuserDelay(int32_t k) const
{
    const float d = base * 0.39f;
    static const float factors[4] = {0.3747f, 0.2823f, 0.7309f, 1.0f};
    return k == 3 ? int32_t(d) : int32_t(d * factors[k]);
}

void FX_HallRev::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    s1 = s2 = 0;
    for (float& d : damped)
        d = 0;
    preWrite = write = 0;
    const int32_t l = int32_t(rate * 0.1f);
    // Memory is kept when the length is unchanged, but an earlier failed allocation is tried again
    // even at the same rate.
    if (l != length || !ready()) {
        length = l;
        pre.resize(4 * l);
        diffuser.resize(l);
        for (FxBuffer& c : combs)
            c.resize(l);
    }
    pre.clear();
    diffuser.clear();
    for (FxBuffer& c : combs)
        c.clear();
    applyAllParameters();
}

bool FX_HallRev::ready() const
{
    if (!pre || !diffuser)
        return false;
    for (const FxBuffer& c : combs)
        if (!c)
            return false;
    return true;
}

void FX_HallRev::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // Comb lengths follow the sample rate alone; Time changes how much is fed back. The gain
        // runs from -0.58 to -0.98, and its magnitude below 1 makes the tail decay.
        base = sampleRate * 0.09f;
        combGain = -0.58f - 0.4f * v;
        break;
    case 3:
        // Full scale is 0.399 s, just inside the pre-delay line of about 0.4 s: 17595 of 17640
        // samples at 44100 Hz.
        predelay = int32_t(v * sampleRate * v * 0.399f);
        break;
    case 4:
        combDamp = fxOnePoleCoefficient(v * v * v * 90000.0f + 10000.0f, sampleRate);
        break;
    case 5:
        lowCut = v * invSampleRate * 2000.0f;
        break;
    case 6:
        highCut = fxOnePoleCoefficient(v * v * v * 90000.0f + 10000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_HallRev::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Hall Reverb");
    else if (!specName(kHallRevSpecs, kHallRevSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_HallRev::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        fxPrint(text, "%.2f s", double(v * v * v * 9.5f + 0.5f));
        break;
    case 3:
        fxPrint(text, "%.0f ms", double(v * v * 400.0f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_HallRev::process(float** buffers, int32_t frames, double)
{
    if (!ready())
        return;
    const int32_t n = length;
    const int32_t preN = 4 * n;
    // Indices run downwards, so older samples lie above the write position. One subtraction is
    // enough to wrap, as the pre-delay is shorter than the line.
    int32_t predelayTap = preWrite + predelay;
    if (predelayTap > preN - 1)
        predelayTap -= preN;
    if (predelayTap > preN - 1 || predelayTap < 0)
        predelayTap = preWrite; // a pre-delay longer than the buffer (never from the parameter)

    FxDiffuser<4> diff;
    const int32_t diffDelays[4] = {diffuserDelay(0), diffuserDelay(1), diffuserDelay(2), diffuserDelay(3)};
    diff.setTaps(write, diffDelays, n);
    static const float diffGains[4] = {0.833f, 0.833f, 0.65f, 0.65f};

    // The combs write one place further along than the diffuser. Both advance once per sample, so
    // this gap holds and write is enough to restore both in the next block.
    int32_t combWrite = fxDown(write, n);
    int32_t combTap[6];
    for (int32_t k = 0; k < 6; ++k)
        combTap[k] = fxBehind(combWrite, combDelay(k), n);

    float* const preBuf = pre.data;
    float* const diffBuf = diffuser.data;
    float* comb[6];
    for (int32_t k = 0; k < 6; ++k)
        comb[k] = combs[k].data;
    const float g = combGain, cd = combDamp, lc = lowCut, hc = highCut, m = mix;
    const float den = denormalOffset;
    float* left = buffers[0];
    float* right = buffers[1];
    int32_t pw = preWrite;
    float a1 = s1, a2 = s2;
    float d[6];
    for (int32_t k = 0; k < 6; ++k)
        d[k] = damped[k];

    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        // Storing before the tap is read lets a pre-delay of zero return the current sample.
        preBuf[pw] = l + r;
        const float x = preBuf[predelayTap] * 0.2f;
        a1 = (x - a1) * hc + den + a1;
        const float h = a1 - a2;
        // a2 follows the slow part of a1, and h is what remains, so a larger lc removes more bass.
        // At lc = 0 nothing is cut.
        a2 = h * lc + a2;
        const float w = diff.run(diffBuf, h, diffGains);
        float xs[6];
        for (int32_t k = 0; k < 6; ++k) {
            xs[k] = comb[k][combTap[k]];
            // The low-pass sits inside the feedback loop, so treble loses a little more on each
            // pass and fades before the bass.
            d[k] = (g * xs[k] - d[k]) * cd + d[k];
            comb[k][combWrite] = d[k] + w;
        }
        // Even combs go left and odd ones right, which makes the tails differ. The diffuser output
        // w goes to both sides, so the reverb is heard before the first comb echo returns.
        left[i] = l + (g * (xs[0] + xs[2] + xs[4]) + w - l) * m;
        right[i] = r + (g * (xs[1] + xs[3] + xs[5]) + w - r) * m;
        pw = fxDown(pw, preN);
        predelayTap = fxDown(predelayTap, preN);
        diff.down(n);
        combWrite = fxDown(combWrite, n);
        for (int32_t& t : combTap)
            t = fxDown(t, n);
    }
    preWrite = pw;
    // Taken from the diffuser's own first tap, which has moved down once per frame since setTaps.
    write = diff.taps[0];
    s1 = a1;
    s2 = a2;
    for (int32_t k = 0; k < 6; ++k)
        damped[k] = d[k];
    denormalOffset = -denormalOffset;
}
