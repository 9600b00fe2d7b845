#include "sampler/effects/FX_Overdrive.h"

#include "sampler/effects/FxDsp.h"
#include "sampler/effects/FxInputGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FX_Overdrive::FX_Overdrive()
{
    guardsInput = true;
    paramKinds[1] = kFxKindNone;
    paramKinds[2] = kFxKindDepth;
    paramKinds[4] = kFxKindDepth;
    paramValues[4] = 0.0f;
    setSampleRate(sampleRate);
}

FX_Overdrive::~FX_Overdrive() = default;

void FX_Overdrive::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    kDC = 1.0f - expf(-300.0f / sampleRate);
    dc[0] = dc[1] = 0.0f;
    applyAllParameters();
}

void FX_Overdrive::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        drive = expf(3.5f * v);
        break;
    case 3: {
        bias = v;
        // The known DC that the bias puts through the shaper.
        const float z = v * v - 0.5f;
        offset = z > 0.0f ? z - z * z : z;
        break;
    }
    case 4:
        out = v * v;
        break;
    default:
        break;
    }
}

void FX_Overdrive::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Drive", "Bias", "Out"};
    if (index == -1)
        std::strcpy(text, "Overdrive");
    else
        std::strcpy(text, index >= 0 && index < 5 ? names[index] : "");
}

void FX_Overdrive::getParameterDisplay(int32_t index, char* text)
{
    if (index == 3)
        fxPrint(text, "%+.0f %%", double(200.0f * value(index) - 100.0f));
    else
        FX::getParameterDisplay(index, text);
}

namespace {

// The shaper of one sample less the bias offset. min/max give the same values
// as the soft ceiling's tests: at c = 0.5 both branches meet at 0.25.
inline float overdriveShape(float x, float D, float b, float o)
{
    const float u = x * D + b;
    const float c = u * u - 0.5f;
    const float c5 = std::min(c, 0.5f);
    const float cm = std::max(c5, 0.0f);
    return (c5 - cm * cm) - o;
}

#ifdef TESSEL_FX_HAVE_AVX2
// The loop of process below on both channels in one register, with the input
// guard of the adapter; returns the frames done. It runs in three passes over
// chunks of the block (guard and shaper, tracker, mix): as one loop, each
// four frames were a chain of some fifty cycles, more than the processor
// could overlap, while the tracker's own chain is one multiply and one add.
__attribute__((target("avx2"))) int32_t overdriveAvx2(float* left, float* right, int32_t frames, float D, float b,
                                                      float o, float O, float m, float k, float p, float& dcL,
                                                      float& dcR)
{
    constexpr int32_t kChunk = 64;
    alignas(32) float dry[2 * kChunk];
    alignas(32) float shaped[2 * kChunk];
    alignas(32) float tracked[2 * kChunk];
    const FxOnePoleScan2 scan(p);
    const __m256 vD = _mm256_set1_ps(D), vb = _mm256_set1_ps(b), vo = _mm256_set1_ps(o), vO = _mm256_set1_ps(O);
    const __m256 vm = _mm256_set1_ps(m), vk = _mm256_set1_ps(k), half = _mm256_set1_ps(0.5f);
    const __m256 zero = _mm256_setzero_ps();
    __m256 carry = _mm256_setr_ps(dcL, dcL, dcL, dcL, dcR, dcR, dcR, dcR);
    const int32_t whole = frames & ~3;
    for (int32_t at = 0; at < whole; at += kChunk) {
        const int32_t n = std::min(kChunk, whole - at);
        float* const l = left + at;
        float* const r = right + at;
        for (int32_t i = 0; i < n; i += 4) {
            const __m256 x = fxGuard8(FxOnePoleScan2::load(l + i, r + i));
            _mm256_store_ps(dry + 2 * i, x);
            const __m256 u = _mm256_add_ps(_mm256_mul_ps(x, vD), vb);
            const __m256 c = _mm256_sub_ps(_mm256_mul_ps(u, u), half);
            const __m256 c5 = _mm256_min_ps(c, half);
            const __m256 cm = _mm256_max_ps(c5, zero);
            _mm256_store_ps(shaped + 2 * i, _mm256_sub_ps(_mm256_sub_ps(c5, _mm256_mul_ps(cm, cm)), vo));
        }
        for (int32_t i = 0; i < n; i += 4) {
            const __m256 previous = carry;
            const __m256 y = scan.run(_mm256_mul_ps(_mm256_load_ps(shaped + 2 * i), vk), carry);
            _mm256_store_ps(tracked + 2 * i, FxOnePoleScan2::before(y, previous));
        }
        for (int32_t i = 0; i < n; i += 4) {
            const __m256 x = _mm256_load_ps(dry + 2 * i);
            const __m256 e = _mm256_sub_ps(_mm256_load_ps(shaped + 2 * i), _mm256_load_ps(tracked + 2 * i));
            FxOnePoleScan2::store(l + i, r + i,
                                  _mm256_add_ps(x, _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(e, vO), x), vm)));
        }
    }
    dcL = _mm256_cvtss_f32(carry);
    dcR = _mm_cvtss_f32(_mm256_extractf128_ps(carry, 1));
    return whole;
}
#endif

} // namespace

void FX_Overdrive::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    float* left = buffers[0];
    float* right = buffers[1];
    const bool avx2 = fxUseAvx2();
    // One buffer for both channels is taken sample by sample (below), as the
    // right channel then reads what the left one wrote.
    const bool vector = avx2 && left != right && m != 0.0f;
    fxGuardRest(left, right, frames, vector, avx2);
    if (m == 0.0f)
        return;
    const float D = drive;
    const float b = bias;
    const float o = offset;
    const float O = out;
    const float k = kDC;
    // The tracker as y = p*y + k*v: one multiply and one add on its chain.
    const float p = 1.0f - k;
    float dcL = dc[0], dcR = dc[1];
    int32_t i = 0;
#ifdef TESSEL_FX_HAVE_SSE2
#ifdef TESSEL_FX_HAVE_AVX2
    if (vector)
        i = overdriveAvx2(left, right, frames, D, b, o, O, m, k, p, dcL, dcR);
    else
#endif
    if (left != right) {
        const FxOnePoleScan scan(p);
        const __m128 vD = _mm_set1_ps(D), vb = _mm_set1_ps(b), vo = _mm_set1_ps(o), vO = _mm_set1_ps(O);
        const __m128 vm = _mm_set1_ps(m), vk = _mm_set1_ps(k), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
        __m128 carryL = _mm_set1_ps(dcL), carryR = _mm_set1_ps(dcR);
        auto channel = [&](float* io, __m128& carry) {
            const __m128 x = _mm_loadu_ps(io + i);
            const __m128 u = _mm_add_ps(_mm_mul_ps(x, vD), vb);
            const __m128 c = _mm_sub_ps(_mm_mul_ps(u, u), half);
            const __m128 c5 = _mm_min_ps(c, half);
            const __m128 cm = _mm_max_ps(c5, zero);
            const __m128 v = _mm_sub_ps(_mm_sub_ps(c5, _mm_mul_ps(cm, cm)), vo);
            const __m128 previous = carry;
            const __m128 y = scan.run(_mm_mul_ps(v, vk), carry);
            const __m128 e = _mm_sub_ps(v, FxOnePoleScan::before(y, previous));
            _mm_storeu_ps(io + i, _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(e, vO), x), vm)));
        };
        for (; i + 4 <= frames; i += 4) {
            channel(left, carryL);
            channel(right, carryR);
        }
        dcL = _mm_cvtss_f32(carryL);
        dcR = _mm_cvtss_f32(carryR);
    }
#endif
    for (; i < frames; ++i) {
        const float vl = overdriveShape(left[i], D, b, o);
        const float el = vl - dcL;
        dcL = p * dcL + k * vl;
        left[i] = left[i] + (el * O - left[i]) * m;
        const float vr = overdriveShape(right[i], D, b, o);
        const float er = vr - dcR;
        dcR = p * dcR + k * vr;
        right[i] = right[i] + (er * O - right[i]) * m;
    }
    dc[0] = dcL;
    dc[1] = dcR;
}
