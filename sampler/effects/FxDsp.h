// Small building blocks shared by the effect classes: an owned sample buffer
// that fails soft, the reproducible random generator, the one-pole coefficient
// and the denormal mode of the processor for one block.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TESSEL_FX_HAVE_MXCSR 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define TESSEL_FX_HAVE_SSE2 1
#endif

// A float buffer owned by an effect. Allocation never throws: when memory is
// short the buffer stays null and the effect passes its audio through.
class FxBuffer
{
public:
    FxBuffer() = default;
    ~FxBuffer() { delete[] data; }
    FxBuffer(const FxBuffer&) = delete;
    FxBuffer& operator=(const FxBuffer&) = delete;

    // Makes room for n samples (plus `guard` extra ones) when the size changes;
    // keeps the old buffer when the size is the same. Returns whether a buffer exists.
    bool resize(int32_t n, int32_t guard = 0)
    {
        if (n <= 0) {
            release();
            return false;
        }
        if (data && n == size && guard == extra)
            return true;
        release();
        data = new (std::nothrow) float[std::size_t(n) + std::size_t(guard)];
        if (data) {
            size = n;
            extra = guard;
        }
        return data != nullptr;
    }
    void clear()
    {
        if (data)
            std::memset(data, 0, (std::size_t(size) + std::size_t(extra)) * sizeof(float));
    }
    void release()
    {
        delete[] data;
        data = nullptr;
        size = 0;
        extra = 0;
    }
    explicit operator bool() const { return data != nullptr; }
    float& operator[](int32_t i) { return data[i]; }
    float operator[](int32_t i) const { return data[i]; }

    float* data = nullptr;
    int32_t size = 0;  // samples in the circular part
    int32_t extra = 0; // guard samples behind it
};

// Zero for a value whose exponent bits are all zero (zero or denormal), so a
// decaying feedback path stops at 0 instead of crawling through denormals.
inline float fxFlush(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0 ? 0.0f : v;
}

// One-pole coefficient of a frequency: 1 - e^(-f / rate).
inline float fxOnePoleCoefficient(float frequency, float sampleRate)
{
    return 1.0f - expf(-frequency / sampleRate);
}

#ifdef TESSEL_FX_HAVE_SSE2
// The one-pole recursion y[i] = p*y[i-1] + w[i] four samples at a time. The
// sequential form is a chain of one multiply and one add per sample, which
// bounds a per-sample loop far below what the rest of the work allows; here
// the four samples are a prefix scan in the register (w[i] + p*w[i-1], then
// the pairs), and only the carry from the previous four stays on the chain.
// The result equals the sequential one up to rounding.
struct FxOnePoleScan
{
    __m128 p1, p2, p4, powers; // p, p^2, p^4, (p, p^2, p^3, p^4)

    explicit FxOnePoleScan(float p)
    {
        const float q2 = p * p;
        p1 = _mm_set1_ps(p);
        p2 = _mm_set1_ps(q2);
        p4 = _mm_set1_ps(q2 * q2);
        powers = _mm_setr_ps(p, q2, q2 * p, q2 * q2);
    }
    // `carry` holds the last y in every lane, before and after.
    __m128 run(__m128 w, __m128& carry) const
    {
        w = _mm_add_ps(w, _mm_mul_ps(p1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(w), 4))));
        w = _mm_add_ps(w, _mm_mul_ps(p2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(w), 8))));
        const __m128 y = _mm_add_ps(w, _mm_mul_ps(powers, carry));
        // The same last lane, reckoned beside y: the chain from carry to carry
        // is one multiply and one add, without the shuffle.
        carry = _mm_add_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3)), _mm_mul_ps(p4, carry));
        return y;
    }
    // The values before each of the four samples: (previous carry, y0, y1, y2).
    static __m128 before(__m128 y, __m128 previousCarry)
    {
        return _mm_move_ss(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 1, 0, 0)), previousCarry);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TESSEL_FX_HAVE_AVX2 1
// Whether the processor runs the 8-lane loops below.
inline bool fxHaveAvx2()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

// The same scan on both channels at once: left samples in the low four lanes,
// right ones in the high four. Every 128-bit half does what FxOnePoleScan
// does, step for step, so both give the same bits.
struct FxOnePoleScan2
{
    __m256 p1, p2, p4, powers;

    __attribute__((target("avx2"))) explicit FxOnePoleScan2(float p)
    {
        const float q2 = p * p;
        p1 = _mm256_set1_ps(p);
        p2 = _mm256_set1_ps(q2);
        p4 = _mm256_set1_ps(q2 * q2);
        powers = _mm256_setr_ps(p, q2, q2 * p, q2 * q2, p, q2, q2 * p, q2 * q2);
    }
    __attribute__((target("avx2"))) __m256 run(__m256 w, __m256& carry) const
    {
        w = _mm256_add_ps(w, _mm256_mul_ps(p1, _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(w), 4))));
        w = _mm256_add_ps(w, _mm256_mul_ps(p2, _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(w), 8))));
        const __m256 y = _mm256_add_ps(w, _mm256_mul_ps(powers, carry));
        carry = _mm256_add_ps(_mm256_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3)), _mm256_mul_ps(p4, carry));
        return y;
    }
    __attribute__((target("avx2"))) static __m256 before(__m256 y, __m256 previousCarry)
    {
        return _mm256_blend_ps(_mm256_shuffle_ps(y, y, _MM_SHUFFLE(2, 1, 0, 0)), previousCarry, 0x11);
    }
    __attribute__((target("avx2"))) static __m256 load(const float* left, const float* right)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(left)), _mm_loadu_ps(right), 1);
    }
    __attribute__((target("avx2"))) static void store(float* left, float* right, __m256 v)
    {
        _mm_storeu_ps(left, _mm256_castps256_ps128(v));
        _mm_storeu_ps(right, _mm256_extractf128_ps(v, 1));
    }
};
#endif
#endif

// Whether the 8-lane loops run here: built in and the processor has AVX2.
inline bool fxUseAvx2()
{
#ifdef TESSEL_FX_HAVE_AVX2
    return fxHaveAvx2();
#else
    return false;
#endif
}

// Flush-to-zero and denormals-are-zero for the lifetime of the object; the
// caller's mode comes back afterwards. Effects with long feedback paths would
// otherwise slow down by orders of magnitude while their tails decay. A caller
// that runs with both flags already set keeps its mode untouched: reading the
// register is cheap, writing it costs the pipeline a stall.
class FxDenormalScope
{
public:
    FxDenormalScope()
    {
#ifdef TESSEL_FX_HAVE_MXCSR
        saved = _mm_getcsr();
        changed = (saved & kFlush) != kFlush;
        if (changed)
            _mm_setcsr(saved | kFlush);
#endif
    }
    ~FxDenormalScope()
    {
#ifdef TESSEL_FX_HAVE_MXCSR
        if (changed)
            _mm_setcsr(saved);
#endif
    }
    FxDenormalScope(const FxDenormalScope&) = delete;
    FxDenormalScope& operator=(const FxDenormalScope&) = delete;

private:
    static constexpr unsigned kFlush = 0x8040u; // FTZ | DAZ
    unsigned saved = 0;
    bool changed = false;
};

// Circular positions that move down by one each sample (from 0 to n - 1).
inline int32_t fxDown(int32_t p, int32_t n)
{
    return p == 0 ? n - 1 : p - 1;
}

// The position d samples behind a write position (d < n).
inline int32_t fxBehind(int32_t write, int32_t d, int32_t n)
{
    const int32_t t = write + d;
    return t > n - 1 ? t - n : t;
}

// An all-pass cascade in one circular buffer (a diffuser): section k reads
// its tap, subtracts g_k times its input and writes g_k times its output plus
// its input one tap further up; section 1 writes at the write position.
template <int32_t Sections>
struct FxDiffuser
{
    int32_t taps[Sections + 1] = {};

    // Taps from the section delays, each relative to the one before.
    void setTaps(int32_t write, const int32_t* delays, int32_t n)
    {
        taps[0] = write;
        for (int32_t k = 1; k <= Sections; ++k)
            taps[k] = fxBehind(taps[k - 1], delays[k - 1], n);
    }
    float run(float* buffer, float x, const float* gains)
    {
        for (int32_t k = 1; k <= Sections; ++k) {
            const float y = buffer[taps[k]] - gains[k - 1] * x;
            buffer[taps[k - 1]] = gains[k - 1] * y + x;
            x = y;
        }
        return x;
    }
    void down(int32_t n)
    {
        for (int32_t& t : taps)
            t = fxDown(t, n);
    }
};

// A read tap of a modulated delay in a buffer of n samples plus one guard
// sample, whose write position moves down by one each sample. The delay is
// ((p - w) mod n) + f; steering moves it towards a target over `interval`
// samples without ever reading backwards.
struct FxModTap
{
    int32_t p = 0;  // read position
    float f = 0;    // fraction, 0 <= f < 1
    float t = 0;    // per-sample step of the fraction, <= 0

    void reset() { p = 0, f = 0, t = 0; }
    void steer(float target, int32_t write, int32_t n, float interval)
    {
        int32_t d = (p - write) % n;
        if (d < 0)
            d += n;
        const float step = (target - f - float(d)) / interval - 1.0f;
        t = step < 0.0f ? step : 0.0f;
    }
    float read(const float* buffer) const { return buffer[p] + (buffer[p + 1] - buffer[p]) * f; }
    void move(int32_t n)
    {
        f += t;
        while (f < 0.0f) {
            f += 1.0f;
            if (--p < 0)
                p = n - 1;
        }
    }
};

// The write side of the same buffer: the guard sample repeats sample 0 for
// the interpolation at the last position.
inline void fxModWrite(float* buffer, int32_t& write, int32_t n, float value)
{
    buffer[write] = value;
    if (--write < 0) {
        buffer[n] = buffer[0];
        write = n - 1;
    }
}

// Rate of a modulation Rate parameter: 0.05 Hz at 0, 1 Hz at 0.5, 20 Hz at 1.
inline float fxModRate(float v)
{
    return expf(5.991464f * v - 2.995732f);
}

// A triangle of a phase in [0, 2).
inline float fxTriangle(float phase)
{
    return phase <= 1.0f ? phase : 2.0f - phase;
}

// First-order all-pass section: y = a x + s, s = x - a y.
inline float fxAllPass(float x, float a, float& s)
{
    const float y = a * x + s;
    s = x - a * y;
    return y;
}
