/*
 * Uses the left input to shape the right one and adds the mono result to a routed dry signal.
 * setParameter only records the wanted mode; process adopts it at the start of a block, because
 * the modes share e with different meanings. Three modes need just that one state, while the
 * vocoder runs a bank of octave stages over records, paced by a sample counter that persists
 * between blocks.
 */
#include "sampler/effects/FX_Mod_L_R.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Mod_L_R::FX_Mod_L_R()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 7; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.5f;
    }
    setSampleRate(sampleRate);
}

FX_Mod_L_R::~FX_Mod_L_R() = default;

void FX_Mod_L_R::clearRecords()
{
    std::memset(records, 0, sizeof records);
}

void FX_Mod_L_R::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    counter = 0;
    e = 0.0f;
    controlInterval = int32_t(0.5f * sampleRate);
    clearRecords();
    applyAllParameters();
    // The state is already cleared here, so the next block need not treat the mode as a change.
    modeInUse = mode;
}

void FX_Mod_L_R::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        dryGain = 1.0f - v * v;
        break;
    case 2:
        // The factor 3.9 maps v = 1 to 3, the last mode, where 4 would fall outside the table of
        // names in getParameterDisplay. A knob at 0.5 gives 1.
        mode = int32_t(3.9f * v);
        break;
    case 3: {
        // Smooth slows every follower. From v = 0 to v = 1 the rate behind k1 falls from 200200 to
        // 200 per second, that of k2 from 602 to 2, and that of kV from about 5400 to 1.8.
        const float a = 1.0f - v;
        k1 = 1.0f - expf(-(200000.0f * (a * a * a) + 200.0f) / sampleRate);
        k2 = 1.0f - expf(-(600.0f * (a * a) + 2.0f) / sampleRate);
        kV = 1.0f - expf(-expf(8.0f * a + 0.6f) / sampleRate);
        break;
    }
    case 4:
        driveGain = expf(4.6052f * v);
        break;
    case 5:
        thru = int32_t(2.9f * v);
        break;
    default:
        break;
    }
}

void FX_Mod_L_R::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Mode", "Smooth", "Drive", "Thru"};
    if (index == -1)
        std::strcpy(text, "Modulate L->R");
    else
        std::strcpy(text, index >= 0 && index < 6 ? names[index] : "");
}

void FX_Mod_L_R::getParameterDisplay(int32_t index, char* text)
{
    static const char* const modes[] = {"Ring Mod", "Env Mod", "Env Duck", "Vocoder"};
    static const char* const routes[] = {"Left", "Stereo", "Right"};
    const float v = value(index);
    switch (index) {
    case 2:
        std::strcpy(text, modes[int32_t(3.9f * v)]);
        break;
    case 4:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 20.0f));
        break;
    case 5:
        std::strcpy(text, routes[int32_t(2.9f * v)]);
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Mod_L_R::process(float** buffers, int32_t frames, double)
{
    float* left = buffers[0];
    float* right = buffers[1];
    // A leftover envelope would be wrong as a previous carrier sample, and the reverse, so e
    // restarts at 0. The records stand still in the other modes and would replay old sound if
    // kept.
    if (mode != modeInUse) {
        modeInUse = mode;
        e = 0.0f;
        if (modeInUse == kVocoder)
            clearRecords();
    }
    const float m = mix;
    const float h = dryGain;
    const float Dm = driveGain;
    const bool leftFromRight = thru == kThruRight;
    const bool rightFromLeft = thru == kThruLeft;
    float eps = denormalOffset;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float env = e;
    int32_t count = counter;

    switch (modeInUse) {
    case kRingMod:
    case kEnvMod:
    case kEnvDuck: {
        const float c = m * Dm;
        for (int32_t i = 0; i < frames; ++i) {
            const float L = left[i];
            const float R = right[i];
            float wet;
            if (modeInUse == kRingMod) {
                env += (L + eps - env) * k1;
                wet = env * R * c;
            } else if (modeInUse == kEnvMod) {
                const float level = std::fabs(L);
                env += (level - env) * (env < level ? k2 : 0.1f * k2);
                wet = env * R * c;
            } else {
                const float z = 2.0f - std::fabs(Dm * L);
                // This target is a gain, not a level: silence on the left gives 4, a driven level
                // of 1 gives 1, and 2 or more gives 0. Drive already acts here, so the wet line
                // uses m instead of c.
                const float target = z >= 0.0f ? z * z : 0.0f;
                env += (target - env) * (target > env ? k2 : 0.1f * k2);
                wet = env * R * m;
            }
            left[i] = h * (leftFromRight ? R : L) + wet;
            right[i] = h * (rightFromLeft ? L : R) + wet;
        }
        break;
    }
    default: {
        // The octave filters keep their 0.2 damping stable only while o stays
        // well below 2; below 32 kHz the bank is tuned as at 32 kHz.
        const float o = 32000.0f / (sampleRate > 32000.0f ? sampleRate : 32000.0f);
        const float t = 0.805f * o;
        float(&rec)[10][12] = records;
        for (int32_t i = 0; i < frames; ++i) {
            const float L = left[i] + eps;
            const float R = right[i] + eps;
            if (--count < 0)
                count = 127;
            rec[0][3] = L;
            rec[0][7] = R;
            // Stage k runs every 2^k samples, so the same coefficients tune it an octave lower.
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t lowBits = (1 << k) - 1;
                // Stage k runs only if the low k bits of count are all ones, which implies the
                // same for the stages before it, so the loop may stop at the first miss. Count 127
                // runs all eight, 125 runs stages 0 and 1, and 126 only stage 0.
                if (k > 0 && (count & lowBits) != lowBits)
                    break;
                // Analysis goes down the octaves: a stage filters slots 3 and 7 of the record
                // before it, which hold the raw inputs or the low-passed pair from one octave up.
                float* S = rec[k + 1];
                const float* P = rec[k];
                const float* N = rec[k + 2];
                S[0] -= t * (0.2f * S[0] + S[1] + P[3]);
                S[1] += t * S[0];
                S[2] -= o * (0.2f * S[2] + S[3] + S[1]);
                S[3] += o * S[2];
                S[4] -= t * (0.2f * S[4] + S[5] + P[7]);
                S[5] += t * S[4];
                S[6] -= o * (0.2f * S[6] + S[7] + S[5]);
                S[7] += o * S[6];
                S[11] += (std::fabs(S[2]) - S[11]) * kV;
                // Synthesis goes back up: the carrier band, scaled by the modulator's envelope,
                // joins the output of the octave below as of its last run. The sum reaches
                // rec[1][9] stage by stage. Record 9 must stay 0, as the last stage reads it here.
                const float w = S[11] * S[6] - 0.5f * N[9];
                S[8] -= t * (S[9] + S[8] + w + S[10]);
                S[9] += t * S[8];
                S[10] = w;
            }
            // In this mode env holds the previous carrier sample. The difference stresses the
            // carrier's highs, which the envelope of the top octave then scales.
            const float d = R - env;
            env = R;
            const float wet = 0.5f * Dm * d * rec[1][11] + m * Dm * 0.03f * rec[1][9];
            left[i] = h * (leftFromRight ? R : L) + wet;
            right[i] = h * (rightFromLeft ? L : R) + wet;
        }
        break;
    }
    }
    e = env;
    counter = count;
    denormalOffset = -eps;
}
