/*
 * Runs each sample through a clipper, a resonant high-pass, two echo taps and two more filter
 * stages, then blends the result with the input. A smoothed copy of the output goes into a
 * feedback buffer and returns to the clipper's input one delay later. setSampleRate must come
 * first, because it makes the buffers and process leaves the audio alone without them.
 * setParameter turns stored values into coefficients at the current rate, and process works on
 * local copies of the state that it writes back at the end of the block.
 */
#include "sampler/effects/FX_AmpSim.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

namespace {

// Frequencies and times are kept independent of the sample rate; setParameter turns them into
// coefficients and whole samples.
struct Model
{
    const char* name;
    float k1Hz, q1, tap1Seconds, gain1, tap2Seconds, gain2, k2Hz, q2, k3;
};

// The longest tap, 1.8 ms, fits the 5 ms echo buffers. A tap of 0 reads the sample just written,
// so "Dark1" gets x + 1.52x = 2.52x from its taps.
const Model kModels[8] = {
    {"AC", 628.0f, 1.0f, 0.00034f, 1.41f, 0.00056f, 1.03f, 22000.0f, 0.8f, 0.5f},
    {"Vint", 208.0f, 0.38f, 0.0004f, 1.57f, 0.00036f, -0.18f, 17200.0f, 0.84f, 1.0f},
    {"2x12", 424.0f, 0.55f, 0.0004f, 0.952f, 0.00036f, 0.952f, 22000.0f, 0.48f, 0.42f},
    {"4x12", 126.0f, 0.28f, 0.00088f, 0.76f, 0.00048f, 1.41f, 22000.0f, 0.5f, 0.5f},
    {"Axis", 628.0f, 0.22f, 0.0018f, 0.8f, 0.001f, 0.4f, 15000.0f, 0.43f, 1.0f},
    {"Dark1", 1500.0f, 0.83f, 0.0f, 1.52f, 0.0f, 0.0f, 20200.0f, 0.53f, 0.25f},
    {"Dark2", 733.0f, 0.44f, 0.0011f, 0.8f, 0.00008f, 1.0f, 22000.0f, 0.73f, 0.33f},
    {"Radio", 5600.0f, 0.54f, 0.00072f, 0.0f, 0.00048f, -1.0f, 17200.0f, 0.74f, 1.0f},
};

// The frequency of C0, the origin of the pitch record.
constexpr float kC0 = 16.351599f;
// Pitches at or below this mean no note.
constexpr float kNoNote = -9.0f;

// (Re)creates a buffer of n samples and two guards when its length changed;
// returns whether it was made anew.
bool prepare(FxBuffer& buffer, int32_t n)
{
    const bool fresh = !buffer || buffer.size != n;
    buffer.resize(n, 2);
    buffer.clear();
    return fresh;
}

} // namespace

FX_AmpSim::FX_AmpSim()
{
    // Parameter 1 has an empty name and stays hidden in FXWrapper. Treble and Mode have kind 0
    // too, but getParameterName names them, so they are shown.
    paramKinds[1] = kFxKindNone;
    paramKinds[2] = kFxKindDepth;
    paramKinds[4] = kFxKindDepth;
    paramValues[4] = 0.0f;
    paramKinds[5] = kFxKindNone;
    paramValues[5] = 0.0f;
    paramKinds[6] = kFxKindNone;
    paramValues[6] = 0.0f;
    // The buffers come with the first setSampleRate; until then the audio passes.
    controlInterval = int32_t(0.1f * sampleRate);
    ks = 2000.0f / sampleRate;
    // The defaults were stored directly, so the derived members still need computing: Treble at 0,
    // for example, sets treble to -0.025.
    applyAllParameters();
}

FX_AmpSim::~FX_AmpSim() = default;

void FX_AmpSim::setMeter(float* record)
{
    // Only the pointer is kept, and process reads through it in later blocks, so the record must
    // stay valid until it is replaced or set to null.
    pitch = record;
}

void FX_AmpSim::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 18000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    for (Channel& c : channel)
        c = Channel();
    sm = 0.0f;
    ks = 2000.0f / sampleRate;
    // A held pitch other than 0 now counts as changed, so readPitch works out its period again at
    // the new rate.
    lastPitch = 0.0f;
    cancel = 0.0f;

    LA = int32_t(0.005f * sampleRate);
    // Both calls run before the test, so that the second buffer is prepared even when the first is
    // new. The write index restarts with a new length because the old one might lie outside it.
    const bool freshA0 = prepare(bufA[0], LA);
    const bool freshA1 = prepare(bufA[1], LA);
    if (freshA0 || freshA1)
        wA = 0;
    LB = int32_t(0.05f * sampleRate);
    if (prepare(bufB, LB)) {
        wB = 0;
        dB = 1;
        fraction = 0.0f;
    }
    // Must follow the new sampleRate, from which the cabinet coefficients and tap lengths are
    // computed.
    applyAllParameters();
}

void FX_AmpSim::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2: {
        // 7.9 keeps v = 1 on the last model, index 7; v = 0.5 gives 3.95, model 3, "4x12". At
        // 44100 Hz its taps become 38 and 21 samples.
        modelIndex = int32_t(7.9f * v);
        const Model& m = kModels[modelIndex];
        cab.k1 = m.k1Hz / sampleRate;
        cab.q1 = m.q1;
        cab.tap1 = int32_t(m.tap1Seconds * sampleRate);
        cab.gain1 = m.gain1;
        cab.tap2 = int32_t(m.tap2Seconds * sampleRate);
        cab.gain2 = m.gain2;
        cab.k2 = m.k2Hz / sampleRate;
        cab.q2 = m.q2;
        cab.k3 = m.k3;
        break;
    }
    case 3:
        // Gain from 1 to about 403; the middle gives about 20.
        drive = expf(6.0f * v);
        break;
    case 4:
        feedback = 0.06f * (v * v);
        break;
    case 5:
        // A square that keeps its sign: 0.75 gives 0.00625 and 0.25 gives -0.00625, shown as 50 %
        // and Inv 50 %.
        treble = std::fabs(v - 0.5f) * (v - 0.5f) * 0.1f;
        break;
    case 6:
        stereo = v > 0.5f;
        break;
    default:
        break;
    }
}

void FX_AmpSim::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Model", "Drive", "Feedback", "Treble", "Mode"};
    if (index == -1)
        std::strcpy(text, "Amp Simulator");
    else
        std::strcpy(text, index >= 0 && index < 7 ? names[index] : "");
}

void FX_AmpSim::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        // Taken from the stored value, not modelIndex, which follows only when the audio thread
        // applies the change.
        std::strcpy(text, kModels[int32_t(7.9f * v)].name);
        break;
    case 5:
        if (v > 0.5f)
            fxPrint(text, "%.0f %%", double(200.0f * v - 100.0f));
        else
            fxPrint(text, "Inv %.0f %%", double(100.0f - 200.0f * v));
        break;
    case 6:
        std::strcpy(text, v > 0.5f ? "Stereo" : "Mono");
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_AmpSim::readPitch()
{
    if (!pitch)
        return;
    float value = *pitch;
    // A NaN would fail the no-note test in process and leave the feedback on.
    if (!std::isfinite(value))
        value = kNoNote;
    if (value == lastPitch)
        return;
    lastPitch = value;
    if (value > kNoNote) {
        // For A at 440 Hz the record holds about 3.292; at 44100 Hz the period is 100.227 samples,
        // so dB is 100 and fraction 0.227.
        const float f = expf(value) * kC0;
        const float x = sampleRate / f; // one period of the note
        // Periods longer than the buffer are held at its full length, 50 ms.
        if (x >= float(LB)) {
            dB = LB;
            fraction = x < 2.0e9f ? x - float(int32_t(x)) : 0.0f;
        } else {
            dB = int32_t(x);
            fraction = x - float(dB);
        }
        // process subtracts this share of the delayed signal when it writes the loop. Around the
        // note's harmonics that gives a gain of about 1/1.99, halfway between them about 1/0.01.
        // Staying below 1 lets the loop die away.
        cancel = 0.99f;
    } else {
        cancel = 0.0f;
    }
}

// The states persist from sample to sample, so call this once per channel and sample. Each low
// state uses the band state just updated, so the order matters. With treble and eps at 0, a
// constant D settles at b2 = -2D and b3 = 2D, giving 0.1D.
float FX_AmpSim::cabinetStages(Channel& ch, float D, float eps, bool stereoStage)
{
    const float h2 = cab.q2 * ch.a2 + ch.prevD + ch.b2 + eps + D;
    if (stereoStage)
        ch.a2 -= h2;
    else
        ch.a2 -= cab.k2 * h2;
    ch.b2 += cab.k2 * ch.a2;
    ch.prevD = D;
    ch.a3 -= cab.k3 * (ch.b2 + ch.a3 + ch.b3);
    ch.b3 += cab.k3 * ch.a3;
    return 0.05f * ch.b3 - treble * h2;
}

void FX_AmpSim::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    if (m == 0.0f)
        return;
    // A buffer that could not be made leaves the audio as it is.
    if (!isReady() || LA <= 0 || LB <= 0)
        return;
    float* left = buffers[0];
    float* right = buffers[1];
    readPitch();
    // Before any record is read lastPitch is 0, which counts as a note, so Feedback works without
    // one.
    const float amount = lastPitch <= kNoNote ? 0.0f : feedback;
    const float c = cancel;
    const float frac = fraction;
    const float Dv = drive;
    const Cabinet cb = cab;
    float eps = denormalOffset;

    // Locals: the buffers might alias the members as far as the compiler knows.
    Channel chan[2] = {channel[0], channel[1]};
    float* cabBuf[2] = {bufA[0].data, bufA[1].data};
    float* fbBuf = bufB.data;
    float smooth = sm;
    int32_t wa = wA, wb = wB;
    // Writing moves downwards, so the cell dB above the write index was written dB samples ago.
    // With dB = LB this wraps to the write index itself.
    int32_t g = wb + dB;
    if (g > LB - 1)
        g -= LB;
    int32_t l = wa + (cb.tap1 < LA ? cb.tap1 : LA - 1);
    if (l > LA - 1)
        l -= LA;
    int32_t n = wa + (cb.tap2 < LA ? cb.tap2 : LA - 1);
    if (n > LA - 1)
        n -= LA;

    for (int32_t i = 0; i < frames; ++i) {
        // Both inputs are read before either output is written, so the two pointers may name the
        // same buffer.
        const float L = left[i];
        const float R = right[i];
        const float fb = fbBuf[g] + (fbBuf[g + 1] - fbBuf[g]) * frac;
        if (!stereo) {
            Channel& ch = chan[0];
            const float u = 0.5f * (L + R) + fb;
            // The limits differ for each sign: at drive 20, u = 0.1 clips to 0.6 and u = -0.1 to
            // -0.3. The filter below removes the constant offset this leaves.
            const float p = fxClamp(u * Dv, -0.3f, 0.6f);
            const float x = p + u - ch.low1 - cb.q1 * ch.band1 + eps;
            ch.band1 += cb.k1 * x;
            ch.low1 += cb.k1 * ch.band1;
            // Written before the taps are read, since a tap of 0 needs this very sample.
            cabBuf[0][wa] = x;
            if (--wa < 0)
                wa = LA - 1;
            const float D = x + cb.gain1 * cabBuf[0][l] + cb.gain2 * cabBuf[0][n];
            const float y = cabinetStages(ch, D, eps, false);
            smooth += (y - smooth) * ks;
            left[i] = L + (y - L) * m;
            right[i] = R + (y - R) * m;
        } else {
            const float in[2] = {L, R};
            float x[2];
            for (int32_t k = 0; k < 2; ++k) {
                Channel& ch = chan[k];
                const float s2 = 2.0f * in[k];
                const float p = fxClamp(Dv * (s2 + fb), -0.3f, 0.6f);
                x[k] = p + s2 + fb - ch.low1 - cb.q1 * ch.band1 + eps;
                ch.band1 += cb.k1 * x[k];
                ch.low1 += cb.k1 * ch.band1;
                cabBuf[k][wa] = x[k];
            }
            // Both channels share the index, so it moves only after both have written.
            if (--wa < 0)
                wa = LA - 1;
            float y[2];
            for (int32_t k = 0; k < 2; ++k) {
                const float D = x[k] + cb.gain1 * cabBuf[k][l] + cb.gain2 * cabBuf[k][n];
                y[k] = cabinetStages(chan[k], D, eps, true);
            }
            // Feeds only the feedback loop, which both channels share; the output takes y
            // unsmoothed.
            smooth += ((y[0] + y[1]) * 0.5f - smooth) * ks;
            left[i] = L + (y[0] - L) * m;
            right[i] = R + (y[1] - R) * m;
        }
        // The cell at g was read first, which matters at full length, where it is this same cell.
        fbBuf[wb] = smooth * amount - fb * c;
        if (--wb < 0) {
            // The guard repeats cell 0, so interpolation at g = LB - 1 can read g + 1 without
            // wrapping.
            fbBuf[LB] = fbBuf[0];
            wb = LB - 1;
        }
        if (--g < 0)
            g = LB - 1;
        if (--l < 0)
            l = LA - 1;
        if (--n < 0)
            n = LA - 1;
    }
    wA = wa;
    wB = wb;
    sm = smooth;
    channel[0] = chan[0];
    channel[1] = chan[1];
    // Changing sign every processed block keeps the tiny offset from adding up in one direction.
    denormalOffset = -eps;
}
