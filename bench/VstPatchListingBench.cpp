// Listing the programs of a 128-program bank the sampler wrote (each
// program with eight zones, half of them in a sub-program, their samples on
// disk), as the browser's bank node does, against the sampler's own load of
// the same file, in one run. Goal: the listing at least 10 times faster,
// since it reads only names. The decoding of the compressed chunk, which
// both must do, is timed on its own too.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchRun.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr int32_t kZones = 8;

VstSamplerEdit& sampler()
{
    static VstSamplerEdit* instance = [] {
        benchrun::scratchFolder("tessel-listing-bench");
        auto* made = new VstSamplerEdit(benchrun::quietHost);
        made->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        return made;
    }();
    return *instance;
}

// One second of a 16-bit mono tone, one file per zone of a program: the
// zones' samples are there, as in a bank in use.
std::string wavePath(const std::string& folder, int32_t z)
{
    const std::string path = folder + "/Zone " + std::to_string(z) + ".wav";
    if (FILE* out = std::fopen(path.c_str(), "rbx")) {
        std::fclose(out);
        return path;
    }
    constexpr uint32_t kFrames = 44100;
    auto put32 = [](FILE* f, uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [](FILE* f, uint16_t v) { std::fwrite(&v, 2, 1, f); };
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return path;
    std::fwrite("RIFF", 1, 4, out);
    put32(out, 36 + kFrames * 2);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 44100);
    put32(out, 88200);
    put16(out, 2);
    put16(out, 16);
    std::fwrite("data", 1, 4, out);
    put32(out, kFrames * 2);
    for (uint32_t i = 0; i < kFrames; ++i)
        put16(out, uint16_t(int16_t(8000 * ((i / (50 + z)) % 2 ? 1 : -1))));
    std::fclose(out);
    return path;
}

// The bank, written once.
const std::string& bankPath()
{
    static const std::string path = [] {
        VstSamplerEdit& s = sampler();
        const std::string folder = benchrun::scratchFolder("tessel-listing-bench");
        for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p) {
            VstSamplerPatch* program = s.getProgramPatch(p);
            program->setName(("Program " + std::to_string(p + 1)).c_str());
            VstSamplerPatch* sub = program->addChild("Layer");
            for (int32_t z = 0; z < kZones; ++z) {
                VstSamplerPatch* owner = z % 2 ? sub : program;
                VstSample* zone = owner->getPool()->newSample(owner);
                const std::string name = "Zone " + std::to_string(z);
                zone->setName(name.c_str());
                const VstPath file(wavePath(folder, z).c_str());
                zone->setPath(&file);
                zone->setKeyRange(z * 8, z * 8 + 7);
                owner->addSample(zone);
            }
        }
        const std::string file = folder + "/bank.fxb";
        if (!s.saveBankFile(file.c_str()))
            std::fprintf(stderr, "the bank could not be written\n");
        return file;
    }();
    return path;
}

// The listings run as in a session: the sampler holds the bank already, so
// the memory the decoding takes is the process's own and not the system's
// first touch of fresh pages.
void holdBank()
{
    static const bool loaded = sampler().loadBankFile(bankPath().c_str());
    (void)loaded;
}

void BM_ListBankPrograms(benchmark::State& state)
{
    const std::string& path = bankPath();
    holdBank();
    auto* root = new RootNode("bench");
    int32_t listed = 0;
    for (auto _ : state) {
        auto* bank = new VstBankNode(root, new FNPath(path.c_str(), kPathFile));
        CmLinkedList programs;
        programs.setOwnership(CmContainer::kOwned);
        bank->getSubNodes(programs);
        listed = programs.count();
        programs.removeAll();
        bank->removeReference();
    }
    root->removeReference();
    if (listed != VstSampler::kNumPrograms)
        state.SkipWithError("the bank did not list its programs");
    state.counters["banks"] = 1;
}
BENCHMARK(BM_ListBankPrograms)->Unit(benchmark::kMillisecond);

void BM_SamplerLoadBankFile(benchmark::State& state)
{
    const std::string& path = bankPath();
    VstSamplerEdit& s = sampler();
    for (auto _ : state)
        if (!s.loadBankFile(path.c_str()))
            state.SkipWithError("the sampler did not load the bank");
    state.counters["banks"] = 1;
}
BENCHMARK(BM_SamplerLoadBankFile)->Unit(benchmark::kMillisecond);


// What both share: decoding the bank's compressed chunk, as the listing does.
void BM_DecodeBankChunk(benchmark::State& state)
{
    const std::string& path = bankPath();
    holdBank();
    VstPath file(path.c_str());
    for (auto _ : state) {
        VstFileStream stream(&file);
        stream.setByteSwapped(true);
        if (!stream.open(kVstStreamRead) || stream.seek(160, 0) != 160) {
            state.SkipWithError("the bank could not be opened");
            break;
        }
        stream.setBuffered(true);
        VstChunkReader reader(stream);
        benchmark::DoNotOptimize(reader.getStream()->getSize());
        stream.close();
    }
    state.counters["banks"] = 1;
}
BENCHMARK(BM_DecodeBankChunk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process, as in a host that has run a
    // while: neither side pays the system's first touch of fresh pages
    // (TESSEL_BENCH_FRESH_PAGES=1 measures with them).
    if (!std::getenv("TESSEL_BENCH_FRESH_PAGES")) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
    }
    benchrun::PerUnitReporter reporter("banks");
    return benchrun::runPinned(argc, argv, reporter, [&] {
        const auto list = reporter.times.find("BM_ListBankPrograms/");
        const auto load = reporter.times.find("BM_SamplerLoadBankFile/");
        if (list != reporter.times.end() && load != reporter.times.end() && list->second > 0)
            std::printf("listing a 128-program bank: %.1f times faster than the sampler's load (goal: 10)\n",
                        load->second / list->second);
        const auto decode = reporter.times.find("BM_DecodeBankChunk/");
        if (decode != reporter.times.end() && list != reporter.times.end() && list->second > 0)
            std::printf("decoding the chunk takes %.0f %% of the listing\n", 100.0 * decode->second / list->second);
    });
}
