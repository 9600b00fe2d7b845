/*
 * Scales the left and right channels by two gains that one slow triangle oscillator moves.
 * Parameter changes are turned at once into mix, step, offset and shape; process() reads them
 * every 256 samples, aims both gains at new targets and ramps towards them in between. Phase,
 * gains, slopes and the countdown persist between blocks, so a ramp may span several calls. The
 * phase step depends on the sample rate, so a new rate means applying the parameters again.
 */
#include "sampler/effects/FX_PanTrem.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

// Gain updates are this many samples apart; the gains ramp linearly between.
constexpr int32_t kPanTremControlSamples = 256;

float triangle(float x)
{
    return x <= 1.0f ? x : 2.0f - x;
}

} // namespace

FX_PanTrem::FX_PanTrem()
{
    paramKinds[1] = kFxKindNone;
    paramKinds[4] = kFxKindNone;
    paramValues[4] = 0.0f;
    controlCounter = 1;
    applyAllParameters();
}

FX_PanTrem::~FX_PanTrem() = default;

void FX_PanTrem::reset()
{
    phase = 0.0f;
    // From zero gain the first 256 samples fade in instead of starting with a jump.
    gain[0] = gain[1] = 0.0f;
    increment[0] = increment[1] = 0.0f;
    controlCounter = 1;
}

void FX_PanTrem::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.05f * sampleRate);
    reset();
    applyAllParameters();
}

void FX_PanTrem::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2: {
        const float rate = expf(5.991464f * v - 2.995732f);
        // A period is 2 phase units and the phase moves once per 256 samples, hence 512. The rate
        // runs from 0.05 to 20 Hz: v = 0.5 gives 1 Hz, a step of about 0.0107 at 48000.
        step = 512.0f * rate / sampleRate;
        break;
    }
    case 3:
        offset = 2.0f * v;
        break;
    case 4:
        shape = 6.0f * (v - 0.25f);
        break;
    default:
        break;
    }
}

void FX_PanTrem::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Rate", "Phase", "Shape"};
    if (index == -1)
        std::strcpy(text, "Pan / Tremolo");
    else
        std::strcpy(text, index >= 0 && index < 5 ? names[index] : "");
}

void FX_PanTrem::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 3:
        fxPrint(text, "%.0f deg", double(360.0f * v));
        break;
    case 4:
        fxPrint(text, "%.0f %%", double(200.0f * v - 100.0f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_PanTrem::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    if (m == 0.0f)
        return;
    float* left = buffers[0];
    float* right = buffers[1];
    const float a = shape;
    const float b = a > 0.0f ? -a : 0.0f;
    // With shape 0 the target is the triangle times 3, capped at 1.5, so it is flat for half the
    // period. With shape 4.5 it is the triangle times 7.5 minus 4.5, capped at 2.06, and stays 0
    // until the triangle passes 0.6.
    const float e = std::fabs(a) + 3.0f;
    const float g = 0.125f * a + 1.5f;
    // Locals: the compiler cannot know that the buffers do not alias the members.
    int32_t n = controlCounter;
    float ph = phase;
    float g0 = gain[0], g1 = gain[1];
    float inc0 = increment[0], inc1 = increment[1];
    for (int32_t i = 0; i < frames; ++i) {
        if (n <= 1) {
            ph += step;
            if (ph >= 2.0f)
                ph -= 2.0f;
            if (ph >= 2.0f) // a step beyond a whole period (very low rates)
                ph = fmodf(ph, 2.0f);
            const float x = fxClamp(triangle(ph) * e + b, 0.0f, g);
            // Mix pulls the target towards 1, the neutral gain. The slope starts from the gain
            // actually reached, so rounding errors do not add up over many ramps.
            inc0 = ((x - 1.0f) * m + 1.0f - g0) / float(kPanTremControlSamples);
            float psi = ph + offset;
            if (psi > 2.0f)
                psi -= 2.0f;
            const float y = fxClamp(triangle(psi) * e + b, 0.0f, g);
            inc1 = ((y - 1.0f) * m + 1.0f - g1) / float(kPanTremControlSamples);
            n = kPanTremControlSamples;
        } else {
            --n;
        }
        left[i] = left[i] * g0;
        g0 += inc0;
        right[i] = right[i] * g1;
        g1 += inc1;
    }
    phase = ph;
    gain[0] = g0;
    gain[1] = g1;
    increment[0] = inc0;
    increment[1] = inc1;
    controlCounter = n;
}
