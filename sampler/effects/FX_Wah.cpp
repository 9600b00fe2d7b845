/*
 * Filters a stereo buffer in place, sample by sample, while the cutoff is steered only once every
 * 32 samples. setParameter and setTempo turn knob values and tempo into coefficients that process
 * reads; setSampleRate rebuilds those bound to the rate and clears the running state. In process,
 * the summed input energy feeds an envelope, the mode picks a position from 0 to 1, and that
 * position draws the filter coefficient towards its goal. Counter, energy and filter states carry
 * over between calls, so the control steps keep their spacing whatever the block size.
 */
#include "sampler/effects/FX_Wah.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kWahControlSamples = 32;
constexpr float kWahPi = 3.14159265f;
constexpr float kWahTwoPi = 6.28318531f;
// 32 whole LFO turns, so wrapping by it leaves the cosine unchanged. The same factor makes
// freeStep cover one control interval of 32 samples.
constexpr float kPhaseRange = 201.06194f; // 64 pi

} // namespace

FX_Wah::FX_Wah()
{
    for (int32_t i = 4; i <= 7; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    controlCounter = 1;
    setSampleRate(sampleRate);
}

FX_Wah::~FX_Wah() = default;

void FX_Wah::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 10000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    fB = 1700.0f / sampleRate;
    fR = 14900.0f / sampleRate - 1700.0f / sampleRate;
    kS = 1500.0f / sampleRate;
    kP = 8000.0f / sampleRate;
    // A count of 1 makes the first sample processed run a control update.
    controlCounter = 1;
    env = 0.0f;
    energy = 0.0f;
    theta = 0.0f;
    F = 0.1f;
    // With b32 at 0 a synced LFO holds its phase within a block until setTempo supplies a new
    // value.
    b32 = 0.0f;
    for (int32_t c = 0; c < 2; ++c)
        lp[c] = s[c] = u[c] = 0.0f;
    applyAllParameters();
}

void FX_Wah::setTempo(float, float beatsPerSample)
{
    if (std::isfinite(beatsPerSample) && beatsPerSample >= 0.0f && beatsPerSample < 1.0f)
        b32 = 32.0f * beatsPerSample;
}

void FX_Wah::updateRate()
{
    const float v = value(2);
    synced = value(1) > 0.5f;
    syncFactor = fxTempoFactor(v) * kWahTwoPi;
    // Spans 0.05 to 20 Hz exponentially; a knob at 0.5 gives exp(0), so 1 Hz.
    const float r = expf(5.991464f * v - 2.995732f);
    freeStep = kPhaseRange * r / sampleRate;
}

void FX_Wah::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 1:
    case 2:
        updateRate();
        break;
    case 3:
        depth = 3.0f * v - 1.5f;
        break;
    case 4:
        pedal = v * v;
        break;
    case 5:
        // The factor 2.9 keeps a full knob inside the enum: 1.0 gives 2, 0.5 gives 1, 0.3 gives 0.
        mode = int32_t(2.9f * v);
        break;
    case 6:
        damping = 0.415f - 0.4f * v;
        break;
    case 7:
        tracking = 3.0f * v - 1.5f;
        releaseCoefficient = 1.0f - expf(-(4000.0f * v * v + 50.0f) / sampleRate);
        syncOffset = (v - 0.5f) * kWahTwoPi + 4.5f;
        break;
    default:
        break;
    }
}

void FX_Wah::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "Sync", "Rate", "Depth", "Pedal", "Mode", "Reso", "Tracking"};
    if (index == -1)
        std::strcpy(text, "Wah Pedal");
    else
        std::strcpy(text, index >= 0 && index < 8 ? names[index] : "");
}

void FX_Wah::getParameterDisplay(int32_t index, char* text)
{
    static const char* const modes[] = {"Auto Wah", "Pedal Wah", "Mod Wah"};
    const float v = value(index);
    switch (index) {
    case 2:
        if (value(1) > 0.5f)
            fxTempoLabel(text, v);
        else
            fxPrint(text, "%.2f Hz", double(expf(5.991464f * v - 2.995732f)));
        break;
    case 3:
    case 7:
        fxPrint(text, "%4.0f %%", double(200.0f * v - 100.0f));
        break;
    case 4:
    case 6:
        fxPrint(text, "%.0f %%", double(100.0f * v));
        break;
    case 5:
        std::strcpy(text, modes[int32_t(2.9f * v)]);
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Wah::process(float** buffers, int32_t frames, double songPosition)
{
    float* left = buffers[0];
    float* right = buffers[1];
    const float m = mix;
    const float dryLp = 1.0f - m * m;
    const float q = damping;
    const float aE = mode == kAutoWah ? releaseCoefficient : 0.1f * kS;
    float c;
    if (synced) {
        const double position = std::isfinite(songPosition) ? songPosition : 0.0;
        // The phase is taken anew from the song position in each call, so the LFO follows jumps in
        // the song.
        theta = fmodf(float(position * double(syncFactor)), kWahTwoPi) - kWahPi + syncOffset;
        c = syncFactor * b32;
    } else {
        c = freeStep;
    }
    float eps = denormalOffset;
    int32_t n = controlCounter;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float sum = energy, coef = F;
    float pre[2] = {lp[0], lp[1]}, sat[2] = {s[0], s[1]}, uu[2] = {u[0], u[1]};
    for (int32_t i = 0; i < frames; ++i) {
        if (n <= 1) {
            // Silence gives ln(0.1) + 1.3, about -1.0. The release below decays towards 0 and not
            // towards e, so env stays at 0 or above.
            const float e = logf(sum + 0.1f) + 1.3f;
            if (e > env)
                env = e;
            else
                env -= env * aE;
            sum = 0.0f;
            // A free LFO runs at half to double speed with the input level; a synced one must keep
            // the host's time.
            const float g = synced ? 1.0f : fxClamp(env * tracking + 1.0f, 0.5f, 2.0f);
            theta += g * c;
            if (theta > kPhaseRange)
                theta -= kPhaseRange;
            if (theta > kPhaseRange) // a step beyond a whole range (extreme tempo)
                theta = fmodf(theta, kPhaseRange);
            float x;
            switch (mode) {
            case kAutoWah:
                x = env * depth + pedal;
                break;
            case kPedalWah:
                x = pedal;
                break;
            default:
                x = fxClamp(-cosf(theta), -0.5f, 0.5f) * depth + pedal;
                break;
            }
            x = fxClamp(x, 0.0f, 1.0f);
            coef += (x * fR + fB - coef) * kS;
            n = kWahControlSamples;
        } else {
            --n;
        }

        // Copies of the input, because the loop below overwrites the buffers and the energy sum
        // still needs the original values.
        const float L = left[i];
        const float R = right[i];
        float* io[2] = {left + i, right + i};
        const float in[2] = {L, R};
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float X = in[ch];
            const float h = 0.5f * X - pre[ch] + eps;
            pre[ch] += h * kP;
            float sv = sat[ch];
            // Bends only the positive side: 0.4 becomes 0.24, and both branches meet at 0.25 when
            // the state is 0.5.
            if (sv > 0.5f)
                sv = 0.25f;
            else if (sv > 0.0f)
                sv = sv - sv * sv;
            sv += uu[ch] * coef;
            // Uses the state just updated in sv, so the order of these two steps is part of the
            // filter.
            uu[ch] -= (uu[ch] * q + sv + h) * coef;
            sat[ch] = sv;
            *io[ch] = X + m * (pre[ch] * dryLp + 4.0f * sv - X);
        }
        sum += (L + R) * (L + R);
    }
    controlCounter = n;
    energy = sum;
    F = coef;
    for (int32_t ch = 0; ch < 2; ++ch) {
        lp[ch] = pre[ch];
        s[ch] = sat[ch];
        u[ch] = uu[ch];
    }
    denormalOffset = -eps;
}
