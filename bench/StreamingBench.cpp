// Disk streaming under load: 256 and 512 voices, each playing its own long
// 44.1 kHz stereo 16-bit WAV file from disk in 64-frame blocks in real time,
// with the operating system's page cache dropped (cold) and filled (warm).
// Reported: the share of blocks in which any voice found a page missing, and
// the rate at which the streaming jobs read from disk, beside `dd` reading
// the same files sequentially in the same run. The files are made once in a
// temporary folder and removed at the end.
//
// Settings: STREAMING_BENCH_SECONDS (played seconds per run, default 15),
// STREAMING_BENCH_FOLDER (where the files go, default $TMPDIR or /tmp).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchWave.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/files/StreamingScheduler.h"
#include "sampler/files/VstPlatformHelpers.h"

extern char** environ;

namespace {

constexpr int32_t kMaxVoices = 512;
constexpr int64_t kFileFrames = 44100LL * 61; // a little over 60 s
constexpr int32_t kBlock = 64;
constexpr double kBlockSeconds = kBlock / 44100.0;

std::string folder;
std::vector<std::string> paths;
double bytesPerFile = 0;

int32_t playedSeconds()
{
    const char* text = std::getenv("STREAMING_BENCH_SECONDS");
    const int value = text ? std::atoi(text) : 15;
    return value > 0 ? value : 15;
}

bool writeFile(const std::string& path, int32_t seed)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    benchwave::writePcm16Header(out, 2, 44100, static_cast<uint32_t>(kFileFrames));
    std::vector<int16_t> block(65536 * 2);
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (int64_t f = 0; f < kFileFrames; f += 65536) {
        const int64_t n = std::min<int64_t>(65536, kFileFrames - f);
        for (int64_t i = 0; i < n * 2; ++i) {
            x = x * 214013u + 2531011u;
            block[static_cast<size_t>(i)] = static_cast<int16_t>(x >> 16);
        }
        std::fwrite(block.data(), 4, static_cast<size_t>(n), out);
    }
    std::fflush(out);
    fsync(fileno(out)); // clean pages, so that dropping them works
    return std::fclose(out) == 0;
}

bool makeFiles()
{
    if (!paths.empty())
        return true;
    const char* base = std::getenv("STREAMING_BENCH_FOLDER");
    if (!base)
        base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/streaming-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    folder = pattern;
    setenv("QUILLMARK_HOME", folder.c_str(), 1);
    for (int32_t i = 0; i < kMaxVoices; ++i) {
        paths.push_back(folder + "/voice" + std::to_string(i) + ".wav");
        if (!writeFile(paths.back(), i))
            return false;
    }
    bytesPerFile = static_cast<double>(kFileFrames * 4 + 44);
    return true;
}

void removeFiles()
{
    for (const std::string& path : paths)
        unlink(path.c_str());
    paths.clear();
    if (!folder.empty()) {
        // The settings the manager stored beside the files.
        const std::string spawnArgs[] = {"/bin/rm", "-rf", folder};
        char* argv[] = {const_cast<char*>(spawnArgs[0].c_str()), const_cast<char*>(spawnArgs[1].c_str()),
                        const_cast<char*>(spawnArgs[2].c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0)
            waitpid(pid, nullptr, 0);
    }
}

void dropFromPageCache(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int fd = ::open(paths[static_cast<size_t>(i)].c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// dd reading the files one after the other; bytes per second.
double ddRate(int32_t count)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i) {
        const std::string input = "if=" + paths[static_cast<size_t>(i)];
        char* argv[] = {const_cast<char*>("/bin/dd"), const_cast<char*>(input.c_str()),
                        const_cast<char*>("of=/dev/null"), const_cast<char*>("bs=1M"),
                        const_cast<char*>("status=none"), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            return 0;
        int status = 0;
        waitpid(pid, &status, 0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return count * bytesPerFile / seconds;
}

struct Zone final : IStreamingZone, ISampleAudioStreamSource
{
    SampleAudioFileNewDs* file = nullptr;
    double getSampleStart() override { return 0; }
    double getSampleEnd() override { return static_cast<double>(kFileFrames - 1); }
    int32_t getRangeValue() override { return 0; }
    int32_t getLowKey() override { return 60; }
    int32_t getHighKey() override { return 60; }
    int32_t getRootKey() override { return 60; }
    int32_t getOctaveTune() override { return 5; }
    int32_t getCoarseTune() override { return 0; }
    bool isFixedPitch() override { return false; }
    double getPreloadSeconds() override { return SampleAudioFileNewDs::Manager::getPreloadSeconds(); }
    SampleAudioFileNewDs* getAudioFile() override { return file; }
    int32_t getChannelCount() override { return 2; }
};

struct RunResult
{
    double missShare = 0;
    double readRate = 0;   // bytes per second the jobs read
    double deviceRate = 0; // of them, from the device
    int64_t blocks = 0;
};

struct IoCounters
{
    int64_t readCalls = 0; // "rchar"
    int64_t device = 0;    // "read_bytes"
};

IoCounters readIoCounters()
{
    IoCounters counters;
    FILE* in = std::fopen("/proc/self/io", "r");
    if (!in)
        return counters;
    char name[64];
    long long value = 0;
    while (std::fscanf(in, "%63s %lld", name, &value) == 2) {
        if (std::string(name) == "rchar:")
            counters.readCalls = value;
        else if (std::string(name) == "read_bytes:")
            counters.device = value;
    }
    std::fclose(in);
    return counters;
}

RunResult streamVoices(int32_t voices, int32_t seconds)
{
    using Manager = SampleAudioFileNewDs::Manager;
    Manager& manager = Manager::instance();
    std::vector<Zone> zones(static_cast<size_t>(voices));
    std::vector<SampleAudioFileNewDs*> files;
    for (int32_t i = 0; i < voices; ++i) {
        files.push_back(manager.openFile(VstPath(paths[static_cast<size_t>(i)].c_str()), &zones[static_cast<size_t>(i)]));
        zones[static_cast<size_t>(i)].file = files.back();
        files.back()->updateLayout(false, true); // pins the head
    }
    // The load: until the heads are read (the queue drains).
    for (int i = 0; i < 2000 && manager.getQueueLoad(nullptr, nullptr, 0) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    manager.takePagesRead();

    std::vector<SampleAudioStream::ISampleAudioStream*> streams;
    for (int32_t i = 0; i < voices; ++i) {
        streams.push_back(SampleAudioStream::createSampleAudioStream());
        streams.back()->open(&zones[static_cast<size_t>(i)]);
    }
    std::vector<float> out(kBlock * 2);
    const int64_t totalBlocks = static_cast<int64_t>(seconds / kBlockSeconds);
    int64_t missBlocks = 0;
    const IoCounters before = readIoCounters();
    const auto begin = std::chrono::steady_clock::now();
    auto deadline = begin;
    for (int64_t block = 0; block < totalBlocks; ++block) {
        const int32_t position = static_cast<int32_t>(block * kBlock);
        bool missed = false;
        for (size_t i = 0; i < streams.size(); ++i) {
            if (!streams[i]->read(out.data(), position, kBlock)) {
                missed = true;
                // The voice goes on: it asks again for its pages next block.
                streams[i]->close();
                streams[i]->open(&zones[i]);
            }
        }
        missBlocks += missed;
        deadline += std::chrono::microseconds(static_cast<int64_t>(kBlockSeconds * 1e6));
        std::this_thread::sleep_until(deadline);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const IoCounters after = readIoCounters();
    RunResult result;
    result.blocks = totalBlocks;
    result.missShare = static_cast<double>(missBlocks) / static_cast<double>(totalBlocks);
    // What the jobs read while the voices played: through read calls, and
    // from the device itself (not from the system's page cache).
    result.readRate = static_cast<double>(after.readCalls - before.readCalls) / elapsed;
    result.deviceRate = static_cast<double>(after.device - before.device) / elapsed;
    for (auto* stream : streams)
        stream->release();
    for (SampleAudioFileNewDs*& file : files) {
        file->unpinAllPages();
        manager.releaseFile(file);
    }
    return result;
}

void configureManager()
{
    // Room for every voice's look-ahead: 512 voices x about 33 pages of 16 KB.
    VstSettingsGroup settings(SampleAudioFileNewDs::Manager::kSettingsGroup);
    settings.setInt(SampleAudioFileNewDs::Manager::kMaxCacheKey, 1024);
    settings.setInt(SampleAudioFileNewDs::Manager::kMaxTotalKey, 4096);
    SampleAudioFileNewDs::Manager::instance().configure(4096, 1024, 0);
}

void BM_Streaming(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    const bool cold = state.range(1) != 0;
    if (!makeFiles()) {
        state.SkipWithError("cannot make the files");
        return;
    }
    configureManager();
    double dd = 0;
    RunResult run;
    for (auto _ : state) {
        if (cold)
            dropFromPageCache(voices);
        else
            ddRate(voices); // fills the page cache
        dd = ddRate(voices);
        if (cold)
            dropFromPageCache(voices);
        run = streamVoices(voices, playedSeconds());
        state.SetIterationTime(run.blocks * kBlockSeconds);
    }
    state.counters["miss_share"] = run.missShare;
    state.counters["stream_MBps"] = run.readRate / 1e6;
    state.counters["device_MBps"] = run.deviceRate / 1e6;
    state.counters["need_MBps"] = voices * 44100.0 * 4 / 1e6;
    state.counters["dd_MBps"] = dd / 1e6;
    state.counters["stream_per_dd"] = dd > 0 ? run.readRate / dd : 0;
}

// The reading capacity of the streaming jobs, cold: every file asks for the
// same run of pages at once (as voices starting together do), and the run
// ends when the cache holds them all. Bytes per second against dd cold.
void BM_StreamingReadRate(benchmark::State& state)
{
    using Manager = SampleAudioFileNewDs::Manager;
    const int32_t voices = static_cast<int32_t>(state.range(0));
    constexpr int32_t kPages = 48; // 768 KB per file
    if (!makeFiles()) {
        state.SkipWithError("cannot make the files");
        return;
    }
    configureManager();
    Manager& manager = Manager::instance();
    double dd = 0;
    double rate = 0;
    for (auto _ : state) {
        dropFromPageCache(voices);
        dd = ddRate(voices);
        dropFromPageCache(voices);
        std::vector<Zone> zones(static_cast<size_t>(voices));
        std::vector<SampleAudioFileNewDs*> files;
        for (int32_t i = 0; i < voices; ++i)
            files.push_back(manager.openFile(VstPath(paths[static_cast<size_t>(i)].c_str()), &zones[static_cast<size_t>(i)]));
        const IoCounters before = readIoCounters();
        const auto begin = std::chrono::steady_clock::now();
        for (SampleAudioFileNewDs* file : files)
            file->requestPages(SampleAudioFileNewDs::makePriority(0, 0xFFFFFFFFu), 0, kPages,
                               SampleAudioFileNewDs::kModePrefetch);
        // Done when the last page of every file is in the cache.
        for (SampleAudioFileNewDs* file : files) {
            for (int i = 0; i < 60000; ++i) {
                CacheReadEpoch::Section section;
                PageKey key({file->getFileId(), kPages - 1});
                synthcommon::Cache::ICache* cache = manager.getCache();
                if (cache && cache->contains(&key))
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const IoCounters after = readIoCounters();
        rate = static_cast<double>(after.readCalls - before.readCalls) / seconds;
        state.SetIterationTime(seconds);
        for (SampleAudioFileNewDs*& file : files)
            manager.releaseFile(file);
    }
    state.counters["stream_MBps"] = rate / 1e6;
    state.counters["dd_MBps"] = dd / 1e6;
    state.counters["stream_per_dd"] = dd > 0 ? rate / dd : 0;
}

} // namespace

BENCHMARK(BM_StreamingReadRate)->Arg(512)->ArgNames({"files"})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK(BM_Streaming)
    ->ArgsProduct({{256, 512}, {1, 0}})
    ->ArgNames({"voices", "cold"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SampleAudioFileNewDs::Manager::instance().shutdown();
    removeFiles();
    return 0;
}
