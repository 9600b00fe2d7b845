/*
 * Filters the sum of both channels, smears it through a chain of all-pass sections and feeds it to
 * lines whose echoes all end after the gate time. The lines feed back with gain 1, so the tail
 * stops only because a delayed copy of the input cancels it, which ties the tap lengths to each
 * other. Changing Time sets reinit, and the next block clears all sound before using the new taps.
 */
#include "sampler/effects/FX_NonLinRev.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kNonLinRevSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},
    {2, "Time", kFxKindRate, 0.5f},
    {3, "Low EQ", kFxKindDepth, 0.5f},
    {4, "High EQ", kFxKindHFDamp, 0.75f},
};
constexpr int32_t kNonLinRevSpecCount = int32_t(sizeof kNonLinRevSpecs / sizeof kNonLinRevSpecs[0]);

// Turns tiny values into exact zeros, so that the recursive states don't fade into denormals,
// which can be slow to compute.
inline float flush(float x)
{
    return std::fabs(x) < 1e-8f ? 0.0f : x;
}

} // namespace

FX_NonLinRev::FX_NonLinRev()
{
    defineParameters(kNonLinRevSpecs, kNonLinRevSpecCount);
}

void FX_NonLinRev::setSampleRate(float rate)
{
    const int32_t dl = int32_t(rate * 0.5f);
    const int32_t ll = int32_t(rate);
    if (dl != diffLength || ll != lineLength || !diffuser || !lines[4]) {
        diffLength = dl;
        lineLength = ll;
        diffuser.resize(dl);
        for (FxBuffer& l : lines)
            l.resize(ll);
    }
    restart(rate);
}

void FX_NonLinRev::restart(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    s1 = s2 = 0;
    diffWrite = gateWrite = 0;
    diffuser.clear();
    for (FxBuffer& l : lines)
        l.clear();
    applyAllParameters();
}

void FX_NonLinRev::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // The constant is 1/2520, so the gate is counted in steps of 2520 samples. At 48 kHz and v
        // = 0.5, 13200 samples give step 5, a gate of 12600.
        gateStep = int32_t((v * 0.45f + 0.05f) * sampleRate * 0.0003968254f);
        if (gateStep < 1)
            gateStep = 1;
        diffBase = std::floor((v * 0.44f + 0.1f) * sampleRate * 0.05209f);
        reinit = true;
        break;
    case 3:
        lowCut = v * invSampleRate * 2000.0f;
        break;
    case 4:
        highCut = fxOnePoleCoefficient(v * v * v * 90000.0f + 10000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_NonLinRev::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Non-Linear Reverb");
    else if (!specName(kNonLinRevSpecs, kNonLinRevSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_NonLinRev::getParameterDisplay(int32_t index, char* text)
{
    if (index == 2)
        fxPrint(text, "%.2f s", double(value(2) * 0.45f + 0.05f));
    else
        FX::getParameterDisplay(index, text);
}

void FX_NonLinRev::gateTaps(int32_t taps[5]) const
{
    // The first tap must be a whole multiple of each other tap, or the cancelling copy misses the
    // echoes. Up to step 5 the ratios are 5, 7, 8 and 9. Above that the short taps are halved for
    // denser echoes, which needs an even step: 9 becomes 8, giving 20160 against 2016, 1440, 1260
    // and 1120, or 10, 14, 16 and 18 echoes.
    int32_t t = gateStep;
    if (t > 5)
        t &= ~1;
    taps[0] = t * 2520;
    if (t > 5)
        t /= 2;
    taps[1] = t * 504;
    taps[2] = t * 360;
    taps[3] = t * 315;
    taps[4] = t * 280;
}

void FX_NonLinRev::process(float** buffers, int32_t frames, double)
{
    if (reinit) {
        // A new Time cuts the tail: everything as after setSampleRate, but
        // without allocating on the audio thread.
        restart(sampleRate);
        // Cleared after restart, because applying the parameters there sets the flag again through
        // the Time case. Clearing it first would wipe the tail on every block.
        reinit = false;
    }
    // If a buffer is missing, the block leaves with its input unchanged.
    if (!diffuser || !lines[4])
        return;
    for (const FxBuffer& l : lines)
        if (!l)
            return;
    const int32_t dn = diffLength, ln = lineLength;

    const float c = diffBase;
    const int32_t diffDelays[4] = {int32_t(c), int32_t(c * 0.79f), int32_t(c * 0.79f * 0.79f), int32_t(c * 0.79f * 0.79f * 0.79f)};
    int32_t dt[5];
    dt[0] = diffWrite;
    // The sections share one buffer: dt[k] is where section k reads and section k + 1 writes. A
    // diffBase of 800 gives delays of 800, 632, 499 and 394.
    for (int32_t k = 1; k <= 4; ++k)
        dt[k] = fxBehind(dt[k - 1], diffDelays[k - 1] % dn, dn);

    int32_t delays[5];
    gateTaps(delays);
    int32_t gt[5];
    for (int32_t k = 0; k < 5; ++k) {
        int32_t d = delays[k];
        if (d > ln)
            d -= ln;
        gt[k] = fxBehind(gateWrite, d % ln, ln);
    }

    float* const db = diffuser.data;
    float* line[5];
    for (int32_t k = 0; k < 5; ++k)
        line[k] = lines[k].data;
    const float m2 = mix * mix;
    const float wet = 0.2f * m2, dry = 1.0f - m2;
    const float lc = lowCut, hc = highCut;
    float a1 = s1, a2 = s2;
    int32_t gw = gateWrite;
    float* left = buffers[0];
    float* right = buffers[1];

    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        a1 = flush((r + l - a1) * hc + a1);
        a2 = flush(a2);
        const float h = a1 - a2;
        a2 = h * lc + a2;
        float x = h;
        for (int32_t k = 1; k <= 4; ++k) {
            // Section k must read this slot before the next pass overwrites it with the input of
            // section k + 1.
            const float y = db[dt[k]] - 0.5f * x;
            db[dt[k - 1]] = flush(0.5f * y + x);
            x = y;
        }
        const float d = x;
        gw = fxDown(gw, ln);
        float q[5];
        for (int32_t k = 0; k < 5; ++k) {
            gt[k] = fxDown(gt[k], ln);
            q[k] = line[k][gt[k]];
        }
        line[0][gw] = d;
        // An impulse enters the four loops as +1 and, taps[0] samples later, as -1. It lands on
        // the echo still circulating and removes it. All five lines must be read before any is
        // written.
        const float u = d - q[0];
        line[1][gw] = flush(q[1] + u);
        line[2][gw] = flush(u + q[2]);
        line[3][gw] = flush(q[3] + u);
        line[4][gw] = flush(q[4] + u);
        // Both sides share d, q[1] and q[2]; only q[4] on the left and q[3] on the right differ,
        // which makes a stereo tail from the mono feed.
        const float lw = q[1] + d - q[2] + q[4];
        const float rw = q[3] + q[1] + d - q[2];
        left[i] = wet * lw + l * dry;
        right[i] = wet * rw + r * dry;
        for (int32_t& t : dt)
            t = fxDown(t, dn);
    }
    diffWrite = dt[0];
    gateWrite = gw;
    s1 = a1;
    s2 = a2;
    denormalOffset = -denormalOffset;
}
