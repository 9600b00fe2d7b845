// Frames per second of the sample conversion kernels that turn file pages
// into floats (16-bit and 24-bit little-endian, mono, gain 1), each beside a
// plain scalar loop over the same page in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sampler/files/IntFloatConverterGeneric.h"

namespace {

// One page of the streaming cache.
constexpr int kPageBytes = 16384;

// Fills the page from a linear congruential generator with a fixed seed, so every call returns the
// same bytes and a kernel and its scalar peer convert identical data. The first step gives x =
// 2745024, whose bits 16 to 23 make the byte 41.
std::vector<uint8_t> pageBytes()
{
    // The four bytes past the page are never converted; they keep a read that runs slightly past
    // the last sample inside the vector.
    std::vector<uint8_t> bytes(kPageBytes + 4);
    uint32_t x = 1;
    for (uint8_t& b : bytes) {
        x = x * 214013u + 2531011u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

// The peer: what one writes without thinking about speed, kept scalar.
#if defined(__clang__)
#define SCALAR_PEER __attribute__((noinline))
#define SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
// GCC is told per function not to vectorize, clang per loop, so SCALAR_LOOP stays empty here.
#define SCALAR_PEER __attribute__((noinline, optimize("no-tree-vectorize")))
#define SCALAR_LOOP
#endif

// The cast to int16_t brings in the sign: bytes 00 80 form 0x8000, which is -32768 and gives -1.0.
SCALAR_PEER void scalar16(const uint8_t* src, float* dst, int count)
{
    SCALAR_LOOP
    for (int i = 0; i < count; ++i)
        dst[i] = float(int16_t(uint16_t(src[2 * i] | src[2 * i + 1] << 8))) / 32768.0f;
}

SCALAR_PEER void scalar24(const uint8_t* src, float* dst, int count)
{
    SCALAR_LOOP
    for (int i = 0; i < count; ++i) {
        int32_t v = src[3 * i] | src[3 * i + 1] << 8 | src[3 * i + 2] << 16;
        // Bit 23 is the sign. Bytes FF FF FF give 16777215, and taking off 16777216 leaves -1.
        if (v & 0x800000)
            v -= 0x1000000;
        dst[i] = float(v) / 8388608.0f;
    }
}

struct Kernels
{
    Kernels() : converter(new IntFloatConverterGeneric()) {}
    ~Kernels() { converter->release(); }
    IntFloatConverter* converter;
};

void BM_S16ToFloat_Kernel(benchmark::State& state)
{
    const std::vector<uint8_t> src = pageBytes();
    const int count = kPageBytes / 2;
    std::vector<float> dst(count);
    Kernels k;
    IntFloatConverter* converter = k.converter;
    // Hides from the compiler which object the pointer names, so it cannot settle the call in the
    // loop from the constructor.
    benchmark::DoNotOptimize(converter);
    for (auto _ : state) {
        // Gain 1 keeps the output on the scale of scalar16, which applies no gain.
        converter->s16leToFloat(src.data(), dst.data(), count, 1.0f);
        // Counts as a use of memory, so the writes to dst are not dropped as unread.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_S16ToFloat_ScalarLoop(benchmark::State& state)
{
    const std::vector<uint8_t> src = pageBytes();
    const int count = kPageBytes / 2;
    std::vector<float> dst(count);
    for (auto _ : state) {
        scalar16(src.data(), dst.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_S24ToFloat_Kernel(benchmark::State& state)
{
    const std::vector<uint8_t> src = pageBytes();
    // 16384 / 3 gives 5461 whole samples; the page's last byte is left over.
    const int count = kPageBytes / 3;
    std::vector<float> dst(count);
    Kernels k;
    IntFloatConverter* converter = k.converter;
    benchmark::DoNotOptimize(converter);
    for (auto _ : state) {
        converter->s24leToFloat(src.data(), dst.data(), count, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_S24ToFloat_ScalarLoop(benchmark::State& state)
{
    const std::vector<uint8_t> src = pageBytes();
    const int count = kPageBytes / 3;
    std::vector<float> dst(count);
    for (auto _ : state) {
        scalar24(src.data(), dst.data(), count);
        benchmark::ClobberMemory();
    }
    // Items are samples, not bytes, so this rate compares directly with the kernel's.
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

} // namespace

BENCHMARK(BM_S16ToFloat_Kernel);
BENCHMARK(BM_S16ToFloat_ScalarLoop);
BENCHMARK(BM_S24ToFloat_Kernel);
BENCHMARK(BM_S24ToFloat_ScalarLoop);

BENCHMARK_MAIN();
