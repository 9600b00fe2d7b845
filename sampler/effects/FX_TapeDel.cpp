#include "sampler/effects/FX_TapeDel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kTapeDelSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},          {1, "Sync", kFxKindSync, 0.0f},    {2, "Delay", kFxKindDelay, 0.5f},
    {3, "Feedback", kFxKindFeedback, 0.5f}, {4, "Vintage", kFxKindNone, 0.0f}, {5, "Head 1", kFxKindNone, 0.0f},
    {6, "Head 2", kFxKindNone, 0.0f},       {7, "Head 3", kFxKindNone, 0.0f},  {8, "Head 4", kFxKindNone, 0.0f},
    {9, "Pan 3+4", kFxKindNone, 0.0f},      {10, "Vol 3+4", kFxKindNone, 0.0f},
};
constexpr int32_t kTapeDelSpecCount = int32_t(sizeof kTapeDelSpecs / sizeof kTapeDelSpecs[0]);

} // namespace

FX_TapeDel::FX_TapeDel()
{
    defineParameters(kTapeDelSpecs, kTapeDelSpecCount);
}

void FX_TapeDel::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    envelope = 1.0f;
    sA = sB = 0;
    write = 0;
    ringWrite = readInt = 0;
    readFrac = 0;
    if (!ring)
        ring.resize(kRing + 2);
    ring.clear();
    flutterMax = rate * 1.25e-4f;
    const int32_t n = int32_t(rate * 3.01f);
    if (n != length || !tape) {
        length = n;
        tape.resize(n);
    }
    tape.clear();
    applyAllParameters();
}

void FX_TapeDel::setTempo(float, float beatsPerSample)
{
    samplesPerBeat = 1.0f / beatsPerSample;
    if (sync) {
        delay = beatsPerNote * samplesPerBeat;
        updateHeads();
    }
}

void FX_TapeDel::updateTime()
{
    sync = value(1) > 0.5f;
    beatsPerNote = 1.0f / fxTempoFactor(1.0f - value(2));
    const float v = value(2);
    delay = sync ? beatsPerNote * samplesPerBeat : (v * v * 2.95f + 0.05f) * sampleRate;
    updateHeads();
}

void FX_TapeDel::updateHeads()
{
    float d = delay;
    if (!std::isfinite(d) || d < 0.0f)
        d = 0.0f; // no tempo yet
    if (length > 0)
        while (d >= float(length))
            d *= 0.5f;
    for (int32_t k = 0; k < 4; ++k)
        heads[k] = int32_t((value(4 + k + 1) * 0.875f + 0.125f) * d);
    pan = 0.5f - 0.5f * value(9);
    const float v10 = value(10);
    volume34 = 2.0f * v10 * v10;
}

void FX_TapeDel::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 1:
    case 2:
        updateTime();
        break;
    case 3:
        feedbackAmount = v * v * 0.25f;
        break;
    case 4:
        lpCoef = fxOnePoleCoefficient(57000.0f - 50000.0f * v, sampleRate);
        hpCoef = fxOnePoleCoefficient(5000.0f * v, sampleRate);
        envCoef = fxOnePoleCoefficient(expf(6.9f * v), sampleRate);
        flutterDepth = v * v * sampleRate * 1.25e-4f;
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        updateHeads();
        break;
    default:
        break;
    }
}

void FX_TapeDel::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Tape Delay");
    else if (!specName(kTapeDelSpecs, kTapeDelSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_TapeDel::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    if (index == 2) {
        if (value(1) > 0.5f)
            fxTempoLabel(text, 1.0f - v);
        else // D / R, from the stored value (the editor does not read the audio thread's D)
            fxPrint(text, "%.3f s", double(v * v * 2.95f + 0.05f));
    } else if (index >= 5 && index <= 8) {
        fxPrint(text, "%.1f %%", double(v * 87.5f + 12.5f));
    } else {
        FX::getParameterDisplay(index, text);
    }
}

void FX_TapeDel::process(float** buffers, int32_t frames, double)
{
    if (!tape || !ring)
        return;
    const int32_t n = length;
    int32_t h[4];
    for (int32_t k = 0; k < 4; ++k) {
        int32_t t = write + heads[k];
        while (t > n - 1)
            t -= n;
        h[k] = t;
    }
    const float v4 = value(4);
    const float vintage = v4 * v4 + 1.0f;
    const float m = mix, wet = vintage * m * 0.25f, dry = 1.0f - m * m;
    const float p = pan, vol = volume34, fbAmount = vintage * feedbackAmount;
    const float lp = lpCoef, hp = hpCoef, ec = envCoef, den = denormalOffset;
    float* const tp = tape.data;
    float* const rg = ring.data;
    float a = sA, b = sB, env = envelope, frac = readFrac, step = readStep;
    int32_t rw = ringWrite, ri = readInt, w = write;
    float* left = buffers[0];
    float* right = buffers[1];
    // The tape positions move down together: between two points where one of
    // them passes 0, the loop runs on one counter without wrap checks. Each
    // run goes in chunks, each in two loops: the heads and outputs first (no
    // recursion in them), then the envelope and the filters, with the record
    // step (ring, flutter, tape write) of the sample kLag before beside them.
    // As one loop per sample, the chain from the head reads to the tape write
    // was some seventy cycles, more than the processor could overlap. A chunk
    // ends before a head comes to a position written in it, so the heads read
    // what the sample-by-sample order read.
    int32_t nearest = kChunk;
    for (int32_t k : heads)
        if (k > 0)
            nearest = std::min(nearest, k);
    float recorded[kChunk], dryL[kChunk], dryR[kChunk], sum34[kChunk];
    for (int32_t i = 0; i < frames;) {
        int32_t run = frames - i;
        run = std::min(run, w + 1);
        for (int32_t k : h)
            run = std::min(run, k + 1);
        run = std::min(run, nearest);
        float* const wp = tp + w;
        const float* const r1 = tp + h[0];
        const float* const r2 = tp + h[1];
        const float* const r3 = tp + h[2];
        const float* const r4 = tp + h[3];
        float* const lo = left + i;
        float* const ro = right + i;
        for (int32_t j = 0; j < run; ++j) {
            const float l = lo[j];
            const float r = ro[j];
            const float q1 = r1[-j], q2 = r2[-j], q3 = r3[-j], q4 = r4[-j];
            const float c = q4 + (q3 - q4) * p;
            lo[j] = (q2 + vol * c) * wet + l * dry;
            ro[j] = (q1 + vol * (q3 + q4 - c)) * wet + r * dry;
            dryL[j] = l;
            dryR[j] = r;
            sum34[j] = q3 + q4;
        }
        // The record step of sample j, from the filter output the second
        // loop left in recorded[j]: into the ring, and the flutter's read of
        // it onto the tape.
        auto record = [&](int32_t j) {
            rg[rw] = recorded[j];
            if (--rw < 0) {
                rw = kRing - 1;
                rg[kRing] = rg[0];
                const float base = float(ri) + frac;
                float goal = base + fxRandomBipolar() * flutterDepth;
                if (goal < 1.0f)
                    goal = 1.0f;
                if (goal > flutterMax)
                    goal = flutterMax;
                step = (goal - base) / 256.0f - 1.0f;
            }
            frac += step;
            while (frac < 0.0f) {
                frac += 1.0f;
                ri = ri == 0 ? kRing - 1 : ri - 1;
            }
            wp[-j] = rg[ri] + (rg[ri + 1] - rg[ri]) * frac;
        };
        for (int32_t j = 0; j < run; ++j) {
            const float q = sum34[j];
            const float level = 3.0f * std::fabs(q);
            const float target = level > env ? level : 1.0f;
            env = env - (env - target) * ec;
            const float fb = q / env * fbAmount;
            const float t = fb + dryR[j] + dryL[j] - a;
            a = t * hp + den + a;
            b = (t + fb - b) * lp + b + den;
            recorded[j] = b;
            if (j >= kLag)
                record(j - kLag);
        }
        for (int32_t j = std::max(0, run - kLag); j < run; ++j)
            record(j);
        i += run;
        w = w - run < 0 ? w - run + n : w - run;
        for (int32_t& k : h)
            k = k - run < 0 ? k - run + n : k - run;
    }
    sA = a;
    sB = b;
    envelope = env;
    readFrac = frac;
    readStep = step;
    ringWrite = rw;
    readInt = ri;
    write = w;
    denormalOffset = -denormalOffset;
}
