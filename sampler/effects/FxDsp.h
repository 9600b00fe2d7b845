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

// The classic linear congruential generator (seed 1), so that random effects
// sound the same on every run and platform.
struct FxRandom
{
    uint32_t state = 1;
    // 0 .. 32767
    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7fff);
    }
    float unipolar() { return float(next()) * (1.0f / 32768.0f); }
    float bipolar() { return float(next()) * (1.0f / 16384.0f) - 1.0f; }
};

// One-pole coefficient of a frequency: 1 - e^(-f / rate).
inline float fxOnePoleCoefficient(float frequency, float sampleRate)
{
    return 1.0f - expf(-frequency / sampleRate);
}

// Flush-to-zero and denormals-are-zero for the lifetime of the object; the
// caller's mode comes back afterwards. Effects with long feedback paths would
// otherwise slow down by orders of magnitude while their tails decay.
class FxDenormalScope
{
public:
    FxDenormalScope()
    {
#ifdef TESSEL_FX_HAVE_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8040u); // FTZ | DAZ
#endif
    }
    ~FxDenormalScope()
    {
#ifdef TESSEL_FX_HAVE_MXCSR
        _mm_setcsr(saved);
#endif
    }
    FxDenormalScope(const FxDenormalScope&) = delete;
    FxDenormalScope& operator=(const FxDenormalScope&) = delete;

private:
    unsigned saved = 0;
};

// Replaces NaN and infinities by 0, so that they never reach a filter's state.
inline void fxSanitize(float* buffer, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        if (!std::isfinite(buffer[i]))
            buffer[i] = 0.0f;
    }
}
