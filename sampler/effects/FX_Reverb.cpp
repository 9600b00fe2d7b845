/*
 * Builds a reverb tail from a mono sum of the input. The sum is band-limited by two one-pole
 * filters, smeared by a four-tap diffuser and fed into four delay lines that exchange their
 * outputs. Left and right are taken from different lines, which gives the stereo width. Write
 * positions, filter states and the last line outputs persist between blocks, and setSampleRate()
 * must have allocated the buffers, otherwise process() leaves the audio as it is.
 */
#include "sampler/effects/FX_Reverb.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kReverbSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},
    {2, "Time", kFxKindRate, 0.5f},
    {3, "Low EQ", kFxKindDepth, 0.5f},
    {4, "High EQ", kFxKindHFDamp, 0.75f},
};
constexpr int32_t kReverbSpecCount = int32_t(sizeof kReverbSpecs / sizeof kReverbSpecs[0]);

} // namespace

FX_Reverb::FX_Reverb()
{
    defineParameters(kReverbSpecs, kReverbSpecCount);
}

void FX_Reverb::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    s1 = s2 = 0;
    for (float& v : y)
        v = 0;
    diffWrite = lineWrite = 0;
    const int32_t dl = int32_t(rate * 0.5f);
    const int32_t ll = int32_t(rate * 0.2f);
    if (dl != diffLength || ll != lineLength || !diffuser || !lines[3]) {
        diffLength = dl;
        lineLength = ll;
        diffuser.resize(dl);
        for (FxBuffer& l : lines)
            l.resize(ll);
    }
    diffuser.clear();
    for (FxBuffer& l : lines)
        l.clear();
    applyAllParameters();
}

void FX_Reverb::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // Ranges from 0.16 at v = 0 through 0.535 at 0.5 to 0.66 at 1, rising fastest at the low
        // end.
        feedback = 0.66f - 0.5f * (1.0f - v) * (1.0f - v);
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
    // These depend on the sample rate alone, so they are the same after any parameter;
    // setSampleRate() gets them renewed through applyAllParameters().
    diffBase = std::floor(sampleRate * 0.05209f);
    lineBase = std::floor(sampleRate * 0.15331f);
}

void FX_Reverb::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Reverb");
    else if (!specName(kReverbSpecs, kReverbSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Reverb::getParameterDisplay(int32_t index, char* text)
{
    if (index == 2) {
        const float v = value(2);
        // The displayed time, 0.5 to 10 s, is a curve of its own and is not computed from the
        // feedback.
        fxPrint(text, "%.2f s", double(v * v * v * 9.5f + 0.5f));
    } else {
        FX::getParameterDisplay(index, text);
    }
}

void FX_Reverb::process(float** buffers, int32_t frames, double)
{
    if (!diffuser)
        return;
    for (const FxBuffer& l : lines)
        if (!l)
            return;
    const int32_t dn = diffLength, ln = lineLength;
    const float b = diffBase;
    // Each delay is 0.787 times the one before: at 48000 they are 2500, 1967, 1548 and 1218
    // samples. The lines below shrink by 0.79 in the same way, from 7358 to 3627.
    const int32_t diffDelays[4] = {int32_t(b), int32_t(b * 0.787f), int32_t(b * 0.787f * 0.787f),
                                   int32_t(b * 0.787f * 0.787f * 0.787f)};
    for (int32_t k = 0; k < 4; ++k)
        if (diffDelays[k] >= dn)
            return;
    FxDiffuser<4> diff;
    diff.setTaps(diffWrite, diffDelays, dn);
    static const float gains[4] = {0.6f, 0.6f, 0.6f, 0.6f};

    const float e = lineBase;
    const int32_t lineDelays[4] = {int32_t(e), int32_t(e * 0.79f), int32_t(e * 0.79f * 0.79f), int32_t(e * 0.79f * 0.79f * 0.79f)};
    int32_t lt[4];
    for (int32_t k = 0; k < 4; ++k)
        lt[k] = fxBehind(lineWrite, lineDelays[k] % ln, ln);

    float* line[4];
    for (int32_t k = 0; k < 4; ++k)
        line[k] = lines[k].data;
    const float f = feedback, m2 = mix * mix;
    // Longer tails build up more level, so the wet gain falls as the feedback rises. With mix 0.5
    // and feedback 0.535 it is about 0.121, beside a dry gain of 0.75.
    const float g = mix * 0.25f / (f + 0.5f), dry = 1.0f - m2;
    const float lc = lowCut, hc = highCut, den = denormalOffset;
    float a1 = s1, a2 = s2, y1 = y[0], y2 = y[1], y3 = y[2], y4 = y[3];
    int32_t lw = lineWrite;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        a1 = (l + r + den - a1) * hc + a1;
        // a1 is the low-passed input and a2 follows it slowly; the difference removes the lowest
        // frequencies. At a low cut of 0, a2 stays at its reset value of 0 and nothing is removed.
        const float h = a1 - a2;
        a2 = h * lc + a2;
        const float p = diff.run(diffuser.data, h, gains);
        diff.down(dn);
        // Write and read positions step down together, so every delay stays constant.
        lw = fxDown(lw, ln);
        for (int32_t& t : lt)
            t = fxDown(t, ln);
        const float q1 = line[0][lt[0]], q2 = line[1][lt[1]], q3 = line[2][lt[2]], q4 = line[3][lt[3]];
        const float n1 = q1 * f + p;
        // Each line receives a sum or difference of two outputs. This mixing raises the overall
        // level by the square root of 2, so a feedback of 0.66 gives about 0.93 per pass and the
        // tail dies away; 0.71 or more would let it grow. y2, y3 and y4 still hold the previous
        // sample here.
        line[0][lw] = y2 + y3;
        const float n2 = q2 * f + p;
        line[1][lw] = y4 + n1;
        const float n3 = q3 * f + p;
        line[2][lw] = n1 - y4;
        const float n4 = q4 * f + p;
        line[3][lw] = n2 - n3;
        y1 = n1;
        y2 = n2;
        y3 = n3;
        y4 = n4;
        left[i] = (n2 + q3) * g + l * dry;
        right[i] = r * dry - (q4 + n1) * g;
    }
    (void)y1;
    diffWrite = diff.taps[0];
    lineWrite = lw;
    s1 = a1;
    s2 = a2;
    y[0] = y1;
    y[1] = y2;
    y[2] = y3;
    y[3] = y4;
    denormalOffset = -denormalOffset;
}
