#include "sampler/effects/FxRateConverter.h"

#include <cmath>

FxRateConverter::FxRateConverter() = default;

void FxRateConverter::init(double in, double out)
{
    inputRate = in;
    outputRate = out;
    step = in / out;
    ratio = out / in;
    clear();
}

void FxRateConverter::clear()
{
    phase = 0.0f;
    for (Channel& c : channels)
        c = Channel{};
}

int32_t FxRateConverter::inputCount(int32_t n) const
{
    // Summed as the blocks sum it, so the count matches what they read.
    float p = phase;
    for (int32_t i = 0; i < n; ++i)
        p += step;
    const float frames = std::ceil(p);
    return frames > 0.0f ? (frames < 2147483520.0f ? int32_t(frames) : 2147483520) : 0;
}

float FxRateConverter::run(Channel& c, const float* input, float* output, int32_t inputFrames,
                           int32_t outputFrames) const
{
    if (inputFrames < 0)
        inputFrames = 0;
    // Sample i of the input, with -1 and -2 reaching into the previous
    // block; a caller that gives fewer frames than inputCount asked for gets
    // the last one held instead of a read past its block.
    auto sample = [&](int32_t i) -> float {
        if (i >= inputFrames)
            i = inputFrames - 1;
        if (i >= 0)
            return input[i];
        return i == -1 ? c.last : c.previous;
    };
    float p = phase;
    if (p >= float(inputFrames))
        p -= float(inputFrames);
    for (int32_t k = 0; k < outputFrames; ++k) {
        float fraction;
        if (p < 0.0f) {
            c.a = c.previous;
            c.b = c.last;
            fraction = p - float(int32_t(p)) + 1.0f;
        } else {
            const int32_t i = p < 2147483520.0f ? int32_t(p) : 2147483520;
            c.a = sample(i - 1);
            c.b = sample(i);
            fraction = p - float(i);
        }
        output[k] = c.a + (c.b - c.a) * fraction + offset;
        p += step;
    }
    const float after = p - float(inputFrames);
    const float last = sample(inputFrames - 1), previous = sample(inputFrames - 2);
    c.last = last;
    c.previous = previous;
    return after;
}

void FxRateConverter::processStereo(const float* const* inputs, float* const* outputs, int32_t inputFrames,
                                    int32_t outputFrames)
{
    const float after = run(channels[0], inputs[0], outputs[0], inputFrames, outputFrames);
    run(channels[1], inputs[1], outputs[1], inputFrames, outputFrames);
    phase = after;
}

void FxRateConverter::processMono(const float* input, float* output, int32_t inputFrames, int32_t outputFrames)
{
    phase = run(channels[0], input, output, inputFrames, outputFrames);
}
