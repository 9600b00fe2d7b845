// What the tone, dynamics and distortion effects check before a value, a rate
// or a sample reaches their filters: their recursions must never hold NaN or
// infinity, and a parameter outside 0 .. 1 must not push a coefficient past
// the point where a filter turns unstable.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Far above any real signal (+100 dB) and far below where squaring overflows.
inline constexpr float kFxInputLimit = 1.0e5f;

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The steps of fxGuardInput on eight samples.
__attribute__((target("avx2"))) inline __m256 fxGuard8(__m256 x)
{
    const __m256 y = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    return _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-kFxInputLimit)), _mm256_set1_ps(kFxInputLimit));
}

// The steps of fxGuardInput eight samples at a time; returns the samples done.
__attribute__((target("avx2"))) inline int32_t fxGuardInputAvx2(float* buffer, int32_t frames)
{
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8)
        _mm256_storeu_ps(buffer + i, fxGuard8(_mm256_loadu_ps(buffer + i)));
    return i;
}
#endif

// Replaces NaN by 0 and limits everything else to +-kFxInputLimit, in place.
// `avx2`: the processor has AVX2.
inline void fxGuardInput(float* buffer, int32_t frames, bool avx2 = false)
{
    int32_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2)
        i = fxGuardInputAvx2(buffer, frames);
#endif
#if defined(__SSE2__)
    // Four compare-free steps per four samples: the mask of the ordered
    // compare clears NaN, min and max clamp (written as plain code, the
    // compiler keeps the NaN rules of the comparisons and builds a long chain of
    // masks, which costs as much as a whole cheap effect).
    const __m128 hi = _mm_set1_ps(kFxInputLimit), lo = _mm_set1_ps(-kFxInputLimit);
    for (; i + 4 <= frames; i += 4) {
        const __m128 x = _mm_loadu_ps(buffer + i);
        const __m128 y = _mm_and_ps(x, _mm_cmpord_ps(x, x));
        _mm_storeu_ps(buffer + i, _mm_min_ps(_mm_max_ps(y, lo), hi));
    }
#endif
    for (; i < frames; ++i) {
        const float x = buffer[i];
        const float y = x != x ? 0.0f : x;
        buffer[i] = y > kFxInputLimit ? kFxInputLimit : (y < -kFxInputLimit ? -kFxInputLimit : y);
    }
}

// For an effect that guards its own input (FX::guardsInput): guards both
// channels of the block, or when `vectorDone` (the effect's vector loop takes
// the first frames & ~3 through fxGuard8), only the frames after them.
inline void fxGuardRest(float* left, float* right, int32_t frames, bool vectorDone, bool avx2)
{
    const int32_t from = vectorDone ? frames & ~3 : 0;
    fxGuardInput(left + from, frames - from, avx2);
    if (right != left)
        fxGuardInput(right + from, frames - from, avx2);
}

// A parameter store is taken for indices 0 .. 11 and finite values; the value
// is clamped to 0 .. 1. Returns false for a store to ignore.
inline bool fxAcceptParameter(int32_t index, float& value)
{
    if (index < 0 || index >= 12 || !std::isfinite(value))
        return false;
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return true;
}

// The sample rate an effect works at: at least `lowest` (the effect's own
// lower limit), and a rate that is not a usable number (NaN, infinite, above
// 1 MHz, where buffer lengths would overflow) falls back to `fallback`.
inline float fxSafeRate(float rate, float lowest, float fallback)
{
    if (!(rate > 0.0f && rate <= 1.0e6f))
        rate = fallback;
    return rate < lowest ? lowest : rate;
}

// A finite value limited to lo .. hi (NaN gives lo).
inline float fxClamp(float x, float lo, float hi)
{
    return x > lo ? (x < hi ? x : hi) : lo;
}
