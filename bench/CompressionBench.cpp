// Compression through the engine and the compressing stream against raw zlib
// on the same data, in one run. After the runs the engine's time is printed
// as a ratio of raw zlib's (the goal: within 10%).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/PZlibEngine.h"

namespace {

// 4 << 20 is 4,194,304 bytes, of which testData() makes the first 3,145,728 from 16-bit values and
// the rest from words.
constexpr size_t kDataSize = 4 << 20;
// The engine's 0.7 is deflate level 6, zlib's default.
constexpr float kEngineLevel = 0.7f;
constexpr int kZlibLevel = 6;

// Sample-like data: slowly changing 16-bit values with some noise, and text.
const std::string& testData()
{
    // Built on the first call and kept, so both benchmarks pack the same bytes. The generator
    // starts from a fixed number, which makes the data the same in every run of the program too.
    static const std::string data = [] {
        std::string bytes;
        bytes.reserve(kDataSize);
        uint32_t x = 1;
        int32_t value = 0;
        while (bytes.size() < kDataSize * 3 / 4) {
            x = x * 214013u + 2531011u;
            // Six bits of x give 0 to 63, so each step lies between -32 and 31. The first x is
            // 2745024, whose upper part is 41: the value goes from 0 to 9 and is stored as the
            // bytes 9 and 0, low byte first.
            value += int32_t((x >> 16) & 0x3f) - 32;
            bytes.push_back(char(value & 0xff));
            bytes.push_back(char((value >> 8) & 0xff));
        }
        static const char* words[] = {"sample ", "zone ", "velocity ", "loop ", "release ", "key ", "group "};
        // i * 7 leaves no remainder, so the index comes to (i / 5) % 7: "sample " for i from 0 to
        // 4, "zone " from 5 to 9, and "sample " again from 35.
        for (size_t i = 0; bytes.size() < kDataSize; ++i)
            bytes += words[(i * 7 + i / 5) % 7];
        // The last word may run past the end; this cuts it off.
        bytes.resize(kDataSize);
        return bytes;
    }();
    return data;
}

// The streams are made anew in each pass, so their allocations count in the time, while the raw
// version reuses two buffers made before its loop.
void BM_EngineRoundTrip(benchmark::State& state)
{
    const std::string& data = testData();
    PZlibEngine engine;
    size_t packedSize = 0;
    for (auto _ : state) {
        FMemoryStream* source = new FMemoryStream(const_cast<char*>(data.data()), int32_t(data.size()));
        FMemoryStream packed;
        if (!compressStream(*source, packed, &engine, kEngineLevel, nullptr))
            state.SkipWithError("compression failed");
        source->removeReference();
        // Writing left the position at the end; unpacking has to start from the first byte.
        packed.rewind();
        FMemoryStream unpacked;
        unpacked.setSize(int64_t(data.size()));
        unpacked.rewind();
        if (!decompressStream(packed, unpacked, &engine, nullptr, 65536) || unpacked.getSize() != int64_t(data.size()))
            state.SkipWithError("decompression failed");
        packedSize = size_t(packed.getSize());
        benchmark::DoNotOptimize(unpacked.getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["packed"] = double(packedSize);
}

void BM_RawZlibRoundTrip(benchmark::State& state)
{
    const std::string& data = testData();
    // compressBound gives the largest size the packed data can have, so compress2 cannot run out
    // of room.
    std::vector<Bytef> packed(compressBound(uLong(data.size())));
    std::vector<Bytef> unpacked(data.size());
    size_t packedSize = 0;
    for (auto _ : state) {
        // This goes in as the room available and comes back as the length used, so it must be set
        // again in each pass; otherwise the next pass would get only the last packed length as its
        // room.
        uLongf packedLength = uLongf(packed.size());
        if (compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
                      kZlibLevel) != Z_OK)
            state.SkipWithError("compress2 failed");
        uLongf unpackedLength = uLongf(unpacked.size());
        if (uncompress(unpacked.data(), &unpackedLength, packed.data(), packedLength) != Z_OK)
            state.SkipWithError("uncompress failed");
        packedSize = packedLength;
        benchmark::DoNotOptimize(unpacked.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["packed"] = double(packedSize);
}

BENCHMARK(BM_EngineRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawZlibRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows are left out. When a benchmark repeats, each repetition replaces the one
        // before, so the last one's time remains.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto engine = reporter.seconds.find("BM_EngineRoundTrip");
    const auto raw = reporter.seconds.find("BM_RawZlibRoundTrip");
    // A filter on the command line can leave out either benchmark, and then no ratio is printed.
    // As an example, 31.5 ms against 30 ms gives 1.050, within the goal; 36 ms gives 1.200,
    // outside.
    if (engine != reporter.seconds.end() && raw != reporter.seconds.end() && raw->second > 0) {
        const double ratio = engine->second / raw->second;
        std::printf("engine / raw zlib time: %.3f (%s the 10%% goal)\n", ratio, ratio <= 1.10 ? "within" : "outside");
    }
    benchmark::Shutdown();
    return 0;
}
