/*
 * Mixes the input with four moving reads from one mono delay buffer, two for the left output and
 * two for the right. Two triangle oscillators steer the taps every 256 samples, and the taps glide
 * in between. After the reads, the sum of both inputs plus inverted feedback from all four taps
 * passes a low-pass or high-pass filter and enters the buffer. Buffer, taps, filter states and
 * phases persist between blocks; setSampleRate() clears them and must run before process() has any
 * effect.
 */
#include "sampler/effects/FX_QuadChorus.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kQuadChorusSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},      {2, "Rate", kFxKindRate, 0.5f}, {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Pre Del", kFxKindNone, 0.0f}, {5, "Tone", kFxKindNone, 0.0f}, {6, "Feedback", kFxKindNone, 0.0f},
};
constexpr int32_t kQuadChorusSpecCount = int32_t(sizeof kQuadChorusSpecs / sizeof kQuadChorusSpecs[0]);

} // namespace

FX_QuadChorus::FX_QuadChorus()
{
    defineParameters(kQuadChorusSpecs, kQuadChorusSpecCount);
}

void FX_QuadChorus::setSampleRate(float r)
{
    sampleRate = r;
    invSampleRate = 1.0f / r;
    counter = 1;
    write = 0;
    for (FxModTap& t : taps)
        t.reset();
    phase1 = phase2 = 0;
    band = low = 0;
    const int32_t n = int32_t(0.1f * r);
    // The buffer is allocated again just when its length changes or it is missing, but is cleared
    // either way.
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n, 2);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_QuadChorus::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // One turn is 2 units and updates come every 256 samples, so the first oscillator runs at
        // 108.8 / 512 = 0.2125 times fxModRate(v). The depth below also depends on the rate, so
        // this case has to go on into the next.
        step = 108.8f * fxModRate(v) / fs;
        [[fallthrough]];
    case 3: {
        const float d = value(3);
        // The largest swing shrinks from 48 ms at the slowest rate to 16 ms at the fastest, which
        // limits the pitch wobble. With up to 24 ms of pre-delay, the longest delay of about 72 ms
        // fits the 100 ms buffer.
        amp = (0.048f - 0.032f * value(2)) * fs * d * d;
        break;
    }
    case 4:
        predelay = 1.0f + 0.024f * fs * v;
        break;
    case 5:
        highPass = v > 0.5f;
        tone = highPass ? ((v - 0.5f) * (v - 0.5f) * 32000.0f + 50.0f) / fs : (v * v * 160000.0f + 4000.0f) / fs;
        break;
    case 6:
        // Applied to the sum of four taps, so the largest magnitude of 0.24 amounts to 0.96 in
        // total, still below 1.
        feedback = -0.01f - 0.23f * v;
        break;
    default:
        break;
    }
}

void FX_QuadChorus::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Quad Chorus");
    else if (!specName(kQuadChorusSpecs, kQuadChorusSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_QuadChorus::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    if (index == 4)
        fxPrint(text, "%4.1f ms", double(24.0f * v));
    else if (index == 5)
        fxPrint(text, "%.0f %%", double(200.0f * v - 100.0f));
    else if (index == 6)
        fxPrint(text, "%.0f %%", double(100.0f * v));
    else
        FX::getParameterDisplay(index, text);
}

void FX_QuadChorus::process(float** buffers, int32_t frames, double)
{
    if (!buffer || length < 2)
        return;
    const int32_t n = length;
    float* const buf = buffer.data;
    const float m = mix, g4 = (2.0f * m - m * m) * 0.25f, h = 1.0f - m * m, a = amp, p = predelay;
    const float k = tone, g = feedback;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        if (counter == 1) {
            phase1 += step;
            if (phase1 > 2.0f)
                phase1 -= 2.0f;
            taps[0].steer(p + a * fxTriangle(phase1), write, n, 256.0f);
            // Mirrors the first tap: at a triangle value of 0.25 the two delays are p + 0.25a and
            // p + 0.75a. One pitch rises while the other falls.
            taps[1].steer(p + a - a * fxTriangle(phase1), write, n, 256.0f);
            phase2 += 1.41f * step;
            if (phase2 > 2.0f)
                phase2 -= 2.0f;
            taps[2].steer(p + a * fxTriangle(phase2), write, n, 256.0f);
            taps[3].steer(p + a - a * fxTriangle(phase2), write, n, 256.0f);
            counter = 256;
        } else {
            --counter;
        }
        const float l = left[i];
        const float r = right[i];
        const float y1 = taps[0].read(buf), y2 = taps[1].read(buf);
        left[i] = l * h + (y1 + y2) * g4;
        taps[0].move(n);
        taps[1].move(n);
        const float y3 = taps[2].read(buf), y4 = taps[3].read(buf);
        right[i] = r * h + (y3 + y4) * g4;
        taps[2].move(n);
        taps[3].move(n);
        const float x = r + l - low - band + (y1 + y2 + y3 + y4) * g;
        // The order matters: band takes the new x, then low takes the new band.
        band += k * x;
        low += k * band;
        fxModWrite(buf, write, n, highPass ? x : low);
    }
}
