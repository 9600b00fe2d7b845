#pragma once
// The sample loop of unfiltered, unmodulated mono and stereo voices, four
// frames at a time in SSE2. A voice spends most of its time here; the
// scalar loops run one frame after the other through a chain of dependent
// loads and branches that leaves most of each core idle.
//
// Every lane runs exactly the float and double operations of the scalar
// forms (SampleSteps.h, KernelStages.h) in the same order, so the sound
// is the same to the bit. The serial parts (read position, window refills,
// gain smoothing) stay scalar in the callers, which hand over per-frame
// positions and gains in chunks of kStereoChunk frames. The positions come
// out of a small loop of their own (stereoPositions), kept out of line so
// that its running values stay in registers.

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "sampler/files/IntFloatConverter.h"

#include "sampler/kernels/KernelStages.h"

namespace render {

inline constexpr int32_t kStereoChunk = 64;

// The cubic of the generic routines takes its differences in double; the
// kernels' takes some of them in float.
enum class CubicForm { generic, kernel };

namespace stereo_detail {

// Columns of four rows of four floats: on return a holds element 0 of each
// row, b element 1, and so on.
inline void transpose(__m128& a, __m128& b, __m128& c, __m128& d)
{
    const __m128 t0 = _mm_unpacklo_ps(a, b);
    const __m128 t1 = _mm_unpacklo_ps(c, d);
    const __m128 t2 = _mm_unpackhi_ps(a, b);
    const __m128 t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t1);
    b = _mm_movehl_ps(t1, t0);
    c = _mm_movelh_ps(t2, t3);
    d = _mm_movehl_ps(t3, t2);
}

inline __m128d low(__m128 x) { return _mm_cvtps_pd(x); }
inline __m128d high(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
inline __m128 narrow(__m128d lo, __m128d hi) { return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)); }

// float(((x0 - 2.5 x1) + 2 x2) - 0.5 x3) in double, both forms.
inline __m128d cubicMiddle(__m128d x0, __m128d x1, __m128d x2, __m128d x3)
{
    const __m128d t = _mm_sub_pd(x0, _mm_mul_pd(_mm_set1_pd(2.5), x1));
    const __m128d u = _mm_add_pd(t, _mm_mul_pd(_mm_set1_pd(2.0), x2));
    return _mm_sub_pd(u, _mm_mul_pd(_mm_set1_pd(0.5), x3));
}

template <Interp Mode, CubicForm Form>
inline __m128 channel(__m128 x0, __m128 x1, __m128 x2, __m128 x3, __m128 f)
{
    if constexpr (Mode == Interp::Linear) {
        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x1, x0), f), x0);
    } else if constexpr (Mode == Interp::ThreePoint) {
        const __m128 a = _mm_mul_ps(_mm_sub_ps(f, _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f));
        const __m128 b = _mm_sub_ps(f, _mm_set1_ps(2.0f));
        const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(x2, a), _mm_mul_ps(x1, b)), f);
        return _mm_add_ps(t, _mm_mul_ps(_mm_mul_ps(a, b), x0));
    } else {
        const __m128d x0l = low(x0), x0h = high(x0);
        const __m128d x1l = low(x1), x1h = high(x1);
        const __m128d x2l = low(x2), x2h = high(x2);
        const __m128d x3l = low(x3), x3h = high(x3);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d threeHalves = _mm_set1_pd(1.5);
        __m128 c1, c3;
        if constexpr (Form == CubicForm::kernel) {
            // Halving is exact, so float(0.5 × double(d)) is 0.5f × d.
            c1 = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(x2, x0));
            const __m128 d30 = _mm_sub_ps(x3, x0);
            const __m128 d12 = _mm_sub_ps(x1, x2);
            c3 = narrow(_mm_add_pd(_mm_mul_pd(half, low(d30)), _mm_mul_pd(threeHalves, low(d12))),
                        _mm_add_pd(_mm_mul_pd(half, high(d30)), _mm_mul_pd(threeHalves, high(d12))));
        } else {
            c1 = narrow(_mm_mul_pd(half, _mm_sub_pd(x2l, x0l)), _mm_mul_pd(half, _mm_sub_pd(x2h, x0h)));
            c3 = narrow(_mm_add_pd(_mm_mul_pd(threeHalves, _mm_sub_pd(x1l, x2l)), _mm_mul_pd(half, _mm_sub_pd(x3l, x0l))),
                        _mm_add_pd(_mm_mul_pd(threeHalves, _mm_sub_pd(x1h, x2h)), _mm_mul_pd(half, _mm_sub_pd(x3h, x0h))));
        }
        const __m128 c2 = narrow(cubicMiddle(x0l, x1l, x2l, x3l), cubicMiddle(x0h, x1h, x2h, x3h));
        return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1), f), x1);
    }
}

// Positions past n, up to a whole group of four, become 0: those lanes read
// frame 0 and their results are left unused.
inline void padPositions(float* pos, int32_t n)
{
    for (int32_t i = n; i < ((n + 3) & ~3); ++i)
        pos[i] = 0.0f;
}

// Four positions from `pos`: the whole frames, wrapped by `mask`, into k;
// the fractions returned.
inline __m128 splitPositions(const float* pos, int32_t mask, int32_t* k)
{
    const __m128 p = _mm_loadu_ps(pos);
    const __m128i whole = _mm_cvttps_epi32(p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(k), _mm_and_si128(whole, _mm_set1_epi32(mask)));
    return _mm_sub_ps(p, _mm_cvtepi32_ps(whole));
}

// Frames k and k + 1 of an interleaved stereo window from each of the four
// rows (one lane per row): the left and right of frame k into a and b,
// those of frame k + 1 into c and d.
inline void framePairs(const float* r0, const float* r1, const float* r2, const float* r3, __m128& a, __m128& b,
                       __m128& c, __m128& d)
{
    a = _mm_loadu_ps(r0);
    b = _mm_loadu_ps(r1);
    c = _mm_loadu_ps(r2);
    d = _mm_loadu_ps(r3);
    transpose(a, b, c, d);
}

} // namespace stereo_detail

// Interpolates both channels of an interleaved stereo window at the n
// positions `pos` (frames, below the window's length) and adds `anti`:
// left into `outL`, right into `outR`. All three arrays are read or written
// in whole groups of four; lanes past n read frame 0 and their results are
// left unused. Reads exactly the frames the scalar form reads; `mask` wraps
// the whole frame as the scalar forms do.
template <Interp Mode, CubicForm Form>
inline void interpolateStereo(const float* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                              float* outR)
{
    static_assert(Mode == Interp::Linear || Mode == Interp::ThreePoint || Mode == Interp::Cubic);
    using namespace stereo_detail;
    padPositions(pos, n);
    const __m128 a = _mm_set1_ps(anti);
    for (int32_t i = 0; i < n; i += 4) {
        alignas(16) int32_t k[4];
        const __m128 f = splitPositions(pos + i, mask, k);
        const float* r0 = w + 2 * k[0];
        const float* r1 = w + 2 * k[1];
        const float* r2 = w + 2 * k[2];
        const float* r3 = w + 2 * k[3];
        __m128 x0l, x0r, x1l, x1r;
        framePairs(r0, r1, r2, r3, x0l, x0r, x1l, x1r);
        __m128 x2l = _mm_setzero_ps(), x2r = x2l, x3l = x2l, x3r = x2l;
        if constexpr (Mode == Interp::ThreePoint) {
            const __m128 s01 = _mm_unpacklo_ps(_mm_loadl_pi(x2l, reinterpret_cast<const __m64*>(r0 + 4)),
                                               _mm_loadl_pi(x2l, reinterpret_cast<const __m64*>(r1 + 4)));
            const __m128 s23 = _mm_unpacklo_ps(_mm_loadl_pi(x2l, reinterpret_cast<const __m64*>(r2 + 4)),
                                               _mm_loadl_pi(x2l, reinterpret_cast<const __m64*>(r3 + 4)));
            x2l = _mm_movelh_ps(s01, s23);
            x2r = _mm_movehl_ps(s23, s01);
        } else if constexpr (Mode == Interp::Cubic) {
            framePairs(r0 + 4, r1 + 4, r2 + 4, r3 + 4, x2l, x2r, x3l, x3r);
        }
        _mm_storeu_ps(outL + i, _mm_add_ps(channel<Mode, Form>(x0l, x1l, x2l, x3l, f), a));
        _mm_storeu_ps(outR + i, _mm_add_ps(channel<Mode, Form>(x0r, x1r, x2r, x3r, f), a));
    }
}

// interpolateStereo for a mono window: the one channel into `out`. Reads
// exactly the frames the scalar form reads.
template <Interp Mode, CubicForm Form>
inline void interpolateMono(const float* w, float* pos, int32_t n, int32_t mask, float anti, float* out)
{
    static_assert(Mode == Interp::Linear || Mode == Interp::ThreePoint || Mode == Interp::Cubic);
    using namespace stereo_detail;
    padPositions(pos, n);
    const __m128 a = _mm_set1_ps(anti);
    for (int32_t i = 0; i < n; i += 4) {
        alignas(16) int32_t k[4];
        const __m128 f = splitPositions(pos + i, mask, k);
        const float* r0 = w + k[0];
        const float* r1 = w + k[1];
        const float* r2 = w + k[2];
        const float* r3 = w + k[3];
        __m128 x0, x1, x2 = _mm_setzero_ps(), x3 = x2;
        if constexpr (Mode == Interp::Cubic) {
            x0 = _mm_loadu_ps(r0);
            x1 = _mm_loadu_ps(r1);
            x2 = _mm_loadu_ps(r2);
            x3 = _mm_loadu_ps(r3);
            transpose(x0, x1, x2, x3);
        } else {
            // Frames k and k + 1 of each row.
            const __m128 zero = _mm_setzero_ps();
            const __m128 s01 = _mm_unpacklo_ps(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(r0)),
                                               _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(r1)));
            const __m128 s23 = _mm_unpacklo_ps(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(r2)),
                                               _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(r3)));
            x0 = _mm_movelh_ps(s01, s23);
            x1 = _mm_movehl_ps(s23, s01);
            if constexpr (Mode == Interp::ThreePoint) {
                const __m128 t01 = _mm_unpacklo_ps(_mm_load_ss(r0 + 2), _mm_load_ss(r1 + 2));
                const __m128 t23 = _mm_unpacklo_ps(_mm_load_ss(r2 + 2), _mm_load_ss(r3 + 2));
                x2 = _mm_movelh_ps(t01, t23);
            }
        }
        _mm_storeu_ps(out + i, _mm_add_ps(channel<Mode, Form>(x0, x1, x2, x3, f), a));
    }
}

// The window's channels (1 or 2) at the positions: the left or only one
// into outL, the right one into outR.
template <int32_t Channels, Interp Mode, CubicForm Form>
inline void interpolateFrames(const float* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                              float* outR);

// The cubic form of interpolateStereo for this processor (AVX where it has
// it); set before any voice renders.
using StereoCubicRoutine = void (*)(const float* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                                    float* outR);
extern const StereoCubicRoutine kStereoCubicGeneric;
extern const StereoCubicRoutine kStereoCubicKernel;

// interpolateStereo through the processor's best cubic.
template <Interp Mode, CubicForm Form>
inline void interpolateStereoBest(const float* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                                  float* outR)
{
    if constexpr (Mode == Interp::Cubic) {
        if (n > 0)
            (Form == CubicForm::kernel ? kStereoCubicKernel : kStereoCubicGeneric)(w, pos, n, mask, anti, outL, outR);
    } else {
        interpolateStereo<Mode, Form>(w, pos, n, mask, anti, outL, outR);
    }
}

template <int32_t Channels, Interp Mode, CubicForm Form>
inline void interpolateFrames(const float* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                              float* outR)
{
    static_assert(Channels == 1 || Channels == 2);
    if constexpr (Channels == 1)
        interpolateMono<Mode, Form>(w, pos, n, mask, anti, outL);
    else
        interpolateStereoBest<Mode, Form>(w, pos, n, mask, anti, outL, outR);
}

// A window in the page's 16-bit format. The stream's conversion scales each
// sample by 2^-15; linear and three-point interpolation are sums of
// products of the samples, and scaling by a power of two commutes with
// every rounding of them (no value comes near the subnormal range), so
// interpolating the samples as they are and scaling the result gives the
// float window's result to the bit, with one multiplication a frame
// instead of one a sample read.
namespace stereo_detail {

inline __m128i load32(const int16_t* p)
{
    int32_t x;
    std::memcpy(&x, p, 4);
    return _mm_cvtsi32_si128(x);
}

inline __m128i load64(const int16_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Samples 0-3 and 4-7 of eight as floats.
inline __m128 lowFloats(__m128i x)
{
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
}

inline __m128 highFloats(__m128i x)
{
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
}

// The interpolated samples as the float window gives them, with `anti` added.
inline __m128 scaled(__m128 x, __m128 anti)
{
    return _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(kScale16)), anti);
}

} // namespace stereo_detail

template <Interp Mode>
inline void interpolateStereo16(const int16_t* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                                float* outR)
{
    static_assert(Mode == Interp::Linear || Mode == Interp::ThreePoint);
    using namespace stereo_detail;
    padPositions(pos, n);
    const __m128 a = _mm_set1_ps(anti);
    for (int32_t i = 0; i < n; i += 4) {
        alignas(16) int32_t k[4];
        const __m128 f = splitPositions(pos + i, mask, k);
        const int16_t* r0 = w + 2 * k[0];
        const int16_t* r1 = w + 2 * k[1];
        const int16_t* r2 = w + 2 * k[2];
        const int16_t* r3 = w + 2 * k[3];
        // Frames k and k + 1 of each row, as the float window's rows.
        const __m128i s01 = _mm_unpacklo_epi64(load64(r0), load64(r1));
        const __m128i s23 = _mm_unpacklo_epi64(load64(r2), load64(r3));
        __m128 x0l = lowFloats(s01), x0r = highFloats(s01), x1l = lowFloats(s23), x1r = highFloats(s23);
        transpose(x0l, x0r, x1l, x1r);
        __m128 x2l = _mm_setzero_ps(), x2r = x2l;
        if constexpr (Mode == Interp::ThreePoint) {
            const __m128i t = _mm_unpacklo_epi64(_mm_unpacklo_epi32(load32(r0 + 4), load32(r1 + 4)),
                                                 _mm_unpacklo_epi32(load32(r2 + 4), load32(r3 + 4)));
            const __m128 lo = lowFloats(t);
            const __m128 hi = highFloats(t);
            x2l = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
            x2r = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        }
        const __m128 zero = _mm_setzero_ps();
        _mm_storeu_ps(outL + i, scaled(channel<Mode, CubicForm::kernel>(x0l, x1l, x2l, zero, f), a));
        _mm_storeu_ps(outR + i, scaled(channel<Mode, CubicForm::kernel>(x0r, x1r, x2r, zero, f), a));
    }
}

template <Interp Mode>
inline void interpolateMono16(const int16_t* w, float* pos, int32_t n, int32_t mask, float anti, float* out)
{
    static_assert(Mode == Interp::Linear || Mode == Interp::ThreePoint);
    using namespace stereo_detail;
    padPositions(pos, n);
    const __m128 a = _mm_set1_ps(anti);
    for (int32_t i = 0; i < n; i += 4) {
        alignas(16) int32_t k[4];
        const __m128 f = splitPositions(pos + i, mask, k);
        const int16_t* r0 = w + k[0];
        const int16_t* r1 = w + k[1];
        const int16_t* r2 = w + k[2];
        const int16_t* r3 = w + k[3];
        // Frames k and k + 1 of the four rows.
        const __m128i s = _mm_unpacklo_epi64(_mm_unpacklo_epi32(load32(r0), load32(r1)),
                                             _mm_unpacklo_epi32(load32(r2), load32(r3)));
        const __m128 lo = lowFloats(s);
        const __m128 hi = highFloats(s);
        const __m128 x0 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 x1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        __m128 x2 = _mm_setzero_ps();
        if constexpr (Mode == Interp::ThreePoint)
            x2 = _mm_setr_ps(float(r0[2]), float(r1[2]), float(r2[2]), float(r3[2]));
        _mm_storeu_ps(out + i, scaled(channel<Mode, CubicForm::kernel>(x0, x1, x2, _mm_setzero_ps(), f), a));
    }
}

template <int32_t Channels, Interp Mode>
inline void interpolateFrames16(const int16_t* w, float* pos, int32_t n, int32_t mask, float anti, float* outL,
                                float* outR)
{
    static_assert(Channels == 1 || Channels == 2);
    if constexpr (Channels == 1)
        interpolateMono16<Mode>(w, pos, n, mask, anti, outL);
    else
        interpolateStereo16<Mode>(w, pos, n, mask, anti, outL, outR);
}

// The serial part of a stretch of frames: read position, gain smoothing
// and the envelope, frame by frame.
struct StereoRun
{
    float pos;
    float gainL;
    float gainR;
    float amp; // the envelope value while `amp` below is null
};

// Fills at, gl and gr for frames i, i + 1, ... while the position lies below
// `end`, up to frame n, and returns the frame it stopped at; with `force` frame
// i is taken whatever the position. Kept out of line, so that the running
// values stay in registers instead of sharing them with the callers' loops.
// `Smooth::next(gain, target, rate)` is one step of the caller's smoothing.
// With `PerFrame`, frame j moves the position on by steps[j] instead of `step`.
template <class Smooth, bool PerFrame = false>
[[gnu::noinline]] int32_t stereoPositions(StereoRun& run, int32_t i, int32_t n, bool force, float end, float step,
                                          float targetL, float targetR, float rate, const float* amp, float* at,
                                          float* gl, float* gr, const float* steps = nullptr)
{
    auto stepOf = [&](int32_t j) __attribute__((always_inline)) {
        if constexpr (PerFrame)
            return steps[j];
        else
            return step;
    };
    float pos = run.pos;
    float gainL = run.gainL;
    float gainR = run.gainR;
    float a = run.amp;
    // Inlined at both calls, so that the running values never go to memory:
    // the position's chain of additions is the loop's critical path.
    auto frame = [&](int32_t j) __attribute__((always_inline)) {
        if (amp)
            a = amp[j];
        if (gainL != targetL)
            gainL = Smooth::next(gainL, targetL, rate);
        if (gainR != targetR)
            gainR = Smooth::next(gainR, targetR, rate);
        gl[j] = a * gainL;
        gr[j] = a * gainR;
        at[j] = pos;
        pos += stepOf(j);
    };
    if (force && i < n)
        frame(i++);
    if (gainL == targetL && gainR == targetR) {
        // Settled gains stay as they are: only the position moves.
        const int32_t from = i;
        float p = pos;
        // With steps that are not negative (the kernels' never are) the
        // positions never fall: when the fourth of four lies below the end,
        // all four do.
        for (; (PerFrame || step >= 0.0f) && i + 4 <= n; i += 4) {
            const float p1 = p + stepOf(i);
            const float p2 = p1 + stepOf(i + 1);
            const float p3 = p2 + stepOf(i + 2);
            if (!(p3 < end))
                break;
            at[i] = p;
            at[i + 1] = p1;
            at[i + 2] = p2;
            at[i + 3] = p3;
            p = p3 + stepOf(i + 3);
        }
        for (; i < n && p < end; ++i) {
            at[i] = p;
            p += stepOf(i);
        }
        pos = p;
        for (int32_t j = from; j < i; ++j) {
            if (amp)
                a = amp[j];
            gl[j] = a * gainL;
            gr[j] = a * gainR;
        }
    } else {
        for (; i < n && pos < end; ++i)
            frame(i);
    }
    run.pos = pos;
    run.gainL = gainL;
    run.gainR = gainR;
    run.amp = a;
    return i;
}

// One chunk of n frames: positions and gains frame by frame, the
// interpolation four frames at a time between the window's refills.
// `refill(pos)` moves the window on and the position with it. Returns the
// last frame's position.
// `view`, when given, points at the window's frames in the page's format
// (VoiceRenderState::frames16): each stretch between refills reads them
// there while they are set. `steps`, when given, holds each frame's step.
template <class Smooth, int32_t Channels, Interp Mode, CubicForm Form, class Refill>
inline float chunkFrames(StereoRun& run, int32_t n, float end, float step, float targetL, float targetR, float rate,
                         const float* amp, const float* w, int32_t mask, float anti, Refill&& refill, float* at,
                         float* gl, float* gr, float* outL, float* outR, const int16_t* const* view = nullptr,
                         const float* steps = nullptr)
{
    auto interpolate = [&](int32_t from, int32_t count) {
        if constexpr (Mode == Interp::Linear || Mode == Interp::ThreePoint) {
            if (view && *view) {
                interpolateFrames16<Channels, Mode>(*view, at + from, count, mask, anti, outL + from, outR + from);
                return;
            }
        }
        interpolateFrames<Channels, Mode, Form>(w, at + from, count, mask, anti, outL + from, outR + from);
    };
    int32_t segment = 0;
    int32_t i = 0;
    bool force = false;
    for (;;) {
        if (steps)
            i = stereoPositions<Smooth, true>(run, i, n, force, end, step, targetL, targetR, rate, amp, at, gl, gr,
                                              steps);
        else
            i = stereoPositions<Smooth>(run, i, n, force, end, step, targetL, targetR, rate, amp, at, gl, gr);
        if (i == n)
            break;
        // The frames so far read the window before it moves on; the next
        // frame reads the new one wherever the position now is.
        interpolate(segment, i - segment);
        segment = i;
        refill(run.pos);
        force = true;
    }
    const float last = at[n - 1];
    interpolate(segment, n - segment);
    return last;
}

// The level measure of the frame-by-frame loops over n frames: it looks at
// one frame in 33 (where `counter` comes past 32) and ignores negative
// samples.
inline double tickLevel(const float* sL, const float* sR, const float* gL, const float* gR, int32_t n,
                        uint8_t& counter, double level)
{
    int32_t t = counter > 31 ? 0 : 32 - counter;
    if (t >= n) {
        counter = uint8_t(counter + n);
        return level;
    }
    for (; t < n; t += 33) {
        const float l = sL[t] * gL[t];
        const float r = sR[t] * gR[t];
        if (double(l) > level)
            level = l;
        if (double(r) > level)
            level = r;
        counter = uint8_t(n - 1 - t);
    }
    return level;
}

// Adds s × g of n frames to the buses and, with `sends`, e × (s × g) to
// each send's pair; returns the greatest product of both channels (or
// `level` when none is greater) when Peak. One pass over the frames; each
// frame of a buffer takes its additions in the frame-by-frame loop's order
// (left bus, right bus, then the sends), also when the two buses are one.
template <bool Peak>
inline double mixStereo(const float* sL, const float* sR, const float* gL, const float* gR, int32_t n, float* busL,
                        float* busR, float* const* sends, const float* sendLevels, double level)
{
    __m128 m = _mm_set1_ps(-__builtin_inff());
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 oL = _mm_mul_ps(_mm_loadu_ps(sL + i), _mm_loadu_ps(gL + i));
        const __m128 oR = _mm_mul_ps(_mm_loadu_ps(sR + i), _mm_loadu_ps(gR + i));
        if constexpr (Peak) {
            // maxps keeps its second operand when either is a NaN, as the
            // scalar compare never takes one.
            m = _mm_max_ps(oL, m);
            m = _mm_max_ps(oR, m);
        }
        _mm_storeu_ps(busL + i, _mm_add_ps(_mm_loadu_ps(busL + i), oL));
        _mm_storeu_ps(busR + i, _mm_add_ps(_mm_loadu_ps(busR + i), oR));
        if (sends) {
            for (int32_t k = 0; k < 4; ++k) {
                const __m128 e = _mm_set1_ps(sendLevels[k]);
                float* a = sends[2 * k] + i;
                float* b = sends[2 * k + 1] + i;
                _mm_storeu_ps(a, _mm_add_ps(_mm_loadu_ps(a), _mm_mul_ps(e, oL)));
                _mm_storeu_ps(b, _mm_add_ps(_mm_loadu_ps(b), _mm_mul_ps(e, oR)));
            }
        }
    }
    if constexpr (Peak) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, m);
        for (float x : lanes)
            if (double(x) > level)
                level = x;
    }
    for (; i < n; ++i) {
        const float oL = sL[i] * gL[i];
        const float oR = sR[i] * gR[i];
        if constexpr (Peak) {
            if (double(oL) > level)
                level = oL;
            if (double(oR) > level)
                level = oR;
        }
        busL[i] += oL;
        busR[i] += oR;
        if (sends) {
            for (int32_t k = 0; k < 4; ++k) {
                sends[2 * k][i] += sendLevels[k] * oL;
                sends[2 * k + 1][i] += sendLevels[k] * oR;
            }
        }
    }
    return level;
}

} // namespace render
