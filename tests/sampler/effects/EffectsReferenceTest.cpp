// The block-wise loops of the overdrive, distortion and stereo delay against
// plain per-sample models of their formulas: over varied input, block sizes
// and parameter changes between blocks they may differ only by rounding.
#include "sampler/effects/FX_Distort.h"
#include "sampler/effects/FX_Overdrive.h"
#include "sampler/effects/FX_StereoDel.h"
#include "sampler/effects/FxDsp.h"
#include "sampler/files/VstRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace effectsreferencetest {

namespace {

constexpr float kRate = 44100.0f;

// ---- The models: one sample and one channel after the other ----

struct OverdriveModel
{
    // These values have to equal the effect's own defaults, because the start named "defaults"
    // sets no parameter on either side.
    float mix = 0.5f, drive = 1.0f, bias = 0.5f, offset = 0.0f, out = 0.0f, kDC = 0.0f;
    float dc[2] = {};

    OverdriveModel()
    {
        kDC = 1.0f - expf(-300.0f / kRate);
        for (int32_t i : {2, 3})
            set(i, 0.5f);
    }
    void set(int32_t index, float v)
    {
        if (index == 0)
            mix = v;
        else if (index == 2)
            drive = expf(3.5f * v);
        else if (index == 3) {
            bias = v;
            // The offset is the shaper's output for the bias alone, so silence comes out as zero.
            // A bias of 1 gives z = 0.5 and an offset of 0.25; a bias of 0.5 gives -0.25.
            const float z = v * v - 0.5f;
            offset = z > 0.0f ? z - z * z : z;
        } else if (index == 4)
            out = v * v;
    }
    void process(float** io, int32_t frames)
    {
        // Returning here freezes the DC state, so the effect must not advance its own while the
        // mix is 0 either.
        if (mix == 0.0f)
            return;
        for (int32_t i = 0; i < frames; ++i)
            for (int32_t ch = 0; ch < 2; ++ch) {
                const float x = io[ch][i];
                const float u = x * drive + bias;
                float c = u * u - 0.5f;
                // The curve c - c * c peaks at 0.25 for c = 0.5; holding that value above it makes
                // the shaper saturate without a jump.
                if (c > 0.0f)
                    c = c > 0.5f ? 0.25f : c - c * c;
                // The tracker follows the already corrected value, which makes it a one-pole
                // low-pass of c - offset; subtracting it removes content below roughly 48 Hz. The
                // order matters: each sample is corrected with the state left by the previous one.
                c -= dc[ch] + offset;
                dc[ch] += c * kDC;
                io[ch][i] = x + (c * out - x) * mix;
            }
    }
};

// Tone filter, clipping, cubic shaper and mix. The model must get the same block sizes as the
// effect, because eps changes sign once per process call that is not bypassed.
struct DistortModel
{
    float mix = 0.5f, drive = 1.0f, beta = 1.0f, out = 0.0f, k = 1.0f, eps = 1e-8f;
    bool highPass = false;
    float lp[2] = {};

    DistortModel()
    {
        set(2, 0.5f);
        set(3, 0.5f);
        set(5, 0.0f);
    }

    void set(int32_t index, float v)
    {
        if (index == 0)
            mix = v;
        else if (index == 2)
            drive = expf(6.9f * v);
        else if (index == 3)
            beta = 4.0f * v - 1.0f;
        else if (index == 4)
            out = 0.5f * (v * v);
        else if (index == 5) {
            // The tone parameter has three ranges: a low-pass below 0.49, no filtering from 0.49
            // to 0.51, where k = 1 makes lp follow x, and a high-pass above. A value of 0.2 gives
            // an exponent of -2900 / 44100 and k = 0.064.
            highPass = v > 0.51f;
            const float t = v - 0.51f;
            k = v > 0.51f   ? 1.0f - expf(-(t * t * t * 50000.0f + 50.0f) / kRate)
                : v >= 0.49f ? 1.0f
                             : 1.0f - expf(-(v * v * v * 300000.0f + 500.0f) / kRate);
        }
    }
    void process(float** io, int32_t frames)
    {
        if (mix == 0.0f)
            return;
        for (int32_t i = 0; i < frames; ++i)
            for (int32_t ch = 0; ch < 2; ++ch) {
                const float x = io[ch][i] + eps;
                lp[ch] += (x - lp[ch]) * k;
                // The high-pass is the low-pass minus the input, so its polarity is inverted.
                const float z = highPass ? lp[ch] - x : lp[ch];
                const float d = std::min(std::max(z * drive, -1.0f), 1.0f);
                const float d3 = d * d * d;
                // Equal to beta * d + (1 - beta) * d3, times out: a beta of 1 is linear, and at
                // the clipping limits of 1 and -1 beta has no influence. With beta 3, d = 0.5
                // gives 1.25 * out.
                const float y = ((d - d3) * beta + d3) * out;
                io[ch][i] = x + (y - x) * mix;
            }
        eps = -eps;
    }
};

// The delays come from the effect itself (their arithmetic is not at stake).
struct StereoDelayModel
{
    // The effect must outlive the model, which reads both delays from it at the start of each
    // block. That is why set has no branch for the indices 2 and 4.
    const FX_StereoDel& fx;
    std::vector<float> buffer;
    int32_t write = 0;
    float mix = 0.5f, feedback = 0.495f, damping = 1.0f, sL = 0, sR = 0, den = 1e-8f;

    explicit StereoDelayModel(const FX_StereoDel& effect) : fx(effect), buffer(2 * size_t(effect.bufferFrames()), 0.0f) {}
    void set(int32_t index, float v)
    {
        if (index == 0)
            mix = v;
        else if (index == 3)
            feedback = v * 1.98f - 0.99f;
        else if (index == 5)
            damping = v >= 0.98f ? 1.0f : 1.0f - expf(-(v * v * v * 95000.0f + 5000.0f) / kRate);
    }
    void process(float** io, int32_t frames)
    {
        const int32_t n = fx.bufferFrames();
        // The write position runs downwards, so the sample d frames old lies d places above it.
        // With n = 100, write = 90 and d = 20, the index 110 wraps to 10.
        auto behind = [&](int32_t d) { return write + d > n - 1 ? write + d - n : write + d; };
        int32_t tl = behind(fx.leftDelay()), tr = behind(fx.rightDelay());
        // A mix of 0.5 gives 0.75 for both, 0 is dry only and 1 is wet only.
        const float dry = 1.0f - mix * mix, wet = 2.0f * mix - mix * mix, e = feedback, ae = std::fabs(e);
        for (int32_t i = 0; i < frames; ++i) {
            const float l = io[0][i], r = io[1][i];
            const float left = buffer[2 * size_t(tl)], right = buffer[2 * size_t(tr) + 1];
            // Negative or zero feedback crosses the channels, in the output as well as in the
            // loop; its magnitude alone scales the signal.
            const float a = e > 0.0f ? left : right;
            const float b = e > 0.0f ? right : left;
            sL = (a * ae + l - sL) * damping + sL;
            buffer[2 * size_t(write)] = sL + den;
            sR = (b * ae + r - sR) * damping + sR;
            buffer[2 * size_t(write) + 1] = sR + den;
            io[0][i] = a * wet + l * dry;
            io[1][i] = b * wet + r * dry;
            write = write == 0 ? n - 1 : write - 1;
            tl = tl == 0 ? n - 1 : tl - 1;
            tr = tr == 0 ? n - 1 : tr - 1;
        }
        den = -den;
    }
};

// ---- Input ----

enum class Input { Noise, Sine, Silence, Tiny, Extreme, Offset };

float sample(Input kind, size_t i, VstRandom& random)
{
    // A number is drawn for every kind, even silence, so the later parameter changes depend on the
    // seed and not on the input.
    const float noise = float(random.next()) * (1.0f / 16384.0f) - 1.0f;
    switch (kind) {
    case Input::Noise: return 0.7f * noise;
    case Input::Sine: return 0.9f * std::sin(float(i) * 0.031f) + 0.05f * noise;
    case Input::Silence: return 0.0f;
    case Input::Tiny: return noise * 1e-38f; // denormal and near-denormal values
    case Input::Extreme: return (i / 300) % 2 ? 1.0e5f : -1.0e5f; // the guarded input limit
    case Input::Offset: return 0.6f + 0.2f * noise;
    }
    return 0.0f;
}

const char* name(Input kind)
{
    // The order must match the enumerators, whose values index this array.
    static const char* const names[] = {"noise", "sine", "silence", "tiny", "extreme", "offset"};
    return names[int(kind)];
}

// Renders `frames` frames through the effect and the model in blocks of
// varied sizes; before some blocks one parameter changes (the same in both).
// Returns the largest difference relative to max(1, largest model output).
template <class Model>
double largestDifference(FX& fx, Model& model, Input kind, const std::vector<int32_t>& parameters, uint32_t seed,
                         size_t frames)
{
    VstRandom random;
    for (uint32_t s = 0; s < seed; ++s)
        random.next();
    std::vector<float> l(frames), r(frames);
    for (size_t i = 0; i < frames; ++i) {
        l[i] = sample(kind, i, random);
        r[i] = sample(kind, i + 77, random);
    }
    std::vector<float> ml = l, mr = r;
    static const int32_t sizes[] = {64, 1, 3, 4, 5, 64, 127, 256, 7, 64, 33};
    FxDenormalScope denormals; // as the adapter runs every effect
    size_t pos = 0;
    for (int32_t b = 0; pos < frames; ++b) {
        // Because 5 and 11 share no factor, the changes come before blocks of every size in turn.
        // 20000 frames make 351 blocks and 70 changes.
        if (b % 5 == 3) {
            const int32_t index = parameters[random.next() % parameters.size()];
            float v = float(random.next() % 1001) / 1000.0f;
            // The ends of the range are drawn more often this way, as random thousandths seldom
            // hit exactly 0 or 1.
            if (random.next() % 4 == 0)
                v = (random.next() % 2) ? 1.0f : 0.0f;
            fx.setParameter(index, v);
            model.set(index, v);
        }
        const int32_t n = int32_t(std::min<size_t>(size_t(sizes[b % 11]), frames - pos));
        float* ours[2] = {l.data() + pos, r.data() + pos};
        float* theirs[2] = {ml.data() + pos, mr.data() + pos};
        fx.process(ours, n, 0.0);
        model.process(theirs, n);
        pos += size_t(n);
    }
    // Starting at 1 makes the result an absolute error for quiet signals and a relative one for
    // loud ones: a difference of 0.5 at 1.0e5 counts as 5e-6.
    double scale = 1.0, worst = 0.0;
    for (size_t i = 0; i < frames; ++i)
        scale = std::max({scale, double(std::fabs(ml[i])), double(std::fabs(mr[i]))});
    for (size_t i = 0; i < frames; ++i) {
        // std::max passes over a NaN here because comparisons with it are false, so non-finite
        // output needs its own check.
        EXPECT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
        worst = std::max({worst, std::fabs(double(l[i]) - double(ml[i])), std::fabs(double(r[i]) - double(mr[i]))});
    }
    return worst / scale;
}

const Input kInputs[] = {Input::Noise, Input::Sine, Input::Silence, Input::Tiny, Input::Extreme, Input::Offset};

// Starting points that the random changes then move away from.
struct Start
{
    const char* what;
    std::vector<std::pair<int32_t, float>> values;
};

template <class Effect, class Model, class MakeModel>
void compare(const std::vector<Start>& starts, const std::vector<int32_t>& parameters, MakeModel makeModel,
             double tolerance)
{
    uint32_t seed = 1;
    for (const Start& start : starts)
        for (Input kind : kInputs) {
            Effect fx;
            // The rate is set before the model is made, because the delay model sizes its buffer
            // from the effect in its constructor.
            fx.setSampleRate(kRate);
            Model model = makeModel(fx);
            for (const auto& [index, v] : start.values) {
                fx.setParameter(index, v);
                model.set(index, v);
            }
            const double d = largestDifference(fx, model, kind, parameters, seed++, 20000);
            EXPECT_LE(d, tolerance) << start.what << ", " << name(kind);
        }
}

} // namespace

TEST(EffectReference, OverdriveMatchesThePerSampleFormula)
{
    // The last start begins bypassed; once a change raises the mix, both sides must go on from the
    // same untouched state.
    const std::vector<Start> starts = {
        {"defaults", {}},
        {"full", {{0, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}}},
        {"no bias", {{0, 0.7f}, {2, 0.3f}, {3, 0.0f}, {4, 0.6f}}},
        {"mix 0", {{0, 0.0f}, {4, 1.0f}}},
    };
    compare<FX_Overdrive, OverdriveModel>(starts, {0, 2, 3, 4}, [](FX_Overdrive&) { return OverdriveModel(); }, 1e-5);
}

TEST(EffectReference, DistortionMatchesThePerSampleFormula)
{
    // The tone values 0.2, 0.5 and 0.9 cover the three filter ranges, and 0.52 sits just above the
    // border of the high-pass.
    const std::vector<Start> starts = {
        {"defaults", {}},
        {"low-pass", {{0, 1.0f}, {2, 0.3f}, {3, 0.8f}, {4, 1.0f}, {5, 0.2f}}},
        {"unfiltered", {{0, 0.6f}, {2, 0.5f}, {4, 0.7f}, {5, 0.5f}}},
        {"high-pass", {{0, 1.0f}, {2, 0.4f}, {3, 0.0f}, {4, 1.0f}, {5, 0.9f}}},
        {"high-pass, full drive", {{0, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}, {5, 0.52f}}},
        {"mix 0", {{0, 0.0f}}},
    };
    // The drive (up to x 992 before the clipping) magnifies the rounding of the
    // tone filter: a last-bit difference in its state shows at about 1e-5
    // after the shaper, as the per-sample formula's own rounding does.
    compare<FX_Distort, DistortModel>(starts, {0, 2, 3, 4, 5}, [](FX_Distort&) { return DistortModel(); }, 1e-4);
}

TEST(EffectReference, StereoDelayMatchesThePerSampleFormula)
{
    // For parameter 3, a value of 0.1 gives feedback -0.792 and so the crossed path, 1 gives 0.99
    // and 0 gives -0.99.
    const std::vector<Start> starts = {
        {"defaults", {}},
        {"damped, crossed", {{3, 0.1f}, {5, 0.4f}}},
        {"damped most, full feedback", {{3, 1.0f}, {5, 0.0f}, {0, 1.0f}}},
        {"shortest delays", {{2, 0.0f}, {4, 0.0f}, {3, 0.0f}}},
        {"unbalanced", {{2, 0.3f}, {4, 1.0f}, {5, 0.9f}}},
    };
    compare<FX_StereoDel, StereoDelayModel>(starts, {0, 2, 3, 4, 5},
                                            [](FX_StereoDel& fx) { return StereoDelayModel(fx); }, 1e-5);
}

} // namespace effectsreferencetest
