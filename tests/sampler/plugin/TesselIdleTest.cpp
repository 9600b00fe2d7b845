// An idle Tessel.so (opened, no editor, no notes, the host calling nothing)
// costs nothing: each of its threads sleeps without a deadline, its open
// reads files in large blocks, and an open and close that change no setting
// write no file.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace tesselidletest {

namespace fs = std::filesystem;

std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether the thread is blocked in a call that has no deadline: a futex wait
// without timeout, poll or epoll for ever, a read. A thread that polls on a
// timer is found sleeping (nanosleep) or in a timed wait, never here.
bool sleepsWithoutDeadline(const std::string& tid, std::string& seen)
{
    seen = firstLine("/proc/self/task/" + tid + "/syscall");
    std::istringstream fields(seen);
    long number = -1;
    fields >> number;
    if (!fields)
        return false;
    uint64_t args[6] = {};
    for (uint64_t& arg : args)
        fields >> std::hex >> arg;
    constexpr long kRead = 0, kPoll = 7, kFutex = 202, kEpollWait = 232, kPpoll = 271, kEpollPwait = 281;
    switch (number) {
    case kFutex: {
        const uint64_t command = args[1] & 0x7f;
        return (command == 0 /* wait */ || command == 9 /* wait bitset */) && args[3] == 0;
    }
    case kPoll: return int32_t(args[2]) < 0;
    case kPpoll: return args[2] == 0;
    case kEpollWait:
    case kEpollPwait: return int32_t(args[3]) < 0;
    case kRead: return true;
    default: return false;
    }
}

// The threads that are not in `before`, until each sleeps without a
// deadline; false (with what each is doing in `report`) when they do not
// within a minute.
bool waitUntilAllSleep(const std::set<std::string>& before, std::string& report)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        report.clear();
        bool all = true;
        for (const std::string& tid : threadIds()) {
            if (before.count(tid))
                continue;
            std::string seen;
            if (!sleepsWithoutDeadline(tid, seen)) {
                all = false;
                report += firstLine("/proc/self/task/" + tid + "/comm") + ": " + seen + "\n";
            }
        }
        if (all)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// read-like system calls of the whole process so far.
int64_t readCalls()
{
    std::ifstream in("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (in >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

// Each file under the folder with what a write would change: its inode
// (write-then-rename makes a new one), its time and size. SQLite's own
// files beside the registry come and go with every connection.
using Snapshot = std::map<std::string, std::tuple<uint64_t, int64_t, int64_t>>;
Snapshot snapshot(const std::string& folder)
{
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (path.ends_with("-wal") || path.ends_with("-shm") || path.ends_with("-journal"))
            continue;
        struct stat info{};
        if (::lstat(path.c_str(), &info) == 0)
            files[path] = {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                           S_ISDIR(info.st_mode) ? 0 : int64_t(info.st_size)};
    }
    return files;
}

std::string describe(const Snapshot& files)
{
    std::string text;
    for (const auto& [path, identity] : files)
        text += path + " inode " + std::to_string(std::get<0>(identity)) + "\n";
    return text;
}

// Reads of the skin, seen in the settings folder: its compiled copy (whose
// name holds the pack's) opened, or made when there was none. The pack
// itself is shared with other test processes, so its opens say nothing.
class SkinReadWatch
{
public:
    explicit SkinReadWatch(std::string settings)
        : folder(std::move(settings)), fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), copies(compiledCopies())
    {
        for (const std::string& file : copies)
            ::inotify_add_watch(fd, file.c_str(), IN_OPEN);
    }
    ~SkinReadWatch() { ::close(fd); }
    // Whether the skin was read since the last call.
    bool read()
    {
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (::read(fd, events, sizeof events) > 0)
            any = true;
        const std::set<std::string> now = compiledCopies();
        any = any || now != copies;
        copies = now;
        return any;
    }

private:
    std::set<std::string> compiledCopies() const
    {
        std::set<std::string> found;
        if (!folder.empty() && fs::is_directory(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && entry.path().filename().string().find("Tessel.qrf") != std::string::npos)
                    found.insert(entry.path().string());
        return found;
    }

    std::string folder;
    int fd;
    std::set<std::string> copies;
};

// The host's start-up calls and one block, as a host opens an instance.
void openInstance(VstTestHost& host)
{
    ASSERT_TRUE(host.load()) << host.error();
    host.start();
    host.render(512);
}

} // namespace tesselidletest

using namespace tesselidletest;

// One run of a host process of its own (the module's globals, once made,
// live as long as the process): the instance's threads settle into sleeps
// without a deadline, before and after a note, and with
// TESSEL_IDLE_READ_LIMIT set its start-up makes fewer read calls. Without
// an editor nothing opens the skin; the editor's open does.
TEST(TesselIdle, DISABLED_ARunOfItsOwnProcess)
{
    // The caller's settings folder, not the one this test program made.
    const char* home = std::getenv("TESSEL_IDLE_HOME");
    if (home)
        ::setenv("QUILLMARK_HOME", home, 1);
    SkinReadWatch skin(home ? home : "");
    const std::set<std::string> before = threadIds();
    const int64_t readsBefore = readCalls();
    VstTestHost host;
    openInstance(host);
    const int64_t reads = readCalls() - readsBefore;
    EXPECT_FALSE(skin.read()) << "an instance without an editor read its skin";
    if (const char* limit = std::getenv("TESSEL_IDLE_READ_LIMIT"))
        EXPECT_LT(reads, std::atoll(limit)) << "read calls from dlopen to the first block";
    ASSERT_GT(threadIds().size(), before.size()) << "the instance starts its streaming and timer threads";
    std::string report;
    EXPECT_TRUE(waitUntilAllSleep(before, report)) << "threads still waking on a timer:\n" << report;

    // A note wakes them; once it is over they sleep again.
    host.sendMidi({{0, 0x90, 60, 100}});
    host.render(512);
    host.sendMidi({{0, 0x80, 60, 0}});
    host.render(512);
    EXPECT_TRUE(waitUntilAllSleep(before, report)) << "after a note:\n" << report;
    EXPECT_FALSE(skin.read()) << "a note read the skin";
    if (host.openEditor() == 1) {
        EXPECT_TRUE(skin.read()) << "the editor opened without reading its skin";
        host.closeEditor();
    }
    host.unload();
}

TEST(TesselIdle, AnIdleInstanceSleepsReadsInLargeBlocksAndAnUnchangedRunWritesNoFile)
{
    testsupport::TempHome home;
    // The first run in a new settings folder makes what it needs there (the
    // compiled skin among them).
    const std::string folder = "TESSEL_IDLE_HOME=" + home.path();
    ASSERT_EQ(testsupport::runOwnTests("TesselIdle.DISABLED_ARunOfItsOwnProcess", {folder}), 0);
    const Snapshot settled = snapshot(home.path());
    // Loading the module and its libraries takes a few reads each; the
    // compiled skin read a field at a time took about 27,000.
    EXPECT_EQ(testsupport::runOwnTests("TesselIdle.DISABLED_ARunOfItsOwnProcess", {folder, "TESSEL_IDLE_READ_LIMIT=2000"}),
              0);
    const Snapshot after = snapshot(home.path());
    EXPECT_EQ(after, settled) << "before:\n" << describe(settled) << "after:\n" << describe(after);
}

namespace tesselidletest {

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// What MusE does with an idle instance: at load it reads every parameter's
// value and name on its GUI thread; then, transport stopped, its audio thread
// asks for a block every period and nothing else comes, no idle call
// either. The CPU time of those calls, per parameter read and per block.
struct MuseLikeCost
{
    double perParameterUs = 0.0;
    double perBlockUs = 0.0;
    int32_t hostCallsPerBlock = 0;
};

MuseLikeCost museLikeCost(VstTestHost& host)
{
    vst::AEffect* effect = host.effect();
    MuseLikeCost cost;
    const double readStart = threadCpuSeconds();
    char name[256];
    for (int32_t i = 0; i < effect->numParams; ++i) {
        effect->getParameter(effect, i);
        host.dispatch(vst::effGetParamName, i, 0, name);
    }
    cost.perParameterUs = 1e6 * (threadCpuSeconds() - readStart) / std::max(effect->numParams, 1);
    for (int32_t b = 0; b < 20; ++b)
        host.render(512);
    const size_t seenBefore = host.opcodesSeen.size();
    constexpr int32_t kBlocks = 400;
    const double blockStart = threadCpuSeconds();
    for (int32_t b = 0; b < kBlocks; ++b)
        host.render(512);
    cost.perBlockUs = 1e6 * (threadCpuSeconds() - blockStart) / kBlocks;
    cost.hostCallsPerBlock = int32_t((host.opcodesSeen.size() - seenBefore) / kBlocks);
    return cost;
}

} // namespace

// Beside amsynth (its peer in MusE) in one test host: an idle Tessel's blocks
// and its reads at load are cheap, and it calls the host for no more than
// the process level in a block. (MusE's own cost of an idle Tessel is its
// bookkeeping of 3,920 parameters, the count every host sees.)
TEST(TesselIdle, WhatMuseCallsOfAnIdleInstanceCostsLittleBesideAmsynth)
{
    constexpr const char* kAmsynth = "/usr/lib/vst/amsynth_vst.so";
    ASSERT_TRUE(fs::exists(kAmsynth)) << "scripts/install-deps installs amsynth";
    testsupport::TempHome home;
    VstTestHost tessel;
    openInstance(tessel);
    VstTestHost amsynth;
    ASSERT_TRUE(amsynth.load(kAmsynth)) << amsynth.error();
    amsynth.start(44100.0f, 512);
    const MuseLikeCost ours = museLikeCost(tessel);
    const MuseLikeCost peer = museLikeCost(amsynth);
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("idle block: Tessel %.2f us, amsynth %.2f us (%.2f x); a parameter read: Tessel %.3f us, "
                "amsynth %.3f us; host calls a block: Tessel %d, amsynth %d; load %s\n",
                ours.perBlockUs, peer.perBlockUs, ours.perBlockUs / std::max(peer.perBlockUs, 1e-3),
                ours.perParameterUs, peer.perParameterUs, ours.hostCallsPerBlock, peer.hostCallsPerBlock,
                load.c_str());
    EXPECT_LE(ours.hostCallsPerBlock, 1);
    // Far below a block's 11.6 ms, sanitized or not.
    EXPECT_LT(ours.perBlockUs, 200.0);
    EXPECT_LT(ours.perParameterUs, 50.0);
    amsynth.unload();
    tessel.unload();
}

} // namespace tesselidletest
