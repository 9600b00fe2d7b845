/*
 * Filters each channel with a one-pole tone stage, drives it into a clipper and a cubic curve, and
 * blends the result with the input. setParameter prepares the coefficients, and process guards the
 * input, then chooses the low-pass or high-pass form of distortFrames for the block. That function
 * hands as many frames as it can to a vector loop and finishes the rest one by one. The filter
 * state in lp passes through the loops in turn, so each one continues where the last stopped.
 */
#include "sampler/effects/FX_Distort.h"

#include "sampler/effects/FxDsp.h"
#include "sampler/effects/FxInputGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FX_Distort::FX_Distort()
{
    // process guards its input itself, through fxGuardRest and, in the AVX2 loop, fxGuard8.
    guardsInput = true;
    paramKinds[1] = kFxKindNone;
    paramKinds[2] = kFxKindDepth;
    paramKinds[4] = kFxKindDepth;
    paramValues[4] = 0.0f;
    paramKinds[5] = kFxKindNone;
    paramValues[5] = 0.0f;
    applyAllParameters();
}

FX_Distort::~FX_Distort() = default;

void FX_Distort::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    lp[0] = lp[1] = 0.0f;
    applyAllParameters();
}

void FX_Distort::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // The gain runs from 1 at v = 0 to about 992 at v = 1, some 60 dB.
        drive = expf(6.9f * v);
        break;
    case 3:
        // The range is -1 to 3. The middle setting gives 1, where the cubic terms in distortShape
        // cancel and plain clipping is left.
        beta = 4.0f * v - 1.0f;
        break;
    case 4:
        out = 0.5f * (v * v);
        break;
    case 5:
        if (v > 0.51f) {
            const float t = v - 0.51f;
            highPass = true;
            // t starts at 0 on the edge of the dead zone, so the high-pass begins at its lowest
            // corner and rises from there.
            k = 1.0f - expf(-(t * t * t * 50000.0f + 50.0f) / sampleRate);
        } else if (v >= 0.49f) {
            highPass = false;
            // With k = 1 the feedback factor p is 0 and the filter output equals its input.
            k = 1.0f; // the middle does not filter
        } else {
            highPass = false;
            k = 1.0f - expf(-(v * v * v * 300000.0f + 500.0f) / sampleRate);
        }
        break;
    default:
        break;
    }
}

void FX_Distort::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Drive", "Bias", "Out", "Tone"};
    if (index == -1)
        std::strcpy(text, "Distortion");
    else
        std::strcpy(text, index >= 0 && index < 6 ? names[index] : "");
}

void FX_Distort::getParameterDisplay(int32_t index, char* text)
{
    if (index == 3 || index == 5)
        fxPrint(text, "%+.0f %%", double(200.0f * value(index) - 100.0f));
    else
        FX::getParameterDisplay(index, text);
}

namespace {

// Drive, clipping and the cubic shaper of one filtered value z.
inline float distortShape(float z, float D, float b, float O)
{
    // Clipping comes first because the cubic is meant for -1 to 1: there it always meets -O and O
    // at the ends, whatever b is. For d = 0.5 and O = 1, b = 1 gives 0.5, b = 3 gives 1.25 and b =
    // -1 gives -0.25.
    const float d = fxClamp(z * D, -1.0f, 1.0f);
    const float d3 = d * d * d;
    return ((d - d3) * b + d3) * O;
}

#ifdef TESSEL_FX_HAVE_AVX2
// The vector loop of distortFrames below on both channels in one register,
// with the input guard of the adapter; returns the frames done. The guard and
// tone filter and the shaper run as two passes over chunks of the block: as
// one loop, each four frames were a longer chain than the processor could
// overlap.
template <bool HighPass>
__attribute__((target("avx2"))) int32_t distortAvx2(float* left, float* right, int32_t frames, float eps, float D,
                                                    float b, float O, float m, float k, float p, float& sL, float& sR)
{
    constexpr int32_t kChunk = 64;
    alignas(32) float dry[2 * kChunk];
    alignas(32) float toned[2 * kChunk];
    const FxOnePoleScan2 scan(p);
    const __m256 ve = _mm256_set1_ps(eps), vD = _mm256_set1_ps(D), vb = _mm256_set1_ps(b), vO = _mm256_set1_ps(O);
    const __m256 vm = _mm256_set1_ps(m), vk = _mm256_set1_ps(k), one = _mm256_set1_ps(1.0f);
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    // The lower four lanes belong to the left channel and the upper four to the right, here and in
    // both scratch arrays.
    __m256 carry = _mm256_setr_ps(sL, sL, sL, sL, sR, sR, sR, sR);
    // Only whole groups of four are done: of 70 frames 68 run here, in chunks of 64 and 4, and the
    // caller does the last 2. Each n is thus a multiple of 4.
    const int32_t whole = frames & ~3;
    for (int32_t at = 0; at < whole; at += kChunk) {
        const int32_t n = std::min(kChunk, whole - at);
        float* const l = left + at;
        float* const r = right + at;
        for (int32_t i = 0; i < n; i += 4) {
            const __m256 x = _mm256_add_ps(fxGuard8(FxOnePoleScan2::load(l + i, r + i)), ve);
            // Four frames of two channels fill eight floats, hence the index 2 * i. The guarded
            // input with its offset is kept because the second pass needs it for the high-pass and
            // for the dry part.
            _mm256_store_ps(dry + 2 * i, x);
            _mm256_store_ps(toned + 2 * i, scan.run(_mm256_mul_ps(x, vk), carry));
        }
        for (int32_t i = 0; i < n; i += 4) {
            const __m256 x = _mm256_load_ps(dry + 2 * i);
            const __m256 s = _mm256_load_ps(toned + 2 * i);
            // The high-pass is the low-pass minus the input, so its polarity is inverted. The SSE
            // and scalar loops use the same order and have to agree with this one.
            const __m256 z = HighPass ? _mm256_sub_ps(s, x) : s;
            const __m256 d = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(z, vD), minusOne), one);
            const __m256 d3 = _mm256_mul_ps(_mm256_mul_ps(d, d), d);
            const __m256 y = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(d, d3), vb), d3), vO);
            FxOnePoleScan2::store(l + i, r + i, _mm256_add_ps(x, _mm256_mul_ps(_mm256_sub_ps(y, x), vm)));
        }
    }
    // One element of each half is enough to carry the filter state on to the scalar loop.
    sL = _mm256_cvtss_f32(carry);
    sR = _mm_cvtss_f32(_mm256_extractf128_ps(carry, 1));
    return whole;
}
#endif

// The frame loop; with `vector` the AVX2 loop takes the first frames & ~3.
// The tone low-pass runs as y = p*y + k*x, whose chain is one multiply and
// one add per sample.
template <bool HighPass>
void distortFrames(float* left, float* right, int32_t frames, bool vector, float eps, float D, float b, float O,
                   float m, float k, float lp[2])
{
    // p and k always add up to 1, so the low-pass passes a constant level unchanged.
    const float p = 1.0f - k;
    float sL = lp[0], sR = lp[1];
    int32_t i = 0;
#ifdef TESSEL_FX_HAVE_SSE2
#ifdef TESSEL_FX_HAVE_AVX2
    // The else before the #endif belongs to the if that follows it. A statement placed between
    // them would become the else branch, and the SSE loop would then run after the AVX2 one as
    // well.
    if (vector)
        i = distortAvx2<HighPass>(left, right, frames, eps, D, b, O, m, k, p, sL, sR);
    else
#endif
    if (left != right) {
        const FxOnePoleScan scan(p);
        const __m128 ve = _mm_set1_ps(eps), vD = _mm_set1_ps(D), vb = _mm_set1_ps(b), vO = _mm_set1_ps(O);
        const __m128 vm = _mm_set1_ps(m), vk = _mm_set1_ps(k), one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
        __m128 carryL = _mm_set1_ps(sL), carryR = _mm_set1_ps(sR);
        // The lambda captures i by reference, so each call works on the current four frames. Each
        // channel keeps its own carry.
        auto channel = [&](float* io, __m128& carry) {
            const __m128 x = _mm_add_ps(_mm_loadu_ps(io + i), ve);
            const __m128 s = scan.run(_mm_mul_ps(x, vk), carry);
            const __m128 z = HighPass ? _mm_sub_ps(s, x) : s;
            const __m128 d = _mm_min_ps(_mm_max_ps(_mm_mul_ps(z, vD), minusOne), one);
            const __m128 d3 = _mm_mul_ps(_mm_mul_ps(d, d), d);
            const __m128 y = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(d, d3), vb), d3), vO);
            _mm_storeu_ps(io + i, _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(y, x), vm)));
        };
        for (; i + 4 <= frames; i += 4) {
            channel(left, carryL);
            channel(right, carryR);
        }
        sL = _mm_cvtss_f32(carryL);
        sR = _mm_cvtss_f32(carryR);
    }
#endif
    // i holds the number of frames already done, so this loop takes the remaining ones, or the
    // whole block if no vector loop ran.
    for (; i < frames; ++i) {
        const float xl = left[i] + eps;
        sL = p * sL + k * xl;
        // The mix is a straight crossfade: 0 keeps xl and 1 leaves only the shaped signal. xl must
        // be read before left[i] is overwritten.
        left[i] = xl + (distortShape(HighPass ? sL - xl : sL, D, b, O) - xl) * m;
        const float xr = right[i] + eps;
        sR = p * sR + k * xr;
        right[i] = xr + (distortShape(HighPass ? sR - xr : sR, D, b, O) - xr) * m;
    }
    lp[0] = sL;
    lp[1] = sR;
}

} // namespace

void FX_Distort::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    float* left = buffers[0];
    float* right = buffers[1];
    const bool avx2 = fxUseAvx2();
    // One buffer for both channels is taken sample by sample, as the right
    // channel then reads what the left one wrote.
    const bool vector = avx2 && left != right && m != 0.0f;
    // This has to run before the mix test, so that a block with mix 0 is guarded too. vector is
    // false in that case, because the loop that would guard its own frames does not run.
    fxGuardRest(left, right, frames, vector, avx2);
    if (m == 0.0f)
        return;
    const float eps = denormalOffset;
    (highPass ? distortFrames<true> : distortFrames<false>)(left, right, frames, vector, eps, drive, beta, out, m, k,
                                                            lp);
    // The offset changes sign after each processed block, which keeps it from adding a lasting
    // constant level to the filter.
    denormalOffset = -eps;
}
