// The cubic of the four-frame stereo loop with AVX where the processor has
// it: its double-precision middle terms take four frames per instruction
// instead of two. Only these functions carry the AVX target, so nothing
// shared with the SSE2 code is ever built for AVX; the lanes run the same
// operations as the SSE2 form (no fused multiply-add), so the sound is the
// same to the bit.
#include "sampler/kernels/StereoFrames.h"

#include <immintrin.h>

namespace render {
namespace {

template <CubicForm Form>
[[gnu::target("avx")]] inline __m128 cubicAvx(__m128 x0, __m128 x1, __m128 x2, __m128 x3, __m128 f)
{
    const __m256d X0 = _mm256_cvtps_pd(x0);
    const __m256d X1 = _mm256_cvtps_pd(x1);
    const __m256d X2 = _mm256_cvtps_pd(x2);
    const __m256d X3 = _mm256_cvtps_pd(x3);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d threeHalves = _mm256_set1_pd(1.5);
    __m128 c1, c3;
    if constexpr (Form == CubicForm::kernel) {
        c1 = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(x2, x0));
        const __m256d d30 = _mm256_cvtps_pd(_mm_sub_ps(x3, x0));
        const __m256d d12 = _mm256_cvtps_pd(_mm_sub_ps(x1, x2));
        c3 = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(half, d30), _mm256_mul_pd(threeHalves, d12)));
    } else {
        c1 = _mm256_cvtpd_ps(_mm256_mul_pd(half, _mm256_sub_pd(X2, X0)));
        c3 = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(threeHalves, _mm256_sub_pd(X1, X2)),
                                           _mm256_mul_pd(half, _mm256_sub_pd(X3, X0))));
    }
    const __m256d t = _mm256_sub_pd(X0, _mm256_mul_pd(_mm256_set1_pd(2.5), X1));
    const __m256d u = _mm256_add_pd(t, _mm256_mul_pd(_mm256_set1_pd(2.0), X2));
    const __m128 c2 = _mm256_cvtpd_ps(_mm256_sub_pd(u, _mm256_mul_pd(half, X3)));
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1), f), x1);
}

template <CubicForm Form>
[[gnu::target("avx")]] void interpolateCubicAvx(const float* w, float* pos, int32_t n, int32_t mask, float anti,
                                                float* outL, float* outR)
{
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
        __m128 x0l, x0r, x1l, x1r, x2l, x2r, x3l, x3r;
        framePairs(r0, r1, r2, r3, x0l, x0r, x1l, x1r);
        framePairs(r0 + 4, r1 + 4, r2 + 4, r3 + 4, x2l, x2r, x3l, x3r);
        _mm_storeu_ps(outL + i, _mm_add_ps(cubicAvx<Form>(x0l, x1l, x2l, x3l, f), a));
        _mm_storeu_ps(outR + i, _mm_add_ps(cubicAvx<Form>(x0r, x1r, x2r, x3r, f), a));
    }
}

bool avxAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

} // namespace

// Chosen once at load time, so the audio thread never asks.
const StereoCubicRoutine kStereoCubicGeneric =
    avxAvailable() ? &interpolateCubicAvx<CubicForm::generic> : &interpolateStereo<Interp::Cubic, CubicForm::generic>;
const StereoCubicRoutine kStereoCubicKernel =
    avxAvailable() ? &interpolateCubicAvx<CubicForm::kernel> : &interpolateStereo<Interp::Cubic, CubicForm::kernel>;

} // namespace render
