// Merging a GigaStudio file split into three sparse 1 GB parts into one
// .gig (the merged file written aside, flushed and renamed into place)
// against `cat` of the same parts into one file, in one run. Goal: within
// 1.5 times the tool. cat leaves its output in the page cache; "ratio_flushed"
// compares with cat whose output is then flushed to the disk as the merge's
// is. Each run's output is removed before the next.
//
// Settings: GIGA_BENCH_PART_MB (size of each part, default 1024),
// GIGA_BENCH_FOLDER (where the files go, default /tmp).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sampler/browser/GigaJoiner.h"

extern char** environ;

namespace {

constexpr int kParts = 3;

uint64_t partBytes()
{
    const char* mb = std::getenv("GIGA_BENCH_PART_MB");
    const uint64_t value = mb ? std::strtoull(mb, nullptr, 10) : 1024;
    return (value > 0 && value <= 1365 ? value : 1024) << 20; // the whole file stays below 4 GB
}

// The parts, sparse but for the first part's RIFF header announcing all of them.
struct Parts
{
    std::string folder = std::string(std::getenv("GIGA_BENCH_FOLDER") ? std::getenv("GIGA_BENCH_FOLDER") : "/tmp") +
                         "/tessel-giga-bench-XXXXXX";
    std::string paths[kParts];
    bool made = false;

    Parts()
    {
        if (!mkdtemp(folder.data()))
            return;
        made = true;
        const uint64_t size = partBytes();
        for (int i = 0; i < kParts; ++i) {
            paths[i] = folder + "/lib_H" + std::to_string(i + 1) + ".gi!";
            const int fd = ::open(paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0)
                made = false;
            if (fd >= 0 && i == 0) {
                const uint32_t announced = uint32_t(size * kParts - 8);
                const uint8_t header[8] = {'R', 'I', 'F', 'F', uint8_t(announced), uint8_t(announced >> 8),
                                           uint8_t(announced >> 16), uint8_t(announced >> 24)};
                made = made && ::pwrite(fd, header, sizeof header, 0) == ssize_t(sizeof header);
            }
            if (fd >= 0)
                ::close(fd);
        }
    }
    ~Parts()
    {
        for (const std::string& p : paths)
            if (!p.empty())
                ::unlink(p.c_str());
        ::unlink((folder + "/lib.gig").c_str());
        ::unlink((folder + "/cat.out").c_str());
        ::rmdir(folder.c_str());
    }
};

Parts& parts()
{
    static Parts made;
    return made;
}

bool mergeParts(Parts& p)
{
    GigaJoiner joiner;
    joiner.init();
    if (joiner.openFirstPart(p.paths[0].c_str()) < 1 || !joiner.setTargetFolder(p.folder.c_str()) ||
        !joiner.ensureOutput())
        return false;
    for (;;) {
        while (joiner.copyBlock()) {
        }
        const int32_t next = joiner.nextPart();
        if (next <= 0)
            return next == 0;
        if (next > kParts || !joiner.openPart(p.paths[next - 1].c_str()))
            return false;
    }
}

bool catParts(Parts& p)
{
    const std::string out = p.folder + "/cat.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>("cat"), p.paths[0].data(), p.paths[1].data(), p.paths[2].data(), nullptr};
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// cat, then its output flushed to the disk as the merge flushes its own.
bool catPartsFlushed(Parts& p)
{
    if (!catParts(p))
        return false;
    const int fd = ::open((p.folder + "/cat.out").c_str(), O_WRONLY);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return flushed;
}

double secondsOf(bool (*run)(Parts&), Parts& p, bool& ok)
{
    const auto begin = std::chrono::steady_clock::now();
    ok = run(p) && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_MergeThreePartsAgainstCat(benchmark::State& state)
{
    Parts& p = parts();
    if (!p.made) {
        state.SkipWithError("the parts could not be made");
        return;
    }
    double merge = 0, cat = 0, catFlushed = 0;
    bool ok = true;
    for (auto _ : state) {
        merge += secondsOf(&mergeParts, p, ok);
        ::unlink((p.folder + "/lib.gig").c_str());
        cat += secondsOf(&catParts, p, ok);
        ::unlink((p.folder + "/cat.out").c_str());
        catFlushed += secondsOf(&catPartsFlushed, p, ok);
        ::unlink((p.folder + "/cat.out").c_str());
    }
    if (!ok)
        state.SkipWithError("the merge or cat failed");
    const double runs = double(state.iterations());
    state.counters["merge_s"] = merge / runs;
    state.counters["cat_s"] = cat / runs;
    state.counters["cat_flushed_s"] = catFlushed / runs;
    state.counters["ratio"] = cat > 0 ? merge / cat : 0;
    state.counters["ratio_flushed"] = catFlushed > 0 ? merge / catFlushed : 0;
    state.counters["bytes"] = double(partBytes() * kParts);
}
BENCHMARK(BM_MergeThreePartsAgainstCat)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
