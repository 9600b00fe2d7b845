/*
 * Follows the louder channel with one envelope and scales both channels by a gain that falls once
 * the envelope passes the threshold. setParameter computes the per-sample coefficients from
 * sampleRate, which is why setSampleRate applies all parameters again. The envelope and its
 * release factor are kept from block to block in e and h.
 */
#include "sampler/effects/FX_Compressor.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Compressor::FX_Compressor()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 5; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    applyAllParameters();
}

FX_Compressor::~FX_Compressor() = default;

void FX_Compressor::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    e = h = 0.0f;
    applyAllParameters();
}

void FX_Compressor::setParameter(int32_t index, float v)
{
    // A refused value leaves both the stored parameter and the coefficient as they were.
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        Gc = expf(4.6f * v - 2.3f);
        break;
    case 2:
        theta = expf(4.6f * v - 3.5f);
        break;
    case 3:
        // At s = 1 the level above the threshold stays flat at theta * Gc. Beyond that, up to 1.2,
        // a louder input comes out quieter.
        s = 1.2f * (v * v * v);
        break;
    case 4:
        // The inner expf is a speed per second: about 8100 at v = 0 (0.12 ms) and 148 at v = 1
        // (6.7 ms). A higher value therefore means a slower attack.
        kA = 1.0f - expf(-expf(9.0f - 4.0f * v) / sampleRate);
        break;
    case 5:
        rho = expf(-expf(3.6f - 2.6f * v) / sampleRate);
        break;
    default:
        break;
    }
}

void FX_Compressor::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Thresh", "Ratio", "Attack", "Release"};
    if (index == -1)
        std::strcpy(text, "Compressor");
    else
        std::strcpy(text, index >= 0 && index < 6 ? names[index] : "");
}

void FX_Compressor::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 0:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 20.0f));
        break;
    case 2:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 30.0f));
        break;
    case 3:
        fxPrint(text, "%.1f : 1", double(19.0f * v * v + 1.0f));
        break;
    case 4:
    case 5:
        fxPrint(text, "%.0f %%", double(100.0f * v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Compressor::process(float** buffers, int32_t frames, double)
{
    float* left = buffers[0];
    float* right = buffers[1];
    const float oneMinusRho = 1.0f - rho;
    float env = e, hold = h; // locals: the buffers might alias the members as far as the compiler knows
    for (int32_t i = 0; i < frames; ++i) {
        // One level for both channels keeps the stereo image in place. If one channel is NaN, fmax
        // returns the other.
        const float x = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
        if (x > env) {
            hold = 1.0f;
            env += (x - env) * kA;
        } else {
            // After a peak the envelope holds, then decays ever faster (down to rho per sample).
            env = hold * env;
            hold += (rho - hold) * oneMinusRho;
        }
        // The divisor is exactly 1 at env = theta, so the gain has no jump there. With s = 0.15
        // and env twice theta it is 0.3 + 0.85 = 1.15, a gain of 0.87 * Gc.
        const float gain = env > theta ? Gc / (env * s / theta + 1.0f - s) : Gc;
        left[i] = left[i] * gain;
        right[i] = right[i] * gain;
    }
    e = env;
    h = hold;
}
