/*
 * Picks a new input value every N frames, clears low bits of its float pattern and ramps the
 * output level towards the result, then blends that level with the dry input. setParameter derives
 * the hold length, slew limit and bit mask, the first two from sampleRate. The mask depends on two
 * parameters at once, so updateMask reads both stored values and must run after FX::setParameter
 * has stored the new one.
 */
#include "sampler/effects/FX_Degrade.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

float rateOf(float v, float sampleRate, int32_t& holdLength)
{
    // The + 1 keeps the hold at one frame or more, so the division below is never by zero. At
    // 44100, v = 0.5 gives 44100 / 7000 = 6.3, hence 7 frames.
    holdLength = int32_t(sampleRate / (48000.0f * (v * v * v) + 1000.0f)) + 1;
    return 1.5f / float(holdLength);
}

} // namespace

FX_Degrade::FX_Degrade()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 5; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    applyAllParameters();
}

FX_Degrade::~FX_Degrade() = default;

void FX_Degrade::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    for (int32_t c = 0; c < 2; ++c)
        level[c] = increment[c] = 0.0f;
    applyAllParameters();
}

void FX_Degrade::updateMask()
{
    const float depth = value(3);
    const bool compand = value(5) > 0.5f;
    int32_t n;
    if (compand) {
        addOffset = subOffset = 0.0f;
        // Without an offset the step size follows the level, so loud samples get coarser steps.
        // Full depth clears 24 bits, the whole mantissa and the lowest exponent bit: 1.0 becomes
        // 0.5.
        n = 14 + int32_t(10.9f * depth);
    } else {
        // Near 12.5 every float has the same exponent: cleared bits give even steps.
        addOffset = 12.5001f;
        // The surplus of 0.0001 stops tiny negative inputs from dropping a whole step. Once bits
        // are cleared, n is at least 7 and a step at least 2^-13 = 0.00012, so silence still lands
        // on exactly 0. The exponent stays the same for inputs from -4.5 up to 3.5.
        subOffset = 12.5f;
        n = 6 + int32_t(10.9f * depth);
    }
    if (depth <= 0.1f)
        n = 0;
    mask = n > 0 ? ~((1u << n) - 1u) : 0xffffffffu;
}

void FX_Degrade::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        sigma = rateOf(v, sampleRate, N);
        break;
    case 3:
    case 5:
        updateMask();
        break;
    case 4:
        // The limit is the largest change per frame. At v = 0 it is 200 / sampleRate, so a rise of
        // 1 takes 5 ms, as the display says.
        lambda = v > 0.95f ? 10.0f : (19800.0f * (v * v * v) + 200.0f) / sampleRate;
        break;
    default:
        break;
    }
}

void FX_Degrade::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Rate", "Depth", "Slew Rate", "Mode"};
    if (index == -1)
        std::strcpy(text, "Bit Reduction");
    else
        std::strcpy(text, index >= 0 && index < 6 ? names[index] : "");
}

void FX_Degrade::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2: {
        int32_t n;
        const float s = rateOf(v, sampleRate, n);
        fxPrint(text, "%.0f Hz", double(s * sampleRate));
        break;
    }
    case 3:
        fxPrint(text, "%d bit", 16 - int32_t(10.9f * v));
        break;
    case 4: {
        const float w = 1.0f - v;
        fxPrint(text, "%.3f ms", double(w * w * w * 4.95f + 0.05f));
        break;
    }
    case 5:
        std::strcpy(text, v > 0.5f ? "Compand" : "Linear");
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Degrade::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    // A mix of 0 leaves the buffers untouched and also freezes the hold counter and the levels.
    if (m == 0.0f)
        return;
    float* io[2] = {buffers[0], buffers[1]};
    const float A = addOffset;
    const float B = subOffset;
    const uint32_t bits = mask;
    const float s = sigma;
    const float lim = lambda;
    // Locals: the buffers might alias the members as far as the compiler knows.
    int32_t hold = holdCounter;
    float y[2] = {level[0], level[1]};
    float step[2] = {increment[0], increment[1]};
    for (int32_t i = 0; i < frames; ++i) {
        // A changed N takes effect at the next pick, as the running count is not shortened.
        if (--hold <= 0) {
            hold = N;
            for (int32_t ch = 0; ch < 2; ++ch) {
                float q = io[ch][i] + A;
                uint32_t pattern;
                std::memcpy(&pattern, &q, sizeof pattern);
                pattern &= bits;
                std::memcpy(&q, &pattern, sizeof q);
                q -= B;
                // s is 1.5 / N, so an unclamped ramp travels 1.5 times the distance. From 0
                // towards 0.4 with N = 7 it adds 0.0857 per frame and ends at 0.6, and the next
                // pick starts from there.
                float inc = fxClamp((q - y[ch]) * s, -lim, lim);
                if (std::fabs(inc) < 1e-8f)
                    inc = 0.0f;
                step[ch] = inc;
            }
        }
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float x = io[ch][i];
            y[ch] += step[ch];
            io[ch][i] = x + (y[ch] - x) * m;
        }
    }
    holdCounter = hold;
    for (int32_t ch = 0; ch < 2; ++ch) {
        level[ch] = y[ch];
        increment[ch] = step[ch];
    }
}
