/*
 * Imitates a rotating speaker: the mono sum is split into a high band for the horn and a low band
 * for the drum. Every 32 samples process() moves both rotor speeds towards their targets, advances
 * the phases and derives from them the all-pass sweep, a short Doppler delay and the drum gains.
 * The per-sample loop then filters, delays and mixes using those values. Speed targets come from
 * updateTargets(), which has to run after any change to the speed choice, either speed trim or the
 * sample rate.
 */
#include "sampler/effects/FX_Rotary.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kRotaryControlSamples = 32;
constexpr float kRotaryPi = 3.14159265f;
constexpr float kRotaryTwoPi = 6.28318531f;

} // namespace

FX_Rotary::FX_Rotary()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 10; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    controlCounter = 1;
    applyAllParameters();
}

FX_Rotary::~FX_Rotary() = default;

// The pointer is kept, not copied from, so the record must hold at least two floats and stay alive
// while it is set. Null turns the meter off.
void FX_Rotary::setMeter(float* record)
{
    meter = record;
}

void FX_Rotary::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 24000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.01f * sampleRate);
    // The Doppler delay is 1 to 3 times q, so 0.3 to 0.9 ms, which stays inside the 1 ms buffer.
    // At 48000 that is 14.4 to 43.2 samples out of 48.
    q = 0.0003f * sampleRate;
    sweepCentre = 6600.0f / sampleRate - 1.0f;
    sweepDepth = 42000.0f / sampleRate;

    phiH = speedH = 0.0f;
    phiD = speedD = 0.0f;
    controlCounter = 1;
    for (int32_t c = 0; c < 2; ++c) {
        coef[c] = coefIncrement[c] = 0.0f;
        for (float& s : allpass[c])
            s = 0.0f;
    }
    A = B = C = E = 0.0f;
    gL = gR = 0.0f;

    M = int32_t(0.001f * sampleRate);
    // A failed allocation sets the length to 0, and process() then leaves the audio untouched.
    if (!buffer.resize(M, 2))
        M = 0;
    buffer.clear();
    writePos = 0;
    readPos = 0;
    readFraction = 0.0f;
    applyAllParameters(); // also re-arms the start-up counter (parameter 1)
}

void FX_Rotary::updateTargets()
{
    switch (speed) {
    case kStop:
        targetH = 0.0f;
        targetD = 0.0f;
        break;
    case kSlow:
        // A horn turn is 2 phase units and updates come every 32 samples, hence 64. A drum turn is
        // 4 units, so the same factor yields half the figure: 6.63 means about 3.3 turns per
        // second.
        targetH = 0.85f * tH * 64.0f / sampleRate;
        targetD = 1.42f * tD * 64.0f / sampleRate;
        break;
    default:
        targetH = 7.5f * tH * 64.0f / sampleRate;
        targetD = 6.63f * tD * 64.0f / sampleRate;
        break;
    }
}

void FX_Rotary::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        a = 0.5f * v;
        break;
    case 1:
        // The next two process() calls take the target speeds directly, so the rotors do not have
        // to spin up first.
        startup = 2;
        break;
    case 2:
        // The factor 2.9 keeps the result at 0 to 2 for v up to 1: v = 0.5 gives 1.45 and so 1.
        // getParameterDisplay() repeats this formula to index its names, so change both together.
        speed = int32_t(2.9f * v);
        updateTargets();
        break;
    case 3:
        dirt = v;
        break;
    case 4:
        kX = (2400.0f * v * v + 200.0f) * kRotaryTwoPi / sampleRate;
        break;
    case 5:
        u = v;
        break;
    case 6:
        tH = expf(2.0f * (v - 0.5f));
        updateTargets();
        break;
    case 7:
        tD = expf(2.0f * (v - 0.5f));
        updateTargets();
        break;
    case 8:
        // Added once per control update. Dividing by the squared rate makes the spin-up time
        // independent of it: at 48000 and v = 0.5 the horn needs about 1650 updates, or 1.1 s, to
        // reach 7.5 turns per second.
        alphaH = expf(4.6f * (v - 0.5f)) * 14000.0f / (sampleRate * sampleRate);
        break;
    case 9:
        alphaD = expf(4.6f * (v - 0.5f)) * 7000.0f / (sampleRate * sampleRate);
        break;
    case 10:
        kT = (2400.0f * v * v + 200.0f) * kRotaryTwoPi / sampleRate;
        break;
    default:
        break;
    }
}

void FX_Rotary::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Rate", "Dirt", "Lo/Hi", "Width", "Hi Spd", "Lo Spd", "Hi Acc", "Lo Acc", "Tone"};
    if (index == -1)
        std::strcpy(text, "Rotary");
    else
        std::strcpy(text, index >= 0 && index < 11 ? names[index] : "");
}

void FX_Rotary::getParameterDisplay(int32_t index, char* text)
{
    static const char* const speeds[] = {"Stop", "Slow", "Fast"};
    const float v = value(index);
    switch (index) {
    case 2:
        std::strcpy(text, speeds[int32_t(2.9f * v)]);
        break;
    case 4:
    case 10:
        fxPrint(text, "%.0f Hz", double(2400.0f * v * v + 200.0f));
        break;
    case 5:
        fxPrint(text, "%.0f deg", double(180.0f * v));
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        fxPrint(text, "%+.0f %%", double(200.0f * v - 100.0f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Rotary::process(float** buffers, int32_t frames, double)
{
    if (!buffer || M <= 0)
        return;
    float* left = buffers[0];
    float* right = buffers[1];
    if (meter)
        meter[1] = fmodf(8.0f - 8.0f * phiH, 8.0f);
    if (startup > 0) {
        --startup;
        speedH = targetH;
        speedD = targetD;
        if (targetH == 0.0f) {
            phiH = 0.5f * u;
            phiD = 0.5f * u;
        }
    }

    const float D = dirt;
    const float gW = (0.7f - 0.3f * D) * a;
    // Even at full mix, where a is 0.5, half of the dry signal remains.
    const float gD = 1.0f - 2.0f * a * a;
    const float s = sweepDepth;
    const float c = sweepCentre;
    const float kx = kX;
    const float kt = kT;
    float eps = denormalOffset;
    int32_t n = controlCounter;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float* buf = buffer.data;
    const int32_t size = M;
    int32_t wr = writePos, rd = readPos;
    float frac = readFraction;
    float xA = A, xB = B, xC = C, xE = E;
    float drumL = gL, drumR = gR;
    float co[2] = {coef[0], coef[1]};
    float coInc[2] = {coefIncrement[0], coefIncrement[1]};
    float ap[2][5];
    std::memcpy(ap, allpass, sizeof ap);
    for (int32_t i = 0; i < frames; ++i) {
        if (n <= 1) {
            // Horn.
            if (targetH > speedH)
                speedH += alphaH;
            else
                speedH -= alphaH;
            phiH += speedH;
            if (phiH > 1.0f)
                phiH -= 2.0f;
            else if (phiH <= -1.0f) // a braking rotor may turn backwards
                phiH += 2.0f;
            float psi = phiH + u;
            if (psi > 1.0f)
                psi -= 2.0f;
            // The square makes the sweep symmetric around phase 0. At 48000 the target runs from
            // -0.8625 at phase 0 to 0.0125 at either end.
            coInc[0] = (s * (phiH * phiH) + c - co[0]) / float(kRotaryControlSamples);
            coInc[1] = (s * (psi * psi) + c - co[1]) / float(kRotaryControlSamples);

            // Doppler.
            const float x = (cosf((0.5f * u + phiH) * kRotaryPi) + 2.0f) * q;
            const int32_t ix = int32_t(x);
            rd = wr + ix;
            if (rd > size - 1)
                rd -= size;
            frac = x - float(ix);

            // Drum.
            if (targetD > speedD)
                speedD += alphaD;
            else
                speedD -= alphaD;
            phiD += speedD;
            if (phiD > 2.0f)
                phiD -= 4.0f;
            else if (phiD <= -2.0f)
                phiD += 4.0f;
            // The drum gain rises from 0.7 at phase 0 and is capped at 2 from a distance of 1.3
            // onwards.
            drumL = fminf(std::fabs(phiD) + 0.7f, 2.0f);
            // The same width value is half a turn at most for the horn but a quarter turn at most
            // here, as this phase spans 4 units.
            float psiD = phiD + u;
            if (psiD > 2.0f)
                psiD -= 4.0f;
            drumR = fminf(std::fabs(psiD) + 0.7f, 2.0f);
            n = kRotaryControlSamples;
        } else {
            --n;
        }

        const float L = left[i];
        const float R = right[i];

        // Crossover on the mono sum: h is the high band, B the (negated) low band.
        const float h = xB + xA + eps + L + R;
        xA -= kx * h;
        xB += kx * xA;

        // Dirt sets both the drive and the clipping level of the middle band. With D = 0.5 the
        // band is amplified 5 times, clipped at 0.5 and, after the further factor D below,
        // subtracted with at most 0.25.
        const float k = fxClamp(10.0f * D * xA, -D, D);

        buf[wr] = L + R;
        if (--wr < 0) {
            // The extra cell mirrors cell 0, so interpolation at rd = size - 1 can read rd + 1
            // without a wrap test. The copy must be made right after cell 0 is written.
            buf[size] = buf[0];
            wr = size - 1;
        }
        const float z = buf[rd] + (buf[rd + 1] - buf[rd]) * frac;
        if (--rd < 0)
            rd = size - 1;

        const float y = xC + xE + z - k * D;
        // A second filter of the same form as the crossover; its middle band, taken from the
        // delayed signal, is added to the horn.
        xC -= kt * y;
        xE += kt * xC;

        const float H = h + xC;

        float out[2];
        for (int32_t ch = 0; ch < 2; ++ch) {
            // Both channels start from the same H; their different sweep coefficients are what
            // separates the horn left from right.
            const float ac = co[ch];
            float signal = H;
            for (float& st : ap[ch]) {
                const float o = ac * signal + st;
                st = signal - ac * o;
                signal = o;
            }
            out[ch] = signal;
        }
        // xB is the negated low band, so subtracting the horn signal gives both bands the same
        // polarity.
        left[i] = (drumL * xB - out[0]) * gW + L * gD;
        right[i] = (drumR * xB - out[1]) * gW + R * gD;
        co[0] += coInc[0];
        co[1] += coInc[1];
    }
    controlCounter = n;
    writePos = wr;
    readPos = rd;
    readFraction = frac;
    A = xA;
    B = xB;
    C = xC;
    E = xE;
    gL = drumL;
    gR = drumR;
    for (int32_t ch = 0; ch < 2; ++ch) {
        coef[ch] = co[ch];
        coefIncrement[ch] = coInc[ch];
    }
    std::memcpy(allpass, ap, sizeof ap);
    denormalOffset = -eps;
}
