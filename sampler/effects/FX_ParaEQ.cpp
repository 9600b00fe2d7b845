/*
 * Runs the signal through up to two peaking filters in series and an output gain. setParameter()
 * just counts changes to the bands; process() compares the two counters at the start of a block
 * and lets updateCoefficients() rebuild both bands when they differ. That step also decides how
 * many bands run, which selects the inner loop or skips the audio work altogether. Filter states
 * are kept per channel and band between blocks, and are cleared when the number of running bands
 * changes.
 */
#include "sampler/effects/FX_ParaEQ.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

// Frequency coefficient by width (rows) and frequency in steps of rate / 20
// (columns); row 0 is not reached.
const float kWidthTable[8][9] = {
    {0, 0.314f, 0.612f, 0.907f, 1.169f, 1.416f, 1.621f, 1.777f, 1.898f},
    {0, 0.312f, 0.609f, 0.892f, 1.151f, 1.388f, 1.583f, 1.73f, 1.849f},
    {0, 0.31f, 0.603f, 0.885f, 1.132f, 1.355f, 1.545f, 1.686f, 1.795f},
    {0, 0.308f, 0.591f, 0.86f, 1.092f, 1.301f, 1.472f, 1.597f, 1.691f},
    {0, 0.3f, 0.568f, 0.817f, 1.016f, 1.192f, 1.327f, 1.426f, 1.508f},
    {0, 0.292f, 0.527f, 0.727f, 0.878f, 1.003f, 1.095f, 1.158f, 1.201f},
    {0, 0.269f, 0.455f, 0.587f, 0.672f, 0.734f, 0.772f, 0.8f, 0.81f},
    {0, 0.23f, 0.343f, 0.402f, 0.433f, 0.45f, 0.459f, 0.465f, 0.46f},
};

float frequencyOf(float v)
{
    // Runs exponentially from 31.25 Hz at 0 through about 707 Hz at 0.5 to 16 kHz at 1.
    return expf(6.2383f * v + 3.442f);
}

// Covers a tenth of the remaining distance per call and lands exactly on the target once within
// 0.001, so it does not creep on for ever. process() calls it once per block, so the glide takes
// longer in time with longer blocks.
float glide(float smoothed, float target)
{
    if (std::fabs(target - smoothed) < 0.001f)
        return target;
    return smoothed + (target - smoothed) * 0.1f;
}

} // namespace

FX_ParaEQ::FX_ParaEQ()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 7; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    setSampleRate(sampleRate);
}

FX_ParaEQ::~FX_ParaEQ() = default;

void FX_ParaEQ::clearFilters()
{
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t b = 0; b < 2; ++b)
            bandState[c][b] = lowState[c][b] = prevInput[c][b] = 0.0f;
    }
}

void FX_ParaEQ::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.5f * sampleRate);
    clearFilters();
    changeCounter = 1;
    updatedCounter = 0;
    k1s = k2s = 0.0f;
    applyAllParameters();
    updateCoefficients();
}

void FX_ParaEQ::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    if (index == 0)
        outputGain = expf(4.6052f * v - 2.3026f);
    // The output gain counts as a change too, because it decides whether an EQ with two flat bands
    // has to run at all.
    if (index != 1)
        ++changeCounter;
}

FX_ParaEQ::Band FX_ParaEQ::computeBand(float vg, float vf, float vw, float rate)
{
    Band b;
    const float c = expf(4.6052f * vg - 2.3026f);
    // At the centre frequency the band state settles near -2 times the input, since the filter is
    // fed the sum of two successive inputs. The output x + k * band is then c times x: for +20 dB,
    // c = 10, k = -4.5 and x + 9x = 10x.
    b.k = -(c - 1.0f) / 2.0f;
    const bool cut = b.k >= 0.0f;
    float X = 20.0f * frequencyOf(vf) / rate;
    // Column 8 stands for 0.4 of the sample rate; higher frequencies are held there so the lookup
    // stays inside the table.
    if (X > 8.0f)
        X = 8.0f;
    // Rows follow the damping, one row per doubling. Boosts use rows 1 to 4 with damping 0.0625 to
    // 0.5, cuts rows 4 to 7 with 0.5 to 4, so both meet in row 4 at 0.5.
    const float Y = (cut ? 4.0f : 1.0f) + 3.0f * vw;
    b.w = cut ? expf(2.07944f * vw - 0.69315f) : expf(2.07944f * vw - 2.7726f);
    const int32_t ix = int32_t(X);
    const float fx = X - float(ix);
    const int32_t iy = int32_t(Y);
    const float fy = Y - float(iy);
    // At the last column or row the fraction is 0 and the neighbour beyond is not read.
    const int32_t ix1 = ix < 8 ? ix + 1 : 8;
    const int32_t iy1 = iy < 7 ? iy + 1 : 7;
    const float (&T)[8][9] = kWidthTable;
    // Bilinear interpolation. A boost of width 0.5 at 6 kHz and a rate of 48000 has X = 2.5 and Y
    // = 2.5: row 2 gives 0.744, row 3 gives 0.7255, and the result is about 0.735.
    b.g = (1.0f - fy) * (T[iy][ix] + (T[iy][ix1] - T[iy][ix]) * fx)
        + fy * (T[iy1][ix] + (T[iy1][ix1] - T[iy1][ix]) * fx);
    b.active = std::fabs(b.k) > 0.01f;
    return b;
}

void FX_ParaEQ::updateCoefficients()
{
    const int32_t before = bandCount;
    // The counter is taken before the values are read, so a change counted after this point still
    // differs from updatedCounter and triggers another update.
    const int32_t counter = changeCounter;
    const Band b1 = computeBand(value(2), value(3), value(4), sampleRate);
    const Band b2 = computeBand(value(5), value(6), value(7), sampleRate);
    band[0] = b1;
    band[1] = b2;
    if (b1.active) {
        bandCount = b2.active ? 2 : 1;
    } else if (b2.active) {
        // The single-band loop reads slot 0 alone, so a lone second band has to move there.
        band[0] = b2;
        bandCount = 1;
    } else {
        // Only the output gain may act: band 1 then runs without gain.
        band[0].k = 0.0f;
        bandCount = std::fabs(outputGain - 1.0f) > 0.01f ? 1 : 0;
    }
    updatedCounter = counter;
    if (bandCount != before) {
        // A new number of bands starts from clean filters and gains.
        clearFilters();
        // Starting from zero, the gain factors glide in, so a newly running band fades in from a
        // flat response.
        k1s = k2s = 0.0f;
    }
}

void FX_ParaEQ::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Gain 1", "Freq 1", "Width 1", "Gain 2", "Freq 2", "Width 2"};
    if (index == -1)
        std::strcpy(text, "Parametric EQ");
    else
        std::strcpy(text, index >= 0 && index < 8 ? names[index] : "");
}

void FX_ParaEQ::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 0:
    case 2:
    case 5:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 20.0f));
        break;
    case 3:
    case 6: {
        const float f = frequencyOf(v);
        if (f > 1000.0f)
            fxPrint(text, "%.2f kHz", double(f / 1000.0f));
        else
            fxPrint(text, "%.0f Hz", double(f));
        break;
    }
    case 4:
    case 7:
        fxPrint(text, "%.2f oct", double(expf(2.0794f * v - 1.3863f)));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_ParaEQ::process(float** buffers, int32_t frames, double)
{
    if (changeCounter != updatedCounter)
        updateCoefficients();
    float eps = denormalOffset;
    if (bandCount == 0) {
        // The sign flips even on skipped blocks, so it keeps alternating from call to call.
        denormalOffset = -eps;
        return;
    }
    const float Gout = outputGain;
    const Band b1 = band[0];
    const Band b2 = band[1];
    k1s = glide(k1s, b1.k);
    if (bandCount == 1)
        k2s = b2.k;
    else
        k2s = glide(k2s, b2.k);
    for (int32_t ch = 0; ch < 2; ++ch) {
        float* io = buffers[ch];
        float bs1 = bandState[ch][0], lo1 = lowState[ch][0], p1 = prevInput[ch][0];
        float bs2 = bandState[ch][1], lo2 = lowState[ch][1], p2 = prevInput[ch][1];
        if (bandCount == 1) {
            for (int32_t i = 0; i < frames; ++i) {
                const float x = io[i] + eps;
                bs1 -= (b1.w * (bs1 + p1 + x) + lo1) * b1.g;
                lo1 += b1.g * bs1;
                p1 = x;
                io[i] = (k1s * bs1 + x) * Gout;
            }
        } else {
            for (int32_t i = 0; i < frames; ++i) {
                const float x = io[i] + eps;
                bs1 -= (b1.w * (bs1 + p1 + x) + lo1) * b1.g;
                lo1 += b1.g * bs1;
                p1 = x;
                // The first band's output is the second band's input, and p2 must remember this r
                // rather than x.
                const float r = x + k1s * bs1;
                bs2 -= (b2.w * (bs2 + p2 + r) + lo2) * b2.g;
                lo2 += b2.g * bs2;
                p2 = r;
                io[i] = (k2s * bs2 + r) * Gout;
            }
        }
        bandState[ch][0] = bs1;
        lowState[ch][0] = lo1;
        prevInput[ch][0] = p1;
        bandState[ch][1] = bs2;
        lowState[ch][1] = lo2;
        prevInput[ch][1] = p2;
    }
    denormalOffset = -eps;
}
