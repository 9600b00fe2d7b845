/*
 * Delays the two channels in one interleaved buffer, with a read head that drifts against the
 * write head to sweep the delay. Both heads move downwards, so higher indices hold older audio.
 * Every 256 samples a control step picks a new target delay and the read speed that should reach
 * it by the next step. The last delayed pair is kept in members, because it feeds the following
 * sample's write.
 */
#include "sampler/effects/FX_Flanger.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kFlangerSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},           {2, "Rate", kFxKindRate, 0.5f},    {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Feedback", kFxKindFeedback, 0.75f}, {5, "Pre Del", kFxKindNone, 0.5f},
};
constexpr int32_t kFlangerSpecCount = int32_t(sizeof kFlangerSpecs / sizeof kFlangerSpecs[0]);

} // namespace

FX_Flanger::FX_Flanger()
{
    defineParameters(kFlangerSpecs, kFlangerSpecCount);
}

void FX_Flanger::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    write = read = 1;
    readFrac = readStep = theta = 0;
    counter = 1;
    lastL = lastR = 0;
    // An even length keeps left samples at odd indices and right samples just below them. Depth
    // and pre-delay add up to 24 ms at most, which fits in these 25 ms.
    const int32_t n = 2 * int32_t(0.025f * rate);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n, 2);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_Flanger::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // 1608.4955 is 256 times two pi, so step is the phase covered in one control interval at
        // fxModRate(v) cycles per second.
        step = 1608.4955f * fxModRate(v) / fs;
        break;
    case 3:
        depth = 0.012f * fs * v;
        break;
    case 4:
        // A magnitude below 1 makes the recirculating signal die away.
        feedback = -0.95f * v;
        break;
    case 5:
        predelay = 0.012f * fs * v;
        break;
    default:
        break;
    }
}

void FX_Flanger::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Flanger");
    else if (!specName(kFlangerSpecs, kFlangerSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Flanger::getParameterDisplay(int32_t index, char* text)
{
    if (index == 3 || index == 5)
        fxPrint(text, "%.2f ms", double(12.0f * value(index)));
    else
        FX::getParameterDisplay(index, text);
}

void FX_Flanger::process(float** buffers, int32_t frames, double)
{
    if (!buffer || length < 4)
        return;
    const int32_t n = length;
    float* const buf = buffer.data;
    const float m = mix, h = 1.0f - m * m, g2 = (2.0f * m - m * m) * 0.5f, g = feedback, eps = denormalOffset;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t s = 0; s < frames; ++s) {
        if (counter == 1) {
            theta += step;
            if (theta > 6.2831855f)
                theta -= 6.2831855f;
            // When depth exceeds the pre-delay the sum can go negative; the absolute value folds
            // it back to a usable delay.
            const float target = std::fabs(depth * sinf(theta) + predelay);
            int32_t d = (read - write) % n;
            if (d < 0)
                d += n;
            const float q = float(d >> 1);
            // A speed of -1 holds the delay. To go from 100 to 120 frames it is 20 / 256 - 1,
            // about -0.92: the read head covers 236 frames while the write head covers 256. The
            // clamp to zero stops it from running backwards.
            const float t = (target - readFrac - q) / 256.0f - 1.0f;
            readStep = t < 0.0f ? t : 0.0f;
            counter = 256;
        } else {
            --counter;
        }
        const float l = left[s];
        const float r = right[s];
        buf[write] = l + eps + g * lastL;
        buf[write - 1] = r + eps + g * lastR;
        write -= 2;
        if (write < 0) {
            // Copies the first frame past the end, so that interpolation from the last frame needs
            // no wrap.
            buf[n] = buf[0];
            buf[n + 1] = buf[1];
            write = n - 1;
        }
        const int32_t i = read;
        lastL = buf[i] + (buf[i + 2] - buf[i]) * readFrac;
        lastR = buf[i - 1] + (buf[i + 1] - buf[i - 1]) * readFrac;
        left[s] = l * h - lastL * g2;
        right[s] = r * h - lastR * g2;
        readFrac += readStep;
        // A shrinking delay needs a speed beyond -1, so one sample may cross more than one frame.
        while (readFrac < 0.0f) {
            readFrac += 1.0f;
            read -= 2;
            if (read < 0)
                read = n - 1;
        }
    }
    denormalOffset = -denormalOffset;
}
