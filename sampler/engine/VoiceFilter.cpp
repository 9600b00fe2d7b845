/*
 * Filters blocks of samples in place, with the coefficients gliding towards a target set by
 * setCutoff. Type and stage count choose a set of routines in selectRoutine, and the processing
 * calls go through those pointers. A countdown shared by the single-sample and block paths decides
 * when updateCoefficients moves the glide one step, so a block may be split anywhere without
 * changing the result. The scalar `run` defines the arithmetic, and runLanes repeats it for up to
 * four channels at once. Any change to one must be made in the other, operation for operation, or
 * voices would sound different depending on how they are grouped.
 */
#include "sampler/engine/VoiceFilter.h"

#include "sampler/engine/FrameLanes.h"

#include <algorithm>

#include <cmath>
#include <xmmintrin.h>

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Both comparisons are false for a NaN, so it passes through unchanged and remains visible to
// isFinite.
inline float clip(float v)
{
    return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
}

} // namespace

VoiceFilter::VoiceFilter()
{
    piOverSampleRate = kPi / 44100.0f;
    clearStates();
    selectRoutine();
    const float cutoff = 1000.0f < 0.41f * sampleRate ? 1000.0f : 0.41f * sampleRate;
    // Twice, so the glide step ends at its resting value.
    setCutoff(cutoff);
    // The first call measures the jump from 0 to about 0.142 and gives a step near 0.010; the
    // second sees no jump and leaves 0.008.
    setCutoff(cutoff);
    resonance = 0.0f;
    flags = 1;
    damping = 1.0f;
    updateCoefficients();
    clearStates();
    coef = targetCoef;
    countdown = 0;
    denormalOffset = 1e-9f;
}

void VoiceFilter::clearStates()
{
    for (int32_t i = 0; i < 8; ++i)
        left[i] = right[i] = 0.0f;
}

// The reciprocal must be 1 / rate, since it is not derived here. The target coefficient still
// belongs to the old rate until setCutoff is called again.
void VoiceFilter::setSampleRate(float rate, float reciprocal)
{
    sampleRate = rate;
    piOverSampleRate = reciprocal * kPi;
}

// The eight state slots mean different things for different types: slots 6 and 7 are past outputs
// in types 0 and 2 but integrators in types 1 and 3. Old contents would therefore be misread by
// the new routine, so they are cleared first.
void VoiceFilter::setType(int32_t t)
{
    type = t;
    clearStates();
    restartSmoothing();
    selectRoutine();
}

void VoiceFilter::setTwoStage(bool on)
{
    twoStage = on ? 1 : 0;
    clearStates();
    restartSmoothing();
    selectRoutine();
}

float VoiceFilter::setCutoff(float hz)
{
    const float top = 0.41f * sampleRate;
    // Written as a negated comparison so that a NaN also becomes 0 instead of reaching the
    // coefficients.
    if (!(hz >= 0.0f))
        hz = 0.0f;
    if (hz > top)
        hz = top;
    // The limit of 0.41 times the sample rate keeps this below 2: at 44100 Hz the top is 18081 Hz,
    // which gives about 1.92.
    const float next = 2.0f * std::sin(hz * piOverSampleRate);
    const float d = targetCoef - next;
    // The step is the fraction of the remaining distance covered at each update, and it grows with
    // the square of the jump between targets. A jump of 1 gives 0.108, a tiny one about 0.008, so
    // large moves catch up faster while small ones stay smooth.
    smoothingStep = d * d * 0.1f + 0.008f;
    targetCoef = next;
    return next;
}

float VoiceFilter::setResonance(float r)
{
    if (!(r >= 0.0f))
        r = 0.0f;
    if (r > 1.0f)
        r = 1.0f;
    resonance = r;
    // Damping is (1 - r) to the fourth power: r = 0.5 gives 0.0625 and r = 1 gives 0, which
    // removes the damping term q altogether.
    const float s = (1.0f - r) * (1.0f - r);
    damping = s * s;
    return damping;
}

// Jumps to the target instead of gliding. Clearing bit 2 gets the next updateCoefficients past its
// early return, and the zero countdown makes that happen on the next sample, so the derived values
// are rebuilt from the target at once.
void VoiceFilter::restartSmoothing()
{
    flags &= ~2;
    countdown = 0;
    coef = coef2 = targetCoef;
}

void VoiceFilter::reset()
{
    clearStates();
    restartSmoothing();
}

// Infinities of opposite sign add up to a NaN, so they cannot cancel out and hide. It only
// reports; reset is what clears the state.
bool VoiceFilter::isFinite() const
{
    // A NaN or infinity anywhere makes the sum one.
    float sum = coef;
    for (int32_t i = 0; i < 8; ++i)
        sum += left[i] + right[i];
    return std::isfinite(sum);
}

// Moves the coefficient one step towards its target and derives the rest from it. Callers
// decrement the countdown before testing it, so an update at sample 0 is followed by the next at
// sample 32.
void VoiceFilter::updateCoefficients()
{
    countdown = kUpdateInterval;
    const float d = targetCoef - coef;
    // Once the glide is within 1e-4 of its target the derived values are kept as they are. Bit 2
    // records that they have been computed since the last restart; without it a restart, where the
    // distance is 0, would return here with stale values.
    if ((flags & 2) && std::fabs(d) < 1e-4f)
        return;
    flags |= 2;
    const float f = coef + d * smoothingStep;
    coef = f;
    coef2 = f;
    q2 = 2.0f - f;
    q = (2.0f - f) * damping;
    float g;
    if (type == 1 || type == 3) {
        g = (4.0f - f * f) * 0.25f;
        if (twoStage) {
            g = g * g;
            // The second stage stops following the cutoff at 1. At f = 1 the ordinary q2 is also 2
            // - 1 = 1, so the switch causes no jump there.
            if (f > 1.0f) {
                coef2 = 1.0f;
                q2 = 1.0f;
            }
        }
        if (type == 1) {
            b0 = g;
            b1 = -2.0f * g;
            b2 = g;
        }
    } else if (type == 2) {
        g = (2.0f - f) * 0.5f;
        b0 = g * f;
        b2 = -(g * f);
    } else {
        g = 0.5f;
        b1 = f * f;
        b0 = b2 = f * f * 0.5f;
    }
    gain = g;
    inputGain = g * 0.36f;
    // The second stage of types 0 and 2 is a recursive section with both poles at p. With f = 0.5,
    // p is 0.5, a1 is 1 and a2 is -0.25. As f stays between 0 and about 1.92, p never falls below
    // -0.92.
    const float p = 1.0f - coef2;
    a1 = 2.0f * p;
    a2 = -(p * p);
}

// Processes one sample of one channel in place. Slots 0 and 1 hold earlier inputs, 2 and 3 the
// integrators of the first stage, and 4 to 7 belong to the second stage. It changes nothing in the
// filter but the state passed as s, which lets runMany work on a copy.
template <int32_t Type, bool TwoStage>
void VoiceFilter::run(VoiceFilter& v, float& x, float* s)
{
    const float f = v.coef;
    float u;
    if constexpr (Type == 0) {
        const float xs = v.inputGain * x;
        // Slot 3 must be updated before slot 2, which integrates the new value. The clip bounds
        // the resonant part of the loop to -1 to 1, so strong resonance saturates instead of
        // growing without limit.
        s[3] = clip(s[3] + f * (xs + 2.0f * s[0] + s[1] - s[2] - v.q * s[3]));
        s[2] += f * s[3];
        s[1] = s[0];
        s[0] = xs;
        u = s[2];
    } else if constexpr (Type == 1) {
        const float hp = v.inputGain * x - s[2] - v.q * s[3];
        s[3] = clip(s[3] + f * hp);
        s[2] += f * s[3];
        u = hp;
    } else if constexpr (Type == 2) {
        const float xs = v.inputGain * x;
        s[3] = clip(s[3] + f * (xs + s[0] - s[2] - v.q * s[3]));
        s[2] += f * s[3];
        s[0] = xs;
        u = s[3];
    } else {
        // This type stores the unscaled input, so the earlier samples carry their own weights:
        // 0.18 and 0.09 are the 0.36 of inputGain times 0.5 and 0.25, the weights that the second
        // stage uses.
        const float hp = v.inputGain * x + 0.18f * s[0] + 0.09f * s[1] - (v.q * s[3] + s[2]);
        s[3] = clip(s[3] + f * hp);
        s[2] += f * s[3];
        s[1] = s[0];
        s[0] = x;
        u = s[2] + hp;
    }
    if constexpr (!TwoStage) {
        x = u;
    } else if constexpr (Type == 0) {
        // Here slots 4 and 5 are the last two inputs and 6 and 7 the last two outputs. Both pairs
        // must shift only after y has been computed from their old values.
        const float y = v.a1 * s[6] + v.a2 * s[7] + v.b2 * s[5] + v.b1 * s[4] + v.b0 * u;
        s[5] = s[4];
        s[4] = u;
        s[7] = s[6];
        s[6] = y;
        x = y;
    } else if constexpr (Type == 1) {
        const float hp2 = u * v.gain - s[6] - v.q2 * s[7];
        s[7] += v.coef2 * hp2;
        s[6] += v.coef2 * s[7];
        x = hp2;
    } else if constexpr (Type == 2) {
        const float y = v.a1 * s[6] + v.a2 * s[7] + v.b2 * s[5] + v.b0 * u;
        s[5] = s[4];
        s[4] = u;
        s[7] = s[6];
        s[6] = y;
        x = y;
    } else {
        const float hp2 = u * v.gain + 0.25f * s[5] + 0.5f * s[4] - (v.q2 * s[7] + s[6]);
        s[7] += v.coef2 * hp2;
        s[6] += v.coef2 * s[7];
        s[5] = s[4];
        s[4] = u;
        x = s[6] + hp2;
    }
}

namespace {

// clip in four lanes: maxps and minps keep their second operand when it is
// a NaN, as the scalar compares pass one through.
inline __m128 clipLanes(__m128 v)
{
    return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f), v));
}

inline __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
inline __m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
inline __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }

} // namespace

// A filter that owns two lanes must appear in `counting` only once, or its countdown would run
// twice as fast. The lanes need separate state arrays, because each is written back whole at the
// end and a shared one would keep just the last lane's values.
template <int32_t Type, bool TwoStage>
void VoiceFilter::runLanes(VoiceFilter* const* counting, int32_t counted, VoiceFilter* const owner[4],
                           float* const samples[4], float* const state[4], int32_t count)
{
    // The state and coefficients lane by lane; each lane runs exactly the
    // scalar `run`'s operations in its order, so every channel comes out to
    // the bit as its own run gives it.
    alignas(16) float rows[8][4];
    // Transposes the state so that register k holds slot k of all four lanes.
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t lane = 0; lane < 4; ++lane)
            rows[k][lane] = state[lane][k];
    __m128 s[8];
    for (int32_t k = 0; k < 8; ++k)
        s[k] = _mm_load_ps(rows[k]);
    auto lanes = [&](float VoiceFilter::*field) {
        return _mm_setr_ps(owner[0]->*field, owner[1]->*field, owner[2]->*field, owner[3]->*field);
    };
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 k018 = _mm_set1_ps(0.18f);
    const __m128 k009 = _mm_set1_ps(0.09f);
    const __m128 k025 = _mm_set1_ps(0.25f);
    const __m128 k05 = _mm_set1_ps(0.5f);
    __m128 f, ig, q, gain, q2, coef2, a1, a2, b0, b1, b2;
    // One frame for all four lanes. Sums are nested to match the left-to-right evaluation of
    // `run`, since floating-point addition gives different last bits when regrouped.
    auto step = [&](__m128 x) __attribute__((always_inline)) {
        __m128 u;
        if constexpr (Type == 0) {
            const __m128 xs = mul(ig, x);
            s[3] = clipLanes(add(s[3], mul(f, sub(sub(add(add(xs, mul(two, s[0])), s[1]), s[2]), mul(q, s[3])))));
            s[2] = add(s[2], mul(f, s[3]));
            s[1] = s[0];
            s[0] = xs;
            u = s[2];
        } else if constexpr (Type == 1) {
            const __m128 hp = sub(sub(mul(ig, x), s[2]), mul(q, s[3]));
            s[3] = clipLanes(add(s[3], mul(f, hp)));
            s[2] = add(s[2], mul(f, s[3]));
            u = hp;
        } else if constexpr (Type == 2) {
            const __m128 xs = mul(ig, x);
            s[3] = clipLanes(add(s[3], mul(f, sub(sub(add(xs, s[0]), s[2]), mul(q, s[3])))));
            s[2] = add(s[2], mul(f, s[3]));
            s[0] = xs;
            u = s[3];
        } else {
            const __m128 hp = sub(add(add(mul(ig, x), mul(k018, s[0])), mul(k009, s[1])), add(mul(q, s[3]), s[2]));
            s[3] = clipLanes(add(s[3], mul(f, hp)));
            s[2] = add(s[2], mul(f, s[3]));
            s[1] = s[0];
            s[0] = x;
            u = add(s[2], hp);
        }
        if constexpr (!TwoStage) {
            return u;
        } else if constexpr (Type == 0 || Type == 2) {
            __m128 y = add(mul(a1, s[6]), mul(a2, s[7]));
            y = add(y, mul(b2, s[5]));
            if constexpr (Type == 0)
                y = add(y, mul(b1, s[4]));
            y = add(y, mul(b0, u));
            s[5] = s[4];
            s[4] = u;
            s[7] = s[6];
            s[6] = y;
            return y;
        } else if constexpr (Type == 1) {
            const __m128 hp2 = sub(sub(mul(u, gain), s[6]), mul(q2, s[7]));
            s[7] = add(s[7], mul(coef2, hp2));
            s[6] = add(s[6], mul(coef2, s[7]));
            return hp2;
        } else {
            const __m128 hp2 = sub(add(add(mul(u, gain), mul(k025, s[5])), mul(k05, s[4])), add(mul(q2, s[7]), s[6]));
            s[7] = add(s[7], mul(coef2, hp2));
            s[6] = add(s[6], mul(coef2, s[7]));
            s[5] = s[4];
            s[4] = u;
            return add(s[6], hp2);
        }
    };
    float* const l0 = samples[0];
    float* const l1 = samples[1];
    float* const l2 = samples[2];
    float* const l3 = samples[3];
    auto load = [&](float* p, int32_t i) { return p ? p[i] : 0.0f; };
    auto store = [&](float* p, int32_t i, float x) {
        if (p)
            p[i] = x;
    };
    int32_t i = 0;
    while (i < count) {
        int32_t quiet = 0;
        // Takes the countdown tick of the first sample in the segment and finds the smallest count
        // left. After an update a count is 32 and otherwise at least 1, so the segment is never
        // empty and the loop always advances.
        for (int32_t k = 0; k < counted; ++k) {
            VoiceFilter& c = *counting[k];
            if (--c.countdown < 1)
                c.updateCoefficients();
            quiet = k == 0 || c.countdown < quiet ? c.countdown : quiet;
        }
        // Up to the next update of any of the filters, as each one's own run.
        const int32_t end = count - i < quiet ? count : i + quiet;
        // The first sample's tick was already taken above, hence the -1. With countdowns of 10 and
        // 20 and a long block, they drop to 9 and 19, the segment covers 9 samples, and 1 and 11
        // remain. The next tick then updates the first filter exactly at sample 9.
        for (int32_t k = 0; k < counted; ++k)
            counting[k]->countdown -= end - i - 1;
        // Reloaded for each segment because an update above may have changed any of them; within a
        // segment they are constant.
        f = lanes(&VoiceFilter::coef);
        ig = lanes(&VoiceFilter::inputGain);
        q = lanes(&VoiceFilter::q);
        gain = lanes(&VoiceFilter::gain);
        q2 = lanes(&VoiceFilter::q2);
        coef2 = lanes(&VoiceFilter::coef2);
        a1 = lanes(&VoiceFilter::a1);
        a2 = lanes(&VoiceFilter::a2);
        b0 = lanes(&VoiceFilter::b0);
        b1 = lanes(&VoiceFilter::b1);
        b2 = lanes(&VoiceFilter::b2);
        // Four frames at a time, turned into four frames of lanes and back.
        const __m128 zero = _mm_setzero_ps();
        for (; i + 4 <= end; i += 4) {
            __m128 x0 = l0 ? _mm_loadu_ps(l0 + i) : zero;
            __m128 x1 = l1 ? _mm_loadu_ps(l1 + i) : zero;
            __m128 x2 = l2 ? _mm_loadu_ps(l2 + i) : zero;
            __m128 x3 = l3 ? _mm_loadu_ps(l3 + i) : zero;
            stepFourFrames(x0, x1, x2, x3, step);
            if (l0)
                _mm_storeu_ps(l0 + i, x0);
            if (l1)
                _mm_storeu_ps(l1 + i, x1);
            if (l2)
                _mm_storeu_ps(l2 + i, x2);
            if (l3)
                _mm_storeu_ps(l3 + i, x3);
        }
        // Finishes the up to three frames left over, since a segment can end at any count: 9
        // samples are two groups of four and one single frame.
        for (; i < end; ++i) {
            alignas(16) float y[4];
            _mm_store_ps(y, step(_mm_setr_ps(load(l0, i), load(l1, i), load(l2, i), load(l3, i))));
            store(l0, i, y[0]);
            store(l1, i, y[1]);
            store(l2, i, y[2]);
            store(l3, i, y[3]);
        }
    }
    // The filters' own state is stale until this point, so nothing may read it while the run is in
    // progress.
    for (int32_t k = 0; k < 8; ++k)
        _mm_store_ps(rows[k], s[k]);
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t lane = 0; lane < 4; ++lane)
            state[lane][k] = rows[k][lane];
}

template <int32_t Type, bool TwoStage>
void VoiceFilter::runMany(VoiceFilter& v, float* l, float* r, int32_t count)
{
    if (r) {
        // Both channels side by side in two lanes.
        float idle[2][8] = {};
        VoiceFilter* const owner[4] = {&v, &v, &v, &v};
        float* const samples[4] = {l, r, nullptr, nullptr};
        float* const state[4] = {v.left, v.right, idle[0], idle[1]};
        VoiceFilter* const counting[1] = {&v};
        runLanes<Type, TwoStage>(counting, 1, owner, samples, state, count);
        return;
    }
    int32_t i = 0;
    while (i < count) {
        if (--v.countdown < 1)
            v.updateCoefficients();
        // This sample and the countdown's next ones share the coefficients:
        // they run on a copy of the filter, whose state the compiler keeps
        // in registers (the samples cannot alias it).
        const int32_t end = count - i < v.countdown ? count : i + v.countdown;
        v.countdown -= end - i - 1;
        // The copy must be taken after the update, inside the loop, so that it carries the current
        // coefficients. Only the state goes back, as that is all the routine changes. A run of 100
        // samples from a zero countdown uses segments of 32, 32, 32 and 4.
        VoiceFilter f = v;
        for (; i < end; ++i) {
            run<Type, TwoStage>(f, l[i], f.left);
            if (r)
                run<Type, TwoStage>(f, r[i], f.right);
        }
        std::copy(f.left, f.left + 8, v.left);
        std::copy(f.right, f.right + 8, v.right);
    }
}

// The two filters must be distinct objects: the same one passed twice would be counted twice and
// have its state overwritten.
template <int32_t Type, bool TwoStage, bool Stereo>
void VoiceFilter::runPair(VoiceFilter& a, float* al, float* ar, VoiceFilter& b, float* bl, float* br, int32_t count)
{
    float idle[2][8] = {};
    VoiceFilter* const counting[2] = {&a, &b};
    if constexpr (Stereo) {
        VoiceFilter* const owner[4] = {&a, &a, &b, &b};
        float* const samples[4] = {al, ar, bl, br};
        float* const state[4] = {a.left, a.right, b.left, b.right};
        runLanes<Type, TwoStage>(counting, 2, owner, samples, state, count);
    } else {
        // The last two lanes are idle; they name a and b again only so that there are coefficients
        // to load.
        VoiceFilter* const owner[4] = {&a, &b, &a, &b};
        float* const samples[4] = {al, bl, nullptr, nullptr};
        float* const state[4] = {a.left, b.left, idle[0], idle[1]};
        runLanes<Type, TwoStage>(counting, 2, owner, samples, state, count);
    }
}

// Needs n of at least 1: filter 0 lends its coefficients to the idle lanes, and idle[k - 1] relies
// on lane 0 always being in use.
template <int32_t Type, bool TwoStage>
void VoiceFilter::runMonoRuns(VoiceFilter* const* filters, float* const* samples, int32_t n, int32_t count)
{
    float idle[3][8] = {};
    VoiceFilter* owner[4];
    float* lanes[4];
    float* state[4];
    for (int32_t k = 0; k < 4; ++k) {
        owner[k] = k < n ? filters[k] : filters[0];
        lanes[k] = k < n ? samples[k] : nullptr;
        state[k] = k < n ? filters[k]->left : idle[k - 1];
    }
    runLanes<Type, TwoStage>(filters, n, owner, lanes, state, count);
}

void VoiceFilter::processMonoRuns(VoiceFilter* const filters[4], float* const samples[4], int32_t n, int32_t count)
{
    // Equal routine pointers mean the same type and stage count, which is what a shared loop
    // needs; cutoff and resonance may differ, as they are loaded per lane. A single filter takes
    // the scalar path below.
    bool same = n > 1 && filters[0]->processMonoRunsOf;
    for (int32_t k = 1; same && k < n; ++k)
        same = filters[k]->processMonoRunsOf == filters[0]->processMonoRunsOf;
    if (!same) {
        // Filters of different kinds: each its own run, which is the same.
        for (int32_t k = 0; k < n; ++k)
            filters[k]->processRun(*filters[k], samples[k], nullptr, count);
        return;
    }
    filters[0]->processMonoRunsOf(filters, samples, n, count);
}

void VoiceFilter::processRunPair(VoiceFilter& a, float* al, float* ar, VoiceFilter& b, float* bl, float* br,
                                 int32_t count)
{
    const bool stereo = ar != nullptr;
    // The layout is judged by the right channel of the first filter, so a mono filter paired with
    // a stereo one also falls back to separate runs.
    if (a.processPair[stereo] != b.processPair[stereo] || !a.processPair[stereo] || (br != nullptr) != stereo) {
        // Filters of different kinds or layouts: each its own run, which is the same.
        a.processRun(a, al, ar, count);
        b.processRun(b, bl, br, count);
        return;
    }
    a.processPair[stereo](a, al, ar, b, bl, br, count);
}

// Sets all the routine pointers together, so that the single-sample, block, pair and four-lane
// paths agree on type and stage count. It has to run after any change to either.
void VoiceFilter::selectRoutine()
{
    static constexpr Routine kRoutines[4][2] = {
        {&run<0, false>, &run<0, true>},
        {&run<1, false>, &run<1, true>},
        {&run<2, false>, &run<2, true>},
        {&run<3, false>, &run<3, true>},
    };
    static constexpr RunRoutine kRunRoutines[4][2] = {
        {&runMany<0, false>, &runMany<0, true>},
        {&runMany<1, false>, &runMany<1, true>},
        {&runMany<2, false>, &runMany<2, true>},
        {&runMany<3, false>, &runMany<3, true>},
    };
    static constexpr PairRoutine kPairRoutines[4][2][2] = {
        {{&runPair<0, false, false>, &runPair<0, false, true>}, {&runPair<0, true, false>, &runPair<0, true, true>}},
        {{&runPair<1, false, false>, &runPair<1, false, true>}, {&runPair<1, true, false>, &runPair<1, true, true>}},
        {{&runPair<2, false, false>, &runPair<2, false, true>}, {&runPair<2, true, false>, &runPair<2, true, true>}},
        {{&runPair<3, false, false>, &runPair<3, false, true>}, {&runPair<3, true, false>, &runPair<3, true, true>}},
    };
    static constexpr MonoRunsRoutine kMonoRunsRoutines[4][2] = {
        {&runMonoRuns<0, false>, &runMonoRuns<0, true>},
        {&runMonoRuns<1, false>, &runMonoRuns<1, true>},
        {&runMonoRuns<2, false>, &runMonoRuns<2, true>},
        {&runMonoRuns<3, false>, &runMonoRuns<3, true>},
    };
    // An unknown type keeps the routine chosen before.
    if (type >= 0 && type < 4) {
        processMonoRunsOf = kMonoRunsRoutines[type][twoStage ? 1 : 0];
        processSample = kRoutines[type][twoStage ? 1 : 0];
        processRun = kRunRoutines[type][twoStage ? 1 : 0];
        for (int32_t stereo = 0; stereo < 2; ++stereo)
            processPair[stereo] = kPairRoutines[type][twoStage ? 1 : 0][stereo];
    } else if (!processSample) {
        processMonoRunsOf = kMonoRunsRoutines[0][twoStage ? 1 : 0];
        processSample = kRoutines[0][twoStage ? 1 : 0];
        processRun = kRunRoutines[0][twoStage ? 1 : 0];
        for (int32_t stereo = 0; stereo < 2; ++stereo)
            processPair[stereo] = kPairRoutines[0][twoStage ? 1 : 0][stereo];
    }
}
